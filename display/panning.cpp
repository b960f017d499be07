#include "display/panning.h"

#include <algorithm>

bool canPan(double picture, double box)
{
    // Reduced pictures are at most the box's size; a hair over it is rounding.
    constexpr double Rounding = 1e-6;
    return picture > box + Rounding;
}

double pannedPosition(double position, double delta, double picture, double box, double area)
{
    if (!canPan(picture, box))
        return position;
    // The fitting centres a larger picture on the outer box, which keeps it
    // within these bounds to begin with.
    const double nearest = area - picture;
    return std::clamp(position + delta, std::min(nearest, 0.0), 0.0);
}

QPointF pannedCorner(QPointF corner, QPointF delta, QSizeF picture, QSizeF box, QSizeF area)
{
    return QPointF(pannedPosition(corner.x(), delta.x(), picture.width(), box.width(),
                                  area.width()),
                   pannedPosition(corner.y(), delta.y(), picture.height(), box.height(),
                                  area.height()));
}
