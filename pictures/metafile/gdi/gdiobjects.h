#pragma once

#include "pictures/metafile/bytereader.h"
#include "pictures/metafile/gdi/gdiconstants.h"

#include <QBrush>
#include <QColor>
#include <QImage>
#include <QPainterPath>
#include <QPen>
#include <QString>
#include <QVector>

#include <optional>

namespace metafile {

// GDI pen, brush and font as the records describe them; they become Qt
// pens, brushes and fonts only at drawing time, when the mapping is known.
struct LogPen
{
    quint32 style = 0; // PS_* including end cap, join and type bits
    double width = 0; // logical units; 0 is one device pixel
    QColor color = Qt::black;
    bool geometric = false; // width is in logical units, not pixels
    QVector<double> userDashes; // PS_USERSTYLE lengths, logical units

    bool isNull() const { return (style & gdi::pen::StyleMask) == gdi::pen::Null; }
};

struct LogBrush
{
    quint32 style = 0; // BS_*
    QColor color = Qt::white;
    quint32 hatch = 0; // HS_*
    QImage pattern; // BS_PATTERN / BS_DIBPATTERN
    bool monochrome = false; // pattern takes text and background colours

    bool isNull() const { return style == gdi::brush::Null; }
};

struct LogFont
{
    qint32 height = 0;
    qint32 width = 0;
    qint32 escapement = 0; // tenths of a degree, anticlockwise
    qint32 weight = gdi::weight::Normal;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
    quint8 charset = 0;
    QString face;
};

struct GdiObject
{
    enum Kind { Empty, Pen, Brush, Font, Palette, Region, Other };
    Kind kind = Empty;
    LogPen pen;
    LogBrush brush;
    LogFont font;
    QPainterPath region; // logical units for WMF, device units for EMF
    QVector<QRgb> palette;
};

// The handle table of a playing metafile, bounded in size.
class ObjectTable
{
public:
    // WMF: an object takes the lowest free slot.
    int addToFreeSlot(const GdiObject &object);
    // EMF: the record names the slot.
    bool put(quint32 index, const GdiObject &object);
    const GdiObject *get(quint32 index) const;
    void remove(quint32 index);

private:
    QVector<GdiObject> m_objects;
    qsizetype m_firstFree = 0; // no free slot below this one
};

// A COLORREF; PALETTEINDEX values look the colour up in the palette.
QColor colorFromRef(quint32 colorref, const QVector<QRgb> &palette = {});
// A LOGPALETTE at an offset of the record (version, count, then entries of
// red, green, blue and flags), bounded by the data.
QVector<QRgb> readLogPalette(const ByteReader &r, qint64 at);
// CreateBrushIndirect's LOGBRUSH; styles GDI does not know paint solid.
LogBrush logBrush(quint32 style, const QColor &color, quint32 hatch);

// Stock objects that EMF records select with the high bit set.
std::optional<GdiObject> stockObject(quint32 index);

} // namespace metafile
