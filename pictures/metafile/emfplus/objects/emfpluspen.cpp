/*
 * Reads EMF+ pen objects into an EmfPlusPen: readEmfPlusPen walks the optional fields named by the
 * pen's flags in their fixed order, advancing one offset, builds a QPen plus separate cap outlines
 * and compound bands, then reads the pen's brush from the bytes that follow. Plain caps Qt cannot
 * express become outlines from lineCapOutline; custom caps come from readCustomLineCap, which
 * reads its embedded paths with readEmfPlusPath.
 */
#include "pictures/metafile/emfplus/objects/emfpluspen.h"

#include "pictures/metafile/emfplus/emfplusconstants.h"
#include "pictures/metafile/emfplus/objects/emfpluspath.h"
#include "pictures/metafile/limits.h"

#include <QPainterPathStroker>

#include <algorithm>
#include <cmath>

namespace metafile {

namespace ep = emfplus;

namespace {

constexpr qint64 MaxDashes = 64;

} // namespace

// Shapes are one pen width across, centred on the line's end at the origin, reaching at most half
// a width past it.
QPainterPath lineCapOutline(quint32 cap)
{
    QPainterPath out;
    switch (cap) {
    case ep::CapSquare:
        out.addRect(QRectF(-0.5, 0, 1, 0.5));
        break;
    case ep::CapRound:
        out.moveTo(-0.5, 0);
        out.arcTo(QRectF(-0.5, -0.5, 1, 1), 180, 180); // through y 0.5, past the end
        out.closeSubpath();
        break;
    case ep::CapTriangle:
        out.addPolygon(QPolygonF({QPointF(-0.5, 0), QPointF(0.5, 0), QPointF(0, 0.5)}));
        out.closeSubpath();
        break;
    default:
        break; // flat, and the anchor caps (drawn flat)
    }
    return out;
}

Parsed<EmfPlusPen> readEmfPlusPen(const ByteReader &r, qint64 *imagePixelBudget)
{
    EmfPlusPen out;
    // Version, type, then the pen data: flags, unit, width, optional fields.
    const quint32 flags = r.u32(8);
    out.unit = r.u32(12);
    const double width = r.f32(16);
    if (!r.ok())
        return readFailure("pen cut short");
    if (!std::isfinite(width))
        return readFailure("pen width not finite");
    QPen pen;
    // A negative width becomes 0 and a huge one is capped at 1e6.
    pen.setWidthF(std::clamp(width, 0.0, 1e6));
    pen.setCapStyle(Qt::FlatCap);
    pen.setJoinStyle(Qt::MiterJoin);
    qint64 at = 20;
    // The pen's transform is not used; its 24 bytes are only stepped over.
    if (flags & ep::pen::Transform)
        at += 24;
    quint32 startCap = ep::CapFlat, endCap = ep::CapFlat;
    if (flags & ep::pen::StartCap) {
        startCap = r.u32(at);
        at += 4;
    }
    if (flags & ep::pen::EndCap) {
        endCap = r.u32(at);
        at += 4;
    }
    // Equal square, round or flat ends, and any other equal value except triangle (as flat), map
    // to a Qt cap style; differing ends or triangles use outlines instead.
    if (startCap == endCap && startCap != ep::CapTriangle) {
        pen.setCapStyle(startCap == ep::CapSquare  ? Qt::SquareCap
                        : startCap == ep::CapRound ? Qt::RoundCap
                                                   : Qt::FlatCap);
    } else {
        // Qt's pens end both ways alike: the line ends flat, the caps are
        // drawn on.
        out.startCap = lineCapOutline(startCap);
        out.endCap = lineCapOutline(endCap);
    }
    if (flags & ep::pen::Join) {
        const quint32 join = r.u32(at);
        pen.setJoinStyle(join == ep::JoinBevel   ? Qt::BevelJoin
                         : join == ep::JoinRound ? Qt::RoundJoin
                                                 : Qt::MiterJoin);
        at += 4;
    }
    if (flags & ep::pen::MiterLimit) {
        const double limit = r.f32(at);
        // A limit below 1 or not finite keeps Qt's default; larger ones are capped at 100.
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
        // At most 64 dash lengths, all present, or the whole pen fails.
        if (n > MaxDashes || !r.has(at + 4, n * 4))
            return readFailure("pen dashes damaged");
        for (qint64 i = 0; i < n; ++i) {
            const double d = r.f32(at + 4 + 4 * i);
            // Lengths are in pen widths; a non-finite one becomes 1 and the rest are kept within
            // 0.05 to 1e4.
            dashes.append(std::isfinite(d) ? std::clamp(d, 0.05, 1e4) : 1.0);
        }
        at += 4 + n * 4;
    }
    if (flags & ep::pen::NonCenter)
        at += 4;
    if (flags & ep::pen::CompoundLine) {
        const qint64 n = r.u32(at);
        if (n > MaxDashes || !r.has(at + 4, n * 4))
            return readFailure("pen compound bands damaged");
        // Values pair up into bands; an odd last value is ignored, and each band is ordered and
        // clamped to 0..1.
        for (qint64 i = 0; i + 1 < n; i += 2) {
            const double a = r.f32(at + 4 + 4 * i), b = r.f32(at + 8 + 4 * i);
            if (std::isfinite(a) && std::isfinite(b))
                out.compound += {std::clamp(std::min(a, b), 0.0, 1.0),
                                 std::clamp(std::max(a, b), 0.0, 1.0)};
        }
        at += 4 + n * 4;
    }
    // A custom cap that parses replaces the plain outline for its end; one that fails keeps it,
    // but its bytes are still skipped.
    for (quint32 custom : {ep::pen::CustomStartCap, ep::pen::CustomEndCap}) {
        if (flags & custom) {
            const qint64 n = r.u32(at);
            if (!r.has(at + 4, n))
                return readFailure("pen custom cap cut short");
            const Parsed<QPainterPath> cap = readCustomLineCap(r.sub(at + 4, n));
            if (cap)
                (custom == ep::pen::CustomStartCap ? out.startCap : out.endCap) = *cap;
            at += 4 + n;
        }
    }
    // Only DashCustom uses the lengths read above; the other styles get fixed patterns.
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
        // Qt needs dash and gap pairs, so an odd list is repeated: {2, 1, 3} becomes {2, 1, 3, 2,
        // 1, 3}.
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
    // The brush starts wherever the optional fields ended, so every field present must have
    // advanced at by its size.
    if (!r.ok() || !r.has(at, 0))
        return readFailure("pen cut short");
    Parsed<EmfPlusBrush> brush = readEmfPlusBrush(r.sub(at, r.size() - at), imagePixelBudget);
    if (!brush)
        return ReadFailure {brush.reason()};
    out.brush = *brush;
    out.pen = pen;
    return out;
}

Parsed<QPainterPath> readCustomLineCap(const ByteReader &r)
{
    const quint32 type = r.u32(4);
    if (!r.ok())
        return readFailure("cap cut short");
    QPainterPath out;
    if (type == ep::CustomCapArrow) {
        // Width, height, middle inset, then fill state and line settings.
        const double w = r.f32(8), h = r.f32(12), inset = r.f32(16);
        if (!r.ok() || !std::isfinite(w) || !std::isfinite(h) || !std::isfinite(inset)
            || std::abs(w) > 1e3 || std::abs(h) > 1e3 || std::abs(inset) > 1e3)
            return readFailure("arrow cap damaged");
        // The arrow's tip sits at the origin and its base h back at negative y, with the middle
        // pushed inset toward the tip; e.g. w 2, h 2, inset 0.5 gives wings at (±1, -2) and a
        // notch at (0, -1.5).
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
        // The fill path is read before the line path, each only when its flag is set and each
        // preceded by its byte length.
        for (quint32 which : {ep::CapFillPath, ep::CapLinePath}) {
            if (!(flags & which))
                continue;
            const qint64 length = r.u32(at);
            if (!r.ok() || !r.has(at + 4, length))
                return readFailure("cap path cut short");
            const Parsed<EmfPlusPath> read = readEmfPlusPath(r.sub(at + 4, length));
            if (!read || read->path.elementCount() > limits::MaxCapPoints)
                return readFailure("cap path damaged or too long");
            const QPainterPath &path = read->path;
            at += 4 + length;
            if (which == ep::CapFillPath) {
                out.addPath(path);
            } else {
                // The line path is stroked one pen width wide so it can join the fill path as a
                // filled outline.
                QPainterPathStroker stroker;
                stroker.setWidth(1);
                out.addPath(stroker.createStroke(path));
            }
        }
    } else {
        return readFailure("unknown cap type");
    }
    const QRectF box = out.controlPointRect();
    // Outlines wider or taller than 1000 pen widths are refused.
    if (!r.ok() || std::max(box.width(), box.height()) > 1e3)
        return readFailure("cap cut short or too large");
    // Winding fill keeps overlaps between fill path and stroked line path filled.
    out.setFillRule(Qt::WindingFill);
    return out;
}

} // namespace metafile
