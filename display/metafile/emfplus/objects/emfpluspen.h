#pragma once

#include "display/metafile/emfplus/objects/emfplusbrush.h"

#include <QPainterPath>
#include <QPen>
#include <QVector>

namespace metafile {

// An EMF+ pen object: width in world units, its brush, compound bands and
// custom caps.
struct EmfPlusPen
{
    QPen pen; // its brush is set once the brush is made (see EmfPlusBrush)
    EmfPlusBrush brush;
    QVector<qreal> compound; // pairs of fractions across the pen's width
    QPainterPath startCap, endCap; // filled cap outlines in pen widths
};

// imagePixelBudget as for readEmfPlusBrush.
Parsed<EmfPlusPen> readEmfPlusPen(const ByteReader &r, qint64 *imagePixelBudget);

// A custom line cap: the adjustable arrow, or the default cap with its
// fill path and line path, as one filled outline in pen widths with y
// pointing on past the line's end.
Parsed<QPainterPath> readCustomLineCap(const ByteReader &r);

} // namespace metafile
