#pragma once

#include "base/failure.h"

#include <QImage>
#include <QSize>

#include <atomic>
#include <functional>

class QIODevice;

// JPEG XL pictures through libjxl, fed from our device a block at a time:
// a read that is told to stop ends the decode at its next block.
namespace jxl {

// No side longer than this is taken.
inline constexpr int MaxSide = 16384;

// The picture's size, upright (its orientation applied), from its header
// alone; or why it cannot be shown.
struct Header
{
    QSize size;
    Failure failure;
};
[[nodiscard]] Header readHeader(QIODevice &device);

struct Decoding
{
    QImage image; // upright, its colours tagged with the file's profile
    Failure failure;
    bool stopped = false;
};

// The picture (its first frame), reduced to target when that is smaller.
// A progressive file's first pass is handed to early as soon as it is in,
// at the same size, when given. Pictures needing more than maxBytes of
// pixels are refused.
[[nodiscard]] Decoding decode(QIODevice &device, QSize target, const std::atomic<bool> *cancel,
                              qint64 maxBytes, const std::function<void(QImage)> &early = {});

} // namespace jxl
