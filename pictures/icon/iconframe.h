#pragma once

#include <QImage>
#include <QSize>

class QImageReader;

// The image of an icon or cursor file that is shown.
struct IconChoice
{
    int index = 0;
    // Its size as its PNG header or the directory gives it, before any
    // decoding; invalid when unknown or not an icon.
    QSize size;
    // Decoded while choosing, or null (too large to try, or not decodable).
    QImage image;
};

// For an icon or cursor file: moves the reader to the image shown, the
// largest one (area first, then colour depth), and decodes it unless it would
// take more than maxBytes. Damaged entries are passed over for the next
// largest. Leaves other formats as they are (index 0, nothing decoded).
[[nodiscard]] IconChoice chooseIconImage(QImageReader &reader, qint64 maxBytes);

// The same for a file of several images, decoding whatever size it has, and
// leaving the reader at the chosen image so that it can be read. Returns the
// index chosen.
int selectLargestIconImage(QImageReader &reader);
