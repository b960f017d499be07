/*
 * Places a picture in a fit box, reducing it by the larger of its two side ratios when asked, then
 * centring it.
 */
#include "pictures/imagefit.h"

#include <cmath>

ImageFit ComputeImageFit(double width, double height, FitBox box, bool reduce)
{
    ImageFit fit;
    fit.widthRatio = width / box.width;
    fit.heightRatio = height / box.height;
    fit.fitRatio = fit.widthRatio > fit.heightRatio ? fit.widthRatio : fit.heightRatio;
    fit.width = width;
    fit.height = height;
    // For example, 19140 x 8655 in MainFitBox gives ratio 2.0, size 9570 x 4327, top 2164.
    if (reduce && fit.fitRatio > 1.0) {
        fit.width = std::floor(width / fit.fitRatio);
        fit.height = std::floor(height / fit.fitRatio);
    }
    fit.left = (box.width - fit.width) / 2.0;
    fit.top = (box.height - fit.height) / 2.0;
    return fit;
}
