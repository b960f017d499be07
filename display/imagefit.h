#pragma once

struct ViewerState;

// The box a picture is fitted into, in the box's own units, border included.
struct FitBox
{
    double width;
    double height;

    friend bool operator==(const FitBox &, const FitBox &) = default;
};

inline constexpr FitBox MainFitBox {9570.0, 8655.0}; // picBoxMain, twips
inline constexpr FitBox SlideFitBox {13515.0, 9244.0}; // picBoxSlide, its user units

// A picture's place in its box: the fitted size, the top-left corner and
// the ratios the fitting went by, all in the box's units.
struct ImageFit
{
    double width = 0.0;
    double height = 0.0;
    double left = 0.0;
    double top = 0.0;
    double widthRatio = 0.0;
    double heightRatio = 0.0;
    double fitRatio = 0.0;
};

// The fitting itself, without state or widgets (safe on any thread): reduces
// a picture of width x height larger than the box when reduce is set, keeping
// the aspect ratio, and centres it. Reduce only, never enlarge.
[[nodiscard]] ImageFit fitImage(double width, double height, FitBox box, bool reduce);

// The fitting box for the state's current display target.
[[nodiscard]] FitBox fitBoxFor(int displayTarget);

// Reduces width and height to fit the current target's box when allowed
// (the main box only when AutoResize is on, the slideshow box always), keeping
// the aspect ratio, and centres the result: fills left and top. Reduce only,
// never enlarge. Records the ratios in the state.
void ComputeImageFit(ViewerState &state, bool autoResize, double &width, double &height,
                     double &left, double &top);
