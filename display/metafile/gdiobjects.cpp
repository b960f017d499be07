/*
 * Keeps the table of GDI objects a metafile creates, and turns colour references, palette bytes
 * and stock-object indexes into values the painting code uses. WMF playback fills the first empty
 * slot through addToFreeSlot, guided by a first-free hint that remove lowers and put resets to 0.
 * EMF playback places objects at explicit indexes through put. get returns null for out-of-range
 * or emptied slots.
 */
#include "display/metafile/gdiobjects.h"

#include "display/metafile/limits.h"

#include <algorithm>

namespace metafile {

int ObjectTable::addToFreeSlot(const GdiObject &object)
{
    // Skips occupied slots starting from the hint; the slots below the hint are all taken, so the
    // scan never has to restart from zero.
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
    // Indexes at or past limits::MaxObjects are refused, so a large index cannot make resize
    // allocate a huge table.
    if (index >= quint32(limits::MaxObjects))
        return false;
    if (index >= quint32(m_objects.size()))
        m_objects.resize(index + 1);
    m_objects[index] = object;
    m_firstFree = 0; // EMF tables are never searched; keep the hint safe
    return true;
}

const GdiObject *ObjectTable::get(quint32 index) const
{
    if (index >= quint32(m_objects.size()) || m_objects[index].kind == GdiObject::Empty)
        return nullptr;
    return &m_objects[index];
}

void ObjectTable::remove(quint32 index)
{
    if (index < quint32(m_objects.size())) {
        m_objects[index] = GdiObject();
        // Lowers the hint so that addToFreeSlot reuses the freed slot first.
        m_firstFree = std::min<qsizetype>(m_firstFree, index);
    }
}

QColor colorFromRef(quint32 colorref, const QVector<QRgb> &palette)
{
    // Top byte 1 marks a palette index in the low 16 bits; an index past the palette falls back to
    // reading the low three bytes as a colour. Otherwise red is the lowest byte: 0x00FF8000 gives
    // red 0, green 128 and blue 255.
    if ((colorref >> 24) == 1 && (colorref & 0xFFFF) < quint32(palette.size()))
        return QColor(palette[colorref & 0xFFFF]);
    return QColor(colorref & 0xFF, (colorref >> 8) & 0xFF, (colorref >> 16) & 0xFF);
}

QVector<QRgb> readPaletteEntries(const char *data, qsizetype size, int count)
{
    QVector<QRgb> entries;
    // Each entry takes four bytes, and the fourth is ignored. The count is cut to what the data
    // holds and a negative count yields none, so a count of 10 with 20 bytes reads 5 entries.
    const qsizetype n = std::min<qsizetype>(std::max(count, 0), size / 4);
    entries.reserve(n);
    for (qsizetype i = 0; i < n; ++i)
        entries.append(qRgb(quint8(data[4 * i]), quint8(data[4 * i + 1]), quint8(data[4 * i + 2])));
    return entries;
}

std::optional<GdiObject> stockObject(quint32 index)
{
    GdiObject o;
    auto brush = [&](QColor c, quint32 style = 0) {
        o.kind = GdiObject::Brush;
        o.brush.style = style;
        o.brush.color = c;
    };
    auto pen = [&](QColor c, quint32 style = 0) {
        o.kind = GdiObject::Pen;
        o.pen.style = style;
        o.pen.color = c;
    };
    // The top bit is masked off, so an index with it set picks the same stock object; any index
    // not listed, such as 9, yields nothing.
    switch (index & 0x7FFFFFFF) {
    case 0:
        brush(Qt::white);
        break;
    case 1:
        brush(QColor(192, 192, 192));
        break;
    case 2:
        brush(QColor(128, 128, 128));
        break;
    case 3:
        brush(QColor(64, 64, 64));
        break;
    case 4:
        brush(Qt::black);
        break;
    case 5:
        brush(Qt::black, 1);
        break;
    case 6:
        pen(Qt::white);
        break;
    case 7:
        pen(Qt::black);
        break;
    case 8:
        pen(Qt::black, 5);
        break;
    case 10:
    case 11:
    case 16:
        o.kind = GdiObject::Font;
        o.font.face = QStringLiteral("Courier New");
        o.font.height = 12;
        break;
    case 12:
    case 13:
    case 14:
    case 17:
        o.kind = GdiObject::Font;
        o.font.face = QStringLiteral("Arial");
        o.font.height = 12;
        break;
    case 15:
        o.kind = GdiObject::Palette;
        break;
    case 18:
        brush(Qt::white);
        break; // DC_BRUSH
    case 19:
        pen(Qt::black);
        break; // DC_PEN
    default:
        return std::nullopt;
    }
    return o;
}

} // namespace metafile
