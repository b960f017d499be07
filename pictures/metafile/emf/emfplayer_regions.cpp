/*
 * Paints or clips with GDI region records: readRegionData turns the region data into rectangles,
 * which become a painted path or a clip on the canvas.
 */
#include "pictures/metafile/emf/emfplayer.h"

#include "pictures/metafile/emf/emfrecordtypes.h"
#include "pictures/metafile/gdi/gdicanvas.h"
#include "pictures/metafile/gdi/gdiconstants.h"
#include "pictures/metafile/gdi/gdiregion.h"

#include <QPainterPath>

#include <optional>

namespace metafile {

void EmfPlayer::regionRecord(quint32 type, const ByteReader &r)
{
    GdiCanvas &c = *m_canvas;
    QVector<QRectF> rects;
    if (type == EXTSELECTCLIPRGN) {
        const qint64 cb = r.u32(8);
        const int mode = int(r.u32(12));
        // Empty or missing region data clears the clip under the copy mode; under any other mode
        // the record does nothing.
        if (cb == 0 || !r.has(16, cb)) {
            if (mode == gdi::rgn::Copy)
                c.resetClip();
            return;
        }
        if (readRegionData(r.sub(16, cb), &rects))
            c.setClipRects(rects, mode);
        return;
    }
    const qint64 cb = r.u32(24);
    // The region data starts after the fields each record type adds: at 40 for FRAMERGN, 32 for
    // FILLRGN and 28 for the others.
    const qint64 dataAt = type == FRAMERGN ? 40 : type == FILLRGN ? 32 : 28;
    if (!r.ok() || !r.has(dataAt, cb) || !readRegionData(r.sub(dataAt, cb), &rects))
        return;
    QBrush brush = c.qbrush(c.state().brush);
    if (type == FILLRGN || type == FRAMERGN) {
        const std::optional<GdiObject> b = object(r.u32(28));
        // FILLRGN and FRAMERGN draw nothing unless the handle at 28 names a brush in the object
        // table.
        if (!b || b->kind != GdiObject::Brush)
            return;
        brush = c.qbrush(b->brush);
    }
    using How = GdiCanvas::RegionPaint;
    const How how = type == FRAMERGN ? How::Frame : type == INVERTRGN ? How::Invert : How::Fill;
    c.paintRegion(how, regionPath(rects), brush, r.s32(32));
}

} // namespace metafile
