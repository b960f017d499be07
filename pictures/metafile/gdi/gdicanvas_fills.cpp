/*
 * Fills done on pixels instead of outlines. floodFill paints the brush only where floodMask marks
 * pixels reached from a point. shadeTriangle draws a triangle shaded from its ShadedVertex
 * corners, one band of rows at a time. drawImageMapped draws an image under an arbitrary
 * image-to-logical transform. Each checks preparePainter and charge before drawing.
 */
#include "pictures/metafile/gdi/gdicanvas.h"

#include "pictures/metafile/gdi/gdishading.h"

#include <QPainter>

#include <algorithm>

namespace metafile {

namespace {

// Rows shaded at a time, so a triangle over a large picture never needs a
// second picture's worth of memory.
constexpr int ShadeBand = 256;

} // namespace

void GdiCanvas::floodFill(QPointF logical, const QColor &color, bool surface)
{
    // Reads the painted pixels directly, so the painter must target a QImage; on any other device
    // nothing is drawn.
    auto *image = dynamic_cast<QImage *>(m_painter->device());
    if (!image || m_state.brush.isNull() || !preparePainter())
        return;
    const QPointF at = transform().map(logical);
    // Also keeps far-off points from overflowing the pixel position.
    if (!QRectF(QPointF(0, 0), QSizeF(m_imageSize)).contains(at))
        return;
    // The fill may visit every pixel: counted as painting the whole picture.
    if (!charge(QRectF(QPointF(0, 0), QSizeF(m_imageSize))))
        return;
    QRect bounds;
    // The start pixel is the floored mapped point. The mask is read below as one byte per pixel
    // covering bounds, and a nonzero byte marks a pixel the fill reached.
    const QImage mask = floodMask(*image, QPoint(int(std::floor(at.x())), int(std::floor(at.y()))),
                                  color.rgb(), surface, &bounds);
    if (mask.isNull())
        return;
    QImage overlay(bounds.size(), QImage::Format_ARGB32_Premultiplied);
    if (overlay.isNull())
        return;
    overlay.fill(Qt::transparent);
    {
        QPainter p(&overlay);
        p.translate(-bounds.topLeft()); // patterns stay aligned with the picture
        p.fillRect(bounds, qbrush(m_state.brush));
    }
    // Clears every overlay pixel the mask leaves out, so only reached pixels carry the brush when
    // the overlay is drawn.
    for (int y = 0; y < overlay.height(); ++y) {
        QRgb *line = reinterpret_cast<QRgb *>(overlay.scanLine(y));
        const uchar *keep = mask.constScanLine(y);
        for (int x = 0; x < overlay.width(); ++x)
            if (!keep[x])
                line[x] = 0;
    }
    m_painter->drawImage(bounds.topLeft(), overlay);
}

void GdiCanvas::shadeTriangle(const ShadedVertex (&corners)[3])
{
    QRectF box;
    // Each corner adds a one-pixel box, so box covers the pixels of all three corners.
    for (const ShadedVertex &v : corners)
        box |= QRectF(v.at, QSizeF(1, 1));
    // Cut to the picture before rounding, so far-off corners stay in range.
    const QRect visible = (box & QRectF(QPointF(0, 0), QSizeF(m_imageSize))).toAlignedRect()
                          & QRect(QPoint(0, 0), m_imageSize);
    if (visible.isEmpty() || !preparePainter() || !charge(visible))
        return;
    m_painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
    // Example: a visible area 600 rows tall is shaded in bands of 256, 256 and 88 rows.
    for (int top = visible.top(); top <= visible.bottom(); top += ShadeBand) {
        const QRect band(visible.left(), top, visible.width(),
                         std::min(ShadeBand, visible.bottom() + 1 - top));
        const QImage part = metafile::shadeTriangle(corners, band);
        if (part.isNull())
            continue;
        // Each band image goes at the larger of the box's floored corner and the band's own
        // corner.
        const QRect placed(QPoint(int(std::max(std::floor(box.left()), double(band.left()))),
                                  int(std::max(std::floor(box.top()), double(band.top())))),
                           part.size());
        m_painter->drawImage(placed.topLeft(), part);
    }
}

void GdiCanvas::drawImageMapped(const QImage &image, const QTransform &imageToLogical)
{
    if (image.isNull())
        return;
    // Image pixels map first to logical units, then to the picture. area is the image's bounding
    // box there, used for the charge.
    const QTransform toPicture = imageToLogical * transform();
    const QRectF area = toPicture.mapRect(QRectF(QPointF(0, 0), QSizeF(image.size())));
    if (!preparePainter(true) || !charge(area))
        return;
    m_painter->setTransform(toPicture);
    m_painter->setRenderHint(QPainter::Antialiasing, false);
    m_painter->drawImage(QPointF(0, 0), image);
    m_painter->setRenderHint(QPainter::Antialiasing, true);
    m_painter->setTransform(QTransform());
}

} // namespace metafile
