/*
 * Replays GDI drawing calls onto a QPainter in picture pixels. Logical coordinates pass through
 * the world transform, then the page transform from the map mode, window and viewport, then the
 * device-to-image transform, combined in transform(). Drawing calls build a QPainterPath and hand
 * it to shape(). Between beginPath and fillPath, strokePath or selectClipPath, shape() only adds
 * the mapped geometry to m_path; outside that bracket, draw() paints it. Each paint first goes
 * through preparePainter(), which applies the clip lazily, sets the composition mode and resets
 * the painter transform, and then through charge(), which spends a work budget; once that budget
 * is used up, all later drawing is refused.
 */
#include "display/metafile/gdicanvas.h"

#include "display/metafile/gdipens.h"
#include "display/metafile/limits.h"

#include <QPainter>
#include <QPainterPathStroker>
#include <QtMath>

#include <algorithm>
#include <cmath>

namespace metafile {

namespace {

// Rejects any transform with a non-finite coefficient, a coefficient above 1e9, or a determinant
// of 1e-12 or less. For example, a scale of 1e-7 on both axes gives a determinant of 1e-14 and is
// refused.
bool finite(const QTransform &t)
{
    const double v[] = {t.m11(), t.m12(), t.m21(), t.m22(), t.dx(), t.dy()};
    for (double x : v) {
        if (!std::isfinite(x) || std::abs(x) > 1e9)
            return false;
    }
    return std::abs(t.determinant()) > 1e-12;
}

// draw() fills paths with more elements than this without antialiasing.
constexpr int ComplexPathElements = 1000;

// Rows crossed by the edges and total length of a path in picture pixels,
// counting curves by their control polygon.
PathWork measure(const QPainterPath &path)
{
    PathWork work;
    const int n = path.elementCount();
    // Each pair of neighbouring elements is one segment, but a segment that ends in a moveTo is a
    // jump between subpaths and adds nothing. The caps per segment keep one wild coordinate from
    // dominating the sum. Example: a line from (0,0) to (30,40) adds 40 edge rows and a length of
    // 70.
    for (int i = 1; i < n; ++i) {
        const QPainterPath::Element a = path.elementAt(i - 1), b = path.elementAt(i);
        if (b.isMoveTo())
            continue;
        const double dy = std::abs(b.y - a.y), dx = std::abs(b.x - a.x);
        work.edgeRows += std::min(dy, 1e7);
        work.length += std::min(dx + dy, 2e7);
    }
    return work;
}

bool axisAligned(const QTransform &t)
{
    // True only for identity, translation and scale, so a mapped rectangle stays an axis-aligned
    // rectangle and can be clipped as a QRegion.
    return t.type() <= QTransform::TxScale;
}

QRect pixelRect(const QRectF &r)
{
    // Edges are rounded after clamping to ±1e8 so they fit in an int. QRect's right and bottom
    // edges are inclusive, hence the -1. Example: (0.4,0.6)-(10.6,5.4) gives l=0, t=1, rr=11, b=5,
    // which is a QRect 11 wide and 4 high.
    const QRectF n = r.normalized();
    const int l = qRound(std::clamp(n.left(), -1e8, 1e8));
    const int t = qRound(std::clamp(n.top(), -1e8, 1e8));
    const int rr = qRound(std::clamp(n.right(), -1e8, 1e8));
    const int b = qRound(std::clamp(n.bottom(), -1e8, 1e8));
    return QRect(QPoint(l, t), QPoint(rr - 1, b - 1));
}

QPainter::CompositionMode blitMode(quint32 rop, bool *skip)
{
    *skip = false;
    // Codes not listed here draw as plain source-over. *skip tells the caller to draw nothing at
    // all.
    switch (rop) {
    case 0x00EE0086:
        return QPainter::RasterOp_SourceOrDestination; // SRCPAINT
    case 0x008800C6:
        return QPainter::RasterOp_SourceAndDestination; // SRCAND
    case 0x00660046:
        return QPainter::RasterOp_SourceXorDestination; // SRCINVERT
    case 0x00440328:
        return QPainter::RasterOp_SourceAndNotDestination; // SRCERASE
    case 0x00330008:
        return QPainter::RasterOp_NotSource; // NOTSRCCOPY
    case 0x001100A6:
        return QPainter::RasterOp_NotSourceAndNotDestination; // NOTSRCERASE
    case 0x00BB0226:
        return QPainter::RasterOp_NotSourceOrDestination; // MERGEPAINT
    case 0x00AA0029:
        *skip = true;
        return QPainter::CompositionMode_SourceOver; // leave as is
    default:
        return QPainter::CompositionMode_SourceOver;
    }
}

// Pairwise, so that many rectangles do not cost a quadratic merge.
QRegion unite(const QVector<QRect> &rects, qsizetype from, qsizetype to)
{
    // Splits [from, to) in halves and merges the two results. A single rectangle becomes a region;
    // an empty range becomes an empty region. Example: four rectangles merge as (0|1) and (2|3),
    // then those two results, so each rectangle takes part in about log2 n merges.
    if (to - from == 1)
        return QRegion(rects[from]);
    if (to <= from)
        return QRegion();
    const qsizetype mid = from + (to - from) / 2;
    return unite(rects, from, mid) | unite(rects, mid, to);
}

} // namespace

GdiCanvas::GdiCanvas(QPainter *painter, QSize imageSize)
    : m_painter(painter)
    , m_imageSize(imageSize)
{
    // The work budget grows with the picture area but is never below 2^30, so small pictures still
    // get room to draw.
    const double area = double(imageSize.width()) * imageSize.height();
    m_workLimit = std::max(area * limits::MaxPaintedPictures / 64, double(1 << 30));
    // Until setDeviceRect is called with something else, one device unit is one picture pixel.
    setDeviceRect(QRectF(QPointF(0, 0), QSizeF(imageSize)));
}

void GdiCanvas::setDeviceRect(const QRectF &rect)
{
    // A zero width or height would be a divisor, so the identity transform is kept instead.
    m_deviceToImage = QTransform();
    if (rect.width() == 0 || rect.height() == 0)
        return;
    const double sx = m_imageSize.width() / rect.width();
    const double sy = m_imageSize.height() / rect.height();
    // Example: a device rectangle at (100,50), 200x100, on a 400x200 picture gives sx=sy=2 and a
    // translation of (-200,-100), so (100,50) maps to (0,0).
    m_deviceToImage = QTransform(sx, 0, 0, sy, -rect.left() * sx, -rect.top() * sy);
}

void GdiCanvas::setDeviceResolution(double unitsPerMmX, double unitsPerMmY)
{
    // Non-positive or non-finite resolutions are ignored, keeping the previous values that the
    // metric map modes use.
    if (unitsPerMmX > 0 && unitsPerMmY > 0 && std::isfinite(unitsPerMmX)
        && std::isfinite(unitsPerMmY)) {
        m_unitsPerMmX = unitsPerMmX;
        m_unitsPerMmY = unitsPerMmY;
    }
}

// ---- mapping -------------------------------------------------------------

void GdiCanvas::setMapMode(int mode)
{
    // Modes outside the known range leave the current mode in place.
    if (mode >= MmText && mode <= MmAnisotropic)
        m_state.mapMode = mode;
}

void GdiCanvas::setWindowExt(QSizeF s)
{
    // A zero window extent would be a divisor in pageTransform, so it is ignored.
    if (s.width() != 0 && s.height() != 0)
        m_state.windowExt = s;
}

void GdiCanvas::setViewportExt(QSizeF s)
{
    // A zero viewport extent would collapse the page transform to a line, so it is ignored.
    if (s.width() != 0 && s.height() != 0)
        m_state.viewportExt = s;
}

void GdiCanvas::setWorldTransform(const QTransform &t)
{
    // A transform that fails finite() is dropped, and the current world transform stays.
    if (finite(t))
        m_state.world = t;
}

void GdiCanvas::modifyWorldTransform(const QTransform &t, int mode)
{
    // Mode 1 resets to identity. Mode 2 applies t to points before the current world transform,
    // mode 3 applies it after, and mode 4 replaces it. The combined results go through the same
    // finiteness check, and unknown modes do nothing.
    switch (mode) {
    case 1:
        m_state.world = QTransform();
        break;
    case 2:
        setWorldTransform(t * m_state.world);
        break;
    case 3:
        setWorldTransform(m_state.world * t);
        break;
    case 4:
        setWorldTransform(t);
        break;
    default:
        break;
    }
}

QTransform GdiCanvas::pageTransform() const
{
    const DcState &s = m_state;
    double sx = 1, sy = 1;
    // Scale is device units per millimetre times millimetres per logical unit. y is negated so
    // that logical y grows upward. Example: MmLoMetric at 4 units per mm gives sx=0.4 and sy=-0.4.
    auto metric = [&](double mmPerUnit) {
        sx = m_unitsPerMmX * mmPerUnit;
        sy = -m_unitsPerMmY * mmPerUnit;
    };
    switch (s.mapMode) {
    case MmLoMetric:
        metric(0.1);
        break;
    case MmHiMetric:
        metric(0.01);
        break;
    case MmLoEnglish:
        metric(0.254);
        break;
    case MmHiEnglish:
        metric(0.0254);
        break;
    case MmTwips:
        metric(25.4 / 1440);
        break;
    case MmIsotropic:
    case MmAnisotropic:
        sx = s.viewportExt.width() / s.windowExt.width();
        sy = s.viewportExt.height() / s.windowExt.height();
        if (s.mapMode == MmIsotropic) {
            // The smaller magnitude is used on both axes, and each axis keeps its own sign.
            // Example: window extent (100,100) and viewport extent (400,-200) give sx=4 and sy=-2
            // at first, then 2 and -2.
            const double m = std::min(std::abs(sx), std::abs(sy));
            sx = std::copysign(m, sx);
            sy = std::copysign(m, sy);
        }
        break;
    default:
        break;
    }
    // Other modes keep a scale of 1. The window origin always lands on the viewport origin.
    return QTransform(sx, 0, 0, sy, s.viewportOrg.x() - s.windowOrg.x() * sx,
                      s.viewportOrg.y() - s.windowOrg.y() * sy);
}

QTransform GdiCanvas::transform() const
{
    // Qt multiplies row vectors, so points go through the world transform first, then the page
    // transform, then device to image.
    return m_state.world * pageTransform() * m_deviceToImage;
}

double GdiCanvas::logicalScale() const
{
    // Picture pixels per logical unit as the geometric mean of the two axis scales. Example:
    // scales of 2 and 8 give 4. A non-finite result becomes 0.
    const double d = std::sqrt(std::abs(transform().determinant()));
    return std::isfinite(d) ? d : 0;
}

// ---- states --------------------------------------------------------------

void GdiCanvas::save()
{
    // Saves beyond MaxSaveDepth are dropped, so a later restore may return to an older state.
    if (m_saved.size() < limits::MaxSaveDepth)
        m_saved.append(m_state);
}

void GdiCanvas::restore(int which)
{
    // A negative which counts back from the newest save (-1 is the latest), and a positive which
    // is a 1-based absolute index. Zero and out-of-range values do nothing. The chosen entry and
    // all newer ones are removed. Example: with three saves, restore(-1) restores index 2 and
    // leaves two saves.
    qsizetype index = -1;
    if (which < 0 && -qint64(which) <= m_saved.size())
        index = m_saved.size() + which;
    else if (which > 0 && which <= m_saved.size())
        index = which - 1;
    if (index < 0)
        return;
    m_state = m_saved[index];
    m_saved.resize(index);
    // The restored clip may differ, so it is reapplied at the next paint.
    m_clipApplied = false;
}

// ---- drawing -------------------------------------------------------------

void GdiCanvas::moveTo(QPointF p)
{
    // The current position stays in logical units. Inside a path bracket, the point also starts a
    // new subpath in picture pixels.
    m_state.currentPos = p;
    if (m_inPath)
        m_path.moveTo(transform().map(p));
}

void GdiCanvas::lineTo(QPointF p)
{
    if (m_inPath) {
        // A path whose first call is a lineTo starts its segment at the current position.
        if (m_path.elementCount() == 0)
            m_path.moveTo(transform().map(m_state.currentPos));
        m_path.lineTo(transform().map(p));
    } else {
        // Outside a path bracket, a line is only stroked.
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
    if (m_inPath) {
        for (const QPointF &p : points)
            lineTo(p);
        return;
    }
    // The line starts at the current position, and the position moves to the last point.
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
    // After the first point, points are taken in triples. One or two points left over are ignored.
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
    // The position ends at the last point of the last complete triple. Example: 7 or 8 points both
    // give index 5, the end of the second curve.
    m_state.currentPos = points[points.size() - 1 - (points.size() % 3)];
}

void GdiCanvas::polyDraw(const QVector<QPointF> &points, const QVector<quint8> &types)
{
    QPainterPath path(m_state.currentPos);
    QPointF start = m_state.currentPos;
    for (qsizetype i = 0; i < points.size() && i < types.size(); ++i) {
        // The low bit closes the figure and is stripped to get the point kind. Kind 4 takes three
        // points and skips past them, so the close bit read afterwards is that of the curve's end
        // point. A kind-4 point without two more points after it draws as a line.
        const quint8 type = types[i] & ~1;
        if (type == 6) { // PT_MOVETO
            path.moveTo(points[i]);
            start = points[i];
        } else if (type == 4 && i + 2 < points.size()) { // PT_BEZIERTO
            path.cubicTo(points[i], points[i + 1], points[i + 2]);
            i += 2;
        } else {
            path.lineTo(points[i]);
        }
        if (types[qMin(i, types.size() - 1)] & 1)
            path.lineTo(start);
        m_state.currentPos = points[i];
    }
    shape(path, false, true, false);
}

void GdiCanvas::polygon(const QVector<QPointF> &points)
{
    // Fewer than two points draw nothing. As a closed figure, a polygon becomes its own subpath
    // when a path is being built.
    if (points.size() < 2)
        return;
    QPainterPath path;
    path.addPolygon(QPolygonF(points));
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
    // The corner size is the full ellipse diameter, so it is halved, then capped at half the side.
    // Example: a 100x40 rectangle with a 30x60 corner gets rx=15 and ry=20.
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
    if (rx <= 0 || ry <= 0)
        return path;
    // Angles as Qt counts them: anticlockwise as seen with y going down.
    auto angleOf = [&](QPointF p) {
        // Dividing by the radii measures the angle on the ellipse scaled to a circle, so a point
        // off the ellipse stands for where the ray from the centre through it crosses the ellipse.
        return qRadiansToDegrees(std::atan2(-(p.y() - c.y()) / ry, (p.x() - c.x()) / rx));
    };
    const double a0 = angleOf(start);
    // The sweep is forced negative for clockwise arcs and positive otherwise, so equal start and
    // end angles give a full turn. Example: counterclockwise from 90 to 0 gives -90, which becomes
    // 270.
    double sweep = angleOf(end) - a0;
    if (m_state.clockwiseArcs) {
        while (sweep >= 0)
            sweep -= 360;
    } else {
        while (sweep <= 0)
            sweep += 360;
    }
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
    // A degenerate rectangle draws nothing and leaves the current position where it was.
    if (path.isEmpty())
        return;
    if (kind == ArcTo) {
        // ArcTo draws a line from the current position to the arc's start and moves the position
        // to the arc's end.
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
    const bool closed = kind == ArcChord || kind == ArcPie;
    shape(path, closed, true, closed);
}

void GdiCanvas::angleArc(QPointF center, double radius, double startDeg, double sweepDeg)
{
    if (!std::isfinite(startDeg) || !std::isfinite(sweepDeg) || radius <= 0)
        return;
    // The sweep is clamped to ten turns to bound the work of building the arc.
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
    // The square is one device unit in picture pixels, and never smaller than one pixel. It is
    // placed after preparePainter has reset the painter transform.
    const double side = std::max(1.0, std::sqrt(std::abs(m_deviceToImage.determinant())));
    const QRectF r(q.x(), q.y(), side, side);
    if (charge(r))
        m_painter->fillRect(r, color);
}

void GdiCanvas::shape(const QPainterPath &logical, bool fill, bool stroke, bool closedFigure)
{
    // Closed figures become separate subpaths of the path being built. Open ones connect to it, so
    // successive lines continue one figure.
    QPainterPath image = transform().map(logical);
    if (m_inPath) {
        if (closedFigure)
            m_path.addPath(image);
        else
            m_path.connectPath(image);
        return;
    }
    draw(image, fill, stroke);
}

void GdiCanvas::draw(const QPainterPath &imagePath, bool fill, bool stroke)
{
    if (imagePath.isEmpty() || !preparePainter())
        return;
    QPainterPath path = imagePath;
    // polyFillMode 2 selects winding fill; every other value selects odd-even fill.
    path.setFillRule(m_state.polyFillMode == 2 ? Qt::WindingFill : Qt::OddEvenFill);
    const bool doFill = fill && !m_state.brush.isNull();
    const bool doStroke = stroke && !m_state.pen.isNull();
    if (!doFill && !doStroke)
        return;
    const QRectF bounds = path.controlPointRect();
    if (doFill) {
        // Fill and stroke are charged separately. If the fill charge fails, the stroke is skipped
        // too.
        if (!charge(bounds, false, 0, measure(path)))
            return;
        // Qt's antialiasing rasterizer slows down badly on long,
        // self-crossing outlines; edge smoothing matters little there.
        const bool complex = path.elementCount() > ComplexPathElements;
        if (complex)
            m_painter->setRenderHint(QPainter::Antialiasing, false);
        // With brush style 2 and background mode 2, the background colour is filled under the
        // brush first.
        if (m_state.brush.style == 2 && m_state.bkMode == 2)
            m_painter->fillPath(path, m_state.bkColor);
        m_painter->fillPath(path, qbrush(m_state.brush));
        if (complex)
            m_painter->setRenderHint(QPainter::Antialiasing, true);
    }
    if (doStroke) {
        const QPen pen = qpen(m_state.pen);
        if (!charge(bounds, true, pen.widthF(), measure(path)))
            return;
        m_painter->strokePath(path, pen);
    }
}

// ---- pens and brushes ----------------------------------------------------

QPen GdiCanvas::qpen(const LogPen &lp) const
{
    return makeQPen(lp, paintContext());
}

QBrush GdiCanvas::qbrush(const LogBrush &lb) const
{
    return makeQBrush(lb, paintContext());
}

PaintContext GdiCanvas::paintContext() const
{
    PaintContext c;
    c.rop2 = m_state.rop2;
    c.miterLimit = m_state.miterLimit;
    c.logicalScale = logicalScale();
    c.imageSize = m_imageSize;
    c.textColor = m_state.textColor;
    c.bkColor = m_state.bkColor;
    return c;
}

// ---- painting ------------------------------------------------------------

bool GdiCanvas::preparePainter(bool forText)
{
    // Nothing is drawn once the budget is spent or when rop2 is the no-op code.
    if (m_exhausted || m_state.rop2 == 11) // R2_NOP
        return false;
    // The clip is applied only after it changes, not on every paint.
    if (!m_clipApplied) {
        m_state.clip.applyTo(m_painter);
        m_clipApplied = true;
    }
    if (m_state.clip.isEmpty())
        return false;
    QPainter::CompositionMode mode = QPainter::CompositionMode_SourceOver;
    // Text always draws source-over; other drawing maps a few rop2 codes to Qt raster operations.
    if (!forText) {
        switch (m_state.rop2) {
        case 6:
            mode = QPainter::RasterOp_NotDestination;
            break;
        case 7:
            mode = QPainter::RasterOp_SourceXorDestination;
            break;
        case 9:
            mode = QPainter::RasterOp_SourceAndDestination;
            break;
        case 15:
            mode = QPainter::RasterOp_SourceOrDestination;
            break;
        default:
            break;
        }
    }
    m_painter->setCompositionMode(mode);
    // Callers pass geometry already in picture pixels, except drawImage, which sets its own
    // transform afterwards.
    m_painter->setTransform(QTransform());
    return true;
}

bool GdiCanvas::charge(const QRectF &imageRect, bool outline, double penWidth, PathWork work)
{
    // The cost counts only the part inside the picture, widened by the pen width.
    const QRectF visible = imageRect.normalized().adjusted(-penWidth, -penWidth, penWidth, penWidth)
                           & QRectF(QPointF(0, 0), QSizeF(m_imageSize));
    // Shapes reaching far beyond any picture come from damaged data; Qt
    // would spend ages flattening and stroking them.
    constexpr double MaxCoordinate = 1 << 19;
    const QRectF n = imageRect.normalized();
    // Geometry this far out returns false without being charged.
    if (!(n.left() > -MaxCoordinate && n.top() > -MaxCoordinate && n.right() < MaxCoordinate
          && n.bottom() < MaxCoordinate))
        return false;
    double cost = 16;
    // Beside the area, the rasterizers' work grows with the rows each edge
    // crosses (filling) and the outline's length (stroking); an edge-row
    // costs about a hundred times a plain pixel.
    if (outline)
        cost += (visible.width() + visible.height() + work.length) * std::max(1.0, penWidth) * 2;
    else
        cost += visible.width() * visible.height() + work.edgeRows * 100;
    m_work += cost;
    // The call that crosses the limit also returns false, and the flag is never cleared here, so
    // all later drawing stops.
    if (m_work > m_workLimit)
        m_exhausted = true;
    return !m_exhausted;
}

void GdiCanvas::fillImagePath(const QPainterPath &imagePath, const QBrush &brush)
{
    if (imagePath.isEmpty() || !preparePainter() || !charge(imagePath.controlPointRect()))
        return;
    m_painter->fillPath(imagePath, brush);
}

void GdiCanvas::fillLogicalRect(const QRectF &rect, const QColor &color)
{
    QPainterPath path;
    path.addRect(rect.normalized());
    // preparePainter(true) keeps source-over whatever rop2 is set.
    if (!preparePainter(true))
        return;
    const QPainterPath image = transform().map(path);
    if (charge(image.controlPointRect()))
        m_painter->fillPath(image, color);
}

void GdiCanvas::frameImagePath(const QPainterPath &imagePath, const QBrush &brush, double width)
{
    // The width is kept between 1 and four times the picture's longer side.
    width = std::clamp(width, 1.0, 4.0 * std::max(m_imageSize.width(), m_imageSize.height()));
    if (imagePath.isEmpty() || !preparePainter()
        || !charge(imagePath.controlPointRect(), true, width))
        return;
    // Outlines of a few scans are merged so inner edges do not show.
    const QPainterPath outline
            = imagePath.elementCount() <= 2500 ? imagePath.simplified() : imagePath;
    m_painter->save();
    // Clipping to the outline and stroking at twice the width leaves a band of the given width
    // inside the shape only. save() and restore() keep this clip from outlasting the call.
    m_painter->setClipPath(outline, Qt::IntersectClip);
    m_painter->strokePath(outline, QPen(brush, 2 * width));
    m_painter->restore();
}

// ---- paths ---------------------------------------------------------------

void GdiCanvas::beginPath()
{
    m_inPath = true;
    m_path = QPainterPath();
}

void GdiCanvas::abortPath()
{
    m_inPath = false;
    m_path = QPainterPath();
}

void GdiCanvas::closeFigure()
{
    if (m_inPath)
        m_path.closeSubpath();
}

void GdiCanvas::fillPath()
{
    m_inPath = false;
    draw(m_path, true, false);
    m_path = QPainterPath();
}

void GdiCanvas::strokePath()
{
    m_inPath = false;
    draw(m_path, false, true);
    m_path = QPainterPath();
}

void GdiCanvas::strokeAndFillPath()
{
    m_inPath = false;
    draw(m_path, true, true);
    m_path = QPainterPath();
}

void GdiCanvas::flattenPath()
{
    // Curves are replaced by the polygons Qt flattens them into, one per subpath.
    const QList<QPolygonF> polys = m_path.toSubpathPolygons();
    QPainterPath flat;
    for (const QPolygonF &poly : polys)
        flat.addPolygon(poly);
    m_path = flat;
}

void GdiCanvas::widenPath()
{
    if (m_path.isEmpty())
        return;
    // The path is replaced by the outline the current pen would stroke around it.
    QPainterPathStroker stroker(qpen(m_state.pen));
    m_path = stroker.createStroke(m_path);
}

void GdiCanvas::selectClipPath(int mode)
{
    // This ends the path bracket. The path, already in picture pixels, is combined with the clip
    // using the current fill rule.
    m_inPath = false;
    QPainterPath path = m_path;
    path.setFillRule(m_state.polyFillMode == 2 ? Qt::WindingFill : Qt::OddEvenFill);
    m_path = QPainterPath();
    clipToPath(path, mode);
}

// ---- clipping ------------------------------------------------------------

void GdiCanvas::intersectClipRect(const QRectF &logical)
{
    const QTransform t = transform();
    // Under an axis-aligned transform, the rectangle becomes a whole-pixel region; otherwise its
    // mapped outline is used as a path.
    if (axisAligned(t)) {
        clipTo(QRegion(pixelRect(t.mapRect(logical.normalized()))), RgnAnd);
        return;
    }
    QPainterPath path;
    path.addRect(logical.normalized());
    clipToPath(t.map(path), RgnAnd);
}

void GdiCanvas::excludeClipRect(const QRectF &logical)
{
    const QTransform t = transform();
    if (axisAligned(t)) {
        clipTo(QRegion(pixelRect(t.mapRect(logical.normalized()))), RgnDiff);
        return;
    }
    QPainterPath path;
    path.addRect(logical.normalized());
    clipToPath(t.map(path), RgnDiff);
}

void GdiCanvas::offsetClip(QPointF logicalOffset)
{
    // The offset goes through the page and device transforms but not the world transform.
    // Subtracting the mapped origin leaves only scale and sign, so a flipped y axis reverses the
    // vertical offset.
    const QTransform t = pageTransform() * m_deviceToImage;
    m_state.clip.translate(t.map(logicalOffset) - t.map(QPointF(0, 0)));
    m_clipApplied = false;
}

void GdiCanvas::setClipRects(const QVector<QRectF> &deviceRects, int mode)
{
    QVector<QRect> rects;
    rects.reserve(deviceRects.size());
    // The rectangles are in device units, so only the device-to-image transform applies.
    for (const QRectF &r : deviceRects)
        rects.append(pixelRect(m_deviceToImage.mapRect(r)));
    clipTo(unite(rects, 0, rects.size()), mode);
}

void GdiCanvas::clipTo(const QRegion &region, int mode)
{
    // The combined clip is applied at the next preparePainter.
    m_state.clip.combine(region, mode, m_imageSize);
    m_clipApplied = false;
}

void GdiCanvas::clipToPath(const QPainterPath &imagePath, int mode)
{
    m_state.clip.combine(imagePath, mode, m_imageSize);
    m_clipApplied = false;
}

void GdiCanvas::resetClip()
{
    m_state.clip.reset();
    m_clipApplied = false;
}

// ---- bitmaps -------------------------------------------------------------

void GdiCanvas::patBlt(const QRectF &rect, quint32 rop)
{
    QPainterPath logical;
    logical.addRect(rect.normalized());
    const QPainterPath image = transform().map(logical);
    // preparePainter(true) starts at source-over; the cases below set their own composition mode
    // where needed. One code draws nothing, and unknown codes fill with the current brush unless
    // it is null.
    if (!preparePainter(true) || !charge(image.controlPointRect()))
        return;
    switch (rop) {
    case 0x00000042:
        m_painter->fillPath(image, Qt::black);
        break;
    case 0x00FF0062:
        m_painter->fillPath(image, Qt::white);
        break;
    case 0x00AA0029:
        break;
    case 0x00550009:
        m_painter->setCompositionMode(QPainter::RasterOp_NotDestination);
        m_painter->fillPath(image, Qt::black);
        break;
    case 0x005A0049:
        m_painter->setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        m_painter->fillPath(image, qbrush(m_state.brush));
        break;
    default:
        if (!m_state.brush.isNull())
            m_painter->fillPath(image, qbrush(m_state.brush));
        break;
    }
}

void GdiCanvas::drawImage(const QRectF &dest, const QImage &image, const QRectF &source,
                          quint32 rop, bool fitSource)
{
    if (image.isNull() || dest.width() == 0 || dest.height() == 0)
        return;
    bool skip = false;
    const QPainter::CompositionMode mode = blitMode(rop, &skip);
    if (skip)
        return;
    QRectF src = source.normalized();
    QRectF dst = dest;
    const QRectF bounds(QPointF(0, 0), QSizeF(image.size()));
    // The source is cut to the image bounds. When fitSource is false, the destination shrinks in
    // proportion so the visible part lands where it would have been. Example: source x from -10,
    // 20 wide, on a 10-wide image with a destination 40 wide gives kx=2, so the destination moves
    // 20 right and becomes 20 wide.
    const QRectF visible = src & bounds;
    if (visible.isEmpty() || src.isEmpty())
        return;
    if (fitSource) {
        src = visible;
    } else if (visible != src) {
        const double kx = dst.width() / src.width(), ky = dst.height() / src.height();
        dst = QRectF(dst.left() + (visible.left() - src.left()) * kx,
                     dst.top() + (visible.top() - src.top()) * ky, visible.width() * kx,
                     visible.height() * ky);
        src = visible;
    }
    QImage img = image;
    const bool flipX = dst.width() < 0, flipY = dst.height() < 0;
    // A negative destination size mirrors a copy of the source part, and the destination is then
    // normalized.
    if (flipX || flipY) {
        img = image.copy(src.toAlignedRect()).mirrored(flipX, flipY);
        src = QRectF(QPointF(0, 0), QSizeF(img.size()));
        dst = dst.normalized();
    }
    const QTransform t = transform();
    // The charge uses the destination mapped to picture pixels.
    if (!preparePainter(true) || !charge(t.mapRect(dst)))
        return;
    m_painter->setCompositionMode(mode);
    m_painter->setTransform(t);
    // Tiles drawn side by side must not show seams.
    m_painter->setRenderHint(QPainter::Antialiasing, false);
    m_painter->drawImage(dst, img, src);
    m_painter->setRenderHint(QPainter::Antialiasing, true);
    m_painter->setTransform(QTransform());
}

} // namespace metafile
