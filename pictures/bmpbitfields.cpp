/*
 * Decodes BMPs whose 16- or 32-bit pixels are packed bit fields into 32-bit QImages.
 * bitFieldLayout() reads the file header, the info header and the masks from the file's first
 * bytes, and turns each mask into a ChannelMask through channelOf(). bitFieldSize() and
 * decodeBitFields() both read those bytes from the device's start. decodeBitFields() then reads
 * the pixel rows in chunks of about 256 KiB and turns each pixel into 8-bit channels with
 * scaledChannel(). It checks the cancel flag before each chunk.
 */
#include "pictures/bmpbitfields.h"

#include "pictures/failuretext.h"

#include <QColor>
#include <QIODevice>
#include <QtEndian>

#include <algorithm>
#include <array>
#include <bit>
#include <limits>
#include <vector>

namespace bmp {

namespace {

constexpr char Signature[] = "BM";
// Offsets into the file's first bytes. The 14-byte file header holds the pixels' offset at 10, and
// the info header's fields follow from 14.
constexpr int PixelsAtAt = 10;
constexpr int InfoHeaderAt = 14;
constexpr int InfoSizeAt = InfoHeaderAt;
constexpr int WidthAt = InfoHeaderAt + 4;
constexpr int HeightAt = InfoHeaderAt + 8;
constexpr int PlanesAt = InfoHeaderAt + 12;
constexpr int BitCountAt = InfoHeaderAt + 14;
constexpr int CompressionAt = InfoHeaderAt + 16;
// The masks follow a 40-byte info header, or are its next fields in the
// larger ones: red, green, blue, then alpha.
constexpr int MasksAt = InfoHeaderAt + 40;
constexpr int AlphaMaskAt = MasksAt + 12;

// These are the only info header sizes bitFieldLayout() accepts. A file with any other size is
// left to Qt's reader.
constexpr quint32 InfoHeaderBytes = 40;
constexpr quint32 V2HeaderBytes = 52; // with the RGB masks
constexpr quint32 V3HeaderBytes = 56; // and the alpha mask
constexpr quint32 V4HeaderBytes = 108;
constexpr quint32 V5HeaderBytes = 124;

constexpr quint32 CompressionNone = 0; // BI_RGB
constexpr quint32 CompressionBitFields = 3; // BI_BITFIELDS
constexpr quint32 CompressionAlphaBitFields = 6; // BI_ALPHABITFIELDS

// A 16-bit BMP without masks stores 5 bits of each colour.
constexpr quint32 Default16Red = 0x7C00;
constexpr quint32 Default16Green = 0x03E0;
constexpr quint32 Default16Blue = 0x001F;

// Bytes asked of the device at a time (at least one row).
constexpr qint64 ChunkBytes = 256 * 1024;

// Reads a little-endian 32-bit field. Each caller checks first that the bytes hold at + 4.
quint32 u32At(const QByteArray &bytes, int at)
{
    return qFromLittleEndian<quint32>(bytes.constData() + at);
}

// A null flag never stops the read.
bool cancelled(const std::atomic<bool> *cancel)
{
    return cancel && cancel->load(std::memory_order_relaxed);
}

} // namespace

// For example, 0x03E0 has 5 trailing zeros, so run is 0x1F, and 0x1F & 0x20 is 0: shift 5, 5 bits.
// 0x0505 gives run 0x505, and 0x505 & 0x506 is 0x504, so it is refused. The test is zero only when
// run is all ones.
std::optional<ChannelMask> channelOf(quint32 mask)
{
    if (mask == 0)
        return ChannelMask {};
    const int shift = std::countr_zero(mask);
    const quint32 run = mask >> shift;
    if ((quint64(run) & (quint64(run) + 1)) != 0)
        return std::nullopt; // a gap between its bits
    return ChannelMask {shift, std::popcount(run)};
}

// Rounds value x 255 / largest to the nearest integer by adding half the divisor first. With 5
// bits, largest is 31: value 31 gives (7905 + 15) / 31 = 255, and value 16 gives 4095 / 31 = 132.
// The 64-bit arithmetic keeps a 32-bit channel's shift and product in range.
int scaledChannel(quint32 pixel, ChannelMask channel)
{
    if (!channel.present())
        return 0;
    const quint64 largest = (quint64(1) << channel.bits) - 1;
    const quint64 value = (quint64(pixel) >> channel.shift) & largest;
    return int((value * 255 + largest / 2) / largest);
}

std::optional<BitFieldLayout> bitFieldLayout(const QByteArray &head)
{
    // 54 bytes reach the last info header field read before the masks.
    if (head.size() < MasksAt || !head.startsWith(Signature))
        return std::nullopt;
    const quint32 infoSize = u32At(head, InfoSizeAt);
    if (infoSize != InfoHeaderBytes && infoSize != V2HeaderBytes && infoSize != V3HeaderBytes
        && infoSize != V4HeaderBytes && infoSize != V5HeaderBytes)
        return std::nullopt;
    const qint32 width = qFromLittleEndian<qint32>(head.constData() + WidthAt);
    const qint32 height = qFromLittleEndian<qint32>(head.constData() + HeightAt);
    const int bits = qFromLittleEndian<quint16>(head.constData() + BitCountAt);
    const quint32 compression = u32At(head, CompressionAt);
    // height may be negative, for rows stored top down, but not the smallest qint32, whose
    // negation below would overflow. 24-bit and palette BMPs stop here.
    if (qFromLittleEndian<quint16>(head.constData() + PlanesAt) != 1 || width <= 0 || height == 0
        || height == std::numeric_limits<qint32>::min() || (bits != 16 && bits != 32))
        return std::nullopt;

    std::array<quint32, 4> masks {};
    if (compression == CompressionNone && bits == 16) {
        masks = {Default16Red, Default16Green, Default16Blue, 0};
    } else if (compression == CompressionBitFields || compression == CompressionAlphaBitFields) {
        // Alpha bit fields, or an info header of 56 bytes or more, bring a fourth mask at 66.
        // Plain bit fields after a 40- or 52-byte header have none.
        const bool hasAlpha
                = compression == CompressionAlphaBitFields || infoSize >= V3HeaderBytes;
        // Three masks need 66 bytes, four need 70.
        if (head.size() < (hasAlpha ? AlphaMaskAt + 4 : AlphaMaskAt))
            return std::nullopt;
        for (int c = 0; c < 3; ++c)
            masks[std::size_t(c)] = u32At(head, MasksAt + 4 * c);
        masks[3] = hasAlpha ? u32At(head, AlphaMaskAt) : 0;
    } else {
        return std::nullopt; // 32 bits without masks: Qt's reader has them right
    }

    BitFieldLayout layout;
    std::array<ChannelMask *, 4> channels {&layout.red, &layout.green, &layout.blue,
                                           &layout.alpha};
    for (std::size_t c = 0; c < 4; ++c) {
        // A 16-bit pixel has no bits above 0xFFFF for a mask to select.
        if (bits == 16 && masks[c] > 0xFFFF)
            return std::nullopt; // past the pixel
        const std::optional<ChannelMask> channel = channelOf(masks[c]);
        if (!channel)
            return std::nullopt;
        *channels[c] = *channel;
    }
    // A picture with only an alpha channel, or no channel at all, is refused.
    if (!layout.red.present() && !layout.green.present() && !layout.blue.present())
        return std::nullopt;
    layout.width = width;
    layout.height = height < 0 ? -height : height;
    layout.topDown = height < 0;
    layout.bitsPerPixel = bits;
    // Rows pad to whole 32-bit words. For example, width 3 at 16 bits is 48 bits, and (48 + 31) /
    // 32 = 2 words, so 8 bytes.
    layout.stride = (qint64(width) * bits + 31) / 32 * 4;
    layout.pixelsAt = u32At(head, PixelsAtAt);
    return layout;
}

// Seeks back to the caller's position after reading the headers. A device that cannot seek to 0
// gives an invalid size.
QSize bitFieldSize(QIODevice &device)
{
    const qint64 at = device.pos();
    if (!device.seek(0))
        return {};
    const QByteArray head = device.read(LayoutHeadBytes);
    device.seek(at);
    const std::optional<BitFieldLayout> layout = bitFieldLayout(head);
    return layout ? QSize(layout->width, layout->height) : QSize();
}

BitFieldDecoding decodeBitFields(QIODevice &device, qint64 maxBytes,
                                 const std::atomic<bool> *cancel)
{
    BitFieldDecoding result;
    // Called at each point where the cancel flag is checked: it marks the result stopped with a
    // Stopped failure and returns it.
    auto stopped = [&result] {
        result.stopped = true;
        result.failure = Failure::of(FailureKind::Stopped);
        return result;
    };
    if (!device.seek(0)) {
        result.failure = Failure::of(FailureKind::CannotRead);
        return result;
    }
    const QByteArray head = device.read(LayoutHeadBytes);
    if (cancelled(cancel))
        return stopped();
    const std::optional<BitFieldLayout> layout = bitFieldLayout(head);
    if (!layout) {
        // A file that is not handled carries no failure, so it can go on to Qt's reader.
        result.notHandled = true;
        return result;
    }
    // Each output pixel takes 4 bytes, and dividing maxBytes avoids multiplying width by height.
    // For example, with maxBytes 1000 and height 10, width 25 passes and width 26 is refused.
    if (layout->width > maxBytes / 4 / layout->height) {
        result.failure = Failure::tooLarge(QSize(layout->width, layout->height));
        return result;
    }
    const bool alpha = layout->alpha.present();
    QImage image(layout->width, layout->height,
                 alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (image.isNull()) {
        result.failure = Failure::of(FailureKind::OutOfMemory);
        return result;
    }
    // Filled first, so the rows that a short file never reaches are black, or transparent with
    // alpha, rather than whatever the allocation held.
    image.fill(alpha ? Qt::transparent : Qt::black);

    // For example, a stride of 8 bytes gives 32768 rows a chunk. A stride beyond 256 KiB still
    // reads one row at a time.
    const qint64 rowsPerChunk = std::max<qint64>(1, ChunkBytes / layout->stride);
    std::vector<char> chunk;
    const int bytesPerPixel = layout->bitsPerPixel / 8;
    for (qint64 row = 0; row < layout->height; row += rowsPerChunk) {
        if (cancelled(cancel))
            return stopped();
        const qint64 rows = std::min<qint64>(rowsPerChunk, layout->height - row);
        chunk.resize(std::size_t(rows * layout->stride));
        const qint64 at = layout->pixelsAt + row * layout->stride;
        // Leaving the loop here returns the rows decoded so far, with no failure.
        if (at >= device.size() || !device.seek(at))
            break; // past the end: what was read is shown
        const qint64 got = device.read(chunk.data(), qint64(chunk.size()));
        if (got < 0) {
            // A failed read after a stop was asked for is reported as the stop.
            if (cancelled(cancel))
                return stopped();
            result.failure = Failure::of(FailureKind::CannotRead);
            return result;
        }
        // A row that the file's end cuts short is dropped and keeps the fill.
        const qint64 whole = got / layout->stride;
        for (qint64 r = 0; r < whole; ++r) {
            const qint64 fileRow = row + r;
            // Bottom-up files store the picture's last row first. For example, with height 10,
            // file row 0 goes to y 9.
            const int y = int(layout->topDown ? fileRow : layout->height - 1 - fileRow);
            auto *out = reinterpret_cast<QRgb *>(image.scanLine(y));
            const char *in = chunk.data() + r * layout->stride;
            for (int x = 0; x < layout->width; ++x, in += bytesPerPixel) {
                const quint32 pixel = bytesPerPixel == 2 ? qFromLittleEndian<quint16>(in)
                                                         : qFromLittleEndian<quint32>(in);
                out[x] = qRgba(scaledChannel(pixel, layout->red),
                               scaledChannel(pixel, layout->green),
                               scaledChannel(pixel, layout->blue),
                               alpha ? scaledChannel(pixel, layout->alpha) : 255);
            }
        }
        // Fewer whole rows than asked means the file has ended.
        if (whole < rows)
            break; // the file ends here
    }
    result.image = std::move(image);
    return result;
}

} // namespace bmp
