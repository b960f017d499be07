/*
 * Handles the EMF records that carry bitmaps, and gradient fills, for EmfPlayer. dib finds the
 * bitmap info and bits inside a record through their offset and size fields and decodes them with
 * m_dibs under the current palette. bitmapRecord reads each record's destination, source and
 * raster operation, adjusts the image for constant alpha or colour-key transparency, and draws it
 * through the canvas. gradientFill maps the vertices through the canvas transform and fills
 * triangles with their mean colour or rectangles with a linear gradient.
 */
#include "display/metafile/emfplayer.h"

#include "display/metafile/emfrecordtypes.h"
#include "display/metafile/gdicanvas.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace metafile {

namespace {

// Keeps the high byte of each 16-bit channel, so 0xFF00 gives 255 and 0x80FF gives 128.
QColor vertexColor(const ByteReader &r, qint64 off)
{
    return QColor(r.u16(off) >> 8, r.u16(off + 2) >> 8, r.u16(off + 4) >> 8);
}

} // namespace

QImage EmfPlayer::dib(const ByteReader &r, qint64 offBmiAt, bool keepAlpha)
{
    // The usage field sits just before the bitmap offsets, except in
    // StretchDIBits / SetDIBitsToDevice, where it follows them.
    const quint32 usage = offBmiAt == 48 ? r.u32(64) : r.u32(offBmiAt - 4);
    // The usage flag and the palette current at this record go to m_dibs before decoding.
    m_dibs.setColorSource(usage == 1, m_canvas->state().palette);
    const qint64 offBmi = r.u32(offBmiAt), cbBmi = r.u32(offBmiAt + 4);
    const qint64 offBits = r.u32(offBmiAt + 8), cbBits = r.u32(offBmiAt + 12);
    // A null image comes back when the info block is empty or either block lies outside the
    // record.
    if (!r.ok() || cbBmi == 0 || !r.has(offBmi, cbBmi) || !r.has(offBits, cbBits))
        return {};
    return m_dibs.decode(r.sub(offBmi, cbBmi), r.sub(offBits, cbBits), keepAlpha);
}

void EmfPlayer::bitmapRecord(quint32 type, const ByteReader &r)
{
    GdiCanvas &c = *m_canvas;
    QRectF dest, src;
    quint32 rop = 0x00CC0020;
    QImage image;
    bool bottomUpSource = false;
    double opacity = 1;
    switch (type) {
    case BITBLT:
    case STRETCHBLT:
    case MASKBLT:
    case ALPHABLEND:
    case TRANSPARENTBLT: {
        // Destination is x, y, width and height; the source size copies the destination unless the
        // type stretches, when it comes from 100 and 104.
        dest = QRectF(r.s32(24), r.s32(28), r.s32(32), r.s32(36));
        rop = r.u32(40);
        const bool stretch = type == STRETCHBLT || type == ALPHABLEND || type == TRANSPARENTBLT;
        const double cxSrc = stretch ? r.s32(100) : dest.width();
        const double cySrc = stretch ? r.s32(104) : dest.height();
        src = QRectF(r.s32(44), r.s32(48), cxSrc, cySrc);
        if (!r.ok())
            return;
        // 88 is the info-block size, at 84 + 4.
        if (r.u32(88) == 0 && (type == BITBLT || type == STRETCHBLT)) {
            c.patBlt(dest, rop); // no source: a pattern operation
            return;
        }
        if (type == ALPHABLEND) {
            // Byte 42 gives constant opacity, so 128 is about 0.5; bit 0 of byte 43 makes dib keep
            // alpha.
            opacity = r.u8(42) / 255.0;
            image = dib(r, 84, r.u8(43) & 1);
            if (image.format() == QImage::Format_ARGB32) {
                // The source is premultiplied; keep it valid as such.
                for (int y = 0; y < image.height(); ++y) {
                    QRgb *line = reinterpret_cast<QRgb *>(image.scanLine(y));
                    for (int x = 0; x < image.width(); ++x) {
                        const int a = qAlpha(line[x]);
                        // Alpha 100 with red 200 becomes red 100, so the premultiplied
                        // reinterpretation stays valid.
                        line[x] = qRgba(std::min(qRed(line[x]), a), std::min(qGreen(line[x]), a),
                                        std::min(qBlue(line[x]), a), a);
                    }
                }
                image.reinterpretAsFormat(QImage::Format_ARGB32_Premultiplied);
            }
            rop = 0x00CC0020;
        } else if (type == TRANSPARENTBLT) {
            image = dib(r, 84);
            if (!image.isNull()) {
                // The field at 40 is the colour key; matching RGB turns transparent, alpha
                // ignored.
                const QRgb key = colorFromRef(rop).rgb();
                image = image.convertToFormat(QImage::Format_ARGB32);
                for (int y = 0; y < image.height(); ++y) {
                    QRgb *line = reinterpret_cast<QRgb *>(image.scanLine(y));
                    for (int x = 0; x < image.width(); ++x)
                        if ((line[x] & 0xFFFFFF) == (key & 0xFFFFFF))
                            line[x] = 0;
                }
            }
            rop = 0x00CC0020;
        } else {
            image = dib(r, 84);
        }
        break;
    }
    case SETDIBITSTODEVICE:
        dest = QRectF(r.s32(24), r.s32(28), r.s32(40), r.s32(44));
        src = QRectF(r.s32(32), r.s32(36), r.s32(40), r.s32(44));
        image = dib(r, 48);
        // Only known after decoding, so read straight after dib.
        bottomUpSource = m_dibs.lastWasBottomUp();
        break;
    case STRETCHDIBITS:
        dest = QRectF(r.s32(24), r.s32(28), r.s32(72), r.s32(76));
        src = QRectF(r.s32(32), r.s32(36), r.s32(40), r.s32(44));
        rop = r.u32(68);
        image = dib(r, 48);
        bottomUpSource = m_dibs.lastWasBottomUp();
        break;
    default:
        return;
    }
    if (image.isNull() || !r.ok())
        return;
    if (bottomUpSource) // the source rectangle counts from the bottom row
        src.moveTop(image.height() - src.top() - src.height());
    c.painter()->setOpacity(opacity);
    const bool blit = type == BITBLT || type == MASKBLT || type == SETDIBITSTODEVICE;
    c.drawImage(dest, image, src, rop, blit);
    c.painter()->setOpacity(1);
}

void EmfPlayer::gradientFill(const ByteReader &r)
{
    const qint64 nVer = r.u32(24), nTri = r.u32(28);
    const quint32 mode = r.u32(32);
    if (!r.ok() || nVer > 100000 || nTri > 100000
        || !r.has(36, nVer * 16 + nTri * (mode == 2 ? 12 : 8)))
        return;
    GdiCanvas &c = *m_canvas;
    const QTransform t = c.transform();
    auto vertex = [&](quint32 i) {
        return pointL(r, 36 + 16 * qint64(i));
    };
    auto color = [&](quint32 i) {
        return vertexColor(r, 36 + 16 * qint64(i) + 8);
    };
    const qint64 base = 36 + nVer * 16;
    for (qint64 k = 0; k < nTri; ++k) {
        if (mode == 2) {
            const quint32 a = r.u32(base + 12 * k), b = r.u32(base + 12 * k + 4),
                          d = r.u32(base + 12 * k + 8);
            if (a >= nVer || b >= nVer || d >= nVer)
                continue;
            // Triangles take the mean of their corner colours.
            const QColor ca = color(a), cb = color(b), cd = color(d);
            // Red corners 255, 0, 0 give 85.
            const QColor mean((ca.red() + cb.red() + cd.red()) / 3,
                              (ca.green() + cb.green() + cd.green()) / 3,
                              (ca.blue() + cb.blue() + cd.blue()) / 3);
            QPainterPath path;
            path.addPolygon(QPolygonF({vertex(a), vertex(b), vertex(d)}));
            path.closeSubpath();
            c.fillImagePath(t.map(path), mean);
        } else {
            const quint32 a = r.u32(base + 8 * k), b = r.u32(base + 8 * k + 4);
            if (a >= nVer || b >= nVer)
                continue;
            const QPointF pa = vertex(a), pb = vertex(b);
            QPainterPath path;
            path.addRect(QRectF(pa, pb).normalized());
            const QPointF ia = t.map(pa);
            // Mode 0 runs along x, others along y; both ends use the path's transform.
            const QPointF ib = t.map(mode == 0 ? QPointF(pb.x(), pa.y()) : QPointF(pa.x(), pb.y()));
            QLinearGradient gradient(ia, ib);
            gradient.setColorAt(0, color(a));
            gradient.setColorAt(1, color(b));
            c.fillImagePath(t.map(path), gradient);
        }
    }
}

} // namespace metafile
