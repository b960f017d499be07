#pragma once

#include "pictures/metafile/emfplus/objects/emfplusimages.h"
#include "pictures/metafile/emfplus/objects/emfplusread.h"

#include <QBrush>
#include <QPainterPath>

#include <memory>

namespace metafile {

// An EMF+ brush object: solid, hatch, linear or path gradient, or texture.
struct EmfPlusBrush
{
    QBrush brush;
    bool gradientInWorld = false; // brush geometry in world units
    // A path gradient paints inside its boundary only (world units).
    QPainterPath boundary;
    // A texture brush's image, mirrored by wrap and placed by placed; the
    // brush itself is made from it by whoever draws (a metafile image is
    // played at its own size first).
    std::shared_ptr<const EmfPlusImage> texture;
    quint32 wrap = 0;
    QTransform placed;
};

// imagePixelBudget is what a texture's decoded pixels may still take; it is
// lowered by what they take.
Parsed<EmfPlusBrush> readEmfPlusBrush(const ByteReader &r, qint64 *imagePixelBudget);

// The preset colours or horizontal blend factors of a gradient, as stops
// from the start colour (0) to the end colour (1); vertical factors are
// skipped. Leaves stops alone when the brush has neither.
bool readGradientBlend(const ByteReader &r, qint64 *at, quint32 brushFlags, const QColor &from,
                       const QColor &to, QGradientStops *stops);

} // namespace metafile
