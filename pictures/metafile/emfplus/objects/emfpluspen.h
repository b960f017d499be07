#pragma once

#include "pictures/metafile/emfplus/objects/emfplusbrush.h"

#include <QPainterPath>
#include <QPen>
#include <QVector>

namespace metafile {

// An EMF+ pen object: width in its unit, its brush, compound bands and
// caps.
struct EmfPlusPen
{
    QPen pen; // its brush is set once the brush is made (see EmfPlusBrush)
    quint32 unit = 0; // of the width: an emfplus::Unit, world units by default
    EmfPlusBrush brush;
    QVector<qreal> compound; // pairs of fractions across the pen's width
    // Filled cap outlines in pen widths: custom caps, and the plain ones
    // when the two ends differ (the line itself then ends flat).
    QPainterPath startCap, endCap;
};

// The outline of a plain line cap (an emfplus::LineCap) in pen widths, x
// across the line, y along it past its end; empty for a flat end.
QPainterPath lineCapOutline(quint32 cap);

// imagePixelBudget as for readEmfPlusBrush.
Parsed<EmfPlusPen> readEmfPlusPen(const ByteReader &r, qint64 *imagePixelBudget);

// A custom line cap: the adjustable arrow, or the default cap with its
// fill path and line path, as one filled outline in pen widths with y
// pointing on past the line's end.
Parsed<QPainterPath> readCustomLineCap(const ByteReader &r);

} // namespace metafile
