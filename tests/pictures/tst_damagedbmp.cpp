#include "pictures/pictureloader.h"
#include "testsupport.h"

#include <QTemporaryDir>
#include <QtEndian>

#include <QTest>

using namespace testsupport;

namespace {

constexpr int Side = 4;

QByteArray le16(quint16 value)
{
    QByteArray bytes(2, '\0');
    qToLittleEndian(value, bytes.data());
    return bytes;
}

QByteArray le32(quint32 value)
{
    QByteArray bytes(4, '\0');
    qToLittleEndian(value, bytes.data());
    return bytes;
}

// A BMP of Side x Side pixels, `bits` bits a pixel, compressed as said,
// whose pixel data is `data` (cut short or not). Its palette's first colour
// is red, not black, so that pixels left at index 0 are told from black.
QByteArray bmpOf(int bits, quint32 compression, bool topDown, const QByteArray &data)
{
    const QList<QRgb> palette = bits == 1 ? QList<QRgb> {qRgb(255, 0, 0), qRgb(255, 255, 255)}
                                          : QList<QRgb> {qRgb(255, 0, 0), qRgb(0, 255, 0),
                                                         qRgb(0, 0, 255), qRgb(255, 255, 255)};
    const int colours = bits <= 8 ? int(palette.size()) : 0;
    const quint32 pixelsAt = 54 + 4 * colours;
    QByteArray bytes
            = QByteArray("BM") + le32(pixelsAt + quint32(data.size())) + le32(0) + le32(pixelsAt);
    bytes += le32(40) + le32(Side) + le32(quint32(topDown ? -Side : Side)) + le16(1)
             + le16(quint16(bits)) + le32(compression) + le32(quint32(data.size())) + le32(2835)
             + le32(2835) + le32(quint32(colours)) + le32(0);
    for (int i = 0; i < colours; ++i)
        bytes += le32(palette[i] & 0xFFFFFF); // blue, green, red, 0
    return bytes + data;
}

QByteArray bytesOf(std::initializer_list<int> values)
{
    QByteArray bytes;
    for (const int value : values)
        bytes.append(char(value));
    return bytes;
}

// The picture as letters, top row first: K black, R red, G green, B blue,
// W white, ? anything else.
QStringList lettersOf(const QImage &image)
{
    const QImage pixels = image.convertToFormat(QImage::Format_ARGB32);
    QStringList rows;
    for (int y = 0; y < pixels.height(); ++y) {
        QString row;
        for (int x = 0; x < pixels.width(); ++x) {
            switch (pixels.pixel(x, y)) {
            case 0xff000000:
                row += QLatin1Char('K');
                break;
            case 0xffff0000:
                row += QLatin1Char('R');
                break;
            case 0xff00ff00:
                row += QLatin1Char('G');
                break;
            case 0xff0000ff:
                row += QLatin1Char('B');
                break;
            case 0xffffffff:
                row += QLatin1Char('W');
                break;
            default:
                row += QLatin1Char('?');
            }
        }
        rows.append(row);
    }
    return rows;
}

} // namespace

// Pixels a damaged BMP does not give (rows past the end of a short file,
// pixels an RLE stream skips or never reaches) are black, the same on every
// decode; the pixels it gives are shown as they are.
class TestDamagedBmp : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void unsetPixelsAreBlack_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("expected");
        const QStringList blank {QStringLiteral("KKKK"), QStringLiteral("KKKK")};
        // Uncompressed rows are stored bottom row first, each padded to 4 bytes.
        const QByteArray rows8 = bytesOf({1, 1, 1, 1, 2, 2, 2, 2, 3, 3});
        // A 1- or 8-bit row cut short keeps what it has.
        QTest::newRow("8 bits, cut short in the third row")
                << bmpOf(8, 0, false, rows8) << QStringList {"KKKK", "WWKK", "BBBB", "GGGG"};
        QTest::newRow("8 bits top-down, cut short in the third row")
                << bmpOf(8, 0, true, rows8) << QStringList {"GGGG", "BBBB", "WWKK", "KKKK"};
        QTest::newRow("4 bits, one row") << bmpOf(4, 0, false, bytesOf({0x12, 0x30, 0, 0, 0x11}))
                                         << blank + QStringList {"KKKK", "GBWR"};
        QTest::newRow("1 bit, a row and a byte")
                << bmpOf(1, 0, false, bytesOf({0xA0, 0, 0, 0, 0x90}))
                << blank + QStringList {"WRRW", "WRWR"};
        QTest::newRow("24 bits, one row")
                << bmpOf(24, 0, false, QByteArray::fromHex("00ff00").repeated(4) + "\xff")
                << blank + QStringList {"KKKK", "GGGG"};
        // RLE: a run is a count and an index; 0 0 ends a row, 0 1 the
        // picture, 0 2 dx dy moves on.
        QTest::newRow("RLE8 stream cut short") << bmpOf(8, 1, false, bytesOf({4, 1, 0, 0, 2, 2}))
                                               << blank + QStringList {"BBKK", "GGGG"};
        QTest::newRow("RLE8 skipping pixels")
                << bmpOf(8, 1, false, bytesOf({4, 1, 0, 0, 0, 2, 1, 0, 2, 3, 0, 1}))
                << blank + QStringList {"KWWK", "GGGG"};
        QTest::newRow("RLE4 with a delta past the end")
                << bmpOf(4, 2, false, bytesOf({4, 0x12, 0, 2, 0xff, 0xff, 0, 1}))
                << blank + QStringList {"KKKK", "GBGB"};
        QTest::newRow("RLE4 whole")
                << bmpOf(4, 2, false, bytesOf({4, 0x12, 0, 0}).repeated(4) + bytesOf({0, 1}))
                << QStringList {"GBGB", "GBGB", "GBGB", "GBGB"};
    }
    void unsetPixelsAreBlack()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, expected);
        const QString path = writeBytes(m_dir.path(), QStringLiteral("damaged.bmp"), bytes);
        PictureFile picture(path);
        QVERIFY2(picture.isOpen(), qPrintable(picture.error()));
        const QImage image = picture.decode(QSize());
        QVERIFY2(!image.isNull(), qPrintable(picture.error()));
        QCOMPARE(lettersOf(image), expected);
        // Again, into memory that held something else.
        PictureFile again(path);
        QCOMPARE(again.decode(QSize()).convertToFormat(QImage::Format_ARGB32),
                 image.convertToFormat(QImage::Format_ARGB32));
        // Reduced to a smaller box after what is unset is made black.
        PictureFile reduced(path);
        QCOMPARE(reduced.decode(QSize(2, 2)).size(), QSize(2, 2));
    }

    // A BMP too damaged to give any pixels still fails, with its reason.
    void rleWithoutPixelsFails()
    {
        QByteArray bytes = bmpOf(8, 1, false, bytesOf({0, 5, 1, 2}));
        PictureFile picture(writeBytes(m_dir.path(), QStringLiteral("broken.bmp"), bytes));
        QVERIFY(picture.decode(QSize()).isNull());
        QVERIFY(!picture.error().isEmpty());
    }

private:
    QTemporaryDir m_dir;
};

QTEST_MAIN(TestDamagedBmp)
#include "tst_damagedbmp.moc"
