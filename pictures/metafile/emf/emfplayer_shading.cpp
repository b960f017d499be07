/*
 * Draws the GRADIENTFILL and PLGBLT records. Gradient fills read vertices and index groups and map
 * them through the canvas transform. Triangles then go to shadeTriangle, and rectangles go to
 * fillImagePath with a linear gradient. PLGBLT clips its source rectangle to the bitmap, applies
 * an optional mask, and draws the image through an affine map onto the destination parallelogram.
 */
#include "pictures/metafile/emf/emfplayer.h"

#include "pictures/metafile/emf/emfrecordtypes.h"
#include "pictures/metafile/gdi/gdicanvas.h"
#include "pictures/metafile/gdi/gdiconstants.h"
#include "pictures/metafile/gdi/gdishading.h"

#include <QLinearGradient>
#include <QPainterPath>

#include <algorithm>
#include <limits>

namespace metafile {

namespace {

// TRIVERTEX: x, y, then red, green, blue and alpha in 16 bits each.
constexpr qint64 TriVertexSize = 16;
// This caps both the vertex count and the item count, which bounds the size has() is asked to
// check and the work one record can cause.
constexpr qint64 MaxGradientItems = 100000;

// Keeps the high byte of each 16-bit channel, so 0xFF00 gives 255 and 0x00FF gives 0; alpha is not
// read.
QColor vertexColor(const ByteReader &r, qint64 off)
{
    return QColor(r.u16(off) >> 8, r.u16(off + 2) >> 8, r.u16(off + 4) >> 8);
}

} // namespace

void EmfPlayer::gradientFill(const ByteReader &r)
{
    const qint64 nVer = r.u32(24), nTri = r.u32(28);
    const quint32 mode = r.u32(32);
    const bool triangles = mode == gdi::gradient::Triangle;
    // Both counts are capped before their product is formed. The vertices and index groups must
    // then all lie in the record, at 12 bytes per triangle and 8 per rectangle. Two vertices and
    // one rectangle need 2 × 16 + 8 = 40 bytes from 36.
    if (!r.ok() || nVer > MaxGradientItems || nTri > MaxGradientItems
        || !r.has(36, nVer * TriVertexSize + nTri * (triangles ? 12 : 8)))
        return;
    GdiCanvas &c = *m_canvas;
    const QTransform t = c.transform();
    auto vertex = [&](quint32 i) {
        return pointL(r, 36 + TriVertexSize * qint64(i));
    };
    auto color = [&](quint32 i) {
        return vertexColor(r, 36 + TriVertexSize * qint64(i) + 8);
    };
    const qint64 base = 36 + nVer * TriVertexSize;
    // The loop stops early once the canvas reports that its budget is spent.
    for (qint64 k = 0; k < nTri && !c.exhausted(); ++k) {
        if (triangles) {
            ShadedVertex corners[3];
            bool valid = true;
            for (int i = 0; i < 3; ++i) {
                const quint32 index = r.u32(base + 12 * k + 4 * i);
                // A triangle naming a vertex past the end of the list is skipped whole.
                if (index >= nVer) {
                    valid = false;
                    break;
                }
                const qint64 at = 36 + TriVertexSize * qint64(index);
                corners[i].at = t.map(vertex(index));
                // Triangles keep the full 16 bits of each channel, unlike rectangles, whose
                // colours go through vertexColor.
                corners[i].red = r.u16(at + 8);
                corners[i].green = r.u16(at + 10);
                corners[i].blue = r.u16(at + 12);
            }
            if (valid)
                c.shadeTriangle(corners);
        } else {
            const quint32 a = r.u32(base + 8 * k), b = r.u32(base + 8 * k + 4);
            if (a >= nVer || b >= nVer)
                continue;
            const QPointF pa = vertex(a), pb = vertex(b);
            QPainterPath path;
            path.addRect(QRectF(pa, pb).normalized());
            const QPointF ia = t.map(pa);
            // The gradient axis runs from pa to pb's x for RectH, and to pb's y otherwise, so the
            // colour stays constant along the other axis.
            const QPointF ib = t.map(mode == gdi::gradient::RectH ? QPointF(pb.x(), pa.y())
                                                                  : QPointF(pa.x(), pb.y()));
            QLinearGradient gradient(ia, ib);
            gradient.setColorAt(0, color(a));
            gradient.setColorAt(1, color(b));
            c.fillImagePath(t.map(path), gradient);
        }
    }
}

void EmfPlayer::plgBlt(const ByteReader &r)
{
    // Three corners of the destination parallelogram: where the source's
    // upper-left, upper-right and lower-left corners go.
    const QPointF p0 = pointL(r, 24), p1 = pointL(r, 32), p2 = pointL(r, 40);
    // The source rectangle in 64 bits: its far corner may lie past what an
    // int holds.
    const qint64 srcLeft = r.s32(48), srcTop = r.s32(52);
    const qint64 srcWidth = r.s32(56), srcHeight = r.s32(60);
    if (!r.ok() || srcWidth <= 0 || srcHeight <= 0)
        return;
    QImage image = dib(r, 96);
    if (image.isNull())
        return;
    // The source rectangle is clipped to the bitmap in 64 bits. With srcLeft -10, width 100 and a
    // 50-pixel-wide image, left becomes 0 and right becomes min(90, 50) = 50.
    const qint64 left = std::max<qint64>(srcLeft, 0), top = std::max<qint64>(srcTop, 0);
    const qint64 right = std::min<qint64>(srcLeft + srcWidth, image.width());
    const qint64 bottom = std::min<qint64>(srcTop + srcHeight, image.height());
    if (right <= left || bottom <= top)
        return;
    const QRect visible(int(left), int(top), int(right - left), int(bottom - top));
    const QImage mask = r.u32(128) ? dib(r, 124) : QImage();
    image = image.copy(visible);
    if (!mask.isNull()) {
        // A mask origin beyond any mask leaves nothing of it.
        auto clamped = [](qint64 v) {
            return int(std::clamp<qint64>(v, std::numeric_limits<int>::min(),
                                          std::numeric_limits<int>::max()));
        };
        // The mask origin moves by as much as the clipping moved the source's corner.
        const QPoint offset(clamped(r.s32(112) + left - srcLeft),
                            clamped(r.s32(116) + top - srcTop));
        image = applyBlitMask(image, mask, offset, true, gdi::rop3::index(gdi::rop3::SrcCopy));
    }
    // Source pixel (x, y) goes to p0 + x/w (p1 - p0) + y/h (p2 - p0).
    const double w = double(srcWidth), h = double(srcHeight);
    const QPointF ex = (p1 - p0) / w, ey = (p2 - p0) / h;
    // The drawn image starts at the clipped corner, so the destination origin moves by the same
    // number of source pixels, 10 steps of ex in the example above.
    const QPointF at = p0 + ex * double(left - srcLeft) + ey * double(top - srcTop);
    m_canvas->drawImageMapped(image, QTransform(ex.x(), ex.y(), ey.x(), ey.y(), at.x(), at.y()));
}

} // namespace metafile
