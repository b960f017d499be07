/*
 * Keeps a clip as one of three kinds (nothing, a QRegion or a QPainterPath) and combines new areas
 * into it with GDI's region modes. A region combined into a region clip stays a region and is cut
 * to the image rectangle. Once a path is involved, or the clip is already a path, the result is a
 * path until reset. The None kind stands for the whole image when combining and turns clipping off
 * when applied to a painter.
 */
#include "pictures/metafile/gdi/gdiclip.h"

#include "pictures/metafile/gdi/gdiconstants.h"

#include <QPainter>

#include <cmath>

namespace metafile {

bool ClipArea::isEmpty() const
{
    // None counts as not empty, because it means nothing is clipped away.
    return (m_kind == Region && m_region.isEmpty()) || (m_kind == Path && m_path.isEmpty());
}

void ClipArea::reset()
{
    *this = ClipArea();
}

void ClipArea::combine(const QPainterPath &path, int mode, QSize imageSize)
{
    QPainterPath current;
    switch (m_kind) {
    case None:
        // With no clip, the current area is the whole image, so And with a path gives that path
        // trimmed to the image.
        current.addRect(QRectF(QPointF(0, 0), QSizeF(imageSize)));
        break;
    case Region:
        current.addRegion(m_region);
        break;
    case Path:
        current = m_path;
        break;
    }
    QPainterPath result;
    switch (mode) {
    case gdi::rgn::And:
        result = current.intersected(path);
        break;
    case gdi::rgn::Or:
        result = current.united(path);
        break;
    case gdi::rgn::Xor:
        // QPainterPath has no symmetric difference, so Xor unites the two one-sided differences.
        result = current.subtracted(path).united(path.subtracted(current));
        break;
    case gdi::rgn::Diff:
        result = current.subtracted(path);
        break;
    case gdi::rgn::Copy:
        result = path;
        break;
    // An unknown mode leaves the clip as it was.
    default:
        return;
    }
    m_kind = Path;
    m_path = result;
    m_region = QRegion();
}

void ClipArea::combine(const QRegion &region, int mode, QSize imageSize)
{
    // A path clip never falls back to a region; the region is turned into a path and combined as
    // one.
    if (m_kind == Path) {
        QPainterPath path;
        path.addRegion(region);
        combine(path, mode, imageSize);
        return;
    }
    const QRegion full(QRect(QPoint(0, 0), imageSize));
    const QRegion current = m_kind == None ? full : m_region;
    QRegion result;
    switch (mode) {
    case gdi::rgn::And:
        result = current & region;
        break;
    case gdi::rgn::Or:
        result = current | region;
        break;
    case gdi::rgn::Xor:
        result = current ^ region;
        break;
    case gdi::rgn::Diff:
        result = current - region;
        break;
    case gdi::rgn::Copy:
        result = region;
        break;
    default:
        return;
    }
    m_kind = Region;
    // Region results are cut to the image; for example, Or with a region reaching past the edge
    // keeps only the part inside. Path results are not cut.
    m_region = result & full;
}

void ClipArea::translate(QPointF offset)
{
    // Non-finite offsets and offsets beyond 1e7 are ignored. A region moves by whole pixels after
    // rounding, while a path keeps the fraction.
    if (!std::isfinite(offset.x()) || !std::isfinite(offset.y()) || std::abs(offset.x()) > 1e7
        || std::abs(offset.y()) > 1e7)
        return;
    if (m_kind == Region)
        m_region.translate(qRound(offset.x()), qRound(offset.y()));
    else if (m_kind == Path)
        m_path.translate(offset);
}

void ClipArea::applyTo(QPainter *painter) const
{
    switch (m_kind) {
    case None:
        painter->setClipping(false);
        break;
    case Region:
        painter->setClipRegion(m_region);
        break;
    case Path:
        painter->setClipPath(m_path);
        break;
    }
}

} // namespace metafile
