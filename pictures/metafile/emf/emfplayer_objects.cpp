/*
 * Builds GDI pens, brushes and fonts from EMF create records and stores each in the object table
 * under the index read at offset 8. selectObject later fetches an object by index, resolving stock
 * indices without the table. Colours are resolved against the palette that is current when the
 * object is created.
 */
#include "pictures/metafile/emf/emfplayer.h"

#include "pictures/metafile/emf/emfrecordtypes.h"
#include "pictures/metafile/gdi/gdicanvas.h"
#include "pictures/metafile/gdi/gdiconstants.h"

#include <optional>

namespace metafile {

std::optional<GdiObject> EmfPlayer::object(quint32 index) const
{
    // Stock indices are checked first, so the table is never consulted for them.
    if (gdi::stock::isStock(index))
        return stockObject(index);
    if (const GdiObject *o = m_objects.get(index))
        return *o;
    return std::nullopt;
}

void EmfPlayer::selectObject(quint32 index)
{
    // Palettes and regions are selected by records of their own in EMF.
    if (const std::optional<GdiObject> o = object(index))
        m_canvas->state().select(*o);
}

void EmfPlayer::createPen(const ByteReader &r)
{
    GdiObject o;
    o.kind = GdiObject::Pen;
    o.pen.style = r.u32(12);
    o.pen.width = r.s32(16);
    o.pen.color = colorFromRef(r.u32(24), m_canvas->state().palette);
    // A width of 0 or less makes a cosmetic pen.
    o.pen.geometric = o.pen.width > 0;
    if (r.ok())
        m_objects.put(r.u32(8), o);
}

void EmfPlayer::extCreatePen(const ByteReader &r)
{
    GdiObject o;
    o.kind = GdiObject::Pen;
    o.pen.style = r.u32(28);
    o.pen.geometric = (o.pen.style & gdi::pen::TypeMask) == gdi::pen::Geometric;
    o.pen.width = o.pen.geometric ? double(r.u32(32)) : 0;
    const quint32 brushStyle = r.u32(36);
    o.pen.color = colorFromRef(r.u32(40), m_canvas->state().palette);
    // A null brush makes the pen null while keeping its other style bits.
    if (brushStyle == gdi::brush::Null)
        o.pen.style = (o.pen.style & ~gdi::pen::StyleMask) | gdi::pen::Null;
    const qint64 entries = r.u32(48);
    // Dash entries beyond the limit or past the record are skipped, and the pen is still stored
    // without them.
    if (entries > 0 && entries <= gdi::pen::MaxUserDashes && r.has(52, entries * 4)) {
        for (qint64 i = 0; i < entries; ++i)
            o.pen.userDashes.append(r.u32(52 + 4 * i));
    }
    if (r.ok())
        m_objects.put(r.u32(8), o);
}

void EmfPlayer::createBrush(const ByteReader &r, quint32 type)
{
    GdiObject o;
    o.kind = GdiObject::Brush;
    if (type == CREATEBRUSHINDIRECT) {
        o.brush = logBrush(r.u32(12), colorFromRef(r.u32(16), m_canvas->state().palette),
                           r.u32(20));
    } else {
        // Pattern brushes decode a DIB whose offsets start at 16.
        o.brush.style = gdi::brush::DibPattern;
        o.brush.pattern = dib(r, 16);
        o.brush.monochrome = type == CREATEMONOBRUSH;
    }
    if (r.ok())
        m_objects.put(r.u32(8), o);
}

void EmfPlayer::createFont(const ByteReader &r)
{
    GdiObject o;
    o.kind = GdiObject::Font;
    LogFont &f = o.font;
    f.height = r.s32(12);
    f.width = r.s32(16);
    f.escapement = r.s32(20);
    f.weight = r.s32(28);
    f.italic = r.u8(32);
    f.underline = r.u8(33);
    f.strikeOut = r.u8(34);
    f.charset = r.u8(35);
    // Reads up to 32 UTF-16 units from 40, stopping at a NUL or at the record's end.
    for (qint64 i = 0; i < 32 && r.has(40 + 2 * i, 2); ++i) {
        const char16_t ch = r.u16(40 + 2 * i);
        if (!ch)
            break;
        f.face.append(QChar(ch));
    }
    f.face = f.face.trimmed();
    // The font is stored whenever its index is readable, even if earlier fields failed and so read
    // as 0.
    if (r.has(8, 4))
        m_objects.put(r.u32(8), o);
}

} // namespace metafile
