#pragma once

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

    friend bool operator==(const ImageFit &, const ImageFit &) = default;
};

// Fits a picture of width x height (its natural size) into the box: when
// reduce is set and it is larger than the box, reduces it keeping the aspect
// ratio (each side rounded down), then centres it. Reduce only, never enlarge.
// Pure: no state, no widgets, safe on any thread.
[[nodiscard]] ImageFit ComputeImageFit(double width, double height, FitBox box, bool reduce);
