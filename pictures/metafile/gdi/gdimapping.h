#pragma once

#include <QPointF>
#include <QSizeF>

#include <optional>

namespace metafile {

// ScaleWindowExt / ScaleViewportExt: the extent with each side multiplied
// by num / den; nothing when a denominator is zero.
[[nodiscard]] std::optional<QSizeF> scaledExtent(QSizeF extent, double xNum, double xDen,
                                                 double yNum, double yDen);

// Device units per logical unit along x and y under a map mode: fixed for
// the metric and English modes (y grows upwards there), the viewport over
// the window extent for the isotropic and anisotropic ones (isotropic
// keeps the smaller scale on both axes), one for MM_TEXT and unknown modes.
[[nodiscard]] QPointF mapModeScale(int mapMode, QSizeF windowExt, QSizeF viewportExt,
                                   double unitsPerMmX, double unitsPerMmY);

} // namespace metafile
