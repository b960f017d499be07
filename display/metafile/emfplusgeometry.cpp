/*
 * Decodes EMF+ geometry records that fill or clip with stored regions and draw cardinal spline
 * curves, and decodes the compressed relative point format. playGeometry dispatches on the record
 * type, reads points through readPoints, builds paths with cardinalSpline and passes them to
 * stroke, fill or setClip. readRelativePoints adds each request to the running total in m_points
 * before decoding. decodeRelativePoints also reports where the variable-length point data ended,
 * which readPath needs to find the point type bytes.
 */
#include "display/metafile/emfplusplayer.h"

#include "display/metafile/gdicanvas.h"
#include "display/metafile/gdiconstants.h"
#include "display/metafile/limits.h"

#include <algorithm>
#include <cmath>

namespace metafile {

namespace ep = gdi::emfplus;

namespace {

// A cardinal spline through points as beziers: segments from first on, each
// leaving a point along the line joining its neighbours, at 0.3 of their
// distance for tension 1 (the ends of an open curve stand in for their
// missing neighbour).
QPainterPath cardinalSpline(const QVector<QPointF> &p, double tension, bool closed, qsizetype first,
                            qsizetype segments)
{
    const qsizetype n = p.size();
    // k scales the neighbour chord into a control offset. For example, tension 0.5 gives k = 0.15,
    // so a point at (0,0) with neighbours (-10,0) and (10,0) gets c1 = (3,0).
    const double k = tension * 0.3;
    auto at = [&](qsizetype i) {
        // Closed curves wrap indices, and the double modulo maps i = -1 to n-1.
        if (closed)
            return p[((i % n) + n) % n];
        // Open curves clamp indices, so the first and last points act as their own missing
        // neighbour.
        return p[std::clamp<qsizetype>(i, 0, n - 1)];
    };
    QPainterPath path;
    path.moveTo(at(first));
    for (qsizetype i = first; i < first + segments; ++i) {
        const QPointF c1 = at(i) + k * (at(i + 1) - at(i - 1));
        const QPointF c2 = at(i + 1) - k * (at(i + 2) - at(i));
        path.cubicTo(c1, c2, at(i + 1));
    }
    if (closed)
        path.closeSubpath();
    return path;
}

// One coordinate of a relative point: 7 bits signed in one byte, or with
// the top bit set, 15 bits signed in two bytes, high byte first.
bool relativeValue(const ByteReader &r, qint64 *at, double *value)
{
    const quint8 first = r.u8(*at);
    if (!r.ok())
        return false;
    // In the one-byte form, bit 6 is the sign: 0x7F reads as -1 and 0x3F as 63.
    if (!(first & 0x80)) {
        *value = (first & 0x40) ? int(first) - 0x80 : int(first);
        *at += 1;
        return true;
    }
    const quint8 second = r.u8(*at + 1);
    if (!r.ok())
        return false;
    // In the two-byte form, bit 14 is the sign: bytes 0xC0 0x01 give raw 0x4001, which reads as
    // -16383.
    const int raw = ((first & 0x7F) << 8) | second;
    *value = (raw & 0x4000) ? raw - 0x8000 : raw;
    *at += 2;
    return true;
}

} // namespace

bool EmfPlusPlayer::readRelativePoints(const ByteReader &r, qint64 at, qint64 count,
                                       QVector<QPointF> *points)
{
    // The total grows before decoding and is not rolled back on failure, so it caps the points
    // requested across calls.
    if ((m_points += count) > limits::MaxPointsTotal)
        return false;
    qint64 end = 0;
    return decodeRelativePoints(r, at, count, points, &end);
}

bool EmfPlusPlayer::decodeRelativePoints(const ByteReader &r, qint64 at, qint64 count,
                                         QVector<QPointF> *points, qint64 *end)
{
    // Each point needs at least two bytes.
    if (count > limits::MaxPointsPerCall || !r.has(at, count * 2))
        return false;
    points->clear();
    points->reserve(count);
    // Each point is an offset from the previous one, starting from the origin.
    QPointF last(0, 0);
    for (qint64 i = 0; i < count; ++i) {
        double dx = 0, dy = 0;
        if (!relativeValue(r, &at, &dx) || !relativeValue(r, &at, &dy))
            return false;
        last += QPointF(dx, dy);
        points->append(last);
    }
    *end = at;
    return true;
}

void EmfPlusPlayer::playGeometry(quint16 type, quint16 flags, const ByteReader &r)
{
    const quint8 low = ep::objectId(flags);
    QVector<QPointF> points;
    QPainterPath path;
    switch (type) {
    case ep::FillRegion:
    case ep::SetClipRegion: {
        // The region comes from the object slot named in the flags; an out-of-range id or a
        // non-region object drops the record.
        if (low > ep::MaxObjectId || m_objects[low].type != ep::RegionObject)
            break;
        const QTransform t = total();
        if (!finiteTransform(t) || !regionPath(m_objects[low].region, t, &path))
            break;
        if (type == ep::FillRegion) {
            // A fill needs the four-byte brush field at offset 0.
            if (r.has(0, 4))
                fill(path, flags, r.u32(0));
        } else {
            setClip(path, ep::combineMode(flags));
        }
        break;
    }
    case ep::DrawCurve: {
        // Tension, offset, segments, count, points.
        const double tension = r.f32(0);
        const qint64 offset = r.u32(4), segments = r.u32(8), count = r.u32(12);
        // The curve needs two or more points, and the segments starting at offset must end by the
        // last point. With count 5 and offset 1, up to 3 segments fit.
        if (!r.ok() || !std::isfinite(tension) || !readPoints(r, 16, count, flags, &points)
            || points.size() < 2 || offset >= count || segments < 1 || segments > count - 1
            || offset + segments > count - 1)
            break;
        // Tension is clamped so that the control points stay within a bounded distance.
        stroke(cardinalSpline(points, std::clamp(tension, -1e3, 1e3), false, offset, segments),
               low);
        break;
    }
    case ep::DrawClosedCurve:
    case ep::FillClosedCurve: {
        // The fill record puts its brush field at 0, which moves tension and count back by four
        // bytes.
        const qint64 at = type == ep::FillClosedCurve ? 4 : 0;
        const double tension = r.f32(at);
        const qint64 count = r.u32(at + 4);
        if (!r.ok() || !std::isfinite(tension) || !readPoints(r, at + 8, count, flags, &points)
            || points.size() < 3)
            break;
        // A closed curve needs three points and takes one segment per point, the last one
        // returning to the first.
        path = cardinalSpline(points, std::clamp(tension, -1e3, 1e3), true, 0, points.size());
        if (type == ep::DrawClosedCurve) {
            stroke(path, low);
        } else {
            path.setFillRule((flags & ep::WindingFill) ? Qt::WindingFill : Qt::OddEvenFill);
            fill(path, flags, r.u32(0));
        }
        break;
    }
    default:
        break;
    }
}

} // namespace metafile
