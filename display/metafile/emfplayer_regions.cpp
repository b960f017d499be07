/*
 * Plays the EMF region records. The clip-region record replaces or combines the canvas clip with
 * the decoded rectangles. The other region records join the rectangles into one path, map it
 * through the canvas transform and draw it with GdiCanvas: frame and fill use a brush from the
 * record's handle, invert flips the destination, and any other type fills with the current brush.
 */
#include "display/metafile/emfplayer.h"

#include "display/metafile/emfrecordtypes.h"
#include "display/metafile/gdicanvas.h"
#include "display/metafile/gdiregion.h"

#include <QPainter>
#include <QPainterPath>

#include <optional>

namespace metafile {

void EmfPlayer::regionRecord(quint32 type, const ByteReader &r)
{
    GdiCanvas &c = *m_canvas;
    QVector<QRectF> rects;
    // The clip record holds its data size at byte 8 and its mode at byte 12, and its region data
    // starts at byte 16.
    if (type == EXTSELECTCLIPRGN) {
        const qint64 cb = r.u32(8);
        const int mode = int(r.u32(12));
        // Empty or truncated region data resets the clip only in copy mode; in other modes the
        // clip stays as it was.
        if (cb == 0 || !r.has(16, cb)) {
            if (mode == RgnCopy)
                c.resetClip();
            return;
        }
        if (readRegionData(r.sub(16, cb), &rects))
            c.setClipRects(rects, mode);
        return;
    }
    const qint64 cb = r.u32(24);
    // Region data follows the bounds and size. The fill record puts a brush handle at 28 first,
    // and the frame record puts a brush handle at 28 and a width from 32 first.
    const qint64 dataAt = type == FRAMERGN ? 40 : type == FILLRGN ? 32 : 28;
    if (!r.ok() || !r.has(dataAt, cb) || !readRegionData(r.sub(dataAt, cb), &rects))
        return;
    QPainterPath logical;
    for (const QRectF &rect : rects)
        logical.addRect(rect);
    // Winding fill makes overlapping rectangles add together instead of cancelling each other out.
    logical.setFillRule(Qt::WindingFill);
    const QPainterPath area = c.transform().map(logical);
    QBrush brush = c.qbrush(c.state().brush);
    if (type == FILLRGN || type == FRAMERGN) {
        const GdiObject *b = nullptr;
        std::optional<GdiObject> stock;
        const quint32 ih = r.u32(28);
        // A handle with the high bit set names a stock object, which is looked up instead of the
        // object table.
        if (ih & 0x80000000) {
            stock = stockObject(ih);
            b = stock ? &*stock : nullptr;
        } else {
            b = m_objects.get(ih);
        }
        if (!b || b->kind != GdiObject::Brush)
            return;
        brush = c.qbrush(b->brush);
    }
    if (type == FRAMERGN) {
        c.frameImagePath(area, brush, r.s32(32) * c.logicalScale());
    } else if (type == INVERTRGN) {
        // The path is inverted only when the painter is ready and charge accepts its bounds; with
        // RasterOp_NotDestination the black fill colour has no effect.
        if (c.preparePainter() && c.charge(area.controlPointRect())) {
            c.painter()->setCompositionMode(QPainter::RasterOp_NotDestination);
            c.painter()->fillPath(area, Qt::black);
        }
    } else {
        c.fillImagePath(area, brush);
    }
}

} // namespace metafile
