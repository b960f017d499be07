#pragma once

#include "base/failure.h"
#include "pictures/jpeg/jpegframe.h"

#include <QImage>
#include <QSize>
#include <QString>

#include <atomic>
#include <functional>

class QIODevice;

// The pixels libjpeg gives for a CMYK or YCCK file: four bytes a pixel (C,
// M, Y, K), rows `stride` bytes apart. Where the file has Adobe's marker
// they are stored inverted (255 is no ink), as Adobe writes them.
struct CmykPixels
{
    const uchar *bits = nullptr;
    int width = 0;
    int height = 0;
    qsizetype stride = 0;
    bool inverted = false;
};

// Makes an RGB32 picture of CMYK pixels, through the file's profile or
// plainly; a null image when memory runs short.
using CmykToRgb = std::function<QImage(const CmykPixels &)>;

// A JPEG decoded for the screen, or why not. A read that is told to stop
// gives up within one row of blocks, wherever the decoder is: also after the
// whole file has been read, while the picture is still being put together.
struct JpegDecoding
{
    QImage image;
    Failure failure; // none when the picture was decoded
    bool stopped = false;
    // A CMYK or YCCK picture: image is what cmykToRgb made of it, in the
    // colours it chose.
    bool fromCmyk = false;
};

// An early picture of a progressive JPEG whose later scans are still to be
// read, made as the final one is: reduced to the size asked for, CMYK made
// into RGB by cmykToRgb (fromCmyk, as in JpegDecoding). Called on the
// decoding thread.
using JpegPass = std::function<void(QImage image, bool fromCmyk)>;

// Decodes the JPEG on device (from its start) at the smallest of libjpeg's
// M/8 scales that still covers size, then reduces it smoothly to size
// exactly; size as the file stores it, before any EXIF turn. cancel may be
// null. A file that simply ends early is shown as far as it goes; nothing
// after the picture's last row is read.
//
// A progressive JPEG is handed to onPass, when one is given, before it is
// read whole: once every component has had its first scan (the DC
// coefficients, all there is at an eighth of the size), and once more, when
// the picture is reduced less than that, once every coefficient has come at
// some precision, when further scans follow. At most two early pictures,
// then the final one as returned.
//
// The limits are checked on the frame and on every scan as libjpeg itself
// reads them, before it allocates for them: no header the decoder takes
// escapes them. CMYK and YCCK pictures are decoded to CMYK and handed to
// cmykToRgb; without one they are refused.
[[nodiscard]] JpegDecoding decodeJpeg(QIODevice &device, QSize size,
                                      const std::atomic<bool> *cancel,
                                      const JpegLimits &limits = {},
                                      const CmykToRgb &cmykToRgb = {}, const JpegPass &onPass = {});

// Why the JPEG on device is refused as libjpeg reads its headers, up to its
// first scan, within the limits (too large, a kind not shown, damaged), or
// none; the device is left where it was. The scans that follow are
// checked as they are decoded.
[[nodiscard]] Failure jpegHeaderRefusal(QIODevice &device, const JpegLimits &limits);
