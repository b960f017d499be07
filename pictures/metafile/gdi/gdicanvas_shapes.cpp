/*
 * Builds Qt painter paths for GDI rectangles, rounded rectangles, ellipses, arcs, chords, pies and
 * single pixels, and hands each path to shape() with flags that differ between closed and open
 * figures. Boxes are normalized first, so a record whose right lies left of its left edge still
 * draws. arcPath turns GDI's start and end radial points into a Qt start angle and a sweep whose
 * sign follows m_state.clockwiseArcs. ArcTo and angleArc both start from m_state.currentPos and
 * move it. While m_inPath is set they append to m_path in transformed coordinates instead of
 * drawing.
 */
#include "pictures/metafile/gdi/gdicanvas.h"

#include <QPainter>
#include <QtMath>

#include <algorithm>
#include <cmath>

namespace metafile {

void GdiCanvas::rectangle(const QRectF &rect)
{
    QPainterPath path;
    path.addRect(rect.normalized());
    shape(path, true, true, true);
}

void GdiCanvas::roundRect(const QRectF &rect, QSizeF corner)
{
    QPainterPath path;
    const QRectF r = rect.normalized();
    // GDI gives the corner as the full width and height of the corner ellipse, but addRoundedRect
    // takes radii, so each side is halved. Each radius is also capped at half the box side: a
    // 50x50 corner on a 40x80 box gives rx 20 and ry 25.
    const double rx = std::min(std::abs(corner.width()) / 2, r.width() / 2);
    const double ry = std::min(std::abs(corner.height()) / 2, r.height() / 2);
    path.addRoundedRect(r, rx, ry);
    shape(path, true, true, true);
}

void GdiCanvas::ellipse(const QRectF &rect)
{
    QPainterPath path;
    path.addEllipse(rect.normalized());
    shape(path, true, true, true);
}

QPainterPath GdiCanvas::arcPath(ArcKind kind, const QRectF &rect, QPointF start, QPointF end) const
{
    const QRectF r = rect.normalized();
    const QPointF c = r.center();
    const double rx = r.width() / 2, ry = r.height() / 2;
    QPainterPath path;
    // A box with no width or height has no ellipse to follow, so the empty path makes arc() return
    // without drawing.
    if (rx <= 0 || ry <= 0)
        return path;
    // Angles as Qt counts them: anticlockwise as seen with y going down.
    auto angleOf = [&](QPointF p) {
        // Dividing the offsets by the radii measures the angle on the ellipse stretched to a
        // circle. The y offset is negated because picture y grows downwards.
        return qRadiansToDegrees(std::atan2(-(p.y() - c.y()) / ry, (p.x() - c.x()) / rx));
    };
    const double a0 = angleOf(start);
    double sweep = angleOf(end) - a0;
    // The sweep is pushed into [-360, 0) for clockwise arcs and (0, 360] otherwise, so equal start
    // and end angles give a full turn. For example, a start at 90 and an end at 0 give -90
    // clockwise and 270 anticlockwise.
    if (m_state.clockwiseArcs) {
        while (sweep >= 0)
            sweep -= 360;
    } else {
        while (sweep <= 0)
            sweep += 360;
    }
    // A pie starts at the centre, and closing the subpath draws the second radius back to it. A
    // chord closes with a straight line from the arc's end to its start.
    if (kind == ArcPie) {
        path.moveTo(c);
        path.arcTo(r, a0, sweep);
        path.closeSubpath();
    } else {
        path.arcMoveTo(r, a0);
        path.arcTo(r, a0, sweep);
        if (kind == ArcChord)
            path.closeSubpath();
    }
    return path;
}

void GdiCanvas::arc(ArcKind kind, const QRectF &rect, QPointF start, QPointF end)
{
    QPainterPath path = arcPath(kind, rect, start, end);
    if (path.isEmpty())
        return;
    // ArcTo draws a line from the current position to the arc's start and then the arc. The
    // current position then moves to the arc's end.
    if (kind == ArcTo) {
        QPainterPath joined(m_state.currentPos);
        joined.lineTo(path.elementAt(0));
        joined.connectPath(path);
        m_state.currentPos = path.currentPosition();
        if (m_inPath) {
            const QTransform t = transform();
            if (m_path.elementCount() == 0)
                m_path.moveTo(t.map(joined.elementAt(0)));
            m_path.connectPath(t.map(joined));
            return;
        }
        path = joined;
    }
    // Chords and pies are closed figures and set the first and last flags; plain arcs and ArcTo
    // leave them false.
    const bool closed = kind == ArcChord || kind == ArcPie;
    shape(path, closed, true, closed);
}

void GdiCanvas::angleArc(QPointF center, double radius, double startDeg, double sweepDeg)
{
    if (!std::isfinite(startDeg) || !std::isfinite(sweepDeg) || radius <= 0)
        return;
    // Capping the sweep at ten turns each way keeps the number of curve segments arcTo builds
    // bounded.
    sweepDeg = std::clamp(sweepDeg, -3600.0, 3600.0);
    const QRectF r(center.x() - radius, center.y() - radius, 2 * radius, 2 * radius);
    QPainterPath arcOnly;
    arcOnly.arcMoveTo(r, startDeg);
    arcOnly.arcTo(r, startDeg, sweepDeg);
    QPainterPath path(m_state.currentPos);
    path.lineTo(arcOnly.elementAt(0));
    path.connectPath(arcOnly);
    m_state.currentPos = arcOnly.currentPosition();
    if (m_inPath) {
        m_path.connectPath(transform().map(path));
        return;
    }
    shape(path, false, true, false);
}

void GdiCanvas::setPixel(QPointF p, const QColor &color)
{
    if (!preparePainter())
        return;
    const QPointF q = transform().map(p);
    // The square root of the determinant is the linear scale from device to image pixels, and the
    // side never drops below one pixel. For example, a scale of 2 on both axes gives a determinant
    // of 4 and a side of 2.
    const double side = std::max(1.0, std::sqrt(std::abs(m_deviceToImage.determinant())));
    const QRectF r(q.x(), q.y(), side, side);
    if (charge(r))
        m_painter->fillRect(r, color);
}

} // namespace metafile
