#pragma once

#include <QImage>
#include <QSize>
#include <QString>

#include <atomic>

class QIODevice;

// A JPEG decoded for the screen, or why not. A read that is told to stop
// gives up within one row of blocks, wherever the decoder is: also after the
// whole file has been read, while the picture is still being put together.
struct JpegDecoding
{
    QImage image;
    QString reason; // empty when the picture was decoded (or not handled)
    bool stopped = false;
    // The picture's colours are not greys or YCbCr/RGB (CMYK, YCCK, ...):
    // left to Qt's reader, which knows them.
    bool notHandled = false;
};

// Decodes the JPEG on device (from its start) at the smallest of libjpeg's
// M/8 scales that still covers size, then reduces it smoothly to size
// exactly; size as the file stores it, before any EXIF turn. cancel may be
// null. A file that simply ends early is shown as far as it goes.
[[nodiscard]] JpegDecoding decodeJpeg(QIODevice &device, QSize size,
                                      const std::atomic<bool> *cancel);
