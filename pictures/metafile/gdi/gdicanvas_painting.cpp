#include "pictures/metafile/gdi/gdicanvas.h"

#include "pictures/metafile/gdi/gdipens.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace metafile {

namespace {

constexpr int ComplexPathElements = 1000;
// A wide stroke whose outline crosses more rows than this is drawn
// unsmoothed: the antialiasing rasterizer is some twenty times slower on the
// self-overlapping outline of a long zigzag.
constexpr double ComplexStrokeRows = 100'000;

// Rows crossed by the edges and total length of a path in picture pixels,
// counting curves by their control polygon.
PathWork measure(const QPainterPath &path)
{
    PathWork work;
    const int n = path.elementCount();
    for (int i = 1; i < n; ++i) {
        const QPainterPath::Element a = path.elementAt(i - 1), b = path.elementAt(i);
        if (b.isMoveTo())
            continue;
        const double dy = std::abs(b.y - a.y), dx = std::abs(b.x - a.x);
        work.edgeRows += std::min(dy, 1e7);
        work.length += std::min(dx + dy, 2e7);
        work.segments += 1;
    }
    return work;
}

} // namespace

void GdiCanvas::shape(const QPainterPath &logical, bool fill, bool stroke, bool closedFigure)
{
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
    path.setFillRule(m_state.polyFillMode == gdi::polyfill::Winding ? Qt::WindingFill
                                                                    : Qt::OddEvenFill);
    const bool doFill = fill && !m_state.brush.isNull();
    const bool doStroke = stroke && !m_state.pen.isNull();
    if (!doFill && !doStroke)
        return;
    const QRectF bounds = path.controlPointRect();
    if (doFill) {
        PathWork work = measure(path);
        const bool hatched = m_state.brush.style == gdi::brush::Hatched;
        const bool opaque = m_state.bkMode == gdi::bkmode::Opaque;
        if (hatched) // the background, then the hatch
            work.fillPasses = opaque ? 3 : 2;
        else if (m_state.brush.style != gdi::brush::Solid)
            work.fillPasses = 2;
        if (!charge(bounds, false, 0, work))
            return;
        // Qt's antialiasing rasterizer slows down badly on long,
        // self-crossing outlines; edge smoothing matters little there.
        const bool complex = path.elementCount() > ComplexPathElements;
        if (complex)
            m_painter->setRenderHint(QPainter::Antialiasing, false);
        if (hatched && opaque)
            m_painter->fillPath(path, m_state.bkColor);
        m_painter->fillPath(path, qbrush(m_state.brush));
        if (complex)
            m_painter->setRenderHint(QPainter::Antialiasing, true);
    }
    if (doStroke) {
        const QPen pen = qpen(m_state.pen);
        const PathWork work = measure(path);
        if (!charge(bounds, true, pen.widthF(), work))
            return;
        const bool complex = path.elementCount() > ComplexPathElements
                             || (pen.widthF() > 1 && 2 * work.edgeRows > ComplexStrokeRows);
        if (complex)
            m_painter->setRenderHint(QPainter::Antialiasing, false);
        m_painter->strokePath(pixelAlignedStroke(path, pen.widthF()), pen);
        if (complex)
            m_painter->setRenderHint(QPainter::Antialiasing, true);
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
    c.brushOrigin = m_deviceToImage.map(m_state.brushOrigin);
    return c;
}

// ---- painting ------------------------------------------------------------

bool GdiCanvas::preparePainter(bool forText)
{
    if (m_exhausted || m_state.rop2 == gdi::rop2::Nop)
        return false;
    if (!m_clipApplied) {
        m_state.clip.applyTo(m_painter);
        m_clipApplied = true;
    }
    if (m_state.clip.isEmpty())
        return false;
    QPainter::CompositionMode mode = QPainter::CompositionMode_SourceOver;
    if (!forText) {
        switch (m_state.rop2) {
        case gdi::rop2::Not:
            mode = QPainter::RasterOp_NotDestination;
            break;
        case gdi::rop2::XorPen:
            mode = QPainter::RasterOp_SourceXorDestination;
            break;
        case gdi::rop2::MaskPen:
            mode = QPainter::RasterOp_SourceAndDestination;
            break;
        case gdi::rop2::MergePen:
            mode = QPainter::RasterOp_SourceOrDestination;
            break;
        default:
            break;
        }
    }
    m_painter->setCompositionMode(mode);
    m_painter->setTransform(QTransform());
    return true;
}

bool GdiCanvas::charge(const QRectF &imageRect, bool outline, double penWidth, PathWork work)
{
    const QRectF visible = imageRect.normalized().adjusted(-penWidth, -penWidth, penWidth, penWidth)
                           & QRectF(QPointF(0, 0), QSizeF(m_imageSize));
    // Shapes reaching far beyond any picture come from damaged data; Qt
    // would spend ages flattening and stroking them.
    constexpr double MaxCoordinate = 1 << 19;
    const QRectF n = imageRect.normalized();
    if (!(n.left() > -MaxCoordinate && n.top() > -MaxCoordinate && n.right() < MaxCoordinate
          && n.bottom() < MaxCoordinate))
        return false;
    double cost = 16;
    // Beside the area, the rasterizers' work grows with the rows each edge
    // crosses; an edge-row costs about a hundred times a plain pixel. A
    // stroke is the fill of its outline: both sides of every edge, the
    // band the pen covers, and a join or cap of the pen's width per segment.
    constexpr double EdgeRowCost = 100;
    constexpr double JoinCost = 50;
    const double width = std::max(1.0, penWidth);
    if (outline)
        cost += (visible.width() + visible.height() + work.length) * width * 2
                + 2 * work.edgeRows * EdgeRowCost + work.segments * width * JoinCost;
    else
        cost += visible.width() * visible.height() * work.fillPasses + work.edgeRows * EdgeRowCost;
    return chargeWork(cost);
}

bool GdiCanvas::chargeWork(double cost)
{
    m_work += cost;
    if (m_work > m_workLimit || (m_outer && !m_outer->chargeWork(cost)))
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
    if (!preparePainter(true))
        return;
    const QPainterPath image = transform().map(path);
    if (charge(image.controlPointRect()))
        m_painter->fillPath(image, color);
}

void GdiCanvas::frameImagePath(const QPainterPath &imagePath, const QBrush &brush, double width)
{
    width = std::clamp(width, 1.0, 4.0 * std::max(m_imageSize.width(), m_imageSize.height()));
    if (imagePath.isEmpty() || !preparePainter()
        || !charge(imagePath.controlPointRect(), true, width))
        return;
    // Outlines of a few scans are merged so inner edges do not show.
    const QPainterPath outline
            = imagePath.elementCount() <= 2500 ? imagePath.simplified() : imagePath;
    m_painter->save();
    m_painter->setClipPath(outline, Qt::IntersectClip);
    m_painter->strokePath(outline, QPen(brush, 2 * width));
    m_painter->restore();
}

void GdiCanvas::paintRegion(RegionPaint how, const QPainterPath &logical, const QBrush &brush,
                            double frameWidth)
{
    const QPainterPath area = transform().map(logical);
    switch (how) {
    case RegionPaint::Fill:
        fillImagePath(area, brush);
        break;
    case RegionPaint::Frame:
        frameImagePath(area, brush, frameWidth * logicalScale());
        break;
    case RegionPaint::Invert:
        if (area.isEmpty() || !preparePainter() || !charge(area.controlPointRect()))
            return;
        m_painter->setCompositionMode(QPainter::RasterOp_NotDestination);
        m_painter->fillPath(area, Qt::black);
        break;
    }
}

} // namespace metafile
