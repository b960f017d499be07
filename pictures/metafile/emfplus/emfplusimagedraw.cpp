#include "pictures/metafile/emfplus/emfplusconstants.h"
#include "pictures/metafile/emfplus/emfplusplayer.h"
#include "pictures/metafile/emfplus/objects/emfplusimages.h"
#include "pictures/metafile/gdi/gdicanvas.h"
#include "pictures/metafile/gdi/gdiconstants.h"
#include "pictures/metafile/metafilerenderer.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <utility>

namespace metafile {

namespace ep = emfplus;

namespace {

// DrawImage and DrawImagePoints: attributes, source unit, source rectangle,
// then the destination rectangle, or a point count and the points.
constexpr qint64 SrcUnitAt = 4, SrcRectAt = 8, DestAt = 24, PointsAt = 28;
// A metafile texture is drawn once at its own size, at most this large.
constexpr int MaxTextureSide = 2048;
// An embedded metafile is played on a page of at most this many pixels.
constexpr double MaxEmbeddedPixels = 4096.0 * 4096.0;

double pixelsPerUnit(quint32 unit, double dpi)
{
    const double pixels = emfPlusUnitPixels(unit, dpi);
    return pixels > 0 ? pixels : 1;
}

// An embedded metafile played at the given size inside the canvas's
// picture, sharing its work budget, over a backdrop if given; null when
// refused.
QImage embeddedPage(const EmfPlusImage &image, QSize size, GdiCanvas *outer,
                    const QImage &backdrop = {})
{
    QImage page;
    QString error;
    if (!renderMetafile(image.metafile, image.info, size, &page, &error, outer, backdrop))
        return {};
    return page;
}

// What lies under a page of the given size in the picture the painter
// paints on, the page placed by pageToPicture; null when that picture is
// not an image of its own.
QImage underPage(QPainter *painter, QSize size, const QTransform &pageToPicture)
{
    QPaintDevice *device = painter->device();
    if (!device || device->devType() != QInternal::Image)
        return {};
    const QImage &picture = *static_cast<const QImage *>(device);
    bool invertible = false;
    const QTransform pictureToPage = pageToPicture.inverted(&invertible);
    QImage out(size, QImage::Format_ARGB32_Premultiplied);
    if (!invertible || out.isNull())
        return {};
    out.fill(Qt::transparent);
    QPainter p(&out);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.setTransform(pictureToPage);
    p.drawImage(0, 0, picture);
    return out;
}

// The tile mirrored along the axes the wrap mode flips.
QImage flippedTile(const QImage &tile, quint32 wrap)
{
    const bool flipX = wrap == ep::WrapTileFlipX || wrap == ep::WrapTileFlipXY;
    const bool flipY = wrap == ep::WrapTileFlipY || wrap == ep::WrapTileFlipXY;
    if ((!flipX && !flipY) || tile.width() > MaxTextureSide || tile.height() > MaxTextureSide)
        return tile;
    QImage out(tile.width() * (flipX ? 2 : 1), tile.height() * (flipY ? 2 : 1),
               QImage::Format_ARGB32_Premultiplied);
    if (out.isNull())
        return tile;
    out.fill(Qt::transparent);
    QPainter p(&out);
    p.drawImage(0, 0, tile);
    if (flipX)
        p.drawImage(tile.width(), 0, tile.mirrored(true, false));
    if (flipY)
        p.drawImage(0, tile.height(), tile.mirrored(false, true));
    if (flipX && flipY)
        p.drawImage(tile.width(), tile.height(), tile.mirrored(true, true));
    return out;
}

} // namespace

bool EmfPlusPlayer::gatherObject(quint16 flags, const ByteReader &data, QByteArray *store,
                                 ByteReader *whole)
{
    const quint16 key = flags & ~ep::ObjectContinued;
    const bool continued = flags & ep::ObjectContinued;
    if (m_continuedFlags != 0 && m_continuedFlags == key && m_continuedTotal < 0) {
        // The rest of a series that overran its size is dropped too.
        if (!continued)
            m_continuedFlags = 0;
        return false;
    }
    if (continued) {
        // The total size, then this record's part of the object.
        const qint64 total = data.u32(0);
        if (m_continuedFlags != key || m_continuedTotal != total) {
            m_continued.clear();
            m_continuedFlags = key;
            m_continuedTotal = total;
        }
        const qint64 part = data.size() - 4;
        if (!data.ok() || total > MaxContinuedObjectBytes || m_continued.size() + part > total) {
            m_continued.clear();
            m_continuedTotal = -1;
            return false;
        }
        m_continued.append(data.data() + 4, part);
        if (m_continued.size() < total)
            return false;
        // Some writers flag the last part as continued too.
    } else if (m_continuedFlags != 0 && m_continuedFlags == key) {
        // The last part: the object is whole.
        m_continued.append(data.data(), data.size());
        if (m_continued.size() > m_continuedTotal)
            m_continued.truncate(m_continuedTotal);
    } else {
        // Another object comes between: a series broken off is dropped.
        m_continued.clear();
        m_continuedFlags = 0;
        *whole = data;
        return true;
    }
    *store = std::exchange(m_continued, QByteArray());
    m_continuedFlags = 0;
    *whole = ByteReader(*store);
    return true;
}

bool EmfPlusPlayer::makeTexture(EmfPlusBrush *brush)
{
    if (!brush->texture)
        return true;
    const EmfPlusImage &image = *brush->texture;
    QTransform placed = brush->placed;
    QImage tile = image.bitmap;
    if (image.isMetafile()) {
        // One image pixel per world unit, as for bitmaps.
        const QRectF bounds = image.bounds;
        const double fit
                = std::min(1.0, MaxTextureSide / std::max(bounds.width(), bounds.height()));
        const QSize size(std::max(1, qRound(bounds.width() * fit)),
                         std::max(1, qRound(bounds.height() * fit)));
        tile = embeddedPage(image, size, m_canvas);
        placed = QTransform::fromScale(bounds.width() / size.width(),
                                       bounds.height() / size.height())
                 * placed;
    }
    if (tile.isNull())
        return false;
    // Clamp is drawn as a plain tile.
    brush->brush = QBrush(flippedTile(tile, brush->wrap));
    brush->brush.setTransform(placed);
    return true;
}

void EmfPlusPlayer::imageRecord(quint16 type, quint16 flags, const ByteReader &r)
{
    if (type == ep::SetInterpolationMode) {
        m_state.smoothImages = quint8(flags & 0xFF) != ep::InterpolationNearestNeighbor;
        return;
    }
    const quint8 id = ep::objectId(flags);
    const auto *image = object<std::shared_ptr<const EmfPlusImage>>(id);
    if (!image || !*image || !r.has(0, DestAt))
        return;
    const quint32 srcUnit = r.u32(SrcUnitAt);
    const QRectF src = readEmfPlusRect(r, SrcRectAt, false);
    QPointF corners[3];
    if (type == ep::DrawImage) {
        const bool compressed = flags & ep::Compressed;
        if (!r.has(DestAt, compressed ? 8 : 16))
            return;
        const QRectF d = readEmfPlusRect(r, DestAt, compressed);
        corners[0] = d.topLeft();
        corners[1] = QPointF(d.x() + d.width(), d.y());
        corners[2] = QPointF(d.x(), d.y() + d.height());
    } else {
        QVector<QPointF> points;
        if (r.u32(DestAt) != ep::ImagePointCount
            || !readPoints(r, PointsAt, ep::ImagePointCount, flags, &points))
            return;
        std::copy(points.cbegin(), points.cend(), corners);
    }
    drawImage(**image, src, srcUnit, corners);
}

void EmfPlusPlayer::drawImage(const EmfPlusImage &image, QRectF src, quint32 srcUnit,
                              const QPointF (&dest)[3])
{
    // The source in the image's own pixels.
    const double kx = pixelsPerUnit(srcUnit, image.dpiX), ky = pixelsPerUnit(srcUnit, image.dpiY);
    src = QRectF(src.x() * kx, src.y() * ky, src.width() * kx, src.height() * ky);
    const double v[] = {src.x(), src.y(), src.width(), src.height()};
    if (!std::all_of(std::begin(v), std::end(v), [](double x) { return std::isfinite(x); })
        || src.width() == 0 || src.height() == 0)
        return;
    for (const QPointF &p : dest) {
        if (!std::isfinite(p.x()) || !std::isfinite(p.y()))
            return;
    }
    // Source pixels to world units: the source rectangle onto the corners.
    const QPointF u = (dest[1] - dest[0]) / src.width(), w = (dest[2] - dest[0]) / src.height();
    const QTransform toWorld(u.x(), u.y(), w.x(), w.y(),
                             dest[0].x() - src.x() * u.x() - src.y() * w.x(),
                             dest[0].y() - src.x() * u.y() - src.y() * w.y());
    const QTransform toPicture = toWorld * total();
    if (!finiteTransform(toPicture) || toPicture.determinant() == 0)
        return;
    const QRectF picture(QPointF(0, 0), QSizeF(m_canvas->imageSize()));
    if (!toPicture.mapRect(src.normalized()).intersects(picture))
        return;

    QImage pixels = image.bitmap;
    QTransform pixelsToSource; // image pixels to source pixels
    if (image.isMetafile()) {
        // Refused too deep or once the shared budget is spent: nothing to
        // make a page or copy a backdrop for.
        if (m_canvas->exhausted() || !nestingAllowsAnother())
            return;
        // Played at about the size it is painted, within twice the picture.
        const double limit = std::min<double>(limits::MaxImageSide,
                                              2.0 * std::max(picture.width(), picture.height()));
        const double sx = std::hypot(toPicture.m11(), toPicture.m12()) * image.bounds.width();
        const double sy = std::hypot(toPicture.m21(), toPicture.m22()) * image.bounds.height();
        const double fit = std::min(
                1.0, std::sqrt(MaxEmbeddedPixels
                               / std::max(1.0, std::min(sx, limit) * std::min(sy, limit))));
        const QSize size(std::clamp(qRound(std::min(sx, limit) * fit), 1, int(limit)),
                         std::clamp(qRound(std::min(sy, limit) * fit), 1, int(limit)));
        pixelsToSource = QTransform::fromScale(image.bounds.width() / size.width(),
                                               image.bounds.height() / size.height())
                         * QTransform::fromTranslate(image.bounds.x(), image.bounds.y());
        // Played over what it is drawn on: raster operations in it combine
        // with the page.
        pixels = embeddedPage(image, size, m_canvas,
                              underPage(m_canvas->painter(), size, pixelsToSource * toPicture));
    }
    if (pixels.isNull())
        return;
    const QRectF part = pixelsToSource.inverted().mapRect(src.normalized()) & QRectF(pixels.rect());
    const QTransform paint = pixelsToSource * toPicture;
    if (part.isEmpty() || !m_canvas->charge(paint.mapRect(part)) || !begin())
        return;
    QPainter *p = m_canvas->painter();
    p->setTransform(paint);
    p->setRenderHint(QPainter::SmoothPixmapTransform, m_state.smoothImages);
    p->drawImage(part, pixels, part);
    p->setTransform(QTransform());
    p->setRenderHint(QPainter::SmoothPixmapTransform, true);
    end();
}

} // namespace metafile
