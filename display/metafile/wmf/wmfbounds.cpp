/*
 * Estimates the logical bounds of a WMF that has no placeable header by walking its records from
 * start. The first window origin and the first non-zero window extent are kept, and a rectangle
 * built from them is returned when an extent was found. Otherwise the points of lines, shapes,
 * polygons, text and stretched bitmaps are gathered into a bounding box. An empty QRect means that
 * nothing usable was found.
 */
#include "display/metafile/wmf/wmfbounds.h"

#include "display/metafile/limits.h"
#include "display/metafile/wmf/wmfrecordtypes.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

namespace metafile {

// For a WMF without a placeable header: the window the records set up, or
// failing that the extent of what they draw.
QRect scanWmfBounds(const ByteReader &r, qsizetype start)
{
    QPoint org;
    QSize ext;
    bool hasOrg = false;
    bool hasExt = false;
    int minX = INT_MAX, minY = INT_MAX, maxX = INT_MIN, maxY = INT_MIN;
    auto add = [&](int x, int y) {
        minX = std::min(minX, x);
        minY = std::min(minY, y);
        maxX = std::max(maxX, x);
        maxY = std::max(maxY, y);
    };
    qint64 off = start;
    qint64 records = 0;
    // The walk stops at EOF, at a record whose size is smaller than its header or runs past the
    // data, or after limits::MaxRecords records.
    while (r.has(off, wmf::RecordHeaderSize) && records++ < limits::MaxRecords) {
        // Each record starts with its size in 16-bit words, followed by its function number at
        // byte 4.
        const qint64 words = r.u32(off);
        const quint16 fn = r.u16(off + 4);
        if (words * 2 < wmf::RecordHeaderSize || !r.has(off, words * 2) || fn == wmf::EOF_)
            break;
        const qint64 p = off + wmf::RecordHeaderSize;
        const qint64 params = words - wmf::RecordHeaderSize / 2;
        switch (fn) {
        case wmf::SETWINDOWORG:
            if (!hasOrg && params >= 2) {
                // Parameters come y first, then x.
                org = QPoint(r.s16(p + 2), r.s16(p));
                hasOrg = true;
            }
            break;
        case wmf::SETWINDOWEXT:
            if (!hasExt && params >= 2) {
                ext = QSize(r.s16(p + 2), r.s16(p));
                // A zero extent is ignored, so a later window extent can still be taken.
                hasExt = ext.width() != 0 && ext.height() != 0;
            }
            break;
        case wmf::LINETO:
        case wmf::MOVETO:
        case wmf::SETPIXEL: // colour first
            if (params >= 2) {
                // SETPIXEL starts with a 4-byte colour, so its point sits two words later.
                const qint64 q = fn == wmf::SETPIXEL ? p + 4 : p;
                add(r.s16(q + 2), r.s16(q));
            }
            break;
        case wmf::ELLIPSE:
        case wmf::RECTANGLE:
        case wmf::ROUNDRECT:
        case wmf::ARC:
        case wmf::PIE:
        case wmf::CHORD: {
            // The last four parameters are read as bottom, right, top and left. Taking them from
            // the end lets the shapes that carry extra points or corner sizes before them share
            // this path.
            const qint64 q = p + 2 * (params - 4);
            if (params >= 4) {
                add(r.s16(q + 6), r.s16(q + 4));
                add(r.s16(q + 2), r.s16(q));
            }
            break;
        }
        case wmf::POLYGON:
        case wmf::POLYLINE: {
            const int n = r.s16(p);
            // Points are x, y pairs after the count; the loop stops at the end of the record even
            // if the count claims more.
            for (int i = 0; i < n && 1 + 2 * i + 1 < params; ++i)
                add(r.s16(p + 2 + 4 * i), r.s16(p + 4 + 4 * i));
            break;
        }
        case wmf::POLYPOLYGON: {
            const int polys = r.u16(p);
            qint64 total = 0;
            // A POLYPOLYGON lists the polygon count, then one point count per polygon, then all
            // the points. The counts are summed so that the points are read as one run.
            for (int i = 0; i < polys && 1 + i < params; ++i)
                total += r.u16(p + 2 + 2 * i);
            const qint64 pts = p + 2 + 2 * qint64(polys);
            for (qint64 i = 0; i < total && (pts - p) / 2 + 2 * i + 1 < params; ++i)
                add(r.s16(pts + 4 * i), r.s16(pts + 4 * i + 2));
            break;
        }
        case wmf::EXTTEXTOUT:
            if (params >= 2)
                add(r.s16(p + 2), r.s16(p));
            break;
        case wmf::STRETCHDIB:
        case wmf::DIBSTRETCHBLT:
            if (params >= 10) {
                const int x = r.s16(p + 18), y = r.s16(p + 16);
                const int w = r.s16(p + 14), h = r.s16(p + 12);
                add(x, y);
                add(x + w, y + h);
            }
            break;
        default:
            break;
        }
        off += words * 2;
    }
    if (hasExt) {
        // A negative extent runs left or up from the origin: origin (100, 50) with extent (-200,
        // 80) gives x from -100 to 100 and y from 50 to 130.
        QRect rect(org, QSize(std::abs(ext.width()), std::abs(ext.height())));
        if (ext.width() < 0)
            rect.moveLeft(org.x() + ext.width());
        if (ext.height() < 0)
            rect.moveTop(org.y() + ext.height());
        return rect;
    }
    if (minX <= maxX && minY <= maxY)
        return QRect(QPoint(minX, minY), QSize(std::max(1, maxX - minX), std::max(1, maxY - minY)));
    return {};
}

} // namespace metafile
