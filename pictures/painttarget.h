#pragma once

#include "pictures/colour/screenprofile.h"
#include "pictures/imagefit.h"

#include <QSize>

// What decoding needs to know of a display box, as plain values taken on the
// GUI thread: the fitting box, whether large pictures are reduced, the box's
// units and the screen's device pixel ratio. A worker turns a picture's
// natural size into the size it will be painted at without touching a widget.
struct PaintTarget
{
    FitBox box = MainFitBox;
    bool reduce = true;
    // Twips per box unit across and down.
    double unitX = 1.0;
    double unitY = 1.0;
    double devicePixelRatio = 1.0;
    // The screen's colours, which pictures are converted to.
    colour::ScreenProfile screen;

    // Where a picture of this natural size (HIMETRIC) lands, in box units.
    [[nodiscard]] ImageFit fitFor(QSize himetric) const;
    // The size in device pixels it is painted at.
    [[nodiscard]] QSize paintPixels(QSize himetric) const;

    friend bool operator==(const PaintTarget &, const PaintTarget &) = default;
};

// The size in device pixels of width x height box units.
[[nodiscard]] QSize devicePixelsFor(double width, double height, double unitX, double unitY,
                                    double devicePixelRatio);
