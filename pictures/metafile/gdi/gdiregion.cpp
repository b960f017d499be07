/*
 * Reads region rectangles from EMF RGNDATA and from WMF region objects, dropping rectangles with
 * no area, and turns a list of rectangles into a path. Both readers clear the output first. They
 * return false on data that does not check out or on more than limits::MaxRegionRects rectangles,
 * and rectangles read by then may stay in the list.
 */
#include "pictures/metafile/gdi/gdiregion.h"

#include "pictures/metafile/limits.h"

namespace metafile {

bool readRegionData(const ByteReader &r, QVector<QRectF> *rects)
{
    rects->clear();
    // The header size sits at offset 0 and the count at 8, and the rectangles start after the
    // header at 16 bytes each. For example, a 32-byte header with a count of 3 needs 48 bytes from
    // offset 32, all checked before the loop.
    const quint32 headerSize = r.u32(0);
    const quint32 count = r.u32(8);
    if (!r.ok() || headerSize < 32 || count > quint32(limits::MaxRegionRects)
        || !r.has(headerSize, qint64(count) * 16))
        return false;
    rects->reserve(count);
    for (quint32 i = 0; i < count; ++i) {
        const qint64 off = headerSize + qint64(i) * 16;
        const double l = r.s32(off), t = r.s32(off + 4), rr = r.s32(off + 8), b = r.s32(off + 12);
        // Rectangles whose right is not past the left, or whose bottom is not below the top, are
        // skipped; the width is right minus left.
        if (rr > l && b > t)
            rects->append(QRectF(l, t, rr - l, b - t));
    }
    return r.ok();
}

bool readWmfRegion(const ByteReader &r, QVector<QRectF> *rects)
{
    rects->clear();
    // nextInChain, objectType, objectCount, regionSize, scanCount, maxScan, bbox
    const int scanCount = r.s16(10);
    if (!r.ok() || scanCount < 0)
        return false;
    // The scans start after the header words listed above, which take 22 bytes.
    qint64 off = 22;
    if (scanCount == 0) {
        // An empty scan list: the bounding box is the region.
        const double l = r.s16(14), t = r.s16(16), rr = r.s16(18), b = r.s16(20);
        if (r.ok() && rr > l && b > t)
            rects->append(QRectF(l, t, rr - l, b - t));
        return r.ok();
    }
    for (int s = 0; s < scanCount; ++s) {
        const int count = r.u16(off);
        const double top = r.s16(off + 2), bottom = r.s16(off + 4);
        // A scan holds its count, its top and bottom, the coordinates, and a trailing copy of the
        // count. An odd count is rejected, and a count of 4 takes 6 + 8 + 2 = 16 bytes.
        if (!r.ok() || count % 2 || !r.has(off + 6, qint64(count) * 2 + 2))
            return false;
        for (int i = 0; i + 1 < count; i += 2) {
            const double l = r.s16(off + 6 + 2 * i), rr = r.s16(off + 8 + 2 * i);
            if (rr > l && bottom > top)
                rects->append(QRectF(l, top, rr - l, bottom - top));
            if (rects->size() > limits::MaxRegionRects)
                return false;
        }
        off += 6 + qint64(count) * 2 + 2;
    }
    return true;
}

QPainterPath regionPath(const QVector<QRectF> &rects)
{
    QPainterPath path;
    for (const QRectF &rect : rects)
        path.addRect(rect);
    // All the rectangles wind the same way, so with winding fill, overlaps stay filled instead of
    // cancelling as they would under odd-even fill.
    path.setFillRule(Qt::WindingFill);
    return path;
}

} // namespace metafile
