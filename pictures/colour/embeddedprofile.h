#pragma once

#include <QByteArray>
#include <QString>

class QIODevice;

namespace colour {

// The colours a picture file says its pixels are in: an ICC profile, or
// none for sRGB. A profile the file carries but that cannot be taken
// (broken, truncated, too large) is dropped, and `reason` says why; the
// picture is then shown as sRGB.
struct EmbeddedProfile
{
    QByteArray icc;
    QString reason;
    // A JPEG's colour components (1 grey, 3 YCbCr or RGB, 4 CMYK or YCCK);
    // 0 for other formats.
    int components = 0;

    [[nodiscard]] bool found() const { return !icc.isEmpty(); }
};

// Each reads from the start of a seekable device (leaving its position
// where it was) and never reads past what the file's own lengths allow.

// The ICC profile of a JPEG's APP2 "ICC_PROFILE" markers, its chunks joined
// in their sequence order.
[[nodiscard]] EmbeddedProfile jpegProfile(QIODevice &device);
// The ICC profile of a GIF's "ICCRGBG1012" application extension, before
// its first image.
[[nodiscard]] EmbeddedProfile gifProfile(QIODevice &device);
// A V5 BMP's embedded profile, or a V4/V5 BMP's calibrated RGB (its
// endpoints and gammas) built into one. A linked profile names a file
// elsewhere: that file is never opened, and the picture is taken as sRGB.
[[nodiscard]] EmbeddedProfile bmpProfile(QIODevice &device);
// The colours of a PNG starting at `start`, from the chunks before its
// pixels: coded primaries and transfer (cICP), else its ICC profile (iCCP),
// else none for sRGB, else a profile made of its white and primaries (cHRM)
// and gamma (gAMA); a gamma of 1/2.2 alone is sRGB.
[[nodiscard]] EmbeddedProfile pngProfile(QIODevice &device, qint64 start = 0);
// The profile of a PNG image inside an icon or cursor file, for the
// directory entry `index`.
[[nodiscard]] EmbeddedProfile iconProfile(QIODevice &device, int index);

// A profile a picture reader found in the file, checked as the others are.
[[nodiscard]] EmbeddedProfile readerProfile(const QByteArray &icc);

// Whichever of the above fits the format Qt's reader named ("jpeg", "gif",
// "bmp", "png", "ico", "cur"); none for every other format.
[[nodiscard]] EmbeddedProfile embeddedProfile(QIODevice &device, const QByteArray &format,
                                              int iconIndex);

} // namespace colour
