/*
 * Decodes EMF+ brush objects into an EmfPlusBrush around a QBrush: solid and hatch colours, linear
 * gradients with their blends, path gradients drawn as a radial gradient over the boundary's
 * extent, and texture brushes whose image draws on a pixel budget the caller owns. Gradient and
 * texture brushes are marked as placed in world units so their patterns follow the world
 * transform, and a path gradient keeps its boundary to limit what it paints. Damaged data gives a
 * ReadFailure with a reason instead of a partial brush.
 */
#include "pictures/metafile/emfplus/objects/emfplusbrush.h"

#include "pictures/metafile/emfplus/emfplusconstants.h"
#include "pictures/metafile/emfplus/objects/emfpluspath.h"
#include "pictures/metafile/limits.h"

#include <QLinearGradient>
#include <QRadialGradient>

#include <algorithm>
#include <cmath>

namespace metafile {

namespace ep = emfplus;

namespace {

constexpr qint64 MaxBlendPoints = 256;
constexpr qint64 MaxSurroundColors = 4096;
// Texture brush: version, type, flags, wrap mode, then an optional
// transform and the image.
constexpr qint64 TextureFlagsAt = 8, TextureWrapAt = 12, TextureOptionalAt = 16;

QColor argb(quint32 value)
{
    return QColor::fromRgba(value);
}

QColor mix(const QColor &a, const QColor &b, double f)
{
    // Blend factors outside 0 to 1 are clamped, and every channel, alpha too, moves linearly: 0.25
    // from black to white gives a quarter grey.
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
    // The array holds a count, n float positions, then n 4-byte values; value gets the offset of
    // stop i's value.
    const qint64 n = r.u32(*at);
    if (!r.ok() || n < 2 || n > MaxBlendPoints || !r.has(*at + 4, n * 8))
        return false;
    QGradientStops out;
    for (qint64 i = 0; i < n; ++i) {
        const double pos = r.f32(*at + 4 + 4 * i);
        if (!std::isfinite(pos))
            return false;
        // Positions are clamped into 0 to 1, and the stable sort keeps equal positions in their
        // order so a hard edge stays.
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

bool readGradientBlend(const ByteReader &r, qint64 *at, quint32 brushFlags, const QColor &from,
                       const QColor &to, QGradientStops *stops)
{
    namespace bd = ep::brushdata;
    // Preset colours replace the blend and end the read. Horizontal factors mix from and to, and
    // vertical factors are read only to step past them; with neither flag the stops stay as given.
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

namespace {

// A path gradient drawn as a radial gradient: the centre colour at the
// centre point, fading to the surrounding colour at the edge of the
// ellipse that reaches the boundary's extent.
Parsed<EmfPlusBrush> readPathGradient(const ByteReader &r, qint64 at)
{
    namespace bd = ep::brushdata;
    // Flags, wrap mode, centre colour, centre point, surrounding colours.
    const quint32 flags = r.u32(at + 8);
    const QColor centreColor = QColor::fromRgba(r.u32(at + 16));
    const QPointF centre(r.f32(at + 20), r.f32(at + 24));
    const qint64 colors = r.u32(at + 28);
    if (!r.ok() || colors < 1 || colors > MaxSurroundColors || !r.has(at + 32, colors * 4)
        || !std::isfinite(centre.x()) || !std::isfinite(centre.y()))
        return readFailure("path gradient colours damaged");
    double red = 0, green = 0, blue = 0, alpha = 0;
    for (qint64 i = 0; i < colors; ++i) {
        const QColor c = QColor::fromRgba(r.u32(at + 32 + 4 * i));
        // The surrounding colour is the average of all of them: pure red and pure blue give half
        // red, half blue.
        red += c.redF(), green += c.greenF(), blue += c.blueF(), alpha += c.alphaF();
    }
    const QColor surround = QColor::fromRgbF(float(red / colors), float(green / colors),
                                             float(blue / colors), float(alpha / colors));
    qint64 p = at + 32 + colors * 4;
    // The boundary: a path, or a list of points.
    QRectF extent;
    QPainterPath boundary;
    // n is the path's size in bytes with the Path flag, else a count of points.
    const qint64 n = r.u32(p);
    if (!r.ok())
        return readFailure("path gradient boundary missing");
    if (flags & bd::Path) {
        if (!r.has(p + 4, n))
            return readFailure("path gradient boundary cut short");
        const Parsed<EmfPlusPath> path = readEmfPlusPath(r.sub(p + 4, n));
        if (!path)
            return ReadFailure {path.reason()};
        boundary = path->path;
        extent = boundary.controlPointRect();
        p += 4 + n;
    } else {
        if (n > limits::MaxPointsPerCall || !r.has(p + 4, n * 8))
            return readFailure("path gradient boundary cut short");
        QPolygonF polygon;
        for (qint64 i = 0; i < n; ++i)
            polygon.append(QPointF(r.f32(p + 4 + 8 * i), r.f32(p + 8 + 8 * i)));
        extent = polygon.boundingRect();
        boundary.addPolygon(polygon);
        boundary.closeSubpath();
        p += 4 + n * 8;
    }
    // Each radius reaches the farther extent edge from the centre: a centre at 10 in an extent
    // from 0 to 30 gives 20.
    const double rx = std::max(centre.x() - extent.left(), extent.right() - centre.x());
    const double ry = std::max(centre.y() - extent.top(), extent.bottom() - centre.y());
    if (!std::isfinite(rx) || !std::isfinite(ry) || rx <= 0 || ry <= 0)
        return readFailure("path gradient without area");
    QTransform matrix;
    if (flags & bd::Transform) {
        // The transform is six floats, 24 bytes.
        matrix = readEmfPlusMatrix(r, p);
        p += 24;
        if (!r.ok() || !finiteTransform(matrix))
            return readFailure("path gradient transform damaged");
    }
    // Blend positions run from the boundary (0) to the centre (1).
    QGradientStops blend;
    // The surrounding colour is the blend's start and the centre colour its end.
    if (!readGradientBlend(r, &p, flags, surround, centreColor, &blend))
        return readFailure("gradient blend damaged");
    // A unit circle at the origin; the brush transform below stretches it onto the ellipse.
    QRadialGradient gradient(QPointF(0, 0), 1);
    if (blend.isEmpty()) {
        gradient.setColorAt(0, centreColor);
        gradient.setColorAt(1, surround);
    } else {
        for (const QGradientStop &stop : std::as_const(blend))
            gradient.setColorAt(1 - stop.first, stop.second);
    }
    gradient.setSpread(QGradient::PadSpread);
    EmfPlusBrush out;
    out.brush = QBrush(gradient);
    // The unit circle is scaled to the radii, moved to the centre, then put through the brush's
    // own transform.
    out.brush.setTransform(QTransform::fromScale(rx, ry)
                           * QTransform::fromTranslate(centre.x(), centre.y()) * matrix);
    out.gradientInWorld = true;
    out.boundary = boundary;
    // The blend and transform reads only set the reader's failure, checked once here.
    if (!r.ok())
        return readFailure("path gradient cut short");
    return out;
}

Parsed<EmfPlusBrush> readTextureBrush(const ByteReader &r, qint64 at, qint64 *imagePixelBudget)
{
    EmfPlusBrush out;
    const quint32 flags = r.u32(at + TextureFlagsAt);
    out.wrap = r.u32(at + TextureWrapAt);
    qint64 imageAt = at + TextureOptionalAt;
    if (flags & ep::BrushDataTransform) {
        out.placed = readEmfPlusMatrix(r, imageAt);
        imageAt += 24;
        // A texture placement that cannot be inverted is refused.
        if (!finiteTransform(out.placed) || out.placed.determinant() == 0)
            return readFailure("texture transform damaged");
    }
    // has(imageAt, 0) checks that the image's offset lies within the data.
    if (!r.ok() || !r.has(imageAt, 0))
        return readFailure("texture cut short");
    Parsed<std::shared_ptr<const EmfPlusImage>> image
            = readEmfPlusImage(r.sub(imageAt, r.size() - imageAt), imagePixelBudget);
    if (!image)
        return ReadFailure {image.reason()};
    out.texture = *image;
    out.gradientInWorld = true;
    return out;
}

Parsed<EmfPlusBrush> readBrushAt(const ByteReader &r, qint64 at, qint64 *imagePixelBudget)
{
    EmfPlusBrush out;
    // The type follows the 4-byte version.
    const quint32 type = r.u32(at + 4);
    switch (type) {
    case ep::SolidBrush:
        out.brush = QBrush(argb(r.u32(at + 8)));
        break;
    case ep::HatchBrush: {
        // The common GDI+ hatches; the rest show as their fore colour.
        static const Qt::BrushStyle styles[]
                = {Qt::HorPattern,   Qt::VerPattern,   Qt::FDiagPattern,
                   Qt::BDiagPattern, Qt::CrossPattern, Qt::DiagCrossPattern};
        const quint32 style = r.u32(at + 8);
        out.brush = QBrush(argb(r.u32(at + 12)),
                           style < ep::BasicHatchStyles ? styles[style] : Qt::Dense4Pattern);
        break;
    }
    case ep::LinearGradientBrush: {
        // Flags, wrap mode, rectangle, start and end colours.
        const QRectF rect(r.f32(at + 16), r.f32(at + 20), r.f32(at + 24), r.f32(at + 28));
        // isValid needs a positive width and height.
        if (!rect.isValid() || !std::isfinite(rect.width()) || !std::isfinite(rect.height()))
            return readFailure("linear gradient without area");
        // Colour changes only along the rect's top edge, from left to right.
        QLinearGradient gradient(rect.topLeft(), rect.topRight());
        const QColor from = argb(r.u32(at + 32)), to = argb(r.u32(at + 36));
        gradient.setColorAt(0, from);
        gradient.setColorAt(1, to);
        // Then two reserved fields, the optional transform and blend.
        const quint32 flags = r.u32(at + 8);
        // The optional parts start after flags, wrap, rect, both colours and two reserved fields.
        qint64 p = at + 48;
        QTransform matrix;
        if (flags & ep::brushdata::Transform) {
            matrix = readEmfPlusMatrix(r, p);
            p += 24;
            if (!finiteTransform(matrix))
                return readFailure("linear gradient transform damaged");
        }
        QGradientStops stops;
        if (!readGradientBlend(r, &p, flags, from, to, &stops))
            return readFailure("gradient blend damaged");
        if (!stops.isEmpty())
            gradient.setStops(stops);
        const quint32 wrap = r.u32(at + 12);
        // Clamp pads, the flip modes in X or in both directions reflect, and every other wrap
        // repeats.
        gradient.setSpread(wrap == ep::WrapClamp ? QGradient::PadSpread
                           : (wrap == ep::WrapTileFlipX || wrap == ep::WrapTileFlipXY)
                                   ? QGradient::ReflectSpread
                                   : QGradient::RepeatSpread);
        out.brush = QBrush(gradient);
        out.brush.setTransform(matrix);
        out.gradientInWorld = true;
        break;
    }
    case ep::PathGradientBrush:
        return readPathGradient(r, at);
    case ep::TextureBrush:
        return readTextureBrush(r, at, imagePixelBudget);
    default:
        return readFailure("unknown brush type");
    }
    // Catches reads of solid and hatch fields past the data.
    if (!r.ok())
        return readFailure("brush cut short");
    return out;
}

} // namespace

Parsed<EmfPlusBrush> readEmfPlusBrush(const ByteReader &r, qint64 *imagePixelBudget)
{
    return readBrushAt(r, 0, imagePixelBudget);
}

} // namespace metafile
