#pragma once

class QImageReader;

// For a multi-image icon or cursor file: moves the reader to the image shown,
// the largest one (area first, then colour depth). Leaves other formats and
// single-image files as they are. Returns the index chosen.
int selectLargestIconImage(QImageReader &reader);
