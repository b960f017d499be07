/*
 * Reads an EMF+ path object into a QPainterPath: points come as floats, 16-bit integers or
 * relative steps, followed by one type byte per point that selects move, line or cubic segments.
 */
#include "pictures/metafile/emfplus/objects/emfpluspath.h"

#include "pictures/metafile/emfplus/emfplusconstants.h"
#include "pictures/metafile/limits.h"

#include <cmath>

namespace metafile {

namespace ep = emfplus;

Parsed<EmfPlusPath> readEmfPlusPath(const ByteReader &r)
{
    const qint64 count = r.u32(4);
    const quint32 flags = r.u32(8);
    if (!r.ok())
        return readFailure("path header cut short");
    if (count > limits::MaxPointsPerCall)
        return readFailure("too many path points");
    QVector<QPointF> points;
    qint64 typesAt = 12;
    if (flags & ep::PathRelative) {
        // decodeRelativePoints also reports where the type bytes start, as that offset depends on
        // how the points were encoded.
        if (!decodeRelativePoints(r, 12, count, &points, &typesAt))
            return readFailure("path points cut short");
    } else {
        const bool compressed = flags & ep::PathCompressed;
        const qint64 step = compressed ? 4 : 8;
        typesAt = 12 + count * step;
        if (!r.has(12, count * step))
            return readFailure("path points cut short");
        points.reserve(count);
        for (qint64 i = 0; i < count; ++i) {
            const qint64 at = 12 + i * step;
            points.append(compressed ? QPointF(r.s16(at), r.s16(at + 2))
                                     : QPointF(r.f32(at), r.f32(at + 4)));
        }
    }
    if (!r.has(typesAt, count))
        return readFailure("path point types cut short");
    QPainterPath out;
    for (qint64 i = 0; i < count; ++i) {
        const quint8 type = r.u8(typesAt + i);
        const QPointF p = points[i];
        // A non-finite coordinate fails the whole path rather than being skipped.
        if (!std::isfinite(p.x()) || !std::isfinite(p.y()))
            return readFailure("path point not finite");
        switch (type & ep::PointTypeMask) {
        case ep::PointStart:
            out.moveTo(p);
            break;
        case ep::PointBezier:
            // A Bezier uses this point and the next two as control points and end; with fewer than
            // two left the point is dropped.
            if (i + 2 < count) {
                out.cubicTo(p, points[i + 1], points[i + 2]);
                i += 2;
            }
            break;
        default:
            out.lineTo(p);
            break;
        }
        // Read at i after any Bezier step, so a curve closes when its end point's type byte has
        // the close flag.
        if (r.u8(typesAt + i) & ep::PointCloseSubpath)
            out.closeSubpath();
    }
    if (!r.ok())
        return readFailure("path cut short");
    return EmfPlusPath {out};
}

} // namespace metafile
