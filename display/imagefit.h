#pragma once

struct ViewerState;

// The box a picture is fitted into, in the box's own units, border included.
struct FitBox
{
    double width;
    double height;
};

inline constexpr FitBox MainFitBox {9570.0, 8655.0}; // picBoxMain, twips
inline constexpr FitBox SlideFitBox {13515.0, 9244.0}; // picBoxSlide, its user units

// The fitting box for the state's current display target.
[[nodiscard]] FitBox fitBoxFor(int displayTarget);

// Reduces width and height to fit the current target's box when allowed
// (the main box only when AutoResize is on, the slideshow box always), keeping
// the aspect ratio, and centres the result: fills left and top. Reduce only,
// never enlarge. Records the ratios in the state.
void ComputeImageFit(ViewerState &state, bool autoResize, double &width, double &height,
                     double &left, double &top);
