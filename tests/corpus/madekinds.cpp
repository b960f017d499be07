/*
 * Builds in memory the kinds of files the public suites lack, each with the picture it must show:
 * CMYK and YCCK JPEGs, BMPs with bit-field masks, and GIFs of many image blocks. A seeded gradient
 * picture feeds every builder. Each builder writes the bytes and then builds the reference from
 * the same quantised values it stored, so a reader is held only to what the file can express.
 * madeKinds returns every kind in a fixed order.
 */
#include "madekinds.h"

#include "gifimagedata.h"
#include "libjpegwriter.h"

#include <QRandomGenerator>
#include <QtEndian>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <vector>


namespace {

// Gradients, edges and a little grain: enough detail for a file of a few
// hundred KB, smooth enough to be reduced alike by any good scaler.
QImage picture(QSize size, bool alpha, int grain)
{
    QImage image(size, QImage::Format_ARGB32);
    // The fixed seed gives the same grain on every run, so the files and their references never
    // change between runs.
    QRandomGenerator random(7);
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x) {
            // Noise spans -grain..grain: with grain 24, bounded draws 0..48 and 24 is subtracted.
            const int noise = grain > 0 ? int(random.bounded(2 * grain + 1)) - grain : 0;
            auto clamp = [noise](int v) { return std::clamp(v + noise, 0, 255); };
            const bool band = (x / 40 + y / 40) % 2 == 0;
            // Red runs from 0 at the left edge to 255 at the right. The max(1, ...) keeps a
            // one-pixel-wide picture from dividing by zero.
            const int r = clamp(255 * x / std::max(1, size.width() - 1));
            const int g = clamp(band ? 255 * y / std::max(1, size.height() - 1) : 40);
            const int b = clamp(band ? 200 : 255 - r);
            const int a = alpha ? std::clamp(255 * (x + y) / (size.width() + size.height()) + 32,
                                             0, 255)
                                : 255;
            image.setPixel(x, y, qRgba(r, g, b, a));
        }
    }
    return image;
}

// ---- CMYK and YCCK JPEGs -------------------------------------------------

// Ink stored inverted, as Adobe writes it: 255 is no ink.
std::vector<uchar> invertedInk(const QImage &rgb)
{
    std::vector<uchar> cmyk;
    cmyk.reserve(std::size_t(rgb.width()) * rgb.height() * 4);
    for (int y = 0; y < rgb.height(); ++y) {
        for (int x = 0; x < rgb.width(); ++x) {
            const QRgb p = rgb.pixel(x, y);
            // Black is the largest channel, and the others are scaled up by it with rounding.
            // Example: (200, 100, 0) gives k 200 and inks 255, 128, 0, which the plain conversion
            // turns back into 200, 100, 0.
            const int k = std::max({qRed(p), qGreen(p), qBlue(p)});
            // A black pixel (k 0) would divide by zero, so all its inks are 255.
            auto ink = [k](int v) { return uchar(k > 0 ? (v * 255 + k / 2) / k : 255); };
            cmyk.push_back(ink(qRed(p)));
            cmyk.push_back(ink(qGreen(p)));
            cmyk.push_back(ink(qBlue(p)));
            cmyk.push_back(uchar(k));
        }
    }
    return cmyk;
}

QByteArray cmykJpeg(const QImage &rgb, bool ycck)
{
    testpictures::CmykJpegOptions options;
    options.ycck = ycck; // with Adobe's marker
    options.quality = 95;
    return testpictures::cmykJpegOf(testpictures::CmykPicture {rgb.size(), invertedInk(rgb), true},
                                    options);
}

// libjpeg's own decode of the file to inverted CMYK, then the plain
// conversion: each colour is its ink times the black, over 255.
QImage plainCmykDecode(const QByteArray &bytes)
{
    // The reference is decoded from the written bytes, so the loader is compared with the same
    // lossy data and not with the source picture.
    return testpictures::plainInversion(testpictures::cmykOfJpeg(bytes));
}

// ---- bit-field BMPs ------------------------------------------------------

struct Fields
{
    const char *name;
    int headerSize; // 40, 108 or 124
    int bits; // 16 or 32
    quint32 compression; // 0 none, 3 bit fields, 6 alpha bit fields
    std::array<quint32, 4> masks; // red, green, blue, alpha
    bool topDown;
};

// Counts set bits by clearing the lowest one on each pass: 0x07E0 gives 6.
int widthOf(quint32 mask)
{
    int n = 0;
    for (; mask; mask &= mask - 1)
        ++n;
    return n;
}

// Counts trailing zeros: 0x07E0 gives 5, and a zero mask gives 0.
int shiftOf(quint32 mask)
{
    int n = 0;
    while (mask && !(mask & 1u)) {
        mask >>= 1;
        ++n;
    }
    return n;
}

MadeKind fieldsBmp(const Fields &f, const QImage &source)
{
    const int width = source.width();
    const int height = source.height();
    // A 40-byte header holds no masks, so they follow it: three masks (12 bytes), or four (16
    // bytes) with alpha bit fields. The larger headers hold the masks inside.
    const int masksAfter = f.headerSize == 40 ? (f.compression == 6 ? 16 : 12) : 0;
    // Rows pad to 4 bytes: 301 pixels at 16 bits is 602 bytes, rounded up to 604.
    const qint64 stride = (qint64(width) * f.bits + 31) / 32 * 4;
    // With a 40-byte header the pixels start at 54 when plain, or at 66 after three masks.
    const int pixelsAt = 14 + f.headerSize + (f.compression == 0 ? 0 : masksAfter);
    QByteArray bytes(pixelsAt + stride * height, '\0');
    bytes[0] = 'B';
    bytes[1] = 'M';
    qToLittleEndian(quint32(bytes.size()), bytes.data() + 2);
    qToLittleEndian(quint32(pixelsAt), bytes.data() + 10);
    qToLittleEndian(quint32(f.headerSize), bytes.data() + 14);
    qToLittleEndian(qint32(width), bytes.data() + 18);
    qToLittleEndian(qint32(f.topDown ? -height : height), bytes.data() + 22);
    qToLittleEndian(quint16(1), bytes.data() + 26);
    qToLittleEndian(quint16(f.bits), bytes.data() + 28);
    qToLittleEndian(f.compression, bytes.data() + 30);
    // Without compression the masks are not written, yet the pixels below still follow them. They
    // must therefore match the layout a reader assumes for that bit count, as 0x7C00, 0x03E0,
    // 0x001F does for 16 bits.
    if (f.compression != 0) {
        // The masks sit at offset 54 either way: right after a 40-byte header, or inside the mask
        // fields of the larger headers.
        const int count = f.headerSize == 40 ? masksAfter / 4 : 4;
        for (int c = 0; c < count; ++c)
            qToLittleEndian(f.masks[std::size_t(c)], bytes.data() + 54 + 4 * c);
    }
    // With no alpha mask the reference is opaque RGB32, and every pixel's alpha stays 255.
    const bool alpha = f.masks[3] != 0;
    QImage reference(width, height, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        char *row = bytes.data() + pixelsAt + (f.topDown ? y : height - 1 - y) * stride;
        for (int x = 0; x < width; ++x) {
            const QRgb p = source.pixel(x, y);
            const std::array<int, 4> wanted {qRed(p), qGreen(p), qBlue(p), qAlpha(p)};
            std::array<int, 4> shown {0, 0, 0, 255};
            quint32 value = 0;
            for (std::size_t c = 0; c < 4; ++c) {
                const int bits = widthOf(f.masks[c]);
                if (bits == 0)
                    continue;
                const quint64 largest = (quint64(1) << bits) - 1;
                // Each channel is rounded into its field, then expanded back as a reader would.
                // Example: 200 into 5 bits is 24, shown as 197, so the reference holds 197.
                const quint64 v = (quint64(wanted[c]) * largest + 127) / 255;
                value |= quint32(v << shiftOf(f.masks[c]));
                shown[c] = int((v * 255 + largest / 2) / largest);
            }
            if (f.bits == 16)
                qToLittleEndian(quint16(value), row + 2 * x);
            else
                qToLittleEndian(value, row + 4 * x);
            reference.setPixel(x, y, qRgba(shown[0], shown[1], shown[2], shown[3]));
        }
    }
    return MadeKind {QString::fromLatin1(f.name), bytes, reference};
}

// ---- GIFs of several image blocks -----------------------------------------

// The picture in tiles, each an image block with its own colour table, none
// with a delay; then, when `later` is given, a second frame after a delay,
// which is not part of the still.
MadeKind tiledGif(const char *name, const QImage &source, int tile, bool withControl,
                  bool later)
{
    // 6 levels a channel: at most 216 colours in any tile.
    QImage reference(source.size(), QImage::Format_RGB32);
    for (int y = 0; y < source.height(); ++y) {
        for (int x = 0; x < source.width(); ++x) {
            const QRgb p = source.pixel(x, y);
            // Six levels per channel: 200 gives (1000 + 127) / 255 = 4, shown as 204.
            auto level = [](int v) { return (v * 5 + 127) / 255 * 51; };
            reference.setPixel(x, y, qRgb(level(qRed(p)), level(qGreen(p)), level(qBlue(p))));
        }
    }
    // The screen header gives width and height, then zero flags, background and aspect. There is
    // no global colour table, so every block carries its own.
    QByteArray out("GIF89a");
    auto put = [&out](int v) { out.append(char(v & 0xff)).append(char((v >> 8) & 0xff)); };
    put(source.width());
    put(source.height());
    out.append('\0').append('\0').append('\0');
    auto block = [&](const QRect &area, const QImage &from, int delay) {
        if (withControl || delay > 0) {
            out.append("\x21\xf9\x04\x04", 4); // no disposal
            put(delay);
            out.append('\0').append('\0');
        }
        out.append(',');
        put(area.left());
        put(area.top());
        put(area.width());
        put(area.height());
        out.append(char(0x80 | 7)); // a local table of 256
        // Colours enter the table in order of first use. A tile holds at most 216 colours, so each
        // index fits in a byte, and the table's unused entries are written as black.
        QList<QRgb> table;
        QByteArray indices;
        for (int y = area.top(); y <= area.bottom(); ++y) {
            for (int x = area.left(); x <= area.right(); ++x) {
                const QRgb p = from.pixel(x, y);
                qsizetype at = table.indexOf(p);
                if (at < 0) {
                    at = table.size();
                    table.append(p);
                }
                indices.append(char(at));
            }
        }
        for (int i = 0; i < 256; ++i) {
            const QRgb p = table.value(i);
            out.append(char(qRed(p))).append(char(qGreen(p))).append(char(qBlue(p)));
        }
        out.append(gifdata::imageData(8, indices.size(), 250,
                                      [&indices](qint64 i) { return uchar(indices[i]); }));
    };
    for (int y = 0; y < source.height(); y += tile) {
        for (int x = 0; x < source.width(); x += tile) {
            // The last tile waits before the next frame, which is not in the still.
            const bool last = x + tile >= source.width() && y + tile >= source.height();
            block(QRect(x, y, tile, tile) & source.rect(), reference, last && later ? 50 : 0);
        }
    }
    if (later) {
        // The second frame is the whole picture inverted, so a reader that shows it instead of the
        // still differs from the reference at every pixel.
        QImage inverted = reference;
        inverted.invertPixels();
        block(source.rect(), inverted, 0);
    }
    out.append(';');
    return MadeKind {QString::fromLatin1(name), out, reference};
}

} // namespace

QList<MadeKind> madeKinds()
{
    QList<MadeKind> kinds;
    // Smaller than the box, more than one read's worth of file.
    const QImage photo = picture(QSize(600, 450), false, 24);
    // Both JPEG kinds come from one grainy 600x450 picture.
    for (const bool ycck : {false, true}) {
        const QByteArray jpeg = cmykJpeg(photo, ycck);
        kinds.append({ycck ? QStringLiteral("made_ycck.jpg") : QStringLiteral("made_cmyk.jpg"),
                      jpeg, plainCmykDecode(jpeg)});
    }

    const QImage small = picture(QSize(301, 203), true, 0);
    const QImage large = picture(QSize(1200, 900), true, 0); // reduced for the box
    const std::array<Fields, 8> fields {{
            {"made_a1r5g5b5_v5.bmp", 124, 16, 3, {0x7C00, 0x03E0, 0x001F, 0x8000}, false},
            {"made_r5g6b5.bmp", 40, 16, 3, {0xF800, 0x07E0, 0x001F, 0}, false},
            {"made_x1r5g5b5_plain.bmp", 40, 16, 0, {0x7C00, 0x03E0, 0x001F, 0}, true},
            {"made_r3g3b3.bmp", 40, 16, 3, {0x01C0, 0x0038, 0x0007, 0}, false},
            {"made_a2r10g10b10_v5.bmp", 124, 32, 3,
             {0x3FF00000, 0x000FFC00, 0x000003FF, 0xC0000000}, true},
            {"made_x8r8g8b8_v4.bmp", 108, 32, 3, {0xFF0000, 0xFF00, 0xFF, 0}, false},
            {"made_a8r8g8b8_alphafields.bmp", 40, 32, 6, {0xFF0000, 0xFF00, 0xFF, 0xFF000000},
             true},
            {"made_r5g6b5_large.bmp", 40, 16, 3, {0xF800, 0x07E0, 0x001F, 0}, false},
    }};
    // Only a kind whose name contains "large" takes the 1200x900 picture; the others take the
    // 301x203 one.
    for (const Fields &f : fields)
        kinds.append(fieldsBmp(f, std::string_view(f.name).find("large") != std::string_view::npos ? large : small));

    const QImage tiles = picture(QSize(320, 240), false, 0);
    // The 40-pixel tiles over 320x240 make 48 blocks, each with a control block; the last block
    // delays before the inverted frame.
    kinds.append(tiledGif("made_tiles.gif", tiles, 32, false, false));
    kinds.append(tiledGif("made_tiles_then_frame.gif", tiles, 40, true, true));
    return kinds;
}
