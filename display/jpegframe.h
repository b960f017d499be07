#pragma once

#include <QtGlobal>

#include <optional>

class QIODevice;

// What a JPEG's frame header declares, read before any pixel is decoded, so
// that pictures too large to decode are refused up front.
struct JpegFrame
{
    int width = 0;
    int height = 0;
    // The file has more than one scan (progressive, or components sent one
    // by one): the decoder then holds every coefficient of the whole picture
    // in memory, whatever size it is reduced to.
    bool multiScan = false;
    // Memory the decoder's coefficient buffer takes when multiScan is set.
    qint64 coefficientBytes = 0;
};

// Reads the markers from the start of the device up to the first scan and
// puts the device back where it was. Nothing when there is no frame header.
[[nodiscard]] std::optional<JpegFrame> readJpegFrame(QIODevice *device);
