#pragma once

#include <QString>

// The image format check boxes, in the order their patterns are joined:
// the six of the original viewer, then the box for the formats pictures
// come in today (PNG, TIFF, WebP, AVIF, HEIC and JPEG XL).
struct FormatChoice
{
    bool bmp = false;
    bool jpgJpeg = false;
    bool gif = false;
    bool wmfEmf = false;
    bool ico = false;
    bool cur = false;
    bool more = false;
};

// How many format check boxes there are.
inline constexpr int FormatBoxCount = 7;

// The file list's pattern for the chosen formats, joined by ";" in table
// order; empty when none is chosen.
[[nodiscard]] QString buildFilePattern(const FormatChoice &choice);

// AutoResize suits raster photos; vector pictures, icons and cursors are
// shown at their own size.
[[nodiscard]] bool autoResizeSuits(const FormatChoice &choice);

// The format check box, in table order (0 BMP, 1 JPEG, 2 GIF, 3 WMF/EMF,
// 4 ICO, 5 CUR, 6 the more formats), whose pattern lists a file of this
// name, ignoring case; -1 when none does.
[[nodiscard]] int formatIndexOf(const QString &fileName);
