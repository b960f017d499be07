/*
 * Finds and blackens the pixels that Qt's BMP reader may leave unset in a damaged BMP. unsetArea()
 * reads the headers through readLayout(). For uncompressed files it works out where the rows start
 * and how many whole rows the file's size gives. For run-length files it only marks that any pixel
 * may be unset. Two decodes into filledIndexes() images of different indexes can then be compared
 * by blackWhereDiffering(). blackMissingRows() blackens the rows a short file lacks. Both convert
 * to 32 bits only when something must change.
 */
#include "pictures/bmpunset.h"

#include <QtEndian>

#include <algorithm>
#include <cstring>

namespace bmp {

namespace {

constexpr int PixelsAtAt = 10;
constexpr int InfoHeaderAt = 14;

constexpr quint32 CoreHeaderBytes = 12; // OS/2 1.x: 16-bit sizes, 3-byte colours
constexpr quint32 InfoHeaderBytes = 40;
constexpr quint32 V4HeaderBytes = 108; // the first with its masks inside

constexpr quint32 CompressionRle8 = 1;
constexpr quint32 CompressionRle4 = 2;
constexpr quint32 CompressionBitFields = 3;
constexpr quint32 CompressionAlphaBitFields = 6;

// The headers' fields that say where Qt's reader takes the pixels from.
struct Layout
{
    qint64 width = 0;
    qint64 height = 0;
    int bits = 0;
    quint32 compression = 0;
    qint64 colours = 0; // palette entries written, 0 for all
    int colourBytes = 4;
};

// Fails when head is too short for its header, or when the header is under 40 bytes and is not the
// 12-byte core one. A core header leaves compression and colours at 0, and its palette entries
// take 3 bytes.
bool readLayout(const QByteArray &head, Layout *layout)
{
    if (head.size() < InfoHeaderAt + 4)
        return false;
    const char *info = head.constData() + InfoHeaderAt;
    const quint32 infoBytes = qFromLittleEndian<quint32>(info);
    if (infoBytes == CoreHeaderBytes && head.size() >= InfoHeaderAt + 12) {
        layout->width = qFromLittleEndian<qint16>(info + 4);
        layout->height = qFromLittleEndian<qint16>(info + 6);
        layout->bits = qFromLittleEndian<quint16>(info + 10);
        layout->colourBytes = 3;
        return true;
    }
    if (infoBytes < InfoHeaderBytes || head.size() < InfoHeaderAt + 40)
        return false;
    layout->width = qFromLittleEndian<qint32>(info + 4);
    layout->height = qFromLittleEndian<qint32>(info + 8);
    layout->bits = qFromLittleEndian<quint16>(info + 14);
    layout->compression = qFromLittleEndian<quint32>(info + 16);
    layout->colours = qFromLittleEndian<quint32>(info + 32);
    return true;
}

// Converts to 32-bit pixels so that black can be written pixel by pixel, keeping alpha when the
// image has it. A failed conversion gives a null image.
QImage blackened(const QImage &image)
{
    return image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32
                                                         : QImage::Format_RGB32);
}

} // namespace

UnsetArea unsetArea(const QByteArray &head, qint64 fileSize)
{
    Layout layout;
    if (!readLayout(head, &layout) || layout.width <= 0 || layout.height == 0)
        return {};
    UnsetArea area;
    area.topDown = layout.height < 0;
    // Run-length streams can skip pixels anywhere, so no row count is worked out for them.
    if (layout.compression == CompressionRle8 || layout.compression == CompressionRle4) {
        area.runLengths = true;
        return area;
    }
    // Uncompressed rows, read one after another from the pixels' offset, or
    // from the end of the palette when the offset points before it.
    const quint32 infoBytes = qFromLittleEndian<quint32>(head.constData() + InfoHeaderAt);
    const bool fields = layout.compression == CompressionBitFields
                        || layout.compression == CompressionAlphaBitFields;
    // Masks sit after info headers shorter than 108 bytes: 12 bytes for three masks, 16 with
    // alpha.
    const qint64 masks
            = fields && (layout.bits == 16 || layout.bits == 32) && infoBytes < V4HeaderBytes
                      ? (layout.compression == CompressionAlphaBitFields ? 16 : 12)
                      : 0;
    const qint64 colours
            = layout.bits <= 8 ? (layout.colours ? layout.colours : qint64(1) << layout.bits) : 0;
    // For example, an 8-bit file with a 40-byte header and colours 0 gives 14 + 40 + 256 x 4 =
    // 1078.
    const qint64 paletteEnd = InfoHeaderAt + infoBytes + masks + colours * layout.colourBytes;
    // The stored offset is used only when it lies past the palette's end.
    const qint64 pixelsAt = std::max<qint64>(
            qFromLittleEndian<quint32>(head.constData() + PixelsAtAt), paletteEnd);
    const qint64 stride = (layout.width * layout.bits + 31) / 32 * 4;
    const qint64 rows = std::abs(layout.height);
    const qint64 bytes = std::max<qint64>(0, fileSize - pixelsAt);
    // A stride of 0, from a bit count of 0, gives no rows instead of dividing by zero.
    const qint64 given = stride > 0 ? bytes / stride : 0;
    if (given >= rows)
        return area;
    area.missingRows = int(rows - given);
    // 1- and 8-bit rows are read straight into the picture: a row cut short
    // keeps what it has. Other rows are made from a whole row read first.
    const qint64 partial = stride > 0 ? bytes % stride : 0;
    if (layout.bits == 8 || layout.bits == 1)
        area.partialPixels = int(std::min(layout.width, partial * 8 / layout.bits));
    return area;
}

QImage filledIndexes(QSize size, uchar index)
{
    // An image that fails to allocate is returned null and unfilled.
    QImage image(size, QImage::Format_Indexed8);
    if (!image.isNull())
        image.fill(uint(index));
    return image;
}

QImage blackWhereDiffering(const QImage &first, const QImage &second)
{
    // Only same-sized 8-bit images of one format are compared. Anything else returns first
    // unchanged.
    if (first.size() != second.size() || first.format() != second.format() || first.depth() != 8)
        return first;
    const int width = first.width();
    const auto sameRow = [&](int y) {
        return std::memcmp(first.constScanLine(y), second.constScanLine(y), size_t(width)) == 0;
    };
    // Matching leading rows are skipped, so a picture with no differences returns first with no
    // conversion.
    int y = 0;
    while (y < first.height() && sameRow(y))
        ++y;
    if (y == first.height())
        return first;
    QImage result = blackened(first);
    if (result.isNull())
        return {};
    const QRgb black = qRgb(0, 0, 0);
    // The rows before y match and keep their converted colours.
    for (; y < first.height(); ++y) {
        const uchar *a = first.constScanLine(y);
        const uchar *b = second.constScanLine(y);
        auto *out = reinterpret_cast<QRgb *>(result.scanLine(y));
        for (int x = 0; x < width; ++x) {
            if (a[x] != b[x])
                out[x] = black;
        }
    }
    return result;
}

QImage blackMissingRows(const QImage &image, const UnsetArea &area)
{
    // rows is capped at the image's height. With none missing, image is returned as it is.
    const int rows = std::min(area.missingRows, image.height());
    if (rows <= 0)
        return image;
    QImage result = blackened(image);
    if (result.isNull())
        return {};
    // Rows are read from the bottom up, or the top down: the first missing
    // one is next to those read.
    const int from = area.topDown ? image.height() - rows : 0;
    const int cut = area.topDown ? from : from + rows - 1;
    for (int y = from; y < from + rows; ++y) {
        const int kept = y == cut ? std::min(area.partialPixels, result.width()) : 0;
        std::fill(reinterpret_cast<QRgb *>(result.scanLine(y)) + kept,
                  reinterpret_cast<QRgb *>(result.scanLine(y)) + result.width(), qRgb(0, 0, 0));
    }
    return result;
}

} // namespace bmp
