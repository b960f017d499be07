/*
 * Manages the handle table that pens, brushes, fonts, palettes and regions occupy while a metafile
 * plays. It also decodes COLORREFs, LOGPALETTE data, brush styles and stock-object indices. WMF
 * additions take the lowest empty slot, with m_firstFree as the lower bound of the search. EMF
 * puts name the slot and reset that bound to zero, and remove lowers it to the freed slot. Table
 * growth through either path is capped by limits::MaxObjects.
 */
#include "pictures/metafile/gdi/gdiobjects.h"

#include "pictures/metafile/limits.h"

#include <algorithm>

namespace metafile {

int ObjectTable::addToFreeSlot(const GdiObject &object)
{
    // The search starts at the hint and moves past occupied slots. For example, with slots 0 and 1
    // used and 2 empty, it returns 2 and the hint becomes 3.
    while (m_firstFree < m_objects.size() && m_objects[m_firstFree].kind != GdiObject::Empty)
        ++m_firstFree;
    if (m_firstFree < m_objects.size()) {
        m_objects[m_firstFree] = object;
        return int(m_firstFree++);
    }
    // The header's object count is often too small; grow within bounds.
    if (m_objects.size() >= limits::MaxObjects)
        return -1;
    m_objects.append(object);
    m_firstFree = m_objects.size();
    return int(m_objects.size() - 1);
}

bool ObjectTable::put(quint32 index, const GdiObject &object)
{
    if (index >= quint32(limits::MaxObjects))
        return false;
    if (index >= quint32(m_objects.size()))
        m_objects.resize(index + 1);
    m_objects[index] = object;
    // A hint of zero can never skip a free slot, whatever holes the resize or the overwrite left;
    // the next search merely starts from the bottom.
    m_firstFree = 0; // EMF tables are never searched; keep the hint safe
    return true;
}

const GdiObject *ObjectTable::get(quint32 index) const
{
    // An empty slot reads as nullptr, just like an index past the end.
    if (index >= quint32(m_objects.size()) || m_objects[index].kind == GdiObject::Empty)
        return nullptr;
    return &m_objects[index];
}

void ObjectTable::remove(quint32 index)
{
    if (index < quint32(m_objects.size())) {
        m_objects[index] = GdiObject();
        // Lowering the hint lets the next addToFreeSlot reuse this slot first.
        m_firstFree = std::min<qsizetype>(m_firstFree, index);
    }
}

QColor colorFromRef(quint32 colorref, const QVector<QRgb> &palette)
{
    // The palette is used only when the flag byte marks a palette index and that index is inside
    // the palette. Otherwise, including an index out of range, the low three bytes are red, green
    // and blue: 0x00FF8000 gives red 0, green 0x80 and blue 0xFF.
    const quint32 index = colorref & 0xFFFF;
    if (gdi::colorref::flags(colorref) == gdi::colorref::PaletteIndexFlag
        && index < quint32(palette.size()))
        return QColor(palette[index]);
    return QColor(colorref & 0xFF, (colorref >> 8) & 0xFF, (colorref >> 16) & 0xFF);
}

QVector<QRgb> readLogPalette(const ByteReader &r, qint64 at)
{
    const qint64 entriesAt = at + 4;
    if (r.size() <= entriesAt)
        return {};
    const char *data = r.data() + entriesAt;
    const qsizetype size = r.size() - entriesAt;
    QVector<QRgb> entries;
    // The count comes from the record, but it is capped at the whole 4-byte entries left in the
    // data. For example, a count of 300 with 40 bytes left gives 10 entries; each entry's flags
    // byte is ignored.
    const qsizetype n = std::min<qsizetype>(r.u16(at + 2), size / 4);
    entries.reserve(n);
    for (qsizetype i = 0; i < n; ++i)
        entries.append(qRgb(quint8(data[4 * i]), quint8(data[4 * i + 1]), quint8(data[4 * i + 2])));
    return entries;
}

LogBrush logBrush(quint32 style, const QColor &color, quint32 hatch)
{
    LogBrush brush;
    // Styles past gdi::brush::LastKnown paint solid in the given colour.
    brush.style = style > gdi::brush::LastKnown ? gdi::brush::Solid : style;
    brush.color = color;
    brush.hatch = hatch;
    return brush;
}

std::optional<GdiObject> stockObject(quint32 index)
{
    GdiObject o;
    auto brush = [&](QColor c, quint32 style = gdi::brush::Solid) {
        o.kind = GdiObject::Brush;
        o.brush.style = style;
        o.brush.color = c;
    };
    auto pen = [&](QColor c, quint32 style = gdi::pen::Solid) {
        o.kind = GdiObject::Pen;
        o.pen.style = style;
        o.pen.color = c;
    };
    namespace stock = gdi::stock;
    // The stock flag is masked off, so an index matches with or without it. Null pens and brushes
    // keep black as their colour but carry the Null style. Unknown indices give nullopt.
    switch (index & ~stock::Flag) {
    case stock::WhiteBrush:
        brush(Qt::white);
        break;
    case stock::LtGrayBrush:
        brush(QColor(192, 192, 192));
        break;
    case stock::GrayBrush:
        brush(QColor(128, 128, 128));
        break;
    case stock::DkGrayBrush:
        brush(QColor(64, 64, 64));
        break;
    case stock::BlackBrush:
        brush(Qt::black);
        break;
    case stock::NullBrush:
        brush(Qt::black, gdi::brush::Null);
        break;
    case stock::WhitePen:
        pen(Qt::white);
        break;
    case stock::BlackPen:
        pen(Qt::black);
        break;
    case stock::NullPen:
        pen(Qt::black, gdi::pen::Null);
        break;
    case stock::OemFixedFont:
    case stock::AnsiFixedFont:
    case stock::SystemFixedFont:
        o.kind = GdiObject::Font;
        o.font.face = QStringLiteral("Courier New");
        o.font.height = 12;
        break;
    case stock::AnsiVarFont:
    case stock::SystemFont:
    case stock::DeviceDefaultFont:
    case stock::DefaultGuiFont:
        o.kind = GdiObject::Font;
        o.font.face = QStringLiteral("Arial");
        o.font.height = 12;
        break;
    case stock::DefaultPalette:
        o.kind = GdiObject::Palette;
        break;
    case stock::DcBrush:
        brush(Qt::white);
        break;
    case stock::DcPen:
        pen(Qt::black);
        break;
    default:
        return std::nullopt;
    }
    return o;
}

} // namespace metafile
