#include "display/imagefit.h"

#include "app/viewerstate.h"

#include <cmath>

FitBox fitBoxFor(int displayTarget)
{
    return displayTarget == 1 ? SlideFitBox : MainFitBox;
}

void ComputeImageFit(ViewerState &state, bool autoResize, double &width, double &height,
                     double &left, double &top)
{
    const FitBox box = fitBoxFor(state.DisplayTarget);
    state.WidthRatio = width / box.width;
    state.HeightRatio = height / box.height;
    state.FitRatio = state.WidthRatio > state.HeightRatio ? state.WidthRatio : state.HeightRatio;

    // The slideshow reduces large pictures whatever AutoResize says.
    const bool reduce = state.DisplayTarget == 1 || (state.DisplayTarget == 0 && autoResize);
    if (reduce && state.FitRatio > 1.0) {
        width = std::floor(width / state.FitRatio);
        height = std::floor(height / state.FitRatio);
    }
    left = (box.width - width) / 2.0;
    top = (box.height - height) / 2.0;
}
