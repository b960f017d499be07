/*
 * Computes the scaled extents of the window and viewport and the device-per-logical scale of each
 * GDI map mode.
 */
#include "pictures/metafile/gdi/gdimapping.h"

#include "pictures/metafile/gdi/gdiconstants.h"

#include <algorithm>
#include <cmath>

namespace metafile {

std::optional<QSizeF> scaledExtent(QSizeF extent, double xNum, double xDen, double yNum,
                                   double yDen)
{
    if (xDen == 0 || yDen == 0)
        return std::nullopt;
    // For example, an extent of 100x50 with x scaled by 3/2 and y by 1/4 gives 150x12.5.
    return QSizeF(extent.width() * xNum / xDen, extent.height() * yNum / yDen);
}

QPointF mapModeScale(int mapMode, QSizeF windowExt, QSizeF viewportExt, double unitsPerMmX,
                     double unitsPerMmY)
{
    auto metric = [&](double mmPerUnit) {
        // Units per millimetre times millimetres per logical unit; y is negated. LoMetric at 4
        // units per mm gives (0.4, -0.4).
        return QPointF(unitsPerMmX * mmPerUnit, -unitsPerMmY * mmPerUnit);
    };
    switch (mapMode) {
    case gdi::mapmode::LoMetric:
        return metric(0.1);
    case gdi::mapmode::HiMetric:
        return metric(0.01);
    case gdi::mapmode::LoEnglish:
        return metric(0.254);
    case gdi::mapmode::HiEnglish:
        return metric(0.0254);
    case gdi::mapmode::Twips:
        return metric(25.4 / 1440);
    case gdi::mapmode::Isotropic:
    case gdi::mapmode::Anisotropic: {
        double sx = viewportExt.width() / windowExt.width();
        double sy = viewportExt.height() / windowExt.height();
        if (mapMode == gdi::mapmode::Isotropic) {
            // Each axis keeps its sign and only the magnitude is shared. For example, sx 2 and sy
            // -0.5 become 0.5 and -0.5.
            const double m = std::min(std::abs(sx), std::abs(sy));
            sx = std::copysign(m, sx);
            sy = std::copysign(m, sy);
        }
        return QPointF(sx, sy);
    }
    default:
        return QPointF(1, 1);
    }
}

} // namespace metafile
