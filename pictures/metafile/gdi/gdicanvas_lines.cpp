/*
 * Line and polygon records. Each builds a QPainterPath in logical coordinates and hands it to
 * shape, which maps it and then either draws it or, while a path is being recorded (m_inPath),
 * appends it to m_path. The ...To variants start from m_state.currentPos and update it. While
 * recording, they write mapped points straight into m_path. Open figures are only stroked, while
 * polygon and polyPolygon close each figure, then fill and stroke it.
 */
#include "pictures/metafile/gdi/gdicanvas.h"

namespace metafile {

void GdiCanvas::moveTo(QPointF p)
{
    m_state.currentPos = p;
    // While recording, a move starts a new subpath in picture coordinates.
    if (m_inPath)
        m_path.moveTo(transform().map(p));
}

void GdiCanvas::lineTo(QPointF p)
{
    if (m_inPath) {
        // An empty recorded path first gets the current position, so the segment has a start.
        if (m_path.elementCount() == 0)
            m_path.moveTo(transform().map(m_state.currentPos));
        m_path.lineTo(transform().map(p));
    } else {
        QPainterPath path(m_state.currentPos);
        path.lineTo(p);
        shape(path, false, true, false);
    }
    m_state.currentPos = p;
}

void GdiCanvas::polyline(const QVector<QPointF> &points)
{
    if (points.size() < 2)
        return;
    QPainterPath path(points.first());
    for (qsizetype i = 1; i < points.size(); ++i)
        path.lineTo(points[i]);
    shape(path, false, true, false);
}

void GdiCanvas::polylineTo(const QVector<QPointF> &points)
{
    if (points.isEmpty())
        return;
    // While recording, each point goes through lineTo, so currentPos advances point by point.
    if (m_inPath) {
        for (const QPointF &p : points)
            lineTo(p);
        return;
    }
    QVector<QPointF> all;
    all.reserve(points.size() + 1);
    all.append(m_state.currentPos);
    all += points;
    polyline(all);
    m_state.currentPos = points.last();
}

void GdiCanvas::polyBezier(const QVector<QPointF> &points)
{
    if (points.size() < 4)
        return;
    QPainterPath path(points.first());
    // Each curve takes three points after the start. Points left over short of a full curve are
    // ignored, so 6 points give one curve.
    for (qsizetype i = 1; i + 2 < points.size(); i += 3)
        path.cubicTo(points[i], points[i + 1], points[i + 2]);
    shape(path, false, true, false);
}

void GdiCanvas::polyBezierTo(const QVector<QPointF> &points)
{
    if (points.size() < 3)
        return;
    const QTransform t = transform();
    if (m_inPath) {
        if (m_path.elementCount() == 0)
            m_path.moveTo(t.map(m_state.currentPos));
        for (qsizetype i = 0; i + 2 < points.size(); i += 3)
            m_path.cubicTo(t.map(points[i]), t.map(points[i + 1]), t.map(points[i + 2]));
    } else {
        QPainterPath path(m_state.currentPos);
        for (qsizetype i = 0; i + 2 < points.size(); i += 3)
            path.cubicTo(points[i], points[i + 1], points[i + 2]);
        shape(path, false, true, false);
    }
    // currentPos becomes the end of the last full curve. Example: with 5 points, 5 % 3 = 2, which
    // picks index 2, the end of the only curve.
    m_state.currentPos = points[points.size() - 1 - (points.size() % 3)];
}

void GdiCanvas::polyDraw(const QVector<QPointF> &points, const QVector<quint8> &types)
{
    // Starts from currentPos, so the first point joins it unless it is a MoveTo.
    QPainterPath path(m_state.currentPos);
    QPointF start = m_state.currentPos;
    for (qsizetype i = 0; i < points.size() && i < types.size(); ++i) {
        // The close flag is stripped to get the point kind; the flag itself is tested after the
        // point is added.
        const quint8 type = types[i] & ~gdi::pt::CloseFigure;
        if (type == gdi::pt::MoveTo) {
            path.moveTo(points[i]);
            start = points[i];
        } else if (type == gdi::pt::BezierTo && i + 2 < points.size()) {
            path.cubicTo(points[i], points[i + 1], points[i + 2]);
            i += 2;
        } else {
            path.lineTo(points[i]);
        }
        // i may have moved forward by two, so the flag read is that of the curve's last point. i
        // is capped to the range of types.
        if (types[qMin(i, types.size() - 1)] & gdi::pt::CloseFigure)
            path.lineTo(start);
        m_state.currentPos = points[i];
    }
    shape(path, false, true, false);
}

void GdiCanvas::polygon(const QVector<QPointF> &points)
{
    if (points.size() < 2)
        return;
    QPainterPath path;
    path.addPolygon(QPolygonF(points));
    // Closed so that the stroke returns to the first point.
    path.closeSubpath();
    shape(path, true, true, true);
}

void GdiCanvas::polyPolygon(const QVector<QVector<QPointF>> &polygons)
{
    QPainterPath path;
    for (const auto &poly : polygons) {
        if (poly.size() < 2)
            continue;
        path.addPolygon(QPolygonF(poly));
        path.closeSubpath();
    }
    // All polygons form one path, so the fill rule also decides where they overlap each other.
    shape(path, true, true, true);
}

void GdiCanvas::polyPolyline(const QVector<QVector<QPointF>> &lines)
{
    QPainterPath path;
    for (const auto &line : lines) {
        if (line.size() < 2)
            continue;
        path.moveTo(line.first());
        for (qsizetype i = 1; i < line.size(); ++i)
            path.lineTo(line[i]);
    }
    shape(path, false, true, false);
}

} // namespace metafile
