/*
 * Clip changes. Each operation turns its shape into picture pixels, hands it to
 * m_state.clip.combine with a region mode, then clears m_clipApplied so that preparePainter
 * applies the clip again before the next draw. Under a transform with only scale and translation,
 * rectangles become whole-pixel regions; any other transform goes through a mapped path. Device
 * rectangles use m_deviceToImage instead of the full transform.
 */
#include "pictures/metafile/gdi/gdicanvas.h"

#include <algorithm>

namespace metafile {

namespace {

// True for identity, translation and scale, where a mapped rectangle stays an upright rectangle.
bool axisAligned(const QTransform &t)
{
    return t.type() <= QTransform::TxScale;
}

// Clamping to ±1e8 keeps qRound within int. QRect's right and bottom are inclusive, hence the
// minus one. Example: left 0.4 and right 2.6 give pixels 0 to 2, three wide.
QRect pixelRect(const QRectF &r)
{
    const QRectF n = r.normalized();
    const int l = qRound(std::clamp(n.left(), -1e8, 1e8));
    const int t = qRound(std::clamp(n.top(), -1e8, 1e8));
    const int rr = qRound(std::clamp(n.right(), -1e8, 1e8));
    const int b = qRound(std::clamp(n.bottom(), -1e8, 1e8));
    return QRect(QPoint(l, t), QPoint(rr - 1, b - 1));
}

// Pairwise, so that many rectangles do not cost a quadratic merge.
QRegion unite(const QVector<QRect> &rects, qsizetype from, qsizetype to)
{
    // Splits the half-open range [from, to) into halves. An empty range gives an empty region.
    if (to - from == 1)
        return QRegion(rects[from]);
    if (to <= from)
        return QRegion();
    const qsizetype mid = from + (to - from) / 2;
    return unite(rects, from, mid) | unite(rects, mid, to);
}

} // namespace

void GdiCanvas::intersectClipRect(const QRectF &logical)
{
    const QTransform t = transform();
    if (axisAligned(t)) {
        clipTo(QRegion(pixelRect(t.mapRect(logical.normalized()))), gdi::rgn::And);
        return;
    }
    QPainterPath path;
    path.addRect(logical.normalized());
    clipToPath(t.map(path), gdi::rgn::And);
}

void GdiCanvas::excludeClipRect(const QRectF &logical)
{
    const QTransform t = transform();
    if (axisAligned(t)) {
        clipTo(QRegion(pixelRect(t.mapRect(logical.normalized()))), gdi::rgn::Diff);
        return;
    }
    QPainterPath path;
    path.addRect(logical.normalized());
    clipToPath(t.map(path), gdi::rgn::Diff);
}

void GdiCanvas::offsetClip(QPointF logicalOffset)
{
    // Only the linear part of the mapping applies to an offset, so the mapped origin is
    // subtracted. Example: with scale 2, a logical offset (3, 0) moves the clip by (6, 0).
    const QTransform t = pageTransform() * m_deviceToImage;
    m_state.clip.translate(t.map(logicalOffset) - t.map(QPointF(0, 0)));
    m_clipApplied = false;
}

void GdiCanvas::setClipRects(const QVector<QRectF> &deviceRects, int mode)
{
    QVector<QRect> rects;
    rects.reserve(deviceRects.size());
    for (const QRectF &r : deviceRects)
        rects.append(pixelRect(m_deviceToImage.mapRect(r)));
    clipTo(unite(rects, 0, rects.size()), mode);
}

void GdiCanvas::clipTo(const QRegion &region, int mode)
{
    m_state.clip.combine(region, mode, m_imageSize);
    m_clipApplied = false;
}

void GdiCanvas::clipToPath(const QPainterPath &imagePath, int mode)
{
    m_state.clip.combine(imagePath, mode, m_imageSize);
    m_clipApplied = false;
}

void GdiCanvas::selectClipRegion(const QPainterPath &logical)
{
    clipToPath(transform().map(logical), gdi::rgn::Copy);
}

void GdiCanvas::resetClip()
{
    m_state.clip.reset();
    m_clipApplied = false;
}

} // namespace metafile
