#pragma once

#include <QtGlobal>

#include <limits>
#include <optional>

class QIODevice;

// What a JPEG's markers declare, read before any pixel is decoded, so that
// pictures too large or too much work to decode are refused up front.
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
    // The scans in the file, and the 8 x 8 blocks they visit in all: the
    // decoder walks every block of a scan's components, however little the
    // scan holds. Counted up to just past the limits given to the reader.
    int scans = 0;
    qint64 scanBlocks = 0;
    // Comment, EXIF and ICC segments before the first scan: the ones a
    // reader that keeps them (Qt's keeps them in a list it walks to its end
    // for each new one) has to store.
    int keptSegments = 0;
};

// Where reading the markers may stop: as soon as one of these is passed,
// the picture is refused whatever follows. The decoder checks the same
// limits again on the frame it parses itself.
struct JpegLimits
{
    qint64 pixels = qint64(1) << 40;
    qint64 coefficientBytes = qint64(1) << 40; // of a picture of several scans
    int scans = 1000;
    qint64 scanBlocks = qint64(1) << 40;
    // The decoded pixels before they are reduced to the size asked for (the
    // decoder's alone; the markers do not tell it).
    qint64 outputBytes = qint64(1) << 40;
};

// Reads the markers from the start of the device and puts the device back
// where it was. A picture of one scan is read up to that scan; one of several
// is followed through its data to count the scans, unless a limit is passed
// first or they run on past countBytes from the start of the first (the
// decoder counts each scan again as it comes to it; a picture of many scans
// that cost little to send has them close together). Nothing when there is
// no frame header.
[[nodiscard]] std::optional<JpegFrame> readJpegFrame(QIODevice *device,
                                                     const JpegLimits &limits = {},
                                                     qint64 countBytes = std::numeric_limits<qint64>::max());
