#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

// Places and sizes of windows and controls are kept in twips (1440 to the
// inch). This is the one place where they become pixels: 15 twips to a pixel.
namespace twips {

inline constexpr int PerPixel = 15;

[[nodiscard]] constexpr int toPixels(double twips)
{
    // Round to nearest: control places are whole multiples of 15 almost
    // everywhere, the few that are not land on the closest pixel.
    return static_cast<int>(twips / PerPixel + (twips >= 0 ? 0.5 : -0.5));
}

[[nodiscard]] constexpr double toPixelsF(double twips)
{
    return twips / PerPixel;
}

[[nodiscard]] constexpr QRect rect(int x, int y, int w, int h)
{
    return QRect(toPixels(x), toPixels(y), toPixels(w), toPixels(h));
}

[[nodiscard]] constexpr QSize size(int w, int h)
{
    return QSize(toPixels(w), toPixels(h));
}

[[nodiscard]] constexpr QPoint point(int x, int y)
{
    return QPoint(toPixels(x), toPixels(y));
}

} // namespace twips
