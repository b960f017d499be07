/*
 * Checks selectLargestIconImage on ICO and CUR files built in memory from PNG and BMP entries of
 * chosen sizes. Each entry is filled with its own hue, so after the call the test can tell from a
 * pixel which entry the reader went on to read. The call is tried both on a named file and on an
 * unnamed buffer. Non-icon input must give index 0 and leave the reader usable.
 */
#include "pictures/icon/iconframe.h"

#include <QBuffer>
#include <QImageReader>
#include <QTemporaryDir>
#include <QTest>

namespace {

struct Entry
{
    QSize size;
    enum Kind { Png, Bmp24, Bmp32 } kind;
};

QByteArray le16(int v)
{
    // Writes the low byte first. le32 is built from two of these halves.
    return QByteArray(1, char(v & 0xFF)) + QByteArray(1, char((v >> 8) & 0xFF));
}

QByteArray le32(qint64 v)
{
    return le16(int(v & 0xFFFF)) + le16(int((v >> 16) & 0xFFFF));
}

// A picture whose colour says which entry it came from, with a clear corner.
QImage entryImage(QSize size, int index)
{
    QImage img(size, QImage::Format_ARGB32);
    // Entry i gets hue i*60 (mod 360), so the entry that was read can be found from its middle
    // pixel. Pixel (0,0) is made fully clear.
    img.fill(QColor::fromHsv(index * 60 % 360, 255, 255));
    img.setPixel(0, 0, qRgba(0, 0, 0, 0));
    return img;
}

QByteArray bmpEntry(const QImage &img, bool alpha)
{
    const int w = img.width(), h = img.height(), bpp = alpha ? 32 : 24;
    // Rows are padded to 4 bytes. For example, a width of 16 at 24 bits gives a stride of
    // ((384+31)/32)*4 = 48, and a mask stride of 4.
    const int stride = ((w * bpp + 31) / 32) * 4, maskStride = ((w + 31) / 32) * 4;
    // An icon bitmap header gives twice the height, because the colour rows are followed by a
    // one-bit mask of the same height.
    QByteArray out = le32(40) + le32(w) + le32(2 * h) + le16(1) + le16(bpp) + le32(0)
                     + le32((stride + maskStride) * h) + le32(0) + le32(0) + le32(0) + le32(0);
    // Rows are written bottom first, as BMP stores them.
    for (int y = h - 1; y >= 0; --y) {
        QByteArray row;
        for (int x = 0; x < w; ++x) {
            const QRgb p = img.pixel(x, y);
            row.append(char(qBlue(p))).append(char(qGreen(p))).append(char(qRed(p)));
            if (alpha)
                row.append(char(qAlpha(p)));
        }
        out += row + QByteArray(stride - row.size(), 0);
    }
    for (int y = h - 1; y >= 0; --y) {
        QByteArray mask(maskStride, 0);
        if (!alpha && y == 0)
            mask[0] = char(0x80); // the clear corner
        out += mask;
    }
    return out;
}

QByteArray buildIcon(const QVector<Entry> &entries, int type = 1)
{
    QByteArray dir = le16(0) + le16(type) + le16(int(entries.size()));
    QByteArray data;
    // Image data starts after the 6-byte header and one 16-byte directory entry per image. For
    // example, two entries give 38.
    const int dataStart = 6 + 16 * int(entries.size());
    for (int i = 0; i < entries.size(); ++i) {
        const Entry &e = entries[i];
        const QImage img = entryImage(e.size, i);
        QByteArray blob;
        if (e.kind == Entry::Png) {
            QBuffer buffer(&blob);
            buffer.open(QIODevice::WriteOnly);
            img.save(&buffer, "PNG");
        } else {
            blob = bmpEntry(img, e.kind == Entry::Bmp32);
        }
        const int bpp = e.kind == Entry::Bmp24 ? 24 : 32;
        // A side of 256 or more is stored as 0. Cursors (type 2) get 0 in the planes and bit-count
        // fields.
        dir += QByteArray(1, char(e.size.width() >= 256 ? 0 : e.size.width()))
               + QByteArray(1, char(e.size.height() >= 256 ? 0 : e.size.height()))
               + QByteArray(2, 0) + le16(type == 1 ? 1 : 0) + le16(type == 1 ? bpp : 0)
               + le32(blob.size()) + le32(dataStart + data.size());
        data += blob;
    }
    return dir + data;
}

} // namespace

Q_DECLARE_METATYPE(QVector<Entry>)

class TestIconFrame : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void picksLargest_data();
    void picksLargest();
    void leavesOtherFormatsAlone();
};

void TestIconFrame::picksLargest_data()
{
    QTest::addColumn<QVector<Entry>>("entries");
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("expected");

    // The last column is the index selectLargestIconImage must return for each set of entries.
    QTest::newRow("png entry largest") << QVector<Entry> {{{16, 16}, Entry::Bmp32},
                                                          {{64, 64}, Entry::Png},
                                                          {{32, 32}, Entry::Bmp32}}
                                       << 1 << 1;
    QTest::newRow("bitmap larger than png") << QVector<Entry> {{{32, 32}, Entry::Png},
                                                               {{48, 48}, Entry::Bmp32},
                                                               {{16, 16}, Entry::Bmp24}}
                                            << 1 << 1;
    QTest::newRow("256 is written as 0")
            << QVector<Entry> {{{48, 48}, Entry::Bmp32}, {{256, 256}, Entry::Png}} << 1 << 1;
    QTest::newRow("same size: more colours win") << QVector<Entry> {{{32, 32}, Entry::Bmp24},
                                                                    {{32, 32}, Entry::Bmp32},
                                                                    {{16, 16}, Entry::Bmp32}}
                                                 << 1 << 1;
    QTest::newRow("area before depth")
            << QVector<Entry> {{{32, 32}, Entry::Bmp32}, {{48, 48}, Entry::Bmp24}} << 1 << 1;
    QTest::newRow("single image") << QVector<Entry> {{{24, 24}, Entry::Bmp32}} << 1 << 0;
    QTest::newRow("cursor") << QVector<Entry> {{{32, 32}, Entry::Bmp32}, {{16, 16}, Entry::Bmp32}}
                            << 2 << 0;
}

void TestIconFrame::picksLargest()
{
    QFETCH(QVector<Entry>, entries);
    QFETCH(int, type);
    QFETCH(int, expected);
    const QByteArray ico = buildIcon(entries, type);

    // Through a file with the usual suffix, as the loader opens pictures,
    // and through a device with no name, found by content.
    QTemporaryDir dir;
    const QString path
            = dir.filePath(type == 1 ? QStringLiteral("test.ico") : QStringLiteral("test.cur"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(ico);
    file.close();
    QBuffer buffer;
    buffer.setData(ico);
    buffer.open(QIODevice::ReadOnly);

    QImageReader byName(path);
    QImageReader byContent(&buffer);
    // Both readers must choose the same entry and report its size. Each must then read that
    // entry's pixels, and the hue proves which entry was read.
    for (QImageReader *reader : {&byName, &byContent}) {
        QCOMPARE(selectLargestIconImage(*reader), expected);
        const QSize want = entries[expected].size;
        QCOMPARE(reader->size(), want);
        const QImage img = reader->read();
        QCOMPARE(img.size(), want);
        if (entries[expected].kind
            != Entry::Bmp24) { // alpha survives; Qt drops masks of 24-bit entries
            QVERIFY(img.hasAlphaChannel());
            QCOMPARE(qAlpha(img.pixel(0, 0)), 0);
        }
        QCOMPARE(QColor(img.pixel(want.width() / 2, want.height() / 2)).hue(), expected * 60 % 360);
    }
}

void TestIconFrame::leavesOtherFormatsAlone()
{
    QByteArray png;
    QBuffer out(&png);
    out.open(QIODevice::WriteOnly);
    QImage(8, 8, QImage::Format_RGB32).save(&out, "PNG");
    QBuffer in(&png);
    in.open(QIODevice::ReadOnly);
    QImageReader reader(&in);
    // A PNG gives index 0 and can still be read at its full 8x8 afterwards.
    QCOMPARE(selectLargestIconImage(reader), 0);
    QCOMPARE(reader.read().size(), QSize(8, 8));

    // An icon header that stops after its type, before the image count; with "ico" forced, the
    // result must still be 0.
    QByteArray garbage("\0\0\1\0", 4);
    QBuffer bad(&garbage);
    bad.open(QIODevice::ReadOnly);
    QImageReader badReader(&bad, "ico");
    QCOMPARE(selectLargestIconImage(badReader), 0);
}

QTEST_MAIN(TestIconFrame)
#include "tst_iconframe.moc"
