/*
 * Turns EMF bitmap records into image draws on the canvas. dib locates a record's bitmap header
 * and bits by the offsets stored in the record and decodes them with the shared DibDecoder, using
 * the current palette when the record asks for palette colours. bitmapRecord reads each kind's
 * destination, source and raster operation. It adjusts the image for constant or per-pixel alpha,
 * a colour key or a mask, then hands it to the canvas.
 */
#include "pictures/metafile/emf/emfplayer.h"

#include "pictures/metafile/emf/emfrecordtypes.h"
#include "pictures/metafile/gdi/gdicanvas.h"
#include "pictures/metafile/gdi/gdiconstants.h"
#include "pictures/metafile/gdi/gdishading.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace metafile {

QImage EmfPlayer::dib(const ByteReader &r, qint64 offBmiAt, bool keepAlpha)
{
    // The usage field sits just before the bitmap offsets, except in
    // StretchDIBits / SetDIBitsToDevice, where it follows them.
    const quint32 usage = offBmiAt == 48 ? r.u32(64) : r.u32(offBmiAt - 4);
    m_dibs.setColorSource(usage == gdi::colorusage::Palette, m_canvas->state().palette);
    const qint64 offBmi = r.u32(offBmiAt), cbBmi = r.u32(offBmiAt + 4);
    const qint64 offBits = r.u32(offBmiAt + 8), cbBits = r.u32(offBmiAt + 12);
    // An empty header, or either range running past the record, gives a null image.
    if (!r.ok() || cbBmi == 0 || !r.has(offBmi, cbBmi) || !r.has(offBits, cbBits))
        return {};
    return m_dibs.decode(r.sub(offBmi, cbBmi), r.sub(offBits, cbBits), keepAlpha);
}

quint32 EmfPlayer::maskBlt(const ByteReader &r, quint32 rop4, const QRectF &dest, const QRectF &src,
                           QImage *image)
{
    // The foreground op is returned even when no mask decodes, so the caller then draws the whole
    // image with it.
    const quint32 foreground = gdi::rop3::foreground(rop4);
    const QImage mask = dib(r, 112);
    if (image->isNull() || mask.isNull() || !r.ok())
        return foreground;
    // Mask pixels line up with source pixels from (xMask, yMask).
    const QPoint offset(r.s32(100) - int(src.left()), r.s32(104) - int(src.top()));
    const quint8 background = gdi::rop3::backgroundIndex(rop4);
    // The background part is not drawn when its op leaves the destination unchanged.
    if (background != gdi::rop3::index(gdi::rop3::Dest)) {
        const QImage back = applyBlitMask(*image, mask, offset, false, background);
        m_canvas->drawImage(dest, back, src, gdi::rop3::fromIndex(background), true);
    }
    *image = applyBlitMask(*image, mask, offset, true, gdi::rop3::index(foreground));
    return foreground;
}

void EmfPlayer::bitmapRecord(quint32 type, const ByteReader &r)
{
    GdiCanvas &c = *m_canvas;
    QRectF dest, src;
    quint32 rop = gdi::rop3::SrcCopy;
    QImage image;
    bool bottomUpSource = false;
    double opacity = 1;
    switch (type) {
    case BITBLT:
    case STRETCHBLT:
    case MASKBLT:
    case ALPHABLEND:
    case TRANSPARENTBLT: {
        // Destination x, y, cx and cy sit at 24 to 36, the op at 40 and the source origin at 44
        // and 48. Only the stretching kinds carry a source extent, at 100 and 104.
        dest = QRectF(r.s32(24), r.s32(28), r.s32(32), r.s32(36));
        rop = r.u32(40);
        const bool stretch = type == STRETCHBLT || type == ALPHABLEND || type == TRANSPARENTBLT;
        const double cxSrc = stretch ? r.s32(100) : dest.width();
        const double cySrc = stretch ? r.s32(104) : dest.height();
        src = QRectF(r.s32(44), r.s32(48), cxSrc, cySrc);
        if (!r.ok())
            return;
        // A zero bitmap-header size at 88 means the record has no source bitmap.
        if (r.u32(88) == 0 && (type == BITBLT || type == STRETCHBLT)) {
            c.patBlt(dest, rop); // no source: a pattern operation
            return;
        }
        if (type == ALPHABLEND) {
            // Byte 42 is the constant alpha, so 128 gives about 0.5 opacity; byte 43 holds the
            // flags that decide whether per-pixel alpha is kept.
            opacity = r.u8(42) / 255.0;
            image = dib(r, 84, r.u8(43) & gdi::blend::SrcAlpha);
            if (image.format() == QImage::Format_ARGB32) {
                // The source is premultiplied; keep it valid as such.
                for (int y = 0; y < image.height(); ++y) {
                    QRgb *line = reinterpret_cast<QRgb *>(image.scanLine(y));
                    for (int x = 0; x < image.width(); ++x) {
                        const int a = qAlpha(line[x]);
                        line[x] = qRgba(std::min(qRed(line[x]), a), std::min(qGreen(line[x]), a),
                                        std::min(qBlue(line[x]), a), a);
                    }
                }
                image.reinterpretAsFormat(QImage::Format_ARGB32_Premultiplied);
            }
            rop = gdi::rop3::SrcCopy;
        } else if (type == TRANSPARENTBLT) {
            image = dib(r, 84);
            if (!image.isNull()) {
                // TransparentBlt keeps its colour key in the op field. Pixels whose RGB matches it
                // become fully transparent, and alpha is ignored in the comparison.
                const QRgb key = colorFromRef(rop).rgb();
                image = image.convertToFormat(QImage::Format_ARGB32);
                for (int y = 0; y < image.height(); ++y) {
                    QRgb *line = reinterpret_cast<QRgb *>(image.scanLine(y));
                    for (int x = 0; x < image.width(); ++x)
                        if ((line[x] & 0xFFFFFF) == (key & 0xFFFFFF))
                            line[x] = 0;
                }
            }
            rop = gdi::rop3::SrcCopy;
        } else {
            image = dib(r, 84);
            if (type == MASKBLT)
                rop = maskBlt(r, rop, dest, src, &image);
        }
        break;
    }
    case SETDIBITSTODEVICE:
        dest = QRectF(r.s32(24), r.s32(28), r.s32(40), r.s32(44));
        src = QRectF(r.s32(32), r.s32(36), r.s32(40), r.s32(44));
        image = dib(r, 48);
        bottomUpSource = m_dibs.lastWasBottomUp();
        break;
    case STRETCHDIBITS:
        dest = QRectF(r.s32(24), r.s32(28), r.s32(72), r.s32(76));
        src = QRectF(r.s32(32), r.s32(36), r.s32(40), r.s32(44));
        rop = r.u32(68);
        image = dib(r, 48);
        bottomUpSource = m_dibs.lastWasBottomUp();
        break;
    default:
        return;
    }
    if (image.isNull() || !r.ok())
        return;
    // For example, with 100 rows, a top of 10 and a height of 20, the source top becomes 70.
    if (bottomUpSource) // the source rectangle counts from the bottom row
        src.moveTop(image.height() - src.top() - src.height());
    // Opacity is reset after the draw so later records are unaffected.
    c.painter()->setOpacity(opacity);
    // True for the kinds that carry no separate source extent.
    const bool blit = type == BITBLT || type == MASKBLT || type == SETDIBITSTODEVICE;
    c.drawImage(dest, image, src, rop, blit);
    c.painter()->setOpacity(1);
}

} // namespace metafile
