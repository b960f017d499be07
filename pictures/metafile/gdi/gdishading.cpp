/*
 * Pixel helpers for raster records: a shaded triangle for GradientFill, the mask a flood fill
 * covers, and a blit source masked by a monochrome mask. Each function builds and returns a new
 * image and leaves its inputs unchanged. An empty QImage means there is nothing to draw.
 */
#include "pictures/metafile/gdi/gdishading.h"

#include "pictures/metafile/gdi/gdiconstants.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace metafile {

QImage shadeTriangle(const ShadedVertex (&v)[3], const QRect &band)
{
    const QPointF a = v[0].at, b = v[1].at, c = v[2].at;
    // Twice the signed area of the triangle; triangles with almost no area, or a non-finite area,
    // give nothing.
    const double area = (b.x() - a.x()) * (c.y() - a.y()) - (c.x() - a.x()) * (b.y() - a.y());
    if (!std::isfinite(area) || std::abs(area) < 1e-9)
        return {};
    // The box runs from the triangle's bounds rounded outwards, cut to the band on every side.
    const double left = std::max(std::floor(std::min({a.x(), b.x(), c.x()})), double(band.left()));
    const double top = std::max(std::floor(std::min({a.y(), b.y(), c.y()})), double(band.top()));
    const double right = std::min(std::ceil(std::max({a.x(), b.x(), c.x()})), double(band.right()));
    const double bottom
            = std::min(std::ceil(std::max({a.y(), b.y(), c.y()})), double(band.bottom()));
    if (!(left <= right && top <= bottom)) // also when a corner is not a number
        return {};
    const QRect box {QPoint(int(left), int(top)), QPoint(int(right), int(bottom))};
    if (box.isEmpty())
        return {};
    QImage out(box.size(), QImage::Format_ARGB32_Premultiplied);
    if (out.isNull())
        return {};
    out.fill(Qt::transparent);
    // Barycentric weights change linearly along a row; a hair of tolerance
    // keeps the shared edges of a mesh free of gaps.
    constexpr double Edge = -1e-6;
    for (int y = 0; y < box.height(); ++y) {
        QRgb *line = reinterpret_cast<QRgb *>(out.scanLine(y));
        const double py = box.top() + y + 0.5;
        for (int x = 0; x < box.width(); ++x) {
            const double px = box.left() + x + 0.5;
            // These are barycentric weights at the pixel centre. Dividing by the signed area makes
            // all three positive inside the triangle, whichever way its corners wind.
            const double wa = ((b.x() - px) * (c.y() - py) - (c.x() - px) * (b.y() - py)) / area;
            const double wb = ((c.x() - px) * (a.y() - py) - (a.x() - px) * (c.y() - py)) / area;
            const double wc = 1 - wa - wb;
            if (wa < Edge || wb < Edge || wc < Edge)
                continue;
            auto mix = [&](quint16 ShadedVertex::*channel) {
                const double value
                        = wa * (v[0].*channel) + wb * (v[1].*channel) + wc * (v[2].*channel);
                // Vertex channels are 16-bit, and shifting by 8 gives 8 bits: 0xFF00 becomes 255.
                // Pixels outside the triangle stay transparent, and those inside are opaque.
                return std::clamp(int(value) >> 8, 0, 255);
            };
            line[x] = qRgb(mix(&ShadedVertex::red), mix(&ShadedVertex::green),
                           mix(&ShadedVertex::blue));
        }
    }
    return out;
}

QImage floodMask(const QImage &image, QPoint start, QRgb color, bool surface, QRect *bounds)
{
    if (!image.rect().contains(start) || image.depth() != 32)
        return {};
    // Edges drawn with anti-aliasing are not exactly the border colour; a
    // near colour stops the fill as well.
    const int tolerance = surface ? 8 : 64;
    auto matches = [&](QRgb p) {
        return std::abs(qRed(p) - qRed(color)) <= tolerance
               && std::abs(qGreen(p) - qGreen(color)) <= tolerance
               && std::abs(qBlue(p) - qBlue(color)) <= tolerance;
    };
    auto fillable = [&](int x, int y) {
        const QRgb p = reinterpret_cast<const QRgb *>(image.constScanLine(y))[x];
        // A surface fill spreads over the given colour; a border fill spreads until it meets that
        // colour.
        return surface ? matches(p) : !matches(p);
    };
    if (!fillable(start.x(), start.y()))
        return {};
    const int w = image.width(), h = image.height();
    // A scanline fill: each popped seed widens left and right over fillable pixels and marks the
    // run. It then pushes one seed per run of open pixels in the rows above and below. Marks are
    // 0xFF, so the rows copy straight into the alpha mask.
    std::vector<quint8> filled(size_t(w) * size_t(h), 0);
    std::vector<QPoint> stack {start};
    int minX = start.x(), maxX = start.x(), minY = start.y(), maxY = start.y();
    while (!stack.empty()) {
        const QPoint s = stack.back();
        stack.pop_back();
        const int y = s.y();
        quint8 *row = filled.data() + size_t(y) * size_t(w);
        // The same pixel can be pushed more than once; seeds already filled are skipped.
        if (row[s.x()])
            continue;
        int x0 = s.x(), x1 = s.x();
        while (x0 > 0 && !row[x0 - 1] && fillable(x0 - 1, y))
            --x0;
        while (x1 + 1 < w && !row[x1 + 1] && fillable(x1 + 1, y))
            ++x1;
        std::fill(row + x0, row + x1 + 1, quint8(0xFF));
        minX = std::min(minX, x0);
        maxX = std::max(maxX, x1);
        minY = std::min(minY, y);
        maxY = std::max(maxY, y);
        for (int ny : {y - 1, y + 1}) {
            if (ny < 0 || ny >= h)
                continue;
            const quint8 *next = filled.data() + size_t(ny) * size_t(w);
            bool inRun = false;
            for (int x = x0; x <= x1; ++x) {
                const bool open = !next[x] && fillable(x, ny);
                if (open && !inRun)
                    stack.push_back(QPoint(x, ny));
                inRun = open;
            }
        }
    }
    *bounds = QRect(QPoint(minX, minY), QPoint(maxX, maxY));
    // The mask covers only the filled bounds, which are returned through bounds; its alpha is 255
    // where the fill reached.
    QImage mask(bounds->size(), QImage::Format_Alpha8);
    if (mask.isNull())
        return {};
    for (int y = 0; y < bounds->height(); ++y)
        std::copy_n(filled.data() + size_t(minY + y) * size_t(w) + minX, bounds->width(),
                    mask.scanLine(y));
    return mask;
}

QImage applyBlitMask(const QImage &source, const QImage &mask, QPoint maskOffset, bool passSet,
                     quint8 ropIndex)
{
    // What leaves the destination as it is under each operation.
    QRgb neutral = 0; // transparent, drawn over
    switch (ropIndex) {
    case quint8(gdi::rop3::SrcPaint >> 16):
    case quint8(gdi::rop3::SrcInvert >> 16):
        neutral = qRgb(0, 0, 0);
        break;
    case quint8(gdi::rop3::SrcAnd >> 16):
        neutral = qRgb(255, 255, 255);
        break;
    default:
        break;
    }
    // An opaque neutral colour needs no alpha channel; a transparent one needs ARGB32.
    QImage out = source.convertToFormat(neutral ? QImage::Format_RGB32 : QImage::Format_ARGB32);
    for (int y = 0; y < out.height(); ++y) {
        QRgb *line = reinterpret_cast<QRgb *>(out.scanLine(y));
        // In 64 bits: an offset from a file may lie near the ends of int.
        const qint64 my = qint64(y) + maskOffset.y();
        if (my < 0 || my >= mask.height())
            continue;
        for (int x = 0; x < out.width(); ++x) {
            const qint64 mx = qint64(x) + maskOffset.x();
            if (mx < 0 || mx >= mask.width())
                continue;
            // A mask pixel counts as set at gray 128 or above. Source pixels whose mask bit
            // differs from passSet become neutral, and pixels outside the mask keep the source.
            const bool set = qGray(mask.pixel(int(mx), int(my))) >= 128;
            if (set != passSet)
                line[x] = neutral;
        }
    }
    return out;
}

} // namespace metafile
