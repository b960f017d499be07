#pragma once

#include "base/failure.h"

#include <QImage>
#include <QString>
#include <QtGlobal>

#include <atomic>

class QIODevice;

// The still picture of a GIF: every image block up to the first one that
// comes after a non-zero delay, drawn in order on the logical screen, each
// block's disposal applied before the next is drawn. Many GIFs are one
// block; some writers cut one picture into several (tiles, each with its
// own colour table) that all belong on the screen at once.

namespace gif {

struct StillDecoding
{
    QImage image;
    Failure failure; // none when decoded (or not handled)
    bool stopped = false; // the read was told to stop
    // The still is one image block (or the file is not a GIF this reader
    // walks): Qt's reader decodes it.
    bool notHandled = false;
};

// Image blocks composed at most, and their declared pixels in all: past
// either the picture is shown as composed so far.
inline constexpr int MaxStillBlocks = 100000;
inline constexpr qint64 MaxStillBlockPixels = qint64(16384) * 16384;

// Decodes the still of the GIF on device (from its start) when it is made
// of more than one image block, refusing a screen whose pixels (with what
// a block's disposal keeps) would take more than maxBytes. A block that
// ends early is drawn as far as it goes. cancel may be null.
[[nodiscard]] StillDecoding decodeStill(QIODevice &device, qint64 maxBytes,
                                        const std::atomic<bool> *cancel);

} // namespace gif
