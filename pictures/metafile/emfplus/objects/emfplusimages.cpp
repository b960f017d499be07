/*
 * Turns EMF+ image objects into EmfPlusImage values shared through shared_ptr. readEmfPlusImage
 * reads the type and either passes an embedded metafile to readMetafileImage, which copies its
 * bytes and checks them with readMetafileInfo, or decodes a bitmap: raw pixels through
 * decodeEmfPlusPixels, compressed pictures through decodeCompressedBitmap. The caller's pixel
 * budget spans calls: each bitmap over it is refused, and each success lowers it.
 */
#include "pictures/metafile/emfplus/objects/emfplusimages.h"

#include "pictures/metafile/emfplus/emfplusconstants.h"
#include "pictures/metafile/gdi/gdiconstants.h"
#include "pictures/metafile/limits.h"
#include "pictures/metafile/wmf/wmfrecordtypes.h"

#include <QBuffer>
#include <QImageReader>
#include <QPainter>

#include <algorithm>

namespace metafile {

namespace ep = emfplus;
namespace pf = emfplus::pixelformat;

namespace {

// Image object: version, type, then the bitmap or metafile.
constexpr qint64 ImageTypeAt = 4, ImageDataAt = 8;
// Bitmap: width, height, stride, pixel format, kind, then the data.
constexpr qint64 BitmapDataAt = ImageDataAt + 20;
// Metafile: kind, size, then the metafile itself.
constexpr qint64 MetafileDataAt = ImageDataAt + 8;
constexpr int MaxPaletteEntries = 256;

// Expands a 5- or 6-bit channel to 0..255 by scaling against its maximum, e.g. a red of 16 in
// Rgb565 gives 16 * 255 / 31 = 131. Only Argb1555 takes alpha from the top bit; Rgb555 ignores it
// and is opaque.
QRgb rgb16(quint16 v, quint32 format)
{
    if (format == pf::Rgb565) {
        const int r = (v >> 11) & 0x1F, g = (v >> 5) & 0x3F, b = v & 0x1F;
        return qRgb(r * 255 / 31, g * 255 / 63, b * 255 / 31);
    }
    const int r = (v >> 10) & 0x1F, g = (v >> 5) & 0x1F, b = v & 0x1F;
    const int a = format == pf::Argb1555 ? ((v & 0x8000) ? 255 : 0) : 255;
    return qRgba(r * 255 / 31, g * 255 / 31, b * 255 / 31, a);
}

// The rectangle source rectangles count in: an EMF's frame in device
// pixels, a WMF's picture area in its logical units.
QRectF metafileBounds(const MetafileInfo &info)
{
    if (info.format == Format::Emf)
        return info.emfFrameDevice;
    return QRectF(info.wmfBounds);
}

Parsed<std::shared_ptr<const EmfPlusImage>> readMetafileImage(const ByteReader &r)
{
    const quint32 kind = r.u32(ImageDataAt);
    const qint64 size = r.u32(ImageDataAt + 4);
    if (!r.ok() || !r.has(MetafileDataAt, size))
        return readFailure("metafile image cut short");
    if (kind < ep::MetafileWmf || kind > ep::MetafileEmfPlusDual)
        return readFailure("unknown metafile image type");
    // GDI+ counts a placeable WMF without its placeable header and the pad
    // after it, but writes both: the records would otherwise end short.
    qint64 length = size;
    if (r.u32(MetafileDataAt) == wmf::PlaceableKey)
        length = std::min(size + wmf::PlaceableHeaderSize + wmf::PlaceablePadding,
                          r.size() - MetafileDataAt);
    auto image = std::make_shared<EmfPlusImage>();
    image->metafile = QByteArray(r.data() + MetafileDataAt, length);
    QString error;
    if (!readMetafileInfo(image->metafile, &image->info, &error))
        return ReadFailure {error};
    const bool wmf = kind == ep::MetafileWmf || kind == ep::MetafileWmfPlaceable;
    // The header read from the bytes must agree with the declared kind: a WMF kind holding EMF
    // data, or the reverse, is refused.
    if (wmf != (image->info.format == Format::Wmf))
        return readFailure("metafile image of another type than it says");
    image->bounds = metafileBounds(image->info);
    if (!image->bounds.isValid())
        return readFailure("metafile image without area");
    return std::shared_ptr<const EmfPlusImage>(std::move(image));
}

} // namespace

QImage decodeEmfPlusPixels(const ByteReader &r, int width, int height, qint64 stride,
                           quint32 format)
{
    // Each side is capped, and the product is taken in 64 bits so two large sides cannot overflow
    // int before being compared with the pixel limit.
    if (width <= 0 || height <= 0 || width > limits::MaxBitmapSide || height > limits::MaxBitmapSide
        || qint64(width) * height > limits::MaxBitmapPixels)
        return {};
    QVector<QRgb> palette;
    qint64 at = 0;
    // An indexed format starts with a palette: flags, a count of at most 256 entries, then four
    // bytes per entry; the pixel rows begin right after it at 8 + count * 4.
    if (format & pf::Indexed) {
        const quint32 flags = r.u32(0);
        const qint64 count = r.u32(4);
        if (!r.ok() || count > MaxPaletteEntries || !r.has(8, count * 4))
            return {};
        for (qint64 i = 0; i < count; ++i) {
            const QRgb c = r.u32(8 + 4 * i);
            // Without the alpha flag every entry is forced opaque.
            palette.append((flags & ep::PaletteHasAlpha) ? c : (c | 0xFF000000));
        }
        at = 8 + count * 4;
    }
    static const quint32 known[]
            = {pf::Indexed1, pf::Indexed4, pf::Indexed8, pf::Gray16, pf::Rgb555, pf::Rgb565,
               pf::Argb1555, pf::Rgb24,    pf::Rgb32,    pf::Argb32, pf::Pargb32};
    // Any format not in this list returns a null image before any row is read.
    if (std::find(std::begin(known), std::end(known), format) == std::end(known))
        return {};
    // Bits per pixel sit in the format's second byte; e.g. width 10 at 1 bit needs (10 + 7) / 8 =
    // 2 bytes per row.
    const int bits = (format >> 8) & 0xFF;
    const qint64 rowBytes = (qint64(width) * bits + 7) / 8;
    // The last row needs only its own rowBytes, not a full stride, so the data must hold stride *
    // (height - 1) + rowBytes bytes from at.
    if (bits == 0 || stride < rowBytes || !r.has(at, stride * (height - 1) + rowBytes))
        return {};
    QImage out(width, height,
               format == pf::Pargb32 ? QImage::Format_ARGB32_Premultiplied : QImage::Format_ARGB32);
    if (out.isNull())
        return {};
    const uchar *data = reinterpret_cast<const uchar *>(r.data());
    for (int y = 0; y < height; ++y) {
        const uchar *row = data + at + stride * y;
        auto *line = reinterpret_cast<QRgb *>(out.scanLine(y));
        for (int x = 0; x < width; ++x) {
            QRgb c = 0;
            switch (format) {
            case pf::Indexed1:
            case pf::Indexed4:
            case pf::Indexed8: {
                // Pixels are packed from the high bits down: at 4 bits, x = 2 reads the high
                // nibble of byte 1 (shift 4) and x = 3 its low nibble (shift 0). An index past the
                // palette gives black.
                const int perByte = 8 / bits;
                const int shift = 8 - bits * (x % perByte + 1);
                const int index = (row[x / perByte] >> shift) & ((1 << bits) - 1);
                c = index < palette.size() ? palette[index] : qRgb(0, 0, 0);
                break;
            }
            case pf::Gray16:
                // Only the high byte of the little-endian 16-bit grey is kept.
                c = qRgb(row[2 * x + 1], row[2 * x + 1], row[2 * x + 1]);
                break;
            case pf::Rgb555:
            case pf::Rgb565:
            case pf::Argb1555:
                c = rgb16(quint16(row[2 * x] | (row[2 * x + 1] << 8)), format);
                break;
            case pf::Rgb24:
                c = qRgb(row[3 * x + 2], row[3 * x + 1], row[3 * x]);
                break;
            case pf::Rgb32:
            case pf::Argb32:
            case pf::Pargb32: {
                const int a = format == pf::Rgb32 ? 255 : row[4 * x + 3];
                // Premultiplied colours never exceed their alpha.
                const int most = format == pf::Pargb32 ? a : 255;
                c = qRgba(std::min<int>(row[4 * x + 2], most), std::min<int>(row[4 * x + 1], most),
                          std::min<int>(row[4 * x], most), a);
                break;
            }
            default:
                break;
            }
            line[x] = c;
        }
    }
    return out;
}

QImage decodeCompressedBitmap(const QByteArray &bytes, qint64 maxPixels)
{
    // The caller's budget can only lower the global pixel limit, never raise it.
    maxPixels = std::min(maxPixels, limits::MaxBitmapPixels);
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // The format is taken from the bytes' content, so the check below sees what the data really
    // is.
    reader.setDecideFormatFromContent(true);
    // Only raster formats: a metafile in here would play outside the
    // nesting count.
    static const QByteArrayList formats = {"png", "jpeg", "gif", "bmp", "tiff"};
    if (!formats.contains(reader.format()))
        return {};
    // size() comes from the file header, so oversized pictures are refused before decoding; the
    // decoded image is checked again in case it differs from its header.
    const QSize size = reader.size();
    if (!size.isValid() || size.width() > limits::MaxBitmapSide
        || size.height() > limits::MaxBitmapSide
        || qint64(size.width()) * size.height() > maxPixels)
        return {};
    QImage image = reader.read();
    if (image.isNull() || qint64(image.width()) * image.height() > maxPixels)
        return {};
    return image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied
                                                         : QImage::Format_RGB32);
}

Parsed<std::shared_ptr<const EmfPlusImage>> readEmfPlusImage(const ByteReader &r,
                                                             qint64 *pixelBudget)
{
    const quint32 type = r.u32(ImageTypeAt);
    if (!r.ok())
        return readFailure("image cut short");
    if (type == ep::ImageMetafile)
        return readMetafileImage(r);
    if (type != ep::ImageBitmap)
        return readFailure("unknown image type");
    // Sizes are read as signed 32-bit values into qint64, so negative sizes fail the checks and
    // width * height cannot overflow.
    const qint64 width = r.s32(ImageDataAt), height = r.s32(ImageDataAt + 4);
    const qint64 stride = r.s32(ImageDataAt + 8);
    const quint32 format = r.u32(ImageDataAt + 12);
    const quint32 kind = r.u32(ImageDataAt + 16);
    // Refused before anything is decoded: sizes past the limits or the
    // budget (a compressed picture's own header gives its size).
    const bool sizeOk = width > 0 && height > 0 && width <= limits::MaxBitmapSide
                        && height <= limits::MaxBitmapSide
                        && width * height <= std::min(limits::MaxBitmapPixels, *pixelBudget);
    if (!r.ok() || !r.has(BitmapDataAt, 0))
        return readFailure("bitmap cut short");
    // Only raw pixels are held to the declared size; a compressed picture is sized from its own
    // header inside decodeCompressedBitmap, against the same budget.
    if (kind == ep::BitmapPixels && !sizeOk)
        return readFailure("bitmap size absurd or over the budget");
    const ByteReader data = r.sub(BitmapDataAt, r.size() - BitmapDataAt);
    auto image = std::make_shared<EmfPlusImage>();
    // A kind that is neither raw nor compressed leaves the bitmap null and fails below.
    if (kind == ep::BitmapPixels)
        image->bitmap = decodeEmfPlusPixels(data, int(width), int(height), stride, format);
    else if (kind == ep::BitmapCompressed)
        image->bitmap = decodeCompressedBitmap(QByteArray(data.data(), data.size()), *pixelBudget);
    if (image->bitmap.isNull())
        return readFailure("bitmap data damaged or of an unknown format");
    // The budget is lowered only after a successful decode, by the pixels actually decoded.
    if (image->pixels() > *pixelBudget)
        return readFailure("bitmap over the budget");
    *pixelBudget -= image->pixels();
    image->bounds = QRectF(image->bitmap.rect());
    if (image->bitmap.dotsPerMeterX() > 0 && image->bitmap.dotsPerMeterY() > 0) {
        // Dots per metre times 0.0254 gives dots per inch, e.g. 3780 gives about 96; without a
        // stored resolution the defaults of 96 stay.
        image->dpiX = std::clamp(image->bitmap.dotsPerMeterX() * 0.0254, 1.0, 1e5);
        image->dpiY = std::clamp(image->bitmap.dotsPerMeterY() * 0.0254, 1.0, 1e5);
    }
    return std::shared_ptr<const EmfPlusImage>(std::move(image));
}

} // namespace metafile
