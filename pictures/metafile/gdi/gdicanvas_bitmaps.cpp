/*
 * Raster operations on the picture. patBlt fills a rectangle according to a ternary raster code.
 * drawImage copies part of an image through a composition mode that blitMode picks from the code's
 * operation index. Both map logical coordinates through transform(), then call
 * preparePainter(true) and charge(), and return without painting if either refuses. drawImage
 * trims the source to the image and rescales the destination to match, and it mirrors the pixels
 * itself when the destination has a negative width or height.
 */
#include "pictures/metafile/gdi/gdicanvas.h"

#include "pictures/metafile/gdi/gdiconstants.h"

#include <QImage>
#include <QPainter>

namespace metafile {

namespace {

// Compares only operation indexes, so a code whose low word differs still matches its case. Codes
// with no counterpart fall back to source-over. Dest sets *skip, because it leaves the destination
// unchanged.
QPainter::CompositionMode blitMode(quint32 rop, bool *skip)
{
    *skip = false;
    // Only the operation index names a ROP3; the low word is its recipe.
    switch (gdi::rop3::index(rop)) {
    case gdi::rop3::index(gdi::rop3::SrcPaint):
        return QPainter::RasterOp_SourceOrDestination;
    case gdi::rop3::index(gdi::rop3::SrcAnd):
        return QPainter::RasterOp_SourceAndDestination;
    case gdi::rop3::index(gdi::rop3::SrcInvert):
        return QPainter::RasterOp_SourceXorDestination;
    case gdi::rop3::index(gdi::rop3::SrcErase):
        return QPainter::RasterOp_SourceAndNotDestination;
    case gdi::rop3::index(gdi::rop3::NotSrcCopy):
        return QPainter::RasterOp_NotSource;
    case gdi::rop3::index(gdi::rop3::NotSrcErase):
        return QPainter::RasterOp_NotSourceAndNotDestination;
    case gdi::rop3::index(gdi::rop3::MergePaint):
        return QPainter::RasterOp_NotSourceOrDestination;
    case gdi::rop3::index(gdi::rop3::Dest):
        *skip = true;
        return QPainter::CompositionMode_SourceOver; // leave as is
    default:
        return QPainter::CompositionMode_SourceOver;
    }
}

} // namespace

void GdiCanvas::patBlt(const QRectF &rect, quint32 rop)
{
    QPainterPath logical;
    logical.addRect(rect.normalized());
    const QPainterPath image = transform().map(logical);
    // The charge is for the control-point box of the mapped path, in picture pixels.
    if (!preparePainter(true) || !charge(image.controlPointRect()))
        return;
    // Matches the whole code, not just its index. Any unlisted code fills with the current brush,
    // or draws nothing when the brush is null.
    switch (rop) {
    case gdi::rop3::Blackness:
        m_painter->fillPath(image, Qt::black);
        break;
    case gdi::rop3::Whiteness:
        m_painter->fillPath(image, Qt::white);
        break;
    case gdi::rop3::Dest:
        break;
    case gdi::rop3::DstInvert:
        // Black drawn through NotDestination shows only as the inversion of what is already there.
        m_painter->setCompositionMode(QPainter::RasterOp_NotDestination);
        m_painter->fillPath(image, Qt::black);
        break;
    case gdi::rop3::PatInvert:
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
    // visible is the part of the source that lies inside the image. An empty overlap or an empty
    // source draws nothing.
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
    // A negative destination size means mirroring. The visible source is copied out and flipped,
    // so src becomes the whole copy and dst is normalized.
    const bool flipX = dst.width() < 0, flipY = dst.height() < 0;
    if (flipX || flipY) {
        img = image.copy(src.toAlignedRect()).mirrored(flipX, flipY);
        src = QRectF(QPointF(0, 0), QSizeF(img.size()));
        dst = dst.normalized();
    }
    const QTransform t = transform();
    if (!preparePainter(true) || !charge(t.mapRect(dst)))
        return;
    m_painter->setCompositionMode(mode);
    m_painter->setTransform(t);
    // Tiles drawn side by side must not show seams.
    m_painter->setRenderHint(QPainter::Antialiasing, false);
    m_painter->drawImage(dst, img, src);
    // Smoothing is switched back on and the transform reset to identity, the state preparePainter
    // leaves for the other draws.
    m_painter->setRenderHint(QPainter::Antialiasing, true);
    m_painter->setTransform(QTransform());
}

} // namespace metafile
