#pragma once

#include <QImage>
#include <QRect>

// Comparing a rendered picture with a reference rendering of the same file:
// both are trimmed of their white margins, brought to one size, and compared
// by their structural similarity.
namespace similarity {

// The smallest rectangle holding every pixel that is not near white (all
// three channels at or above 250 count as white). Empty for a blank page.
[[nodiscard]] QRect inkBounds(const QImage &image);

// Mean structural similarity (SSIM) of the luminance of two pictures of the
// same size, with an 11x11 Gaussian window (sigma 1.5) and the usual
// constants for 8-bit values. 1 means the same picture.
[[nodiscard]] double ssim(const QImage &a, const QImage &b);

// Trims both pictures, scales the rendering to the trimmed reference's size
// (the reference at most `longSide` pixels on its longer side) and returns
// their SSIM. A blank picture against an inked one scores 0; two blank ones
// score 1.
[[nodiscard]] double compareTrimmed(const QImage &rendered, const QImage &reference,
                                    int longSide = 512);

} // namespace similarity
