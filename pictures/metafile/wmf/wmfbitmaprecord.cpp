#include "pictures/metafile/wmf/wmfbitmaprecord.h"

#include "pictures/metafile/gdi/gdiconstants.h"
#include "pictures/metafile/wmf/wmfrecordtypes.h"

namespace metafile {

namespace {

// Parameter offsets of each layout, in bytes. Every layout stores y before
// x and height before width; the blits without a bitmap carry a reserved
// word after the raster operation and no source.
struct Layout
{
    qint64 colorUsage = -1;
    qint64 sourceSize = -1; // height, width; -1: the destination's size
    qint64 sourceOrigin = -1; // y, x
    qint64 destSize = -1; // height, width
    qint64 destOrigin = -1; // y, x
    qint64 bitmap = 0;
};

constexpr Layout BitBlt {.sourceOrigin = 4, .destSize = 8, .destOrigin = 12, .bitmap = 16};
constexpr Layout BitBltNoBitmap {.destSize = 10, .destOrigin = 14};
constexpr Layout StretchBlt {
        .sourceSize = 4, .sourceOrigin = 8, .destSize = 12, .destOrigin = 16, .bitmap = 20};
constexpr Layout StretchBltNoBitmap {.destSize = 14, .destOrigin = 18};
constexpr Layout StretchDib {.colorUsage = 4,
                             .sourceSize = 6,
                             .sourceOrigin = 10,
                             .destSize = 14,
                             .destOrigin = 18,
                             .bitmap = 22};
// SETDIBTODEV: colour usage, scan count, start scan, then as BITBLT.
constexpr Layout SetDibToDev {
        .colorUsage = 0, .sourceOrigin = 6, .destSize = 10, .destOrigin = 14, .bitmap = 18};

QPointF point(const ByteReader &r, qint64 at)
{
    return QPointF(r.s16(at + 2), r.s16(at));
}

QSizeF size(const ByteReader &r, qint64 at)
{
    return QSizeF(r.s16(at + 2), r.s16(at));
}

} // namespace

std::optional<WmfBitmapRecord> readWmfBitmapRecord(quint16 function, const ByteReader &params)
{
    const ByteReader &r = params;
    // A blit as long as its fixed words alone has no bitmap.
    const bool noBitmap = r.size() == qint64(wmf::fixedParameterWords(function)) * 2;
    Layout layout;
    switch (function) {
    case wmf::BITBLT:
    case wmf::DIBBITBLT:
        layout = noBitmap ? BitBltNoBitmap : BitBlt;
        break;
    case wmf::STRETCHBLT:
    case wmf::DIBSTRETCHBLT:
        layout = noBitmap ? StretchBltNoBitmap : StretchBlt;
        break;
    case wmf::STRETCHDIB:
        layout = StretchDib;
        break;
    case wmf::SETDIBTODEV:
        layout = SetDibToDev;
        break;
    default:
        return std::nullopt;
    }
    WmfBitmapRecord out;
    // SETDIBTODEV has no raster operation: it copies.
    out.rop = function == wmf::SETDIBTODEV ? gdi::rop3::SrcCopy : r.u32(0);
    if (layout.colorUsage >= 0)
        out.colorUsage = r.u16(layout.colorUsage);
    out.dest = QRectF(point(r, layout.destOrigin), size(r, layout.destSize));
    if (layout.bitmap > 0) {
        const QSizeF sourceSize
                = layout.sourceSize >= 0 ? size(r, layout.sourceSize) : out.dest.size();
        out.source = QRectF(point(r, layout.sourceOrigin), sourceSize);
        out.bitmapAt = layout.bitmap;
        if (!r.has(layout.bitmap, 0))
            return std::nullopt;
    }
    if (!r.ok())
        return std::nullopt;
    return out;
}

} // namespace metafile
