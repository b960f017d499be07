#include "display/metafile/emfplusplayer.h"

#include "display/metafile/gdiconstants.h"
#include "display/metafile/limits.h"

#include <QRadialGradient>

#include <algorithm>
#include <cmath>

namespace metafile {

namespace ep = gdi::emfplus;

namespace {

constexpr qint64 MaxBlendPoints = 256;
constexpr qint64 MaxSurroundColors = 4096;

QColor mix(const QColor &a, const QColor &b, double f)
{
    f = std::clamp(f, 0.0, 1.0);
    return QColor::fromRgbF(float(a.redF() + (b.redF() - a.redF()) * f),
                            float(a.greenF() + (b.greenF() - a.greenF()) * f),
                            float(a.blueF() + (b.blueF() - a.blueF()) * f),
                            float(a.alphaF() + (b.alphaF() - a.alphaF()) * f));
}

// Stops from one array of positions and a value for each.
template<typename Value>
bool readStops(const ByteReader &r, qint64 *at, QGradientStops *stops, Value value)
{
    const qint64 n = r.u32(*at);
    if (!r.ok() || n < 2 || n > MaxBlendPoints || !r.has(*at + 4, n * 8))
        return false;
    QGradientStops out;
    for (qint64 i = 0; i < n; ++i) {
        const double pos = r.f32(*at + 4 + 4 * i);
        if (!std::isfinite(pos))
            return false;
        out.append({std::clamp(pos, 0.0, 1.0), value(*at + 4 + 4 * n + 4 * i)});
    }
    std::stable_sort(out.begin(), out.end(), [](const QGradientStop &a, const QGradientStop &b) {
        return a.first < b.first;
    });
    *at += 4 + n * 8;
    *stops = out;
    return true;
}

} // namespace

// The preset colours or horizontal blend factors of a gradient, as stops
// from the start colour (0) to the end colour (1); vertical factors are
// skipped. Leaves stops alone when the brush has neither.
bool EmfPlusPlayer::readGradientBlend(const ByteReader &r, qint64 *at, quint32 brushFlags,
                                      const QColor &from, const QColor &to,
                                      QGradientStops *stops) const
{
    namespace bd = ep::brushdata;
    if (brushFlags & bd::PresetColors) {
        return readStops(r, at, stops, [&](qint64 p) { return QColor::fromRgba(r.u32(p)); });
    }
    if (brushFlags & bd::BlendFactorsH) {
        if (!readStops(r, at, stops, [&](qint64 p) {
                const double f = r.f32(p);
                return mix(from, to, std::isfinite(f) ? f : 0);
            }))
            return false;
    }
    if (brushFlags & bd::BlendFactorsV) {
        QGradientStops ignored;
        if (!readStops(r, at, &ignored, [](qint64) { return QColor(); }))
            return false;
    }
    return true;
}

// A path gradient drawn as a radial gradient: the centre colour at the
// centre point, fading to the surrounding colour at the edge of the
// ellipse that reaches the boundary's extent.
bool EmfPlusPlayer::readPathGradient(const ByteReader &r, qint64 at, Object *o) const
{
    namespace bd = ep::brushdata;
    // Flags, wrap mode, centre colour, centre point, surrounding colours.
    const quint32 flags = r.u32(at + 8);
    const QColor centreColor = QColor::fromRgba(r.u32(at + 16));
    const QPointF centre(r.f32(at + 20), r.f32(at + 24));
    const qint64 colors = r.u32(at + 28);
    if (!r.ok() || colors < 1 || colors > MaxSurroundColors || !r.has(at + 32, colors * 4)
        || !std::isfinite(centre.x()) || !std::isfinite(centre.y()))
        return false;
    double red = 0, green = 0, blue = 0, alpha = 0;
    for (qint64 i = 0; i < colors; ++i) {
        const QColor c = QColor::fromRgba(r.u32(at + 32 + 4 * i));
        red += c.redF(), green += c.greenF(), blue += c.blueF(), alpha += c.alphaF();
    }
    const QColor surround = QColor::fromRgbF(float(red / colors), float(green / colors),
                                             float(blue / colors), float(alpha / colors));
    qint64 p = at + 32 + colors * 4;
    // The boundary: a path, or a list of points.
    QRectF extent;
    const qint64 n = r.u32(p);
    if (!r.ok())
        return false;
    if (flags & bd::Path) {
        QPainterPath boundary;
        if (!r.has(p + 4, n) || !readPath(r.sub(p + 4, n), &boundary))
            return false;
        extent = boundary.controlPointRect();
        p += 4 + n;
    } else {
        if (n > limits::MaxPointsPerCall || !r.has(p + 4, n * 8))
            return false;
        QPolygonF polygon;
        for (qint64 i = 0; i < n; ++i)
            polygon.append(QPointF(r.f32(p + 4 + 8 * i), r.f32(p + 8 + 8 * i)));
        extent = polygon.boundingRect();
        p += 4 + n * 8;
    }
    const double rx = std::max(centre.x() - extent.left(), extent.right() - centre.x());
    const double ry = std::max(centre.y() - extent.top(), extent.bottom() - centre.y());
    if (!std::isfinite(rx) || !std::isfinite(ry) || rx <= 0 || ry <= 0)
        return false;
    QTransform matrix;
    if (flags & bd::Transform) {
        matrix = readMatrix(r, p);
        p += 24;
        if (!r.ok() || !finiteTransform(matrix))
            return false;
    }
    // Blend positions run from the boundary (0) to the centre (1).
    QGradientStops blend;
    if (!readGradientBlend(r, &p, flags, surround, centreColor, &blend))
        return false;
    QRadialGradient gradient(QPointF(0, 0), 1);
    if (blend.isEmpty()) {
        gradient.setColorAt(0, centreColor);
        gradient.setColorAt(1, surround);
    } else {
        for (const QGradientStop &stop : std::as_const(blend))
            gradient.setColorAt(1 - stop.first, stop.second);
    }
    gradient.setSpread(QGradient::PadSpread);
    o->brush = QBrush(gradient);
    o->brush.setTransform(QTransform::fromScale(rx, ry)
                          * QTransform::fromTranslate(centre.x(), centre.y()) * matrix);
    o->gradientInWorld = true;
    return r.ok();
}

} // namespace metafile
