/*
 * Turns a picture's natural HIMETRIC size into the box-unit size it is fitted to, then into whole
 * device pixels, so a worker can size a decode from plain values alone.
 */
#include "pictures/painttarget.h"

#include "base/numbertext.h"
#include "base/twips.h"

#include <algorithm>
#include <cmath>

QSize devicePixelsFor(double width, double height, double unitX, double unitY,
                      double devicePixelRatio)
{
    const double w = twips::toPixelsF(width * unitX) * devicePixelRatio;
    const double h = twips::toPixelsF(height * unitY) * devicePixelRatio;
    // Rounded to the nearest pixel and never below one each way, so even a tiny fit still gives a
    // size that can be drawn.
    return QSize(std::max(1, int(std::lround(w))), std::max(1, int(std::lround(h))));
}

ImageFit PaintTarget::fitFor(QSize himetric) const
{
    return ComputeImageFit(double(roundHalfEven(himetric.width())),
                           double(roundHalfEven(himetric.height())), box, reduce);
}

QSize PaintTarget::paintPixels(QSize himetric) const
{
    const ImageFit fit = fitFor(himetric);
    return devicePixelsFor(fit.width, fit.height, unitX, unitY, devicePixelRatio);
}
