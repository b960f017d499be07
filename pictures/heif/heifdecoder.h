#pragma once

#include "base/failure.h"

#include <QImage>
#include <QSize>

#include <atomic>
#include <functional>

class QIODevice;

// HEIF pictures (HEIC photos, AVIF) through libheif, read from our device:
// a read that is told to stop fails at its next block, and libheif with it.
namespace heif {

// No side longer than this is taken, whatever memory is left: libheif
// refuses larger images before it allocates them.
inline constexpr int MaxSide = 16384;

// The main picture's size, upright (its rotation and mirroring applied),
// from the file's boxes alone; or why it cannot be shown.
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

// The main picture, reduced to target when that is smaller. A thumbnail the
// file holds is handed to early first, at the same size, when given.
// Pictures needing more than maxBytes of pixels are refused.
[[nodiscard]] Decoding decode(QIODevice &device, QSize target, const std::atomic<bool> *cancel,
                              qint64 maxBytes, const std::function<void(QImage)> &early = {});

} // namespace heif
