#include "display/metafile/emfplusplayer.h"

#include "display/metafile/gdicanvas.h"
#include "display/metafile/gdiconstants.h"
#include "display/metafile/limits.h"

#include <QPainter>
#include <QPainterPathStroker>

#include <algorithm>
#include <cmath>

namespace metafile {

namespace ep = gdi::emfplus;

namespace {

constexpr qint64 MaxDashes = 64;

// Compound lines take boolean operations on the outline; longer paths are
// drawn as one line.
constexpr int MaxCompoundElements = 20'000;

// The end of a path and the way out of it: the last point, and the unit
// vector from the last point before it that differs.
bool pathEnd(const QPainterPath &path, bool atStart, QPointF *end, QPointF *out)
{
    const int n = path.elementCount();
    if (n < 2)
        return false;
    const int first = atStart ? 0 : n - 1, step = atStart ? 1 : -1;
    *end = path.elementAt(first);
    for (int i = first + step; i >= 0 && i < n; i += step) {
        const QPointF d = *end - QPointF(path.elementAt(i));
        const double len = std::hypot(d.x(), d.y());
        if (len > 1e-9) {
            *out = d / len;
            return true;
        }
    }
    return false;
}

QPainterPath outline(const QPainterPath &path, const QPen &pen, double width)
{
    QPainterPathStroker stroker;
    stroker.setWidth(width);
    stroker.setCapStyle(pen.capStyle());
    stroker.setJoinStyle(pen.joinStyle());
    stroker.setMiterLimit(pen.miterLimit());
    return stroker.createStroke(path).simplified();
}

} // namespace

bool EmfPlusPlayer::readPen(const ByteReader &r, Object *o) const
{
    // Version, type, then the pen data: flags, unit, width, optional fields.
    const quint32 flags = r.u32(8);
    const double width = r.f32(16);
    if (!r.ok() || !std::isfinite(width))
        return false;
    QPen pen;
    pen.setWidthF(std::clamp(width, 0.0, 1e6));
    pen.setCapStyle(Qt::FlatCap);
    pen.setJoinStyle(Qt::MiterJoin);
    qint64 at = 20;
    auto capStyle = [](quint32 cap) {
        return cap == ep::CapSquare  ? Qt::SquareCap
               : cap == ep::CapRound ? Qt::RoundCap
                                     : Qt::FlatCap;
    };
    if (flags & ep::pen::Transform)
        at += 24;
    if (flags & ep::pen::StartCap) {
        pen.setCapStyle(capStyle(r.u32(at)));
        at += 4;
    }
    if (flags & ep::pen::EndCap)
        at += 4;
    if (flags & ep::pen::Join) {
        const quint32 join = r.u32(at);
        pen.setJoinStyle(join == ep::JoinBevel   ? Qt::BevelJoin
                         : join == ep::JoinRound ? Qt::RoundJoin
                                                 : Qt::MiterJoin);
        at += 4;
    }
    if (flags & ep::pen::MiterLimit) {
        const double limit = r.f32(at);
        if (std::isfinite(limit) && limit >= 1)
            pen.setMiterLimit(std::min(limit, 100.0));
        at += 4;
    }
    quint32 lineStyle = 0;
    if (flags & ep::pen::LineStyle) {
        lineStyle = r.u32(at);
        at += 4;
    }
    if (flags & ep::pen::DashedLineCap)
        at += 4;
    double dashOffset = 0;
    if (flags & ep::pen::DashedLineOffset) {
        dashOffset = r.f32(at);
        at += 4;
    }
    QVector<qreal> dashes;
    if (flags & ep::pen::DashedLine) {
        const qint64 n = r.u32(at);
        if (n > MaxDashes || !r.has(at + 4, n * 4))
            return false;
        for (qint64 i = 0; i < n; ++i) {
            const double d = r.f32(at + 4 + 4 * i);
            dashes.append(std::isfinite(d) ? std::clamp(d, 0.05, 1e4) : 1.0);
        }
        at += 4 + n * 4;
    }
    if (flags & ep::pen::NonCenter)
        at += 4;
    if (flags & ep::pen::CompoundLine) {
        const qint64 n = r.u32(at);
        if (n > MaxDashes || !r.has(at + 4, n * 4))
            return false;
        for (qint64 i = 0; i + 1 < n; i += 2) {
            const double a = r.f32(at + 4 + 4 * i), b = r.f32(at + 8 + 4 * i);
            if (std::isfinite(a) && std::isfinite(b))
                o->compound += {std::clamp(std::min(a, b), 0.0, 1.0),
                                std::clamp(std::max(a, b), 0.0, 1.0)};
        }
        at += 4 + n * 4;
    }
    for (quint32 custom : {ep::pen::CustomStartCap, ep::pen::CustomEndCap}) {
        if (flags & custom) {
            const qint64 n = r.u32(at);
            if (!r.has(at + 4, n))
                return false;
            QPainterPath cap;
            if (readCustomCap(r.sub(at + 4, n), &cap))
                (custom == ep::pen::CustomStartCap ? o->startCap : o->endCap) = cap;
            at += 4 + n;
        }
    }
    switch (lineStyle) {
    case ep::DashDash:
        pen.setDashPattern({3, 1});
        break;
    case ep::DashDot:
        pen.setDashPattern({1, 1});
        break;
    case ep::DashDashDot:
        pen.setDashPattern({3, 1, 1, 1});
        break;
    case ep::DashDashDotDot:
        pen.setDashPattern({3, 1, 1, 1, 1, 1});
        break;
    case ep::DashCustom:
        if (dashes.size() % 2)
            dashes += QVector<qreal>(dashes);
        if (!dashes.isEmpty())
            pen.setDashPattern(dashes);
        break;
    default:
        break;
    }
    if (lineStyle >= 1 && lineStyle <= 5 && std::isfinite(dashOffset))
        pen.setDashOffset(std::clamp(dashOffset, -1e4, 1e4));
    Object brush;
    if (!r.ok() || !readBrush(r, at, &brush))
        return false;
    pen.setBrush(brush.brush);
    o->pen = pen;
    return true;
}

// A custom line cap: the adjustable arrow, or the default cap with its
// fill path and line path, as one filled outline in pen widths with y
// pointing on past the line's end.
bool EmfPlusPlayer::readCustomCap(const ByteReader &r, QPainterPath *cap) const
{
    const quint32 type = r.u32(4);
    if (!r.ok())
        return false;
    QPainterPath out;
    if (type == ep::CustomCapArrow) {
        // Width, height, middle inset, then fill state and line settings.
        const double w = r.f32(8), h = r.f32(12), inset = r.f32(16);
        if (!r.ok() || !std::isfinite(w) || !std::isfinite(h) || !std::isfinite(inset)
            || std::abs(w) > 1e3 || std::abs(h) > 1e3 || std::abs(inset) > 1e3)
            return false;
        out.moveTo(0, 0);
        out.lineTo(-w / 2, -h);
        out.lineTo(0, -h + inset);
        out.lineTo(w / 2, -h);
        out.closeSubpath();
    } else if (type == ep::CustomCapDefault) {
        // Flags, base cap, inset, stroke caps and join, miter limit, width
        // scale and two hot spots: 48 bytes, then the optional paths.
        const quint32 flags = r.u32(8);
        qint64 at = 8 + 48;
        for (quint32 which : {ep::CapFillPath, ep::CapLinePath}) {
            if (!(flags & which))
                continue;
            const qint64 length = r.u32(at);
            QPainterPath path;
            if (!r.ok() || !r.has(at + 4, length) || !readPath(r.sub(at + 4, length), &path)
                || path.elementCount() > limits::MaxCapPoints)
                return false;
            at += 4 + length;
            if (which == ep::CapFillPath) {
                out.addPath(path);
            } else {
                QPainterPathStroker stroker;
                stroker.setWidth(1);
                out.addPath(stroker.createStroke(path));
            }
        }
    } else {
        return false;
    }
    const QRectF box = out.controlPointRect();
    if (!r.ok() || std::max(box.width(), box.height()) > 1e3)
        return false;
    out.setFillRule(Qt::WindingFill);
    *cap = out;
    return true;
}

// Strokes a path already in picture pixels with a pen scaled to them: the
// parallel lines of a compound pen, or the plain line, then the custom caps.
void EmfPlusPlayer::strokeExtras(const QPainterPath &image, const Object &object, const QPen &pen)
{
    QPainter *painter = m_canvas->painter();
    const double width = pen.widthF();
    if (object.compound.size() >= 2 && image.elementCount() <= MaxCompoundElements) {
        // Each pair of fractions is a band across the pen; a band is drawn
        // as the ring between two strokes about the centre line, the same
        // on both sides (exact for the usual symmetric patterns).
        QPainterPath area;
        for (qsizetype i = 0; i + 1 < object.compound.size(); i += 2) {
            const double lo = (object.compound[i] - 0.5) * width;
            const double hi = (object.compound[i + 1] - 0.5) * width;
            const double outer = std::max(std::abs(lo), std::abs(hi));
            const double inner = (lo < 0 && hi > 0) ? 0 : std::min(std::abs(lo), std::abs(hi));
            if (outer <= 0)
                continue;
            QPainterPath band = outline(image, pen, 2 * outer);
            if (inner > 0)
                band = band.subtracted(outline(image, pen, 2 * inner));
            area = area.united(band);
        }
        painter->fillPath(area, pen.brush());
    } else {
        painter->strokePath(image, pen);
    }
    for (bool atStart : {true, false}) {
        const QPainterPath &cap = atStart ? object.startCap : object.endCap;
        QPointF end, out;
        if (cap.isEmpty() || !pathEnd(image, atStart, &end, &out))
            continue;
        // Cap x across the line, y along it, both in pen widths.
        const QPointF across(-out.y(), out.x());
        const QTransform place(across.x() * width, across.y() * width, out.x() * width,
                               out.y() * width, end.x(), end.y());
        painter->fillPath(place.map(cap), pen.brush());
    }
}

} // namespace metafile
