#pragma once

#include "base/failure.h"

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>
#include <QtGlobal>

#include <atomic>
#include <optional>

class QIODevice;

// BMPs whose pixels are packed bit fields (16 and 32 bits, masks of any
// width): each channel is scaled to the full range, value x 255 / the mask's
// largest value, rounded, so 5 bits of 31 give 255 and an alpha bit of 1 is
// opaque. Other BMPs are left to Qt's reader.

namespace bmp {

// One channel of a pixel: where it sits and how wide it is. A zero mask is a
// channel the file does not have.
struct ChannelMask
{
    int shift = 0;
    int bits = 0;

    [[nodiscard]] bool present() const { return bits > 0; }
};

// The mask as a channel, or nothing when its bits are not one run.
[[nodiscard]] std::optional<ChannelMask> channelOf(quint32 mask);
// The channel's value in the pixel, scaled to 0..255 and rounded.
[[nodiscard]] int scaledChannel(quint32 pixel, ChannelMask channel);

// What the headers say of such a BMP.
struct BitFieldLayout
{
    int width = 0;
    int height = 0;
    bool topDown = false;
    int bitsPerPixel = 0; // 16 or 32
    qint64 stride = 0; // bytes a row takes, padded to 4
    qint64 pixelsAt = 0; // from the file's start
    ChannelMask red;
    ChannelMask green;
    ChannelMask blue;
    ChannelMask alpha; // absent: the picture is opaque
};

// The layout of a BMP whose pixels are bit fields, from the file's first
// bytes (its file and info headers and the masks after them), or nothing
// when the file is another kind of BMP, or masks this reader does not
// take (left to Qt's reader).
[[nodiscard]] std::optional<BitFieldLayout> bitFieldLayout(const QByteArray &head);

// Bytes bitFieldLayout() needs to see: the largest info header and the
// masks after a small one.
inline constexpr int LayoutHeadBytes = 14 + 124 + 16;

// The size of a bit-field BMP on device, read from its headers without
// moving the device; invalid for any other file. Qt's reader knows no
// size for some of them (alpha bit fields after a plain info header).
[[nodiscard]] QSize bitFieldSize(QIODevice &device);

struct BitFieldDecoding
{
    QImage image;
    Failure failure; // none when decoded (or not handled)
    bool stopped = false; // the read was told to stop
    bool notHandled = false; // not a bit-field BMP: Qt's reader decodes it
};

// Decodes the BMP on device (from its start) at its own size, refusing a
// picture whose pixels would take more than maxBytes. A file that ends
// early is shown as far as it goes. cancel may be null.
[[nodiscard]] BitFieldDecoding decodeBitFields(QIODevice &device, qint64 maxBytes,
                                               const std::atomic<bool> *cancel);

} // namespace bmp
