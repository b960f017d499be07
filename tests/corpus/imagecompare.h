#pragma once

#include <QImage>
#include <QString>

// How far a shown picture is from its reference, as the display box shows
// both: over its black background, in 0..255 steps of each colour channel.
struct Difference
{
    double mean = 0;
    int max = 0;
};

// The reference is first scaled to the shown picture's size (smoothly, as
// the box reduces a picture); both are taken as sRGB when they name no
// other colour space.
[[nodiscard]] Difference differenceFrom(const QImage &shown, QImage reference);

// A reference picture from its file, in sRGB; null when it cannot be read.
[[nodiscard]] QImage loadReference(const QString &path);
