/*
 * Builds EMF+ files in memory with the testmf writers, renders them, and checks the picture by
 * probing colours or scanning the whole image. The checks cover bitmap pixel formats decoded a row
 * at a time, and bitmaps and embedded metafiles drawn by DrawImage and DrawImagePoints. They also
 * cover texture brushes, objects split over continued records, the nesting and fan-out limits, and
 * malformed input that must leave the page blank. The anonymous-namespace helpers return raw
 * record bytes, which are concatenated in drawing order, so an object record must come before the
 * draw that names its id. Each data-driven slot pairs a _data function that builds rows with a
 * test that fetches them.
 */
#include "metafiletesting.h"
#include "pictures/builtinformats.h"
#include "pictures/metafile/bytereader.h"
#include "pictures/metafile/emf/emfrecordtypes.h"
#include "pictures/metafile/emfplus/emfplusconstants.h"
#include "pictures/metafile/emfplus/objects/emfplusimages.h"
#include "pictures/metafile/gdi/gdiconstants.h"
#include "pictures/metafile/metafilerenderer.h"
#include "pictures/metafile/wmf/wmfrecordtypes.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QtEndian>
#include <QTest>

using namespace testmf;
namespace mf = metafile;
namespace ep = metafile::emfplus;
namespace pf = metafile::emfplus::pixelformat;

namespace {

// Opaque ARGB values, the form fillRect writes as a literal colour when its flags carry
// ep::ColorBrush.
constexpr quint32 Red = 0xFFFF0000, Blue = 0xFF0000FF, Black = 0xFF000000;

// The object record's flags hold the object type in the high byte and the id in the low byte, so
// ids run 0..255; reusing an id replaces the earlier object, as the nesting files do with id 0.
QByteArray imageObject(quint8 id, const QByteArray &image)
{
    return plusRecord(ep::Object, (ep::ImageObject << 8) | id, image);
}

// DrawImage of the whole source (in pixels) into a destination rectangle.
QByteArray drawImage(quint8 id, QRectF src, QRectF dest)
{
    // The flags carry only the image id. The data starts with two 32-bit words: the
    // image-attributes id (0 here; the scanned page passes 1) and the unit of the source
    // rectangle. Source and destination rectangles follow as four floats each.
    return plusRecord(ep::DrawImage, id,
                      le32s({0, ep::UnitPixel})
                              + floats({float(src.x()), float(src.y()), float(src.width()),
                                        float(src.height())})
                              + floats({float(dest.x()), float(dest.y()), float(dest.width()),
                                        float(dest.height())}));
}

// Draws one rectangle (the count word 1). With ep::ColorBrush in the flags, brush is an ARGB
// colour. With flags 0, as in the texture row, it is a brush object id.
QByteArray fillRect(quint16 flags, quint32 brush, QRectF r)
{
    return plusRecord(
            ep::FillRects, flags,
            le32s({brush, 1})
                    + floats({float(r.x()), float(r.y()), float(r.width()), float(r.height())}));
}

// Fills row-major: entry i goes to column i % width, row i / width, so in a 2x2 image entry 3
// lands at (1, 1).
QImage pixels(QSize size, const QVector<QRgb> &colors)
{
    QImage out(size, QImage::Format_ARGB32);
    for (int i = 0; i < colors.size(); ++i)
        out.setPixel(i % size.width(), i / size.width(), colors[i]);
    return out;
}

// A 2x2 picture: red, green on top, blue, yellow below.
QImage quad()
{
    // The probes of quadProbes rely on this order: (0,0) red, (1,0) green, (0,1) blue, (1,1)
    // yellow.
    return pixels(QSize(2, 2),
                  {qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255), qRgb(255, 255, 0)});
}

QByteArray emfPlusFile(const QByteArray &records)
{
    // Every EMF+ record sits in one GDI comment after a header that is not dual, so no GDI drawing
    // accompanies it.
    EmfWriter w = emf400();
    w.add(mf::GDICOMMENT, plusComment(plusHeader(false) + records));
    return w.finish();
}

// An EMF whose GDI records fill the top-left quarter of its frame.
QByteArray quarterEmf(QColor color)
{
    EmfWriter w = emf400();
    emfSolidBrush(w, 1, color);
    // The rectangle spans 0..200 on both axes, which leaves three quarters of the 400-unit frame
    // undrawn; embedded, they stay transparent, so whatever was under them still shows.
    w.add(mf::RECTANGLE, le32s({0, 0, 200, 200}));
    return w.finish();
}

QByteArray png(const QImage &image)
{
    // Encodes through a QBuffer on the returned array; if saving fails, the result is empty.
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return out;
}

quint32 crc32(const QByteArray &bytes)
{
    // The reflected CRC-32 used by PNG chunks. Each byte is XORed into the low bits, then eight
    // shifts fold in 0xEDB88320 whenever the low bit was 1. The expression 0 - (crc & 1) is all
    // ones or all zeros, so the mask picks the polynomial without a branch.
    quint32 crc = 0xFFFFFFFF;
    for (char c : bytes) {
        crc ^= quint8(c);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320 & (0 - (crc & 1)));
    }
    return ~crc;
}

// A small PNG whose header claims a picture of the given size.
QByteArray pngClaiming(QSize size)
{
    // In a PNG the 8-byte signature and the 4-byte chunk length put the IHDR type at 12, the width
    // and height at 16, and the CRC after the 13 data bytes at 29. The CRC covers type and data,
    // the 17 bytes from 12.
    constexpr int IhdrAt = 12, SizeAt = 16, CrcAt = 29;
    QByteArray out = png(quad());
    // Both values become big-endian 32-bit fields by hex formatting; 60000 becomes 0000ea60.
    const QByteArray wh
            = QByteArray::fromHex(QByteArray::number(size.width(), 16).rightJustified(8, '0')
                                  + QByteArray::number(size.height(), 16).rightJustified(8, '0'));
    out.replace(SizeAt, 8, wh);
    const quint32 crc = crc32(out.mid(IhdrAt, CrcAt - IhdrAt));
    // Without the recomputed CRC a decoder could reject the chunk before ever seeing the claimed
    // size. The pixel data stays the real 2x2 quad, so only the header lies.
    out.replace(CrcAt, 4, QByteArray::fromHex(QByteArray::number(crc, 16).rightJustified(8, '0')));
    return out;
}

// An object's data split over records flagged as continued: the total
// size, then each part.
QByteArray continued(quint16 objectFlags, const QByteArray &data, int parts)
{
    QByteArray out;
    // The part size is rounded up. For example, 10 bytes in 3 parts gives step 4 and parts of 4, 4
    // and 2 bytes. Every part but the last is flagged ObjectContinued and prefixed with the
    // object's full size; the last carries neither flag nor size.
    const int step = (data.size() + parts - 1) / parts;
    for (int i = 0; i < parts; ++i) {
        const QByteArray part = data.mid(i * step, step);
        out += i + 1 < parts ? plusRecord(ep::Object, objectFlags | ep::ObjectContinued,
                                          le32s({data.size()}) + part)
                             : plusRecord(ep::Object, objectFlags, part);
    }
    return out;
}

// An EMF+ file at a nesting level: it draws the level below over its whole
// frame, then its marker square at x = 40 * level.
QByteArray nested(int level, int fanOut = 1)
{
    // Builds from the innermost level outward. Each level above 0 embeds the full bytes of the
    // level below as image 0, so the file grows with every level. It draws that image fanOut times
    // over the whole 400x400 frame before its own square, so the square stays on top.
    QByteArray records;
    if (level > 0) {
        records += imageObject(
                0, plusMetafileImage(ep::MetafileEmfPlusOnly, nested(level - 1, fanOut)));
        for (int i = 0; i < fanOut; ++i)
            records += drawImage(0, QRectF(0, 0, 400, 400), QRectF(0, 0, 400, 400));
    }
    // Level 6 puts its square at x 240..270; level 0 puts it at 0..30, so the squares never
    // overlap.
    records += fillRect(ep::ColorBrush, Black, QRectF(40 * level, 0, 30, 30));
    return emfPlusFile(records);
}

// A scanned page as GDI+ keeps it: a placeable WMF (bounds 0,0 to
// 4531,2971 at 576 units an inch, padded to 24 bytes) whose only drawing is
// a 1-bit DIB of 755 x 495 stretched over its window with SRCAND. The DIB
// is white but for its left half and its top 100 rows.
QByteArray scannedPageWmf()
{
    // Where rows is true the DIB is white. That is the right half (x from 377) below row 100.
    // ANDed with the white page, the false bits become the black parts the probes look for.
    constexpr int Width = 755, Height = 495;
    constexpr int SetMapMode = 0x0103, SetWindowOrg = 0x020B, SetWindowExt = 0x020C,
                  DibStretchBlt = 0x0B41, Anisotropic = 8;
    QVector<QVector<bool>> rows(Height, QVector<bool>(Width, true));
    for (int y = 0; y < Height; ++y)
        for (int x = 0; x < Width; ++x)
            rows[y][x] = x >= Width / 2 && y >= 100;
    // Bounds and units per inch of the placeable header; the window below spans the same 4531 x
    // 2971.
    WmfWriter wmf(QRect(0, 0, 4531, 2971), 576);
    wmf.add(SetMapMode, {Anisotropic});
    wmf.add(SetWindowOrg, {0, 0});
    // WMF records list parameters in reverse, y before x, so this is a 4531-wide, 2971-high
    // window.
    wmf.add(SetWindowExt, {2971, 4531});
    // rop, source height, width, y, x, destination height, width, y, x
    wmf.addRaw(DibStretchBlt, le32s({mf::gdi::rop3::SrcAnd})
                                      + le16s({Height, Width, 0, 0, 2971, 4531, 0, 0})
                                      + dib1(rows));
    QByteArray bytes = wmf.finish();
    // The placeable header is 22 bytes; two zero bytes after it give the 24-byte layout GDI+
    // writes.
    constexpr int PlaceableSize = 22;
    bytes.insert(PlaceableSize, 2, '\0');
    return bytes;
}

// An image object holding a placeable WMF padded to 24 bytes, its size
// counted as GDI+ counts it: without the placeable header and the pad.
QByteArray placeableWmfImage(const QByteArray &padded)
{
    // A metafile image starts with version, image type, metafile type and data size as 32-bit
    // words, as the malformed row in hostile_data spells out, so the size sits at offset 12. A
    // 1000-byte padded file is declared as 976.
    constexpr int SizeAt = 12, Uncounted = 24;
    QByteArray image = plusMetafileImage(ep::MetafileWmfPlaceable, padded);
    return image.replace(SizeAt, 4, le32s({padded.size() - Uncounted}));
}

bool allWhite(const QImage &img)
{
    // qRgb gives alpha 255, so a transparent pixel also fails the test, as well as any ink.
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (img.pixel(x, y) != qRgb(255, 255, 255))
                return false;
    return true;
}

} // namespace

// Lets QVector<Probe> serve as a QTest column type in drawing_data.
Q_DECLARE_METATYPE(QVector<Probe>)

class TestMetafilePlusImage : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // QTest runs this once before the first test function, so the formats are registered before
    // any row renders.
    void initTestCase() { registerBuiltInImageFormats(); }

    void pixelFormats_data();
    void pixelFormats();
    void drawing_data();
    void drawing();
    void nestingStopsAtTheDepthLimit();
    void fanOutStopsAtTheBudget();
    void scannedPageAsPlaceableWmf();
    void embeddedEmfLandsOnItsPoints();
    void hostile_data();
    void hostile();
};

void TestMetafilePlusImage::pixelFormats_data()
{
    // Each row decodes a single row of pixels of the given width and stride.
    QTest::addColumn<quint32>("format");
    QTest::addColumn<int>("width");
    QTest::addColumn<qint64>("stride");
    QTest::addColumn<QByteArray>("data"); // palette (if indexed) and rows
    QTest::addColumn<QVector<QRgb>>("expected"); // first row; empty: refused

    // An EMF+ palette: a flags word, an entry count, then ARGB entries. Here the flags are 0 and
    // the three entries are black, white and red.
    const QByteArray palette = le32s({0, 3, 0xFF000000, 0xFFFFFFFF, Red});
    QTest::newRow("1 bpp indexed")
            << pf::Indexed1 << 8 << qint64(4) << palette + QByteArray::fromHex("81000000")
            << QVector<QRgb> {0xFFFFFFFF, 0xFF000000, 0xFF000000, 0xFF000000,
                              0xFF000000, 0xFF000000, 0xFF000000, 0xFFFFFFFF};
    // Only three palette entries exist, so the third pixel's index falls past them and the row
    // expects black.
    QTest::newRow("4 bpp indexed, index past the palette is black")
            << pf::Indexed4 << 3 << qint64(4) << palette + QByteArray::fromHex("2190 0000")
            << QVector<QRgb> {Red, 0xFFFFFFFF, 0xFF000000};
    // With palette flags 0, the alpha bytes 0x00 and 0x80 in the entries are dropped, and both
    // pixels come out opaque red and blue.
    QTest::newRow("8 bpp indexed, alpha only with the palette's flag")
            << pf::Indexed8 << 2 << qint64(4)
            << le32s({0, 2, 0x00FF0000, 0x800000FF}) + QByteArray::fromHex("0001 0000")
            << QVector<QRgb> {Red, Blue};
    // 0x7C00 sets all five red bits of a 555 pixel; the second word only pads the row to the
    // 4-byte stride.
    QTest::newRow("16 bpp 555, 565, 1555")
            << pf::Rgb555 << 1 << qint64(4) << le16s({0x7C00, 0}) << QVector<QRgb> {Red};
    QTest::newRow("16 bpp 565") << pf::Rgb565 << 2 << qint64(4) << le16s({0x07E0, 0x001F})
                                << QVector<QRgb> {0xFF00FF00, Blue};
    // The top bit is the alpha: 0x001F without it is transparent blue, 0x801F is opaque blue.
    QTest::newRow("16 bpp 1555") << pf::Argb1555 << 2 << qint64(4) << le16s({0x001F, 0x801F})
                                 << QVector<QRgb> {0x000000FF, Blue};
    // 24-bit pixels are stored blue, green, red, so bytes 00 00 ff are pure red; the fourth byte
    // pads to the stride.
    QTest::newRow("24 bpp") << pf::Rgb24 << 1 << qint64(4) << QByteArray::fromHex("0000ff00")
                            << QVector<QRgb> {Red};
    QTest::newRow("32 bpp rgb ignores alpha")
            << pf::Rgb32 << 1 << qint64(4) << le32s({0x00FF0000}) << QVector<QRgb> {Red};
    QTest::newRow("32 bpp argb") << pf::Argb32 << 1 << qint64(4) << le32s({0x80FF0000})
                                 << QVector<QRgb> {0x80FF0000};
    // Red 0x80 at alpha 0x80 is full red once un-premultiplied, hence 0x80FF0000.
    QTest::newRow("32 bpp premultiplied")
            << pf::Pargb32 << 1 << qint64(4) << le32s({0x80800000}) << QVector<QRgb> {0x80FF0000};
    // Two 24-bit pixels need 6 bytes, more than the 4-byte stride, so the decoder must refuse.
    QTest::newRow("stride shorter than a row")
            << pf::Rgb24 << 2 << qint64(4) << QByteArray(8, 0) << QVector<QRgb> {};
    // One row of two ARGB pixels needs 8 bytes, but only 7 are given.
    QTest::newRow("rows past the data")
            << pf::Argb32 << 2 << qint64(8) << QByteArray(7, 0) << QVector<QRgb> {};
    // The palette claims 200 entries and no entries follow.
    QTest::newRow("palette past the data")
            << pf::Indexed8 << 1 << qint64(4) << le32s({0, 200}) << QVector<QRgb> {};
    QTest::newRow("48 bpp not drawn")
            << 0x0010300Cu << 1 << qint64(8) << QByteArray(8, 0) << QVector<QRgb> {};
}

void TestMetafilePlusImage::pixelFormats()
{
    QFETCH(quint32, format);
    QFETCH(int, width);
    QFETCH(qint64, stride);
    QFETCH(QByteArray, data);
    QFETCH(QVector<QRgb>, expected);
    // Height is always 1. Converting to ARGB32 gives unpremultiplied values to compare with
    // expected.
    const QImage img = mf::decodeEmfPlusPixels(mf::ByteReader(data), width, 1, stride, format)
                               .convertToFormat(QImage::Format_ARGB32);
    // A null image must pair with an empty expected row, and a decoded one with a non-empty row.
    QCOMPARE(img.isNull(), expected.isEmpty());
    for (int x = 0; x < expected.size(); ++x) {
        const QRgb got = img.pixel(x, 0);
        // Alpha may differ by 2. Colour is compared only when the decoded pixel is not fully
        // transparent, as in the 1555 row, where a transparent pixel carries no colour worth
        // checking.
        QVERIFY2(qAbs(qAlpha(got) - qAlpha(expected[x])) <= 2
                         && (qAlpha(got) == 0 || near(got, QColor::fromRgb(expected[x]), 2)),
                 qPrintable(QStringLiteral("pixel %1 is #%2").arg(x).arg(got, 8, 16)));
    }
}

void TestMetafilePlusImage::drawing_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QVector<Probe>>("probes");

    // The 2x2 quad stretched over 100..300 makes each texel 100 pixels square, so 150 and 250 hit
    // texel centres. 50 and 350 fall outside and stay white. 105 and 295 sit just inside the
    // corners, where blurred scaling would mix in white or neighbouring texels.
    const QVector<Probe> quadProbes
            = {{{150, 150}, Qt::red},    {{250, 150}, Qt::green}, {{150, 250}, Qt::blue},
               {{250, 250}, Qt::yellow}, {{50, 50}, Qt::white},   {{350, 350}, Qt::white},
               {{105, 105}, Qt::red},    {{295, 295}, Qt::yellow}};
    QTest::newRow("argb bitmap scaled into a rectangle, sharp") << emfPlusFile(
            plusRecord(ep::SetInterpolationMode, ep::InterpolationNearestNeighbor, {})
            + imageObject(3, plusArgbImage(quad()))
            + drawImage(3, QRectF(0, 0, 2, 2), QRectF(100, 100, 200, 200)))
                                                                << quadProbes;
    // At 96 dpi one pixel is 0.75 point, so the source is column 1, rows 0..1. Drawn into 100x200
    // and translated by 100, green fills 100..200 x 0..100, yellow lies below, and x = 50 and 250
    // miss it.
    QTest::newRow("source part in points, world transform")
            << emfPlusFile(imageObject(3, plusArgbImage(quad()))
                           + plusRecord(ep::TranslateWorldTransform, 0, floats({100, 0}))
                           // One pixel is 0.75 point at 96 dpi: the right column.
                           + plusRecord(ep::DrawImage, 3,
                                        le32s({0, ep::UnitPoint}) + floats({0.75f, 0, 0.75f, 1.5f})
                                                + floats({0, 0, 100, 200})))
            << QVector<Probe> {{{150, 50}, Qt::green},
                               {{150, 150}, Qt::yellow},
                               {{50, 50}, Qt::white},
                               {{250, 50}, Qt::white}};
    // A 2x1 Indexed4 bitmap with a two-entry palette; its first byte picks entry 0 then entry 1,
    // so stretched to 400 pixels the left half is red and the right blue.
    QTest::newRow("indexed bitmap with a palette")
            << emfPlusFile(
                       imageObject(0, plusPixelImage(QSize(2, 1), 4, pf::Indexed4,
                                                     QByteArray::fromHex("01000000"), {Red, Blue}))
                       + drawImage(0, QRectF(0, 0, 2, 1), QRectF(0, 0, 400, 400)))
            << QVector<Probe> {{{50, 200}, Qt::red}, {{350, 200}, Qt::blue}};
    QTest::newRow("png compressed bitmap")
            << emfPlusFile(imageObject(1, plusCompressedImage(QSize(2, 2), png(quad())))
                           + drawImage(1, QRectF(0, 0, 2, 2), QRectF(100, 100, 200, 200)))
            << quadProbes;
    // A quarter turn: the image's top edge runs down the right side.
    QTest::newRow("draw image points: a quarter turn")
            << emfPlusFile(imageObject(2, plusArgbImage(quad()))
                           + plusRecord(ep::DrawImagePoints, 2,
                                        le32s({0, ep::UnitPixel}) + floats({0, 0, 2, 2})
                                                + le32s({ep::ImagePointCount})
                                                + floats({300, 100, 300, 300, 100, 100})))
            << QVector<Probe> {{{250, 150}, Qt::red},   {{250, 250}, Qt::green},
                               {{150, 150}, Qt::blue},  {{150, 250}, Qt::yellow},
                               {{350, 200}, Qt::white}, {{50, 200}, Qt::white}};
    // The Compressed flag stores the points as 16-bit integers. Top-left goes to (100,100),
    // top-right to (300,100), bottom-left to (200,300), so every row shifts right as it goes down:
    // the lower texels sit 50 pixels further right than the upper ones.
    QTest::newRow("draw image points: sheared, compressed points")
            << emfPlusFile(imageObject(2, plusArgbImage(quad()))
                           + plusRecord(ep::DrawImagePoints, ep::Compressed | 2,
                                        le32s({0, ep::UnitPixel}) + floats({0, 0, 2, 2})
                                                + le32s({ep::ImagePointCount})
                                                + le16s({100, 100, 300, 100, 200, 300})))
            << QVector<Probe> {{{175, 150}, Qt::red},   {{275, 150}, Qt::green},
                               {{225, 250}, Qt::blue},  {{325, 250}, Qt::yellow},
                               {{110, 280}, Qt::white}, {{350, 120}, Qt::white}};
    // The embedded 400-unit frame is drawn at half size into 200..400 x 0..200. Its blue quarter
    // lands on 200..300 x 0..100, over the red strip. The rest is transparent, so (350,50) stays
    // red and (250,150) white.
    QTest::newRow("embedded emf drawn as an image, transparent around")
            << emfPlusFile(imageObject(0, plusMetafileImage(ep::MetafileEmf, quarterEmf(Qt::blue)))
                           + fillRect(ep::ColorBrush, Red, QRectF(0, 0, 400, 100))
                           + drawImage(0, QRectF(0, 0, 400, 400), QRectF(200, 0, 200, 200)))
            << QVector<Probe> {{{250, 50}, Qt::blue},
                               {{350, 50}, Qt::red},
                               {{250, 150}, Qt::white},
                               {{100, 50}, Qt::red}};
    {
        // The rectangle's parameters are reversed too: bottom, right, top, left, so it covers
        // 0..200. Drawn at half size into 0..200 x 200..400, it lands on 0..100 x 200..300.
        constexpr quint16 CreateBrush = 0x02FC, SelectObject = 0x012D, Rectangle = 0x041B;
        WmfWriter wmf(QRect(0, 0, 400, 400), 96);
        wmf.add(CreateBrush, {int(mf::gdi::brush::Solid), 0xFF00, 0, 0}).add(SelectObject, {0});
        wmf.add(Rectangle, {200, 200, 0, 0});
        const QVector<Probe> probes
                = {{{50, 250}, Qt::green}, {{150, 350}, Qt::white}, {{50, 50}, Qt::white}};
        QTest::newRow("embedded placeable wmf") << emfPlusFile(
                imageObject(0, plusMetafileImage(ep::MetafileWmfPlaceable, wmf.finish()))
                + drawImage(0, QRectF(0, 0, 400, 400), QRectF(0, 200, 200, 200)))
                                                << probes;
        // Two bytes of padding after the placeable header, as GDI+ writes it.
        constexpr int PlaceableSize = 22;
        // The probes are shared with the unpadded row, so padding must not shift the drawing.
        QByteArray padded = wmf.finish();
        padded.insert(PlaceableSize, 2, '\0');
        QTest::newRow("embedded placeable wmf, padded")
                << emfPlusFile(imageObject(0, placeableWmfImage(padded))
                               + drawImage(0, QRectF(0, 0, 400, 400), QRectF(0, 200, 200, 200)))
                << probes;
        // Typed as a plain WMF, its bytes still say placeable and padded.
        QTest::newRow("embedded wmf, placeable and padded")
                << emfPlusFile(imageObject(0, plusMetafileImage(ep::MetafileWmf, padded))
                               + drawImage(0, QRectF(0, 0, 400, 400), QRectF(0, 200, 200, 200)))
                << probes;
    }
    {
        // Texels 50 pixels wide through the world transform; flipped
        // along x, the columns run red, blue, blue, red.
        const QByteArray checker = plusArgbImage(pixels(
                QSize(2, 2), {qRgb(255, 0, 0), qRgb(0, 0, 255), qRgb(0, 0, 255), qRgb(255, 0, 0)}));
        // The world scale makes each texel 50 pixels. Brush 0 tiles 0..200 x 0..100, and brush 1,
        // flipped along x, fills 0..200 x 200..300. The gap at y 100..200 stays white.
        QTest::newRow("texture brush fill, tiled and flipped")
                << emfPlusFile(plusRecord(ep::Object, ep::BrushObject << 8,
                                          plusTextureBrush(ep::WrapTile, checker))
                               + plusRecord(ep::Object, (ep::BrushObject << 8) | 1,
                                            plusTextureBrush(ep::WrapTileFlipX, checker))
                               + plusRecord(ep::ScaleWorldTransform, 0, floats({50, 50}))
                               + fillRect(0, 0, QRectF(0, 0, 4, 2))
                               + fillRect(0, 1, QRectF(0, 4, 4, 2)))
                << QVector<Probe> {
                           {{25, 25}, Qt::red},    {{75, 25}, Qt::blue},  {{125, 25}, Qt::red},
                           {{25, 75}, Qt::blue},   {{25, 225}, Qt::red},  {{75, 225}, Qt::blue},
                           {{125, 225}, Qt::blue}, {{175, 225}, Qt::red}, {{25, 150}, Qt::white}};
    }
    {
        // An image object spread over three records in two comments.
        const QByteArray parts = continued(ep::ImageObject << 8 | 4, plusArgbImage(quad()), 3);
        // The continued object's first record sits in one GDI comment and its other two in the
        // next, so assembly must carry over from comment to comment.
        EmfWriter w = emf400();
        // The first comment holds the first record (its size at offset 4).
        const qsizetype first = qFromLittleEndian<quint32>(parts.constData() + 4);
        w.add(mf::GDICOMMENT, plusComment(plusHeader(false) + parts.left(first)));
        w.add(mf::GDICOMMENT,
              plusComment(parts.mid(first)
                          + drawImage(4, QRectF(0, 0, 2, 2), QRectF(100, 100, 200, 200))));
        QTest::newRow("continued object over records and comments") << w.finish() << quadProbes;
    }
}

void TestMetafilePlusImage::drawing()
{
    QFETCH(QByteArray, data);
    QFETCH(QVector<Probe>, probes);
    // drawingMismatch returns an empty string when every probe matches.
    const QString mismatch = drawingMismatch(data, probes);
    QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
}

// The probe at 40 * level + 15 is the centre of that level's 30-pixel square. Only levels no more
// than MaxImageNesting below the page should show black.
void TestMetafilePlusImage::nestingStopsAtTheDepthLimit()
{
    // Levels 6 down to 2 are drawn (four embedded below the page); 1 and 0
    // are deeper than the limit.
    QVector<Probe> probes;
    for (int level = 0; level <= 6; ++level)
        probes.append({QPoint(40 * level + 15, 15),
                       level >= 6 - mf::MaxImageNesting ? Qt::black : Qt::white});
    const QString mismatch = drawingMismatch(nested(6), probes);
    QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
}

// Only that rendering finishes with the right size is checked. The time is logged, not bounded, so
// the budget shows up as a run that ends rather than as an assertion.
void TestMetafilePlusImage::fanOutStopsAtTheBudget()
{
    // Each level draws the one below 30 times: 30^4 embedded pages unless
    // the shared budget stops them. The page's own marker still shows.
    QElapsedTimer timer;
    timer.start();
    const QImage img = render(nested(5, 30));
    qInfo("fan-out of 30 at depth 5 took %lld ms", timer.elapsed());
    QCOMPARE(img.size(), QSize(400, 400));
}

void TestMetafilePlusImage::embeddedEmfLandsOnItsPoints()
{
    // A figure kept as an EMF (its frame 167 x 200 mm, all black) drawn by
    // DrawImagePoints into a page of 29.65 x 35.65 mm at 0.01 mm from the
    // corner of its frame: 1.4 and 1.8 device pixels in, which are 1.9 and
    // 2.5 of the 112 x 135 pixels the page is drawn at.
    const QSize device(1366, 768), millimetres(482, 271);
    // The figure's frame is 16726 x 20000 hundredths of a millimetre. Its rectangle reaches 475 x
    // 568, one past the inclusive bounds, so the whole frame is inked.
    EmfWriter inner(QRect(0, 0, 474, 567), QRect(0, 0, 16726, 20000), device, millimetres);
    emfSolidBrush(inner, 1, Qt::black);
    inner.add(mf::RECTANGLE, le32s({0, 0, 475, 568}));

    constexpr quint16 SetPixelOffsetMode = 0x4022, PixelOffsetHalf = 4;
    // Inclusive bounds, 85 x 102 device pixels.
    const QRect bounds(QPoint(11997, 11678), QPoint(12081, 11779));
    EmfWriter page(bounds, QRect(QPoint(423320, 412075), QPoint(426284, 415639)), device,
                   millimetres);
    // A dual file. The half-pixel offset and the pixel page unit set the EMF+ state; GetDC hands
    // drawing to the GDI records that follow.
    page.add(mf::GDICOMMENT,
             plusComment(plusHeader(true) + plusRecord(SetPixelOffsetMode, PixelOffsetHalf, {})
                         + plusRecord(ep::SetPageTransform, ep::UnitPixel, floats({1}))
                         + plusRecord(ep::GetDC, 0, {})));
    // Equal window and viewport extents keep GDI coordinates 1:1. The clip's right and bottom get
    // +1 because the bounds are inclusive.
    page.add(mf::SETMAPMODE, le32s({mf::gdi::mapmode::Anisotropic}))
            .add(mf::SETWINDOWEXTEX, le32s({84, 101}))
            .add(mf::SETVIEWPORTEXTEX, le32s({84, 101}))
            .add(mf::INTERSECTCLIPRECT,
                 le32s({bounds.left(), bounds.top(), bounds.right() + 1, bounds.bottom() + 1}));
    // The points put the figure's top-left 1.38 and 1.84 device pixels in from the bounds' corner.
    // Its width of 83.76 and height of 100.16 reach the far bounds, which is why the far probes
    // expect black.
    page.add(mf::GDICOMMENT,
             plusComment(imageObject(0, plusMetafileImage(ep::MetafileEmf, inner.finish()))
                         + plusRecord(ep::DrawImagePoints, 0,
                                      le32s({0, ep::UnitPixel}) + floats({0, 0, 475.02f, 567.79f})
                                              + le32s({ep::ImagePointCount})
                                              + floats({11998.38f, 11679.84f, 12082.14f,
                                                        11679.84f, 11998.38f, 11780.00f}))));
    // Blank above and left of the figure; black to the page's far edges.
    const QString mismatch = drawingMismatch(page.finish(),
                                             {{{0, 60}, Qt::white},
                                              {{60, 0}, Qt::white},
                                              {{0, 0}, Qt::white},
                                              {{60, 1}, Qt::white},
                                              {{3, 60}, Qt::black},
                                              {{60, 4}, Qt::black},
                                              {{111, 60}, Qt::black},
                                              {{60, 134}, Qt::black},
                                              {{111, 134}, Qt::black}},
                                             QSize(112, 135));
    QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
}

// The image-attributes object is created as id 1 with a version and zeroed fields. The first data
// word of DrawImagePoints, 1, selects it.
void TestMetafilePlusImage::scannedPageAsPlaceableWmf()
{
    // A dual EMF+ page of 6000 x 3400 pixels drawing the scan with
    // DrawImagePoints through image attributes: the raster operation
    // combines the bitmap with the white page under it.
    constexpr quint8 ImageAttributesObject = 8;
    // The points map the 4531 x 2971 source onto 640.3..5359.9 x 112..3205.8 of the 6000 x 3400
    // page.
    const QByteArray records
            = imageObject(0, placeableWmfImage(scannedPageWmf()))
              + plusRecord(ep::Object, ImageAttributesObject << 8 | 1,
                           le32s({ep::GraphicsVersion, 0, 0, 0, 0, 0}))
              + plusRecord(ep::SetWorldTransform, 0, floats({1, 0, 0, 1, 0, 0}))
              + plusRecord(ep::SetPageTransform, ep::UnitPixel, floats({1}))
              + plusRecord(ep::DrawImagePoints, 0,
                           le32s({1, ep::UnitPixel}) + floats({0, 0, 4531, 2971})
                                   + le32s({ep::ImagePointCount})
                                   + floats({640.3f, 112.0f, 5359.9f, 112.0f, 640.3f, 3205.8f}));
    // The frame is in hundredths of a millimetre. The page is rendered at 600 x 340, a tenth of
    // its bounds.
    EmfWriter w(QRect(0, 0, 6000, 3400), QRect(0, 0, 150000, 85000));
    w.add(mf::GDICOMMENT, plusComment(plusHeader(true) + records));
    // One page pixel is ten of the file's: the scan covers 64..536 x 11..320.
    const QString mismatch = drawingMismatch(w.finish(),
                                             {{{150, 200}, Qt::black},
                                              {{450, 30}, Qt::black},
                                              {{450, 200}, Qt::white},
                                              {{30, 200}, Qt::white},
                                              {{570, 200}, Qt::white},
                                              {{300, 330}, Qt::white}},
                                             QSize(600, 340));
    QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
}

void TestMetafilePlusImage::hostile_data()
{
    // Every row must render a 400x400 page with nothing drawn on it.
    QTest::addColumn<QByteArray>("records");
    const QByteArray red2x2 = plusArgbImage(pixels(QSize(2, 2), QVector<QRgb>(4, Red)));
    const QByteArray draw = drawImage(0, QRectF(0, 0, 2, 2), QRectF(0, 0, 400, 400));
    // A 2x2 image with a stride of 4000 bytes but only 16 bytes of pixels.
    QTest::newRow("stride past the buffer")
            << imageObject(0, plusPixelImage(QSize(2, 2), 4000, pf::Argb32, QByteArray(16, '\xff')))
                       + draw;
    // The declared pixels would need 40 gigabytes; only 64 bytes follow.
    QTest::newRow("huge declared size")
            << imageObject(0, plusPixelImage(QSize(100000, 100000), 400000, pf::Argb32,
                                             QByteArray(64, '\xff')))
                       + draw;
    // The object declares 2x2, but the PNG header it carries claims 60000 x 60000 with a valid
    // checksum.
    QTest::newRow("png claiming a huge size")
            << imageObject(0, plusCompressedImage(QSize(2, 2), pngClaiming(QSize(60000, 60000))))
                       + draw;
    // Declared as a compressed bitmap, but its bytes are an EMF.
    QTest::newRow("compressed bitmap that is a metafile")
            << imageObject(0, plusCompressedImage(QSize(400, 400), quarterEmf(Qt::red))) + draw;
    // Id 1 is a brush, id 5 was never defined, and 0xFF is the highest id. Image 0 exists but is
    // never drawn.
    QTest::newRow("bad image ids")
            << imageObject(0, red2x2)
                       + plusRecord(ep::Object, ep::BrushObject << 8 | 1, plusSolidBrush(Red))
                       + drawImage(1, QRectF(0, 0, 2, 2), QRectF(0, 0, 400, 400))
                       + drawImage(0xFF, QRectF(0, 0, 2, 2), QRectF(0, 0, 400, 400))
                       + drawImage(5, QRectF(0, 0, 2, 2), QRectF(0, 0, 400, 400));
    // A zero-width source, an infinite source width, and a huge, not-a-number destination. Then a
    // point count of 2 instead of three, and a full count with only one point of data.
    QTest::newRow("degenerate and non-finite source and points")
            << imageObject(0, red2x2) + drawImage(0, QRectF(0, 0, 0, 2), QRectF(0, 0, 400, 400))
                       + drawImage(0, QRectF(0, 0, qInf(), 2), QRectF(0, 0, 400, 400))
                       + drawImage(0, QRectF(0, 0, 2, 2), QRectF(0, 0, 1e30, qQNaN()))
                       + plusRecord(ep::DrawImagePoints, 0,
                                    le32s({0, ep::UnitPixel}) + floats({0, 0, 2, 2}) + le32s({2})
                                            + floats({0, 0, 400, 0}))
                       + plusRecord(ep::DrawImagePoints, 0,
                                    le32s({0, ep::UnitPixel}) + floats({0, 0, 2, 2})
                                            + le32s({ep::ImagePointCount}) + floats({0, 0}));
    // The first object declares one byte more than MaxContinuedObjectBytes. Its closing record is
    // empty. The second declares 8 bytes in all but carries more than that in its first part
    // alone.
    QTest::newRow("continued object larger than allowed, or past its total")
            << plusRecord(ep::Object, ep::ImageObject << 8 | ep::ObjectContinued,
                          le32s({mf::MaxContinuedObjectBytes + 1}) + red2x2)
                       + plusRecord(ep::Object, ep::ImageObject << 8, {}) + draw
                       + plusRecord(ep::Object, ep::ImageObject << 8 | ep::ObjectContinued,
                                    le32s({8}) + red2x2)
                       + plusRecord(ep::Object, ep::ImageObject << 8, red2x2.mid(8)) + draw;
    // The first declares 1 << 30 bytes of metafile; the second labels EMF bytes as a WMF.
    QTest::newRow("metafile image past its data, or of the wrong kind")
            << imageObject(0,
                           le32s({ep::GraphicsVersion, ep::ImageMetafile, ep::MetafileEmf, 1 << 30})
                                   + quarterEmf(Qt::red))
                       + draw
                       + imageObject(1, plusMetafileImage(ep::MetafileWmf, quarterEmf(Qt::red)))
                       + drawImage(1, QRectF(0, 0, 400, 400), QRectF(0, 0, 400, 400));
    // A texture brush whose image is cut off after 30 bytes.
    QTest::newRow("texture brush of a damaged image")
            << plusRecord(ep::Object, ep::BrushObject << 8,
                          plusTextureBrush(ep::WrapTile, red2x2.left(30)))
                       + fillRect(0, 0, QRectF(0, 0, 400, 400));
}

void TestMetafilePlusImage::hostile()
{
    QFETCH(QByteArray, records);
    // Rendering must finish at the frame's size without drawing anything.
    const QImage img = render(emfPlusFile(records));
    QCOMPARE(img.size(), QSize(400, 400));
    QVERIFY(allWhite(img));
}

QTEST_MAIN(TestMetafilePlusImage)
#include "tst_metafileplusimage.moc"
