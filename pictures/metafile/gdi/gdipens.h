#pragma once

#include "pictures/metafile/gdi/gdiconstants.h"
#include "pictures/metafile/gdi/gdiobjects.h"

#include <QBrush>
#include <QPainterPath>
#include <QPen>
#include <QPointF>
#include <QSize>

namespace metafile {

// What turning a GDI pen or brush into a Qt one depends on besides itself.
struct PaintContext
{
    int rop2 = gdi::rop2::CopyPen;
    double miterLimit = 10;
    double logicalScale = 1; // picture pixels per logical unit
    QSize imageSize;
    QColor textColor = Qt::black; // monochrome patterns: set bits
    QColor bkColor = Qt::white; // and clear ones
    QPointF brushOrigin; // picture pixels: where hatches and patterns start
};

// A pen in picture pixels: cosmetic pens one pixel wide, geometric ones
// scaled, GDI's dash patterns, end caps and joins.
QPen makeQPen(const LogPen &pen, const PaintContext &context);
// The path a pen of this many picture pixels strokes: its horizontal and
// vertical lines moved to where a whole number of pixels takes them in
// full (centred on pixels for odd widths, between them for even ones), as
// GDI draws them. Otherwise a one-pixel line between two rows covers both
// in grey. Paths stroked by pens of fractional widths are left alone.
QPainterPath pixelAlignedStroke(const QPainterPath &path, double penWidth);
QBrush makeQBrush(const LogBrush &brush, const PaintContext &context);

} // namespace metafile
