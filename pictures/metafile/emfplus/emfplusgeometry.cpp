/*
 * Plays region fills and clips and cardinal-spline curves. playGeometry reads a record's fields,
 * turns a stored region into an outline in picture space for filling or clipping, or builds open
 * and closed curves as Bézier paths through cardinalSpline, then hands the path to the player's
 * stroke or fill. Points come through readPoints, which sends relative points to
 * readRelativePoints; both charge the player's total point budget.
 */
#include "pictures/metafile/emfplus/emfplusplayer.h"

#include "pictures/metafile/emfplus/emfplusconstants.h"
#include "pictures/metafile/emfplus/objects/emfplusread.h"
#include "pictures/metafile/gdi/gdicanvas.h"
#include "pictures/metafile/gdi/gdiconstants.h"
#include "pictures/metafile/limits.h"

#include <algorithm>
#include <cmath>

namespace metafile {

namespace ep = emfplus;

namespace {

// A cardinal spline through points as beziers: segments from first on, each
// leaving a point along the line joining its neighbours, at 0.3 of their
// distance for tension 1 (the ends of an open curve stand in for their
// missing neighbour).
QPainterPath cardinalSpline(const QVector<QPointF> &p, double tension, bool closed, qsizetype first,
                            qsizetype segments)
{
    const qsizetype n = p.size();
    // Tension 0.5 gives k = 0.15, so a control point sits 0.15 of the neighbour-to-neighbour
    // vector away from its point.
    const double k = tension * 0.3;
    auto at = [&](qsizetype i) {
        // Closed curves wrap in both directions: with 4 points, index -1 gives 3 and index 5 gives
        // 1.
        if (closed)
            return p[((i % n) + n) % n];
        return p[std::clamp<qsizetype>(i, 0, n - 1)];
    };
    QPainterPath path;
    path.moveTo(at(first));
    for (qsizetype i = first; i < first + segments; ++i) {
        // The segment from i to i+1 leaves along the tangent at i and arrives along the tangent at
        // i+1.
        const QPointF c1 = at(i) + k * (at(i + 1) - at(i - 1));
        const QPointF c2 = at(i + 1) - k * (at(i + 2) - at(i));
        path.cubicTo(c1, c2, at(i + 1));
    }
    if (closed)
        path.closeSubpath();
    return path;
}

} // namespace

bool EmfPlusPlayer::readRelativePoints(const ByteReader &r, qint64 at, qint64 count,
                                       QVector<QPointF> *points)
{
    // The count is charged before decoding, so a record that then fails still uses up its points.
    if ((m_points += count) > limits::MaxPointsTotal)
        return false;
    qint64 end = 0;
    return decodeRelativePoints(r, at, count, points, &end);
}

void EmfPlusPlayer::playGeometry(quint16 type, quint16 flags, const ByteReader &r)
{
    const quint8 low = ep::objectId(flags);
    QVector<QPointF> points;
    QPainterPath path;
    switch (type) {
    case ep::FillRegion:
    case ep::SetClipRegion: {
        const EmfPlusRegion *region = object<EmfPlusRegion>(low);
        if (!region)
            break;
        const QTransform t = total();
        // Outline building gets the image size as well as the transform.
        if (!finiteTransform(t) || !regionOutline(*region, t, QSizeF(m_canvas->imageSize()), &path))
            break;
        if (type == ep::FillRegion) {
            // The brush field is the record's first four bytes; without them nothing is filled.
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
        // Offset and segments choose part of the curve. With 5 points, offset 1 and 3 segments run
        // from point 1 to point 4, and offset + segments may not pass the last point.
        if (!r.ok() || !std::isfinite(tension) || !readPoints(r, 16, count, flags, &points)
            || points.size() < 2 || offset >= count || segments < 1 || segments > count - 1
            || offset + segments > count - 1)
            break;
        // Tension is clamped to ±1000, which bounds how far control points can be thrown.
        stroke(cardinalSpline(points, std::clamp(tension, -1e3, 1e3), false, offset, segments),
               low);
        break;
    }
    case ep::DrawClosedCurve:
    case ep::FillClosedCurve: {
        // Fill records carry a brush field first, which moves the other fields four bytes on.
        const qint64 at = type == ep::FillClosedCurve ? 4 : 0;
        const double tension = r.f32(at);
        const qint64 count = r.u32(at + 4);
        if (!r.ok() || !std::isfinite(tension) || !readPoints(r, at + 8, count, flags, &points)
            || points.size() < 3)
            break;
        // A closed curve has as many segments as points, the last joining back to the first.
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
