#pragma once

#include "pictures/metafile/emfplus/objects/emfplusread.h"
#include "pictures/metafile/metafileheader.h"

#include <QByteArray>
#include <QImage>
#include <QRectF>
#include <QSize>

#include <memory>

namespace metafile {

// An image of the EMF+ object table: a bitmap, or a metafile drawn by our
// own players each time at the size it is painted.
struct EmfPlusImage
{
    QImage bitmap;
    QByteArray metafile;
    MetafileInfo info;
    // The image's own rectangle in pixels: the bitmap's, or the metafile's
    // frame; source rectangles of the drawing records count in it.
    QRectF bounds;
    double dpiX = 96, dpiY = 96;

    bool isMetafile() const { return !metafile.isEmpty(); }
    qint64 pixels() const { return qint64(bitmap.width()) * bitmap.height(); }
};

// Objects spread over several records may gather this much at most.
constexpr qint64 MaxContinuedObjectBytes = 64ll * 1024 * 1024;

// Reads an EmfPlusImage object. pixelBudget is what decoded pixels may
// still take; it is lowered by the bitmap's pixels. Fails when the image is
// damaged, unknown or over the budget.
Parsed<std::shared_ptr<const EmfPlusImage>> readEmfPlusImage(const ByteReader &r,
                                                             qint64 *pixelBudget);

// The pixels of an EmfPlusBitmap of the given pixel format, top-down rows
// of stride bytes (an indexed format starts with its palette). Null when
// the format is unknown or the rows do not fit in the data.
QImage decodeEmfPlusPixels(const ByteReader &r, int width, int height, qint64 stride,
                           quint32 pixelFormat);

// A PNG, JPEG, GIF, BMP or TIFF file held in memory; null for other
// formats and for pictures of more than maxPixels (or the metafile limits),
// refused from their header before decoding.
QImage decodeCompressedBitmap(const QByteArray &bytes, qint64 maxPixels);

} // namespace metafile
