/*
 * Decodes device-independent bitmaps and old Bitmap16 blits into QImages. readHeader parses either
 * header form together with its masks and colour count; infoSize and decode both depend on it, and
 * decodePacked splits a packed DIB at infoSize. decode builds a palette, from the bitmap's own
 * colours or, with palette indices, from the logical palette given to setColorSource, and then
 * expands the pixels row by row. Each decode adds its pixel count to a running total kept by the
 * decoder, so once that total passes the budget the decoder refuses every later bitmap.
 */
#include "pictures/metafile/gdi/dibdecoder.h"

#include "pictures/metafile/gdi/gdiconstants.h"
#include "pictures/metafile/limits.h"

#include <QVector>

#include <bit>

namespace metafile {

namespace {

// Header sizes this decoder accepts besides the named ones.
constexpr qint64 MinInfoHeaderSize = 16;
constexpr qint64 MaxInfoHeaderSize = 1024;
using gdi::dib::CoreHeaderSize;
using gdi::dib::InfoHeaderSize;

// colors is the number of palette entries to read, and paletteEntrySize is their width: 4 bytes
// for an info header, 3 for a core header, 2 for palette indices.
struct Header
{
    qint64 headerSize = 0;
    qint64 width = 0;
    qint64 height = 0; // positive: bottom-up
    int bitCount = 0;
    quint32 compression = gdi::dib::Rgb;
    qint64 colors = 0;
    qint64 paletteEntrySize = 4;
    quint32 masks[4] = {0, 0, 0, 0};
    bool hasMasks = false;
    qint64 masksInTable = 0; // bytes of masks between header and palette
};

// The bit counts and compressions that go together; anything else is a
// damaged header and is refused before any of it is used.
bool validDepth(int bitCount, quint32 compression, bool core)
{
    // The core form has no compression field and allows only the palette depths and 24 bits.
    if (core)
        return bitCount == 1 || bitCount == 4 || bitCount == 8 || bitCount == 24;
    switch (compression) {
    case gdi::dib::Rgb:
        return bitCount == 1 || bitCount == 4 || bitCount == 8 || bitCount == 16 || bitCount == 24
               || bitCount == 32;
    case gdi::dib::Rle8:
        return bitCount == 8;
    case gdi::dib::Rle4:
        return bitCount == 4;
    case gdi::dib::Bitfields:
    case gdi::dib::AlphaBitfields:
        return bitCount == 16 || bitCount == 32;
    case gdi::dib::Jpeg:
    case gdi::dib::Png:
        return true; // the payload carries its own depth
    default:
        return false;
    }
}

bool readHeader(const ByteReader &r, Header *h, bool paletteIndices)
{
    if (paletteIndices)
        h->paletteEntrySize = 2;
    h->headerSize = r.u32(0);
    if (!r.ok())
        return false;
    // In the core form width, height and bit count are 16-bit fields, and the colour table is
    // always full size; for example, 8 bits give 256 entries.
    if (h->headerSize == CoreHeaderSize) {
        h->width = r.u16(4);
        h->height = r.u16(6);
        h->bitCount = r.u16(10);
        if (!r.ok() || !validDepth(h->bitCount, gdi::dib::Rgb, true))
            return false;
        if (!paletteIndices)
            h->paletteEntrySize = 3;
        h->colors = h->bitCount <= 8 ? (1 << h->bitCount) : 0;
        return true;
    }
    if (h->headerSize < MinInfoHeaderSize || h->headerSize > MaxInfoHeaderSize)
        return false;
    h->width = r.s32(4);
    h->height = r.s32(8);
    h->bitCount = r.u16(14);
    // A header shorter than 20 bytes has no compression field and keeps Rgb.
    if (h->headerSize >= 20)
        h->compression = r.u32(16);
    if (!r.ok() || !validDepth(h->bitCount, h->compression, false))
        return false;
    // The used-colour count at offset 32 needs a header of at least 36 bytes; a value of 0 means
    // full size.
    const qint64 used = h->headerSize >= 36 ? r.u32(32) : 0;
    if (h->compression == gdi::dib::Bitfields || h->compression == gdi::dib::AlphaBitfields) {
        const int n = h->compression == gdi::dib::AlphaBitfields ? 4 : 3;
        // Masks inside a header long enough to hold them follow the standard info header.
        // Otherwise they sit right after the header and count toward the info size, for example 12
        // bytes for three masks.
        if (h->headerSize >= InfoHeaderSize + 4 * qint64(n)) {
            for (int i = 0; i < n; ++i)
                h->masks[i] = r.u32(InfoHeaderSize + 4 * i);
        } else {
            for (int i = 0; i < n; ++i)
                h->masks[i] = r.u32(h->headerSize + 4 * i);
            h->masksInTable = 4 * n;
        }
        h->hasMasks = true;
    }
    // Up to 8 bits, the count is the used count capped at the full table, or the full table when
    // used is 0. For example, 4 bits give 16. Above 8 bits it is the used count, capped at 256.
    // The next step lifts the cap again, so 4 bits with 20 used end as 20 entries of room, while
    // decode reads at most 256.
    if (h->bitCount >= 1 && h->bitCount <= 8)
        h->colors = used > 0 ? std::min<qint64>(used, 1 << h->bitCount) : (1 << h->bitCount);
    else
        h->colors = std::min<qint64>(used, 256);
    // A larger colour count than the bit depth needs still takes room.
    if (used > h->colors && used <= 65536 && h->bitCount <= 8)
        h->colors = used;
    return r.ok();
}

QRgb maskedColor(quint32 v, const quint32 *masks, bool alpha)
{
    // Each channel is shifted down to its mask's lowest set bit and scaled from the mask's range
    // to 0..255. For example, mask 0x7C00 gives shift 10 and max 31, so a value of 31 becomes 255.
    auto channel = [v](quint32 mask) -> int {
        if (!mask)
            return 0;
        const int shift = std::countr_zero(mask);
        const quint64 max = mask >> shift;
        return int(quint64((v & mask) >> shift) * 255 / max);
    };
    // Alpha is read only when it is wanted and a fourth mask exists; otherwise the pixel is
    // opaque.
    return qRgba(channel(masks[0]), channel(masks[1]), channel(masks[2]),
                 alpha && masks[3] ? channel(masks[3]) : 255);
}

// Expands RLE4/RLE8 data into one index per pixel, bottom-up rows.
bool decodeRle(const ByteReader &bits, int bitCount, qint64 width, qint64 height,
               QVector<quint8> *out)
{
    // Pixels the stream never reaches stay at index 0. put drops writes that fall outside the
    // bitmap but still advances x.
    out->fill(0, width * height);
    qint64 x = 0, y = 0, off = 0;
    auto put = [&](quint8 v) {
        if (x < width && y < height)
            (*out)[y * width + x] = v;
        ++x;
    };
    const qint64 size = bits.size();
    qint64 guard = 0;
    while (off + 1 < size && y < height) {
        // This bounds the number of commands, whatever the size of the data.
        if (++guard > 4 * width * height + 1024 * 1024)
            break;
        const quint8 count = bits.u8(off), code = bits.u8(off + 1);
        off += 2;
        // An encoded run repeats one byte. In RLE4 the two nibbles alternate, high first, so count
        // 5 with 0x12 gives 1, 2, 1, 2, 1; the run is cut at the row end.
        if (count > 0) {
            for (int i = 0; i < count && x < width; ++i)
                put(bitCount == 8 ? code : (i % 2 == 0 ? code >> 4 : code & 0xF));
            continue;
        }
        if (code == 0) { // end of line
            x = 0;
            ++y;
        } else if (code == 1) { // end of bitmap
            break;
        } else if (code == 2) { // delta
            // A delta moves right and then down by the next two bytes.
            x += bits.u8(off);
            y += bits.u8(off + 1);
            off += 2;
        } else { // absolute run
            const int n = code;
            // Absolute runs are padded to an even number of bytes. For example, 3 RLE8 pixels take
            // 3 bytes and are padded to 4, while 3 RLE4 pixels take 2.
            const qint64 bytes = bitCount == 8 ? n : (n + 1) / 2;
            // A run that is cut short ends decoding but keeps the indices already expanded.
            if (!bits.has(off, bytes))
                return true;
            for (int i = 0; i < n; ++i) {
                const quint8 b = bits.u8(off + (bitCount == 8 ? i : i / 2));
                put(bitCount == 8 ? b : (i % 2 == 0 ? b >> 4 : b & 0xF));
            }
            off += (bytes + 1) & ~qint64(1);
        }
    }
    return true;
}

} // namespace

QImage DibDecoder::decodeBitmap16(const ByteReader &r)
{
    // type, width, height, widthBytes, planes (byte), bits per pixel (byte)
    const qint64 width = r.s16(2), height = r.s16(4), stride = r.s16(6);
    // The row stride must hold a whole row; for example, width 10 at 1 bit needs 2 bytes. The rows
    // start at offset 10 and run top-down.
    const int planes = r.u8(8), bpp = r.u8(9);
    if (!r.ok() || width <= 0 || height <= 0 || planes != 1
        || (bpp != 1 && bpp != 8 && bpp != 24 && bpp != 32) || stride < (width * bpp + 7) / 8
        || !r.has(10, stride * height) || width * height > limits::MaxBitmapPixels)
        return {};
    // The pixels are counted before the image is allocated, so a bitmap that fails after this
    // point still uses up budget.
    m_pixelsDecoded += width * height;
    if (m_pixelsDecoded > limits::MaxBitmapPixelsTotal)
        return {};
    QImage img(int(width), int(height), QImage::Format_RGB32);
    if (img.isNull())
        return {};
    for (qint64 y = 0; y < height; ++y) {
        const auto *s = reinterpret_cast<const quint8 *>(r.data() + 10 + y * stride);
        QRgb *line = reinterpret_cast<QRgb *>(img.scanLine(int(y)));
        for (qint64 x = 0; x < width; ++x) {
            switch (bpp) {
            case 1:
                // In 1-bit pixels the most significant bit comes first, and a set bit is white.
                // 8-bit values become greys.
                line[x] = (s[x >> 3] >> (7 - (x & 7))) & 1 ? qRgb(255, 255, 255) : qRgb(0, 0, 0);
                break;
            case 8:
                line[x] = qRgb(s[x], s[x], s[x]);
                break;
            case 24:
                line[x] = qRgb(s[3 * x + 2], s[3 * x + 1], s[3 * x]);
                break;
            default:
                line[x] = qRgb(s[4 * x + 2], s[4 * x + 1], s[4 * x]);
                break;
            }
        }
    }
    m_lastBottomUp = false;
    return img;
}

qint64 DibDecoder::infoSize(const ByteReader &info) const
{
    Header h;
    if (!readHeader(info, &h, m_paletteIndices))
        return -1;
    // For example, a 40-byte header at 8 bits with a used count of 0 gives 40 + 0 + 256 * 4 =
    // 1064.
    return h.headerSize + h.masksInTable + h.colors * h.paletteEntrySize;
}

QImage DibDecoder::decodePacked(const ByteReader &dib, bool keepAlpha)
{
    const qint64 size = infoSize(dib);
    if (size < 0 || !dib.has(0, size))
        return {};
    // The bits are everything after the info.
    return decode(dib, dib.sub(size, dib.size() - size), keepAlpha);
}

QImage DibDecoder::decode(const ByteReader &info, const ByteReader &bits, bool keepAlpha)
{
    Header h;
    if (!readHeader(info, &h, m_paletteIndices))
        return {};
    const bool topDown = h.height < 0;
    // This flag is set before the size checks, so it changes even when decoding then fails.
    m_lastBottomUp = !topDown;
    const qint64 width = h.width, height = topDown ? -h.height : h.height;
    if (width <= 0 || height <= 0 || width > limits::MaxBitmapSide || height > limits::MaxBitmapSide
        || width * height > limits::MaxBitmapPixels)
        return {};
    m_pixelsDecoded += width * height;
    if (m_pixelsDecoded > limits::MaxBitmapPixelsTotal)
        return {};

    if (h.compression == gdi::dib::Jpeg || h.compression == gdi::dib::Png) {
        // Qt decodes the payload itself. Only the header's width and height feed the budget, and
        // the decoded size is then checked on its own.
        QImage img = QImage::fromData(QByteArray::fromRawData(bits.data(), bits.size()));
        if (img.isNull() || qint64(img.width()) * img.height() > limits::MaxBitmapPixels)
            return {};
        return img.copy();
    }

    // Colour table
    QVector<QRgb> palette;
    const qint64 palOff = h.headerSize + h.masksInTable;
    // At most 256 entries are read, even when colors is larger.
    const qint64 palCount = std::min<qint64>(h.colors, 256);
    if (!info.has(palOff, palCount * h.paletteEntrySize))
        return {};
    for (qint64 i = 0; i < palCount; ++i) {
        const qint64 o = palOff + i * h.paletteEntrySize;
        // A palette index looks up the logical palette, giving black when it is out of range. Own
        // colours are stored as blue, green, red bytes.
        if (h.paletteEntrySize == 2)
            palette.append(m_logicalPalette.value(info.u16(o), qRgb(0, 0, 0)));
        else
            palette.append(qRgb(info.u8(o + 2), info.u8(o + 1), info.u8(o)));
    }
    if (h.bitCount >= 1 && h.bitCount <= 8) {
        // Without a usable table a grey ramp stands in; for example, 1 bit gives black and white,
        // and 4 bits give steps of 17.
        if (palette.isEmpty()
            || (h.paletteEntrySize == 2 && m_logicalPalette.isEmpty())) { // none: a grey ramp
            palette.clear();
            for (int i = 0; i < (1 << h.bitCount); ++i)
                palette.append(qRgb(i * 255 / ((1 << h.bitCount) - 1),
                                    i * 255 / ((1 << h.bitCount) - 1),
                                    i * 255 / ((1 << h.bitCount) - 1)));
        }
        // Padding with black up to 2 to the power bitCount means every index read below falls
        // inside the palette.
        while (palette.size() < (1 << h.bitCount))
            palette.append(qRgb(0, 0, 0));
    }

    // Alpha is kept only when asked for and when the pixels can hold it: 32 bits, or masks that
    // include an alpha mask.
    const bool alpha = keepAlpha && (h.bitCount == 32 || (h.hasMasks && h.masks[3]));
    QImage img(int(width), int(height), alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (img.isNull())
        return {};
    // Rows beyond the end of the bits stay white.
    img.fill(Qt::white);

    if (h.compression == gdi::dib::Rle8 || h.compression == gdi::dib::Rle4) {
        const int bc = h.bitCount;
        // RLE rows are expanded bottom-up, so a top-down RLE bitmap is refused.
        if (topDown)
            return {};
        QVector<quint8> idx;
        decodeRle(bits, bc, width, height, &idx);
        for (qint64 y = 0; y < height; ++y) {
            QRgb *line = reinterpret_cast<QRgb *>(img.scanLine(int(height - 1 - y)));
            for (qint64 x = 0; x < width; ++x)
                line[x] = palette.value(idx[y * width + x], qRgb(0, 0, 0));
        }
        return img;
    }
    // Rows are padded to four bytes. For example, width 10 at 24 bits is 240 bits, rounded up to
    // 256 bits, so 32 bytes.
    const qint64 stride = ((width * h.bitCount + 31) / 32) * 4;
    quint32 masks[4] = {h.masks[0], h.masks[1], h.masks[2], h.masks[3]};
    // Without masks, 16 bits default to 5-5-5, and 32 bits to 8-8-8 with the top byte as alpha.
    if (!h.hasMasks) {
        if (h.bitCount == 16) {
            masks[0] = 0x7C00;
            masks[1] = 0x03E0;
            masks[2] = 0x001F;
        } else {
            masks[0] = 0xFF0000;
            masks[1] = 0xFF00;
            masks[2] = 0xFF;
            masks[3] = 0xFF000000;
        }
    }
    // Only rows fully present in the bits are drawn.
    const qint64 rows = std::min(height, bits.size() / stride);
    bool anyAlpha = false;
    for (qint64 row = 0; row < rows; ++row) {
        const char *src = bits.data() + row * stride;
        const qint64 y = topDown ? row : height - 1 - row;
        QRgb *line = reinterpret_cast<QRgb *>(img.scanLine(int(y)));
        const auto *s = reinterpret_cast<const quint8 *>(src);
        for (qint64 x = 0; x < width; ++x) {
            switch (h.bitCount) {
            case 1:
                line[x] = palette[(s[x >> 3] >> (7 - (x & 7))) & 1];
                break;
            case 4:
                line[x] = palette[(x & 1) ? (s[x >> 1] & 0xF) : (s[x >> 1] >> 4)];
                break;
            case 8:
                line[x] = palette[s[x]];
                break;
            case 16:
                line[x] = maskedColor(quint32(s[2 * x] | (s[2 * x + 1] << 8)), masks, false);
                break;
            case 24:
                line[x] = qRgb(s[3 * x + 2], s[3 * x + 1], s[3 * x]);
                break;
            case 32: {
                const quint32 v = quint32(s[4 * x]) | (quint32(s[4 * x + 1]) << 8)
                                  | (quint32(s[4 * x + 2]) << 16) | (quint32(s[4 * x + 3]) << 24);
                line[x] = maskedColor(v, masks, alpha);
                // anyAlpha records whether any pixel has non-zero alpha; only 32-bit pixels are
                // checked.
                anyAlpha = anyAlpha || qAlpha(line[x]) != 0;
                break;
            }
            default:
                break;
            }
        }
    }
    // A 32-bit bitmap whose fourth byte is all zero carries no alpha.
    if (alpha && !anyAlpha)
        img = img.convertToFormat(QImage::Format_RGB32);
    return img;
}

} // namespace metafile
