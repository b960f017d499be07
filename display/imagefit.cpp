/*
 * Fits a picture into the box of the current display target. ComputeImageFit chooses the box and
 * whether to reduce, and fitImage does the arithmetic.
 */
#include "display/imagefit.h"

#include "app/viewerstate.h"

#include <cmath>

FitBox fitBoxFor(int displayTarget)
{
    return displayTarget == 1 ? SlideFitBox : MainFitBox;
}

ImageFit fitImage(double width, double height, FitBox box, bool reduce)
{
    ImageFit fit;
    fit.widthRatio = width / box.width;
    fit.heightRatio = height / box.height;
    // The larger ratio decides. For example, 19140 x 8655 in the main box gives ratios 2 and 1, so
    // the result is 9570 x 4327 (floored), left 0, top 2164.
    fit.fitRatio = fit.widthRatio > fit.heightRatio ? fit.widthRatio : fit.heightRatio;
    fit.width = width;
    fit.height = height;
    if (reduce && fit.fitRatio > 1.0) {
        fit.width = std::floor(width / fit.fitRatio);
        fit.height = std::floor(height / fit.fitRatio);
    }
    fit.left = (box.width - fit.width) / 2.0;
    fit.top = (box.height - fit.height) / 2.0;
    return fit;
}

void ComputeImageFit(ViewerState &state, bool autoResize, double &width, double &height,
                     double &left, double &top)
{
    // The slideshow reduces large pictures whatever AutoResize says.
    const bool reduce = state.DisplayTarget == 1 || (state.DisplayTarget == 0 && autoResize);
    // Targets other than 0 and 1 use the main box and are never reduced.
    const ImageFit fit = fitImage(width, height, fitBoxFor(state.DisplayTarget), reduce);
    state.WidthRatio = fit.widthRatio;
    state.HeightRatio = fit.heightRatio;
    state.FitRatio = fit.fitRatio;
    width = fit.width;
    height = fit.height;
    left = fit.left;
    top = fit.top;
}
