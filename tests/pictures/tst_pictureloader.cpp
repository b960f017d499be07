#include "gateddevice.h"
#include "hostilepictures.h"
#include "libjpegwriter.h"
#include "pictures/colour/embeddedprofile.h"
#include "pictures/decodedpicture.h"
#include "pictures/failuretext.h"
#include "pictures/jpeg/coefficientmemory.h"
#include "pictures/jpeg/jpegdecoder.h"
#include "pictures/painttarget.h"
#include "pictures/pictureloader.h"
#include "samplepictures.h"
#include "testsupport.h"

#include <QBuffer>
#include <QImageWriter>
#include <QTemporaryDir>
#include <QtEndian>

#include <algorithm>
#include <limits>
#include <QTest>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace testsupport;

namespace {

// A BMP header that claims width x height at 32 bits with no pixels behind it.
QByteArray bmpHeaderOnly(qint32 width, qint32 height)
{
    QByteArray bytes(54, '\0');
    auto put16 = [&](int at, quint16 v) {
        qToLittleEndian(v, bytes.data() + at);
    };
    auto put32 = [&](int at, quint32 v) {
        qToLittleEndian(v, bytes.data() + at);
    };
    bytes[0] = 'B';
    bytes[1] = 'M';
    put32(2, 54 + 64);
    put32(10, 54);
    put32(14, 40);
    put32(18, quint32(width));
    put32(22, quint32(height));
    put16(26, 1);
    put16(28, 32);
    return bytes + QByteArray(64, '\x7f');
}

// A BMP of 3 x 2 pixels of `bits` bits whose masks (red, green, blue,
// alpha) are written where the header size and compression put them; raw
// holds each pixel's stored value, top row first.
QByteArray bitFieldBmp(int infoSize, int bits, quint32 compression, const QList<quint32> &masks,
                       bool topDown, const QList<quint32> &raw)
{
    constexpr int Width = 3;
    constexpr int Height = 2;
    const int masksAfter = infoSize == 40 ? (compression == 6 ? 16 : compression == 3 ? 12 : 0)
                                          : 0;
    const int stride = (Width * bits + 31) / 32 * 4;
    const int pixelsAt = 14 + infoSize + masksAfter;
    QByteArray bytes(pixelsAt + stride * Height, '\0');
    bytes[0] = 'B';
    bytes[1] = 'M';
    qToLittleEndian(quint32(bytes.size()), bytes.data() + 2);
    qToLittleEndian(quint32(pixelsAt), bytes.data() + 10);
    qToLittleEndian(quint32(infoSize), bytes.data() + 14);
    qToLittleEndian(qint32(Width), bytes.data() + 18);
    qToLittleEndian(qint32(topDown ? -Height : Height), bytes.data() + 22);
    qToLittleEndian(quint16(1), bytes.data() + 26);
    qToLittleEndian(quint16(bits), bytes.data() + 28);
    qToLittleEndian(compression, bytes.data() + 30);
    const int maskRoom = infoSize == 40 ? masksAfter / 4 : infoSize >= 56 ? 4 : 3;
    for (int c = 0; c < maskRoom && c < masks.size(); ++c)
        qToLittleEndian(masks.at(c), bytes.data() + 54 + 4 * c);
    for (int y = 0; y < Height; ++y) {
        char *row = bytes.data() + pixelsAt + (topDown ? y : Height - 1 - y) * stride;
        for (int x = 0; x < Width; ++x) {
            const quint32 value = raw.at(y * Width + x);
            if (bits == 16)
                qToLittleEndian(quint16(value), row + 2 * x);
            else
                qToLittleEndian(value, row + 4 * x);
        }
        std::fill(row + Width * bits / 8, row + stride, '\x5a'); // padding, never read
    }
    return bytes;
}

// A 32-bit bit-field BMP header claiming width x 1 pixels, its row cut short.
QByteArray wideBitFieldBmp(qint32 width)
{
    QByteArray bytes = bitFieldBmp(40, 32, 3, {0xFF0000, 0xFF00, 0xFF}, false, {1, 2, 3, 4, 5, 6});
    qToLittleEndian(width, bytes.data() + 18);
    qToLittleEndian(qint32(1), bytes.data() + 22);
    return bytes;
}

quint32 crc32(const QByteArray &bytes)
{
    quint32 crc = 0xFFFFFFFFu;
    for (const char c : bytes) {
        crc ^= quint8(c);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// A PNG whose header claims width x height, with no image data.
QByteArray pngHeaderOnly(quint32 width, quint32 height)
{
    QByteArray ihdr("IHDR");
    ihdr.append(13, '\0');
    qToBigEndian(width, ihdr.data() + 4);
    qToBigEndian(height, ihdr.data() + 8);
    ihdr[12] = 8; // bit depth
    ihdr[13] = 6; // RGBA
    auto chunk = [](const QByteArray &typeAndData) {
        QByteArray length(4, '\0');
        qToBigEndian(quint32(typeAndData.size() - 4), length.data());
        QByteArray crc(4, '\0');
        qToBigEndian(crc32(typeAndData), crc.data());
        return length + typeAndData + crc;
    };
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + chunk(ihdr) + chunk("IDAT") + chunk("IEND");
}

// The head of an ISO media file: its "ftyp" box with a major brand and
// compatible brands, then a "meta" box with nothing in it.
QByteArray isoMediaHead(const QByteArray &major, const QByteArrayList &compatible)
{
    QByteArray ftyp(4, '\0');
    ftyp += "ftyp" + major + QByteArray(4, '\0');
    for (const QByteArray &brand : compatible)
        ftyp += brand;
    qToBigEndian(quint32(ftyp.size()), ftyp.data());
    return ftyp + QByteArray("\0\0\0\x08meta", 8);
}

// A WBMP (a one-bit wireless bitmap, type 0) of four by four pixels.
QByteArray wbmpOf()
{
    return QByteArray("\0\0\x04\x04\xf0\xf0\x0f\x0f", 8);
}

// The process's address space now, in bytes.
qint64 addressSpaceBytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    return statm.readLine().split(' ').value(0).toLongLong() * ::sysconf(_SC_PAGESIZE);
}

// A GIF whose one comment is made of count sub-blocks of one byte each.
QByteArray gifOfTinyCommentBlocks(int count)
{
    QByteArray bytes("GIF89a\x01\x00\x01\x00\x00\x00\x00\x21\xfe", 15);
    bytes.reserve(bytes.size() + 2 * qsizetype(count) + 2);
    for (int i = 0; i < count; ++i)
        bytes.append("\x01x", 2);
    bytes.append("\x00\x3b", 2);
    return bytes;
}

const char *const SparseRow = "2 GiB sparse file behind a progressive 16384 x 16384 header";

// The process's peak resident memory since resetPeakMemory(), or -1 where
// the system cannot tell.
bool resetPeakMemory()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    return clear.open(QIODevice::WriteOnly) && clear.write("5") == 1;
}

qint64 peakMemoryBytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong() * 1024;
    }
    return -1;
}

constexpr qint64 SmallMemory = qint64(64) * 1024 * 1024;

// The mean of each colour channel in each of `bands` rows of the picture,
// at its own size: a picture that goes wrong part of the way down shows.
std::vector<double> bandMeans(const QImage &image, int bands)
{
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    std::vector<double> means(std::size_t(bands) * 3, 0.0);
    std::vector<int> counts(std::size_t(bands), 0);
    for (int y = 0; y < rgb.height(); ++y) {
        const std::size_t band = std::size_t(y * bands / rgb.height());
        const auto *line = reinterpret_cast<const QRgb *>(rgb.constScanLine(y));
        for (int x = 0; x < rgb.width(); ++x) {
            means[band * 3] += qRed(line[x]);
            means[band * 3 + 1] += qGreen(line[x]);
            means[band * 3 + 2] += qBlue(line[x]);
        }
        counts[band] += rgb.width();
    }
    for (std::size_t i = 0; i < means.size(); ++i)
        means[i] /= std::max(counts[i / 3], 1);
    return means;
}

// The mean and largest difference of two pictures of one size, over every
// channel of every pixel.
std::pair<double, int> difference(const QImage &a, const QImage &b)
{
    const QImage x = a.convertToFormat(QImage::Format_RGB32);
    const QImage y = b.convertToFormat(QImage::Format_RGB32);
    double sum = 0;
    int largest = 0;
    for (int row = 0; row < x.height(); ++row) {
        for (int col = 0; col < x.width(); ++col) {
            const QRgb p = x.pixel(col, row);
            const QRgb q = y.pixel(col, row);
            for (const int d : {qRed(p) - qRed(q), qGreen(p) - qGreen(q), qBlue(p) - qBlue(q)}) {
                sum += std::abs(d);
                largest = std::max(largest, std::abs(d));
            }
        }
    }
    return {sum / (3.0 * x.width() * x.height()), largest};
}

// The JPEG with count empty APP1 segments right after its start.
QByteArray withEmptyExifSegments(const QByteArray &jpeg, int count)
{
    QByteArray bytes = jpeg.left(2);
    for (int i = 0; i < count; ++i)
        bytes.append("\xff\xe1\x00\x02", 4);
    return bytes + jpeg.mid(2);
}

// The BMP with the pixel densities (per metre) its header gives across
// and down.
QByteArray withDensities(QByteArray bmp, qint32 across, qint32 down)
{
    qToLittleEndian(across, bmp.data() + 38);
    qToLittleEndian(down, bmp.data() + 42);
    return bmp;
}

// A GIF of side x side whose still is two dots, each an image block of one
// pixel, on a transparent screen: some 70 bytes for a picture of any size.
QByteArray gifOfTwoDots(int side)
{
    QByteArray bytes("GIF89a");
    auto put16 = [&bytes](int v) {
        bytes.append(char(v & 0xff)).append(char((v >> 8) & 0xff));
    };
    put16(side);
    put16(side);
    bytes.append(QByteArray::fromHex("800000"
                                     "000000ff0000")); // 2 colours: 0 and red
    for (int dot = 0; dot < 2; ++dot) {
        bytes.append(QByteArray::fromHex("21f904"
                                         "01000000"
                                         "00")); // colour 0 transparent
        bytes.append(',');
        put16(dot);
        put16(dot);
        put16(1);
        put16(1);
        bytes.append('\0');
        // 3-bit codes: clear, colour 1, end.
        bytes.append(QByteArray::fromHex("02"
                                         "024c01"
                                         "00"));
    }
    return bytes.append(';');
}

// A picture file that sets the flag as a read hands over its last byte for
// the nth time since it was armed: once for every pass a reader makes over
// the file.
class StopsAtItsEnd : public CancellableDevice
{
public:
    StopsAtItsEnd(const QString &path, std::atomic<bool> *stop)
        : CancellableDevice(
                [&path] {
                    auto file = std::make_unique<QFile>(path);
                    return file->open(QIODevice::ReadOnly) ? std::move(file) : nullptr;
                }(),
                stop)
        , m_stop(stop)
    { }
    void arm(int ends) { m_ends = ends; }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        const qint64 got = CancellableDevice::readData(data, maxSize);
        if (m_ends > 0 && got > 0 && pos() + got >= size() && --m_ends == 0)
            m_stop->store(true);
        return got;
    }

private:
    std::atomic<bool> *m_stop;
    int m_ends = 0;
};

} // namespace

class tst_PictureLoader : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

private Q_SLOTS:
    void naturalSizeIsHimetric_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QSize>("pixels");
        QTest::addColumn<QSize>("himetric");
        QTest::newRow("bmp") << "a.bmp" << QSize(100, 80) << QSize(2646, 2117);
        QTest::newRow("jpeg") << "b.jpg" << QSize(96, 48) << QSize(2540, 1270);
        QTest::newRow("png") << "c.png" << QSize(1, 1) << QSize(26, 26);
        QTest::newRow("gif") << "d.gif" << QSize(7, 5) << QSize(185, 132);
    }
    void naturalSizeIsHimetric()
    {
        QFETCH(QString, name);
        QFETCH(QSize, pixels);
        PictureFile picture(writePicture(m_dir.path(), name, pixels));
        QVERIFY2(picture.isOpen(), qPrintable(picture.error()));
        QCOMPARE(picture.pixelSize(), pixels);
        QTEST(picture.himetricSize(), "himetric");
    }

    void failuresSayWhy_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("reason");
        QTest::newRow("missing") << "missing.bmp" << QByteArray() << "the file is missing";
        QTest::newRow("not a picture") << "notes.jpg" << QByteArray("just some text\n")
                                       << "it is not a picture in a format this program shows";
        QTest::newRow("empty file") << "empty.gif" << QByteArray("")
                                    << "the file is empty";
        // Kinds of JPEG libjpeg here does not decode, whatever the reader
        // that looks at them first makes of them.
        const QByteArray jpeg = testpictures::jpegOf(testpictures::pattern(QSize(16, 16)), false);
        const QString notShown = QStringLiteral("a kind of JPEG this program does not show (%1)");
        QTest::newRow("12-bit JPEG") << "twelve.jpg" << hostile::jpegWithPrecision(jpeg, 12)
                                     << notShown.arg("12-bit");
        QTest::newRow("16-bit JPEG") << "sixteen.jpg" << hostile::jpegWithPrecision(jpeg, 16)
                                     << notShown.arg("16-bit");
        QTest::newRow("lossless JPEG") << "lossless.jpg" << hostile::jpegWithFrameCode(jpeg, 0xC3)
                                       << notShown.arg("lossless");
        QTest::newRow("hierarchical JPEG")
                << "hierarchical.jpg" << hostile::jpegWithFrameCode(jpeg, 0xC5)
                << notShown.arg("hierarchical");
        // Qt's reader would keep every one of them in a list it walks to its
        // end for each new one: seconds of work for a small file.
        QTest::newRow("60,000 EXIF segments")
                << "segments.jpg" << withEmptyExifSegments(jpeg, 60000)
                << "the picture has too many markers to show";
        QTest::newRow("absurd size") << "huge.png" << pngHeaderOnly(30000, 30000)
                                     << "the picture is too large to show (30000 x 30000 pixels)";
        QTest::newRow("header past the data") << "huge.bmp" << bmpHeaderOnly(30000, 30000)
                                              << "the picture is damaged (its size cannot be read)";
        // HEIF boxes and JPEG XL heads with no picture in them.
        const QString damaged = QStringLiteral("the picture is damaged or incomplete");
        QTest::newRow("HEIC, boxes only") << "IMG_0412.HEIC" << isoMediaHead("heic", {"mif1", "heic"})
                                          << damaged;
        QTest::newRow("AVIF, boxes only")
                << "web.avif" << isoMediaHead("avif", {"avif", "mif1", "miaf"}) << damaged;
        QTest::newRow("JPEG XL, signature only")
                << "x.jxl" << QByteArray("\xff\x0a", 2) << damaged;
        QTest::newRow("JPEG XL box, nothing in it")
                << "x.jxl" << QByteArray("\0\0\0\x0cJXL \r\n\x87\n", 12) << damaged;
        QTest::newRow("video, not a picture")
                << "clip.heic" << isoMediaHead("isom", {"isom", "mp41"})
                << "it is not a picture in a format this program shows";
        // Qt's readers for other formats guess from a few bytes: a WBMP is
        // not taken for a picture of this program's.
        QTest::newRow("WBMP under another name")
                << "x.png" << wbmpOf() << "it is not a picture in a format this program shows";
    }
    // A photo with as many metadata segments as real files carry (an ICC
    // profile in up to 255 pieces, EXIF, XMP, comments) is shown.
    void manyMetadataSegmentsShown()
    {
        const QByteArray jpeg = testpictures::jpegOf(testpictures::pattern(QSize(16, 16)), false);
        const QString path = writeBytes(m_dir.path(), QStringLiteral("tagged.jpg"),
                                        withEmptyExifSegments(jpeg, 300));
        PictureFile picture(path);
        QVERIFY2(picture.isOpen(), qPrintable(picture.error()));
        QVERIFY(!picture.decode(QSize(16, 16)).isNull());
    }

    void failuresSayWhy()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QString path = QDir(m_dir.path()).filePath(name);
        if (QTest::currentDataTag() != QByteArray("missing"))
            path = writeBytes(m_dir.path(), name, bytes);
        PictureFile picture(path);
        const QImage image = picture.decode(QSize(100, 100));
        QVERIFY(image.isNull());
        QTEST(picture.error(), "reason");
    }

    // Every format, in the variants producers write, opens at its size and
    // decodes.
    void everyFormatShows()
    {
        for (const testpictures::Sample &sample : testpictures::samples()) {
            PictureFile picture(writeBytes(m_dir.path(), sample.name, sample.bytes));
            QVERIFY2(picture.isOpen(),
                     qPrintable(sample.name + QLatin1String(": ") + picture.error()));
            const QImage image = picture.decode(picture.pixelSize());
            QVERIFY2(!image.isNull(),
                     qPrintable(sample.name + QLatin1String(": ") + picture.error()));
            if (!picture.isVector())
                QCOMPARE(image.size(), picture.pixelSize());
        }
    }

    // Bit fields of any width are scaled to the whole range of a channel:
    // value x 255 / the mask's largest value, rounded.
    void bitFieldBmpsFillEachChannel_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QList<QRgb>>("expected"); // top row first
        const QList<QRgb> rgbCases {0xffffffff, 0xffff0000, 0xff00ff00,
                                    0xff0000ff, 0xff080808, 0xff848484};
        QTest::newRow("V5 A1R5G5B5, bottom-up")
                << bitFieldBmp(124, 16, 3, {0x7C00, 0x03E0, 0x001F, 0x8000}, false,
                               {0xFFFF, 0xFC00, 0x83E0, 0x001F, 0x8421, 0xC210})
                << QList<QRgb> {0xffffffff, 0xffff0000, 0xff00ff00,
                                qRgba(0, 0, 255, 0), 0xff080808, 0xff848484};
        QTest::newRow("R5G6B5 after an info header, top-down")
                << bitFieldBmp(40, 16, 3, {0xF800, 0x07E0, 0x001F}, true,
                               {0xFFFF, 0xF800, 0x07E0, 0x001F, 0x0821, 0x8410})
                << QList<QRgb> {0xffffffff, 0xffff0000, 0xff00ff00,
                                0xff0000ff, qRgb(8, 4, 8), qRgb(132, 130, 132)};
        QTest::newRow("16 bits without masks: 5 each, a V4 header's masks ignored")
                << bitFieldBmp(108, 16, 0, {0xF800, 0x07E0, 0x001F}, false,
                               {0x7FFF, 0x7C00, 0x03E0, 0x001F, 0x0421, 0x4210})
                << rgbCases;
        QTest::newRow("3-bit channels")
                << bitFieldBmp(40, 16, 3, {0x01C0, 0x0038, 0x0007}, false,
                               {0x01FF, 0x01C0, 0x0038, 0x0007, 0x0049, 0x0124})
                << QList<QRgb> {0xffffffff, 0xffff0000, 0xff00ff00,
                                0xff0000ff, qRgb(36, 36, 36), qRgb(146, 146, 146)};
        QTest::newRow("V5 10-10-10 with 2 bits of alpha, top-down")
                << bitFieldBmp(124, 32, 3, {0x3FF00000, 0x000FFC00, 0x000003FF, 0xC0000000},
                               true,
                               {0xFFFFFFFF, 0xFFF00000, 0xC00FFC00, 0xC00003FF, 0x40100401,
                                0xA0080200})
                << QList<QRgb> {0xffffffff, 0xffff0000, 0xff00ff00,
                                0xff0000ff, qRgba(0, 0, 0, 85), qRgba(128, 128, 128, 170)};
        QTest::newRow("32 bits, 8 each, no alpha mask: the fourth byte ignored")
                << bitFieldBmp(40, 32, 3, {0xFF0000, 0xFF00, 0xFF}, false,
                               {0xFF123456, 0x00FF0000, 0x0000FF00, 0x000000FF, 0x7F808080, 0})
                << QList<QRgb> {0xff123456, 0xffff0000, 0xff00ff00,
                                0xff0000ff, 0xff808080, 0xff000000};
        QTest::newRow("32 bits, alpha bit fields after an info header")
                << bitFieldBmp(40, 32, 6, {0xFF0000, 0xFF00, 0xFF, 0xFF000000}, false,
                               {0x80123456, 0xFFFF0000, 0xFF00FF00, 0x000000FF, 0x7F808080, 0})
                << QList<QRgb> {0x80123456, 0xffff0000, 0xff00ff00,
                                qRgba(0, 0, 255, 0), 0x7f808080, 0};
    }
    void bitFieldBmpsFillEachChannel()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QList<QRgb>, expected);
        PictureFile picture(writeBytes(m_dir.path(), "fields.bmp", bytes));
        QVERIFY2(picture.isOpen(), qPrintable(picture.error()));
        QCOMPARE(picture.pixelSize(), QSize(3, 2));
        const QImage image = picture.decode(QSize(300, 200));
        QVERIFY2(!image.isNull(), qPrintable(picture.error()));
        QList<QRgb> shown;
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 3; ++x)
                shown.append(image.convertToFormat(QImage::Format_ARGB32).pixel(x, y));
        auto hex = [](const QList<QRgb> &colours) {
            QStringList text;
            for (const QRgb c : colours)
                text.append(QString::number(c, 16));
            return text.join(QLatin1Char(' '));
        };
        QCOMPARE(hex(shown), hex(expected));
    }

    // A large bit-field BMP is reduced to the painted size, and a file cut
    // short shows the rows it holds.
    void bitFieldBmpReducedOrCutShort()
    {
        QByteArray bytes = testpictures::bmpBitfields(QSize(400, 300), 16);
        PictureFile picture(writeBytes(m_dir.path(), "large.bmp", bytes));
        QCOMPARE(picture.decode(QSize(200, 150)).size(), QSize(200, 150));
        bytes.chop(bytes.size() / 2);
        PictureFile cut(writeBytes(m_dir.path(), "cut.bmp", bytes));
        QVERIFY2(!cut.decode(QSize(400, 300)).isNull(), qPrintable(cut.error()));
    }

    // The still of a GIF is every image block up to the first that comes
    // after a non-zero delay, each block's disposal applied before the next.
    void gifStillIsEveryBlockBeforeADelay_data()
    {
        using testpictures::GifBlock;
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QList<QRgb>>("expected"); // 2 x 2, top row first
        const QRgb red = qRgb(255, 0, 0);
        const QRgb green = qRgb(0, 255, 0);
        const QRgb blue = qRgb(0, 0, 255);
        const QRgb yellow = qRgb(255, 255, 0);
        const QRgb none = 0;
        const QSize screen(2, 2);
        QTest::newRow("four 1x1 blocks at the corners, no control extension")
                << testpictures::gifOfBlocks(screen, {GifBlock {QRect(0, 0, 1, 1), {red}},
                                                      GifBlock {QRect(1, 0, 1, 1), {green}},
                                                      GifBlock {QRect(0, 1, 1, 1), {blue}},
                                                      GifBlock {QRect(1, 1, 1, 1), {yellow}}})
                << QList<QRgb> {red, green, blue, yellow};
        QTest::newRow("blocks without delay, then the next frame after one")
                << testpictures::gifOfBlocks(screen,
                                             {GifBlock {QRect(0, 0, 2, 2), {red}, {}, 0},
                                              GifBlock {QRect(1, 1, 1, 1), {green}, {}, 10},
                                              GifBlock {QRect(0, 0, 2, 2), {blue}, {}, 10}})
                << QList<QRgb> {red, red, red, green};
        QTest::newRow("an animation: its first frame only")
                << testpictures::gifOfBlocks(screen,
                                             {GifBlock {QRect(0, 0, 2, 2), {red}, {}, 10},
                                              GifBlock {QRect(1, 1, 1, 1), {green}, {}, 10}})
                << QList<QRgb> {red, red, red, red};
        QTest::newRow("restored to the background")
                << testpictures::gifOfBlocks(screen,
                                             {GifBlock {QRect(0, 0, 2, 2), {red}, {}, 0, 2},
                                              GifBlock {QRect(0, 0, 1, 1), {green}}})
                << QList<QRgb> {green, none, none, none};
        QTest::newRow("restored to what was there before")
                << testpictures::gifOfBlocks(screen,
                                             {GifBlock {QRect(0, 0, 2, 2), {red}},
                                              GifBlock {QRect(0, 0, 2, 2), {blue}, {}, 0, 3},
                                              GifBlock {QRect(1, 1, 1, 1), {green}}})
                << QList<QRgb> {red, red, red, green};
        QTest::newRow("a transparent index shows what is under it")
                << testpictures::gifOfBlocks(
                           screen, {GifBlock {QRect(0, 0, 2, 2), {red}},
                                    GifBlock {QRect(0, 0, 2, 2), {green, blue},
                                              QByteArray::fromHex("01000001"), 0, 0, 1}})
                << QList<QRgb> {red, green, green, red};
        QTest::newRow("a block past the screen's edge is cut")
                << testpictures::gifOfBlocks(screen, {GifBlock {QRect(0, 0, 2, 2), {red}},
                                                      GifBlock {QRect(1, 1, 4, 4), {green}}})
                << QList<QRgb> {red, red, red, green};
        // An interlaced block of 4 rows stores them in the order 0, 2, 1, 3
        // (every 8th from 0, every 8th from 4, every 4th from 2, every 2nd
        // from 1); the screen shows its top two.
        QTest::newRow("an interlaced block")
                << testpictures::gifOfBlocks(
                           screen, {GifBlock {QRect(0, 0, 1, 1), {red}},
                                    GifBlock {QRect(1, 0, 1, 4), {green, blue, yellow},
                                              QByteArray::fromHex("00010200"), -1, 0, -1, true}})
                << QList<QRgb> {red, green, none, yellow};
    }
    void gifStillIsEveryBlockBeforeADelay()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QList<QRgb>, expected);
        PictureFile picture(writeBytes(m_dir.path(), "blocks.gif", bytes));
        QVERIFY2(picture.isOpen(), qPrintable(picture.error()));
        QCOMPARE(picture.pixelSize(), QSize(2, 2));
        const QImage image = picture.decode(QSize(200, 200));
        QVERIFY2(!image.isNull(), qPrintable(picture.error()));
        QList<QRgb> shown;
        for (int y = 0; y < 2; ++y) {
            for (int x = 0; x < 2; ++x) {
                const QRgb c = image.convertToFormat(QImage::Format_ARGB32).pixel(x, y);
                shown.append(qAlpha(c) == 0 ? 0 : c);
            }
        }
        QCOMPARE(shown, expected);
    }

    // Files that crashed, froze or exhausted the program: each is refused
    // with the true reason, or shown, and never crashes.
    void hostileFiles_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("reason"); // empty: shown
        QTest::addColumn<QSize>("pixels");
        QTest::newRow("WMF bitmap of 0 bits with palette colours, named .bmp")
                << "a-picture.bmp" << hostile::wmfZeroBitBitmap() << QString() << QSize(7, 7);
        QTest::newRow("EMF frame beyond any integer")
                << "frame.emf" << hostile::emfHugeFrame()
                << "the picture is damaged (its size cannot be read)" << QSize();
        QTest::newRow("progressive JPEG declaring 20000 x 20000")
                << "bomb.jpg" << hostile::progressiveJpegDeclaring(20000)
                << "the picture is too large to show (20000 x 20000 pixels)" << QSize();
        QTest::newRow("progressive JPEG declaring 40000 x 40000")
                << "bomb2.jpg" << hostile::progressiveJpegDeclaring(40000)
                << "the picture is too large to show (40000 x 40000 pixels)" << QSize();
        QTest::newRow("BMP with a huge vertical density")
                << "dense.bmp" << hostile::bmpHugeDensity() << QString() << QSize(1, 1);
        QTest::newRow("GIF 6000 x 6000, under our limit")
                << "large.gif" << hostile::gifLarge(6000) << QString() << QSize(6000, 6000);
        QTest::newRow("RLE BMP 5700 x 5700, under our limit")
                << "large.bmp" << hostile::bmpRle8Large(5700) << QString() << QSize(5700, 5700);
        QTest::newRow("GIF 9000 x 9000, past our limit")
                << "larger.gif" << hostile::gifLarge(9000)
                << "the picture is too large to show (9000 x 9000 pixels)" << QSize();
        QTest::newRow("RLE BMP 8200 x 8200, past our limit")
                << "larger.bmp" << hostile::bmpRle8Large(8200)
                << "the picture is too large to show (8200 x 8200 pixels)" << QSize();
        // Within the memory limit, one pixel wider than a picture can be.
        QTest::newRow("bit-field BMP 67108864 x 1")
                << "wide.bmp" << wideBitFieldBmp(67108864)
                << "the picture is too large to show (67108864 x 1 pixels)" << QSize();
        QTest::newRow("cursor directory claiming 21777 entries")
                << "many.cur" << hostile::cursorClaimingManyEntries()
                << "the picture is damaged or incomplete" << QSize();
        QTest::newRow("progressive JPEG of 2000 scans")
                << "scans.jpg" << hostile::progressiveJpegWithScans(2000)
                << "the picture has too many scans to show" << QSize();
        QTest::newRow("progressive JPEG 8000 x 8000 of 100 scans over every luma block")
                << "heavy.jpg" << hostile::progressiveJpegWithScans(100, 8000)
                << "the picture has too many scans to show" << QSize();
        QTest::newRow("progressive JPEG of 280 scans, under our limit")
                << "many scans.jpg" << hostile::progressiveJpegWithScans(270) << QString()
                << QSize(64, 48);
        QTest::newRow("icon of one PNG declaring 9000 x 9000")
                << "huge.ico" << hostile::iconHoldingPng(pngHeaderOnly(9000, 9000))
                << "the picture is too large to show (9000 x 9000 pixels)" << QSize();
        QTest::newRow("icon of one PNG of 8000 x 8000, under our limit")
                << "large.ico" << hostile::iconHoldingPng(hostile::pngOfZeros(8000, 8000))
                << QString() << QSize(8000, 8000);
        QTest::newRow(SparseRow) << "sparse.jpg" << hostile::progressiveJpegDeclaring(16384)
                                 << "the picture is too large to show (16384 x 16384 pixels)"
                                 << QSize();
        QTest::newRow("JPEG named .bmp")
                << "photo.bmp" << testpictures::jpegOf(testpictures::pattern(QSize(30, 20)), false)
                << QString() << QSize(30, 20);
    }
    void hostileFiles()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, reason);
        QFETCH(QSize, pixels);
        const QString path = writeBytes(m_dir.path(), name, bytes);
        if (QTest::currentDataTag() == QByteArray(SparseRow)) {
            // Mostly a hole: 2 GiB on disk for a few bytes written.
            QVERIFY(QFile::resize(path, qint64(2) << 30));
        }
        PictureFile picture(path);
        const QImage image = picture.decode(QSize(320, 240));
        QCOMPARE(picture.error(), reason);
        QCOMPARE(image.isNull(), !reason.isEmpty());
        if (reason.isEmpty())
            QCOMPARE(picture.pixelSize(), pixels);
        // What is larger than the box comes back at the painted size.
        if (reason.isEmpty() && pixels.width() > 320 && pixels.height() > 240)
            QCOMPARE(image.size(), QSize(320, 240));
    }

    // The file is read from the kernel a block at a time however the parsers
    // walk it: the profile finder, which goes a byte at a time through fill
    // bytes, markers and sub-blocks, costs one read per block.
    void deviceReadsInBlocks_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("format");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("JPEG, 4 MB of fill bytes")
                << "fill.jpg" << QByteArray("jpeg")
                << QByteArray("\xff\xd8") + QByteArray(4 << 20, '\xff') + QByteArray("\xd9");
        QByteArray markers("\xff\xd8");
        for (int i = 0; i < 60000; ++i)
            markers.append("\xff\xe1\x00\x02", 4);
        QTest::newRow("JPEG, 60000 empty APP1 markers")
                << "markers.jpg" << QByteArray("jpeg") << markers + QByteArray("\xff\xd9");
        QTest::newRow("GIF, a million one-byte comment blocks")
                << "comments.gif" << QByteArray("gif") << gifOfTinyCommentBlocks(1000000);
    }
    void deviceReadsInBlocks()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, format);
        QFETCH(QByteArray, bytes);
        const QString path = writeBytes(m_dir.path(), name, bytes);
        auto gates = std::make_shared<GatedDevice::Gates>();
        GatedDevice device(path, gates, std::numeric_limits<int>::max(), nullptr);
        const colour::EmbeddedProfile profile = colour::embeddedProfile(device, format, -1);
        QVERIFY(!profile.found());
        QVERIFY2(device.reads() <= bytes.size() / CancellableDevice::BlockBytes + 2,
                 qPrintable(QString::number(device.reads())));
        // The head stays: going back there reads nothing more.
        const int reads = device.reads();
        QVERIFY(device.seek(0));
        QCOMPARE(device.read(2), bytes.left(2));
        QCOMPARE(device.reads(), reads);
    }

    // A flag set during a long read stops it within one block, and every
    // read after.
    void longReadStopsWithinABlock()
    {
        const QString path = writeBytes(m_dir.path(), QStringLiteral("long.bmp"),
                                        QByteArray(4 << 20, 'x'));
        std::atomic<bool> stop {false};
        auto gates = std::make_shared<GatedDevice::Gates>();
        GatedDevice device(path, gates, 2, &stop);
        std::thread setter([&stop, gates] {
            gates->entered.acquire();
            stop.store(true);
            gates->openForGood();
        });
        const QByteArray got = device.read(4 << 20);
        setter.join();
        QCOMPARE(got.size(), 3 * CancellableDevice::BlockBytes);
        QVERIFY(got == QByteArray(got.size(), 'x'));
        QVERIFY(device.stopped());
        QCOMPARE(device.read(1), QByteArray());
        QCOMPARE(device.reads(), 3);
    }

    // Headers libjpeg takes that a strict reader of the markers gives up on:
    // refused as the file is opened, without memory to speak of, and by the
    // decoder on its own, on what libjpeg itself reads.
    void limitsHoldBehindOddHeaders_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("reason");
        using hostile::JpegDetour;
        const QString huge = QStringLiteral("the picture is too large to show (%1 x %1 pixels)");
        const QString scans = QStringLiteral("the picture has too many scans to show");
        const QByteArray progressive = hostile::progressiveJpegDeclaring(32000);
        QTest::newRow("progressive 32000 x 32000 behind a comment of length 0")
                << hostile::jpegWithDetour(progressive, JpegDetour::ZeroLengthComment)
                << huge.arg(32000);
        QTest::newRow("progressive 32000 x 32000 behind a stray byte")
                << hostile::jpegWithDetour(progressive, JpegDetour::StrayByte) << huge.arg(32000);
        QTest::newRow("progressive 32000 x 32000 behind 100,001 markers")
                << hostile::jpegWithDetour(progressive, JpegDetour::ManyMarkers) << huge.arg(32000);
        QTest::newRow("baseline 60000 x 60000 behind a stray byte")
                << hostile::jpegWithDetour(hostile::baselineJpegDeclaring(60000),
                                           JpegDetour::StrayByte)
                << huge.arg(60000);
        QTest::newRow("baseline 65535 x 65535, past what libjpeg takes")
                << hostile::baselineJpegDeclaring(65535) << huge.arg(65535);
        QTest::newRow("2000 scans behind a stray byte")
                << hostile::jpegWithDetour(hostile::progressiveJpegWithScans(2000),
                                           JpegDetour::StrayByte)
                << scans;
        QTest::newRow("100 scans over every block of 8000 x 8000 behind a comment of length 0")
                << hostile::jpegWithDetour(hostile::progressiveJpegWithScans(100, 8000),
                                           JpegDetour::ZeroLengthComment)
                << scans;
    }
    void limitsHoldBehindOddHeaders()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, reason);
        const QString path = writeBytes(m_dir.path(), "odd.jpg", bytes);
        const bool measured = !underSanitizer() && resetPeakMemory();
        const qint64 before = peakMemoryBytes();
        PictureFile picture(path);
        const QImage image = picture.decode(QSize(320, 240));
        QVERIFY(image.isNull());
        QCOMPARE(picture.error(), reason);
        if (measured)
            QVERIFY2(peakMemoryBytes() - before < SmallMemory,
                     qPrintable(QString::number(peakMemoryBytes() - before)));

        QBuffer device(&bytes);
        QVERIFY(device.open(QIODevice::ReadOnly));
        const JpegDecoding decoded = decodeJpeg(
                device, QSize(320, 240), nullptr,
                JpegLimits {PictureFile::MaxDeclaredPixels, PictureFile::MaxDecodedBytes,
                            PictureFile::MaxJpegScans, PictureFile::MaxJpegScanBlocks,
                            PictureFile::MaxDecodedBytes});
        QVERIFY(decoded.image.isNull());
        QCOMPARE(failureText(decoded.failure), reason);
    }

    // CMYK and YCCK photos, larger than any one read, through our own
    // decoder once: the plain inversion of what libjpeg decodes (Adobe's
    // inverted form, as libjpeg writes it), at the size asked for. Behind a
    // 2 GiB hole, nothing past the picture is read or kept.
    void cmykAndYcckShown_data()
    {
        QTest::addColumn<bool>("ycck");
        QTest::addColumn<bool>("progressive");
        QTest::addColumn<QSize>("paint");
        QTest::addColumn<bool>("sparseTail");
        const QSize whole(480, 320);
        QTest::newRow("cmyk") << false << false << whole << false;
        QTest::newRow("ycck") << true << false << whole << false;
        QTest::newRow("progressive cmyk") << false << true << whole << false;
        QTest::newRow("cmyk reduced") << false << false << QSize(200, 133) << false;
        QTest::newRow("ycck reduced behind a 2 GiB hole")
                << true << false << QSize(240, 160) << true;
    }
    void cmykAndYcckShown()
    {
        QFETCH(bool, ycck);
        QFETCH(bool, progressive);
        QFETCH(QSize, paint);
        QFETCH(bool, sparseTail);
        const QSize whole(480, 320);
        const QByteArray jpeg
                = testpictures::cmykJpegOf(testpictures::noisyInks(whole, 23),
                                           testpictures::CmykJpegOptions::kept(ycck, progressive));
        // Far more than any one read of the file.
        QVERIFY2(jpeg.size() > 150 * 1024, qPrintable(QString::number(jpeg.size())));
        const QImage expected = testpictures::plainInversion(testpictures::cmykOfJpeg(jpeg));
        QCOMPARE(expected.size(), whole);

        const QString path = writeBytes(m_dir.path(), "inks.jpg", jpeg);
        if (sparseTail)
            QVERIFY(QFile::resize(path, qint64(2) << 30));
        const bool measured = sparseTail && !underSanitizer() && resetPeakMemory();
        const qint64 before = peakMemoryBytes();
        PictureFile picture(path);
        QVERIFY2(picture.isOpen(), qPrintable(picture.error()));
        QCOMPARE(picture.pixelSize(), whole);
        const QImage shown = picture.decode(paint);
        QVERIFY2(!shown.isNull(), qPrintable(picture.error()));
        QCOMPARE(shown.size(), paint);
        if (measured)
            QVERIFY2(peakMemoryBytes() - before < SmallMemory,
                     qPrintable(QString::number(peakMemoryBytes() - before)));

        if (paint == whole) {
            const auto [mean, largest] = difference(shown, expected);
            QVERIFY2(largest <= 1,
                     qPrintable(QStringLiteral("mean %1, max %2").arg(mean).arg(largest)));
        }
        // Reduced: the same colours, band by band down the picture.
        const std::vector<double> want = bandMeans(expected, 8);
        const std::vector<double> got = bandMeans(shown, 8);
        for (std::size_t i = 0; i < want.size(); ++i)
            QVERIFY2(std::abs(want[i] - got[i]) <= 2.0,
                     qPrintable(QStringLiteral("band %1: %2 for %3")
                                        .arg(i / 3)
                                        .arg(got[i])
                                        .arg(want[i])));
    }

    // Once the flag is set, every format's reads fail: the result says it
    // stopped and holds nothing to show.
    void readToldToStopStops_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        for (const testpictures::Sample &sample : testpictures::samples())
            QTest::newRow(qPrintable(sample.name)) << sample.name << sample.bytes;
    }
    void readToldToStopStops()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        const QString path = writeBytes(m_dir.path(), name, bytes);
        const std::atomic<bool> stop {true};
        const DecodedPicture stopped = decodePicture(path, PaintTarget {}, &stop);
        QVERIFY(stopped.stopped);
        QVERIFY(stopped.image.isNull());
        QVERIFY(!stopped.ok());
    }

    // A JPEG whose whole file is already read still stops when told to,
    // while its picture is being put together (a progressive photo spends
    // most of its time there): the flag is set as the last byte is handed
    // over, so no read is left to refuse.
    void jpegStopsAfterItsFileIsRead_data()
    {
        QTest::addColumn<bool>("progressive");
        QTest::addColumn<bool>("cmyk");
        QTest::newRow("baseline") << false << false;
        QTest::newRow("progressive") << true << false;
        QTest::newRow("cmyk") << false << true;
        QTest::newRow("progressive cmyk") << true << true;
    }
    void jpegStopsAfterItsFileIsRead()
    {
        QFETCH(bool, progressive);
        QFETCH(bool, cmyk);
        QImage picture(640, 480, QImage::Format_RGB32);
        for (int y = 0; y < picture.height(); ++y) {
            for (int x = 0; x < picture.width(); ++x)
                picture.setPixel(x, y, qRgb(x % 256, y % 256, (x * y) % 256));
        }
        QBuffer encoded;
        encoded.open(QIODevice::WriteOnly);
        if (cmyk) {
            encoded.write(testpictures::cmykJpegOf(
                    testpictures::inksOf(picture),
                    testpictures::CmykJpegOptions::kept(false, progressive)));
        } else {
            QImageWriter writer(&encoded, "jpeg");
            writer.setProgressiveScanWrite(progressive);
            QVERIFY(writer.write(picture));
        }
        const CmykToRgb plain = [](const CmykPixels &pixels) {
            QImage rgb(pixels.width, pixels.height, QImage::Format_RGB32);
            rgb.fill(Qt::white);
            return rgb;
        };

        // Sets the flag as it hands over the file's last bytes.
        class LastReadStops : public QBuffer
        {
        public:
            std::atomic<bool> stop {false};

        protected:
            qint64 readData(char *data, qint64 maxSize) override
            {
                const qint64 got = QBuffer::readData(data, maxSize);
                if (pos() + got >= size())
                    stop = true;
                return got;
            }
        };
        LastReadStops device;
        device.setData(encoded.data());
        device.open(QIODevice::ReadOnly);
        const JpegDecoding told = decodeJpeg(device, QSize(320, 240), &device.stop, {}, plain);
        QVERIFY(device.stop);
        QVERIFY(told.stopped);
        QVERIFY(told.image.isNull());

        // Not told: the same file is decoded, reduced to the size asked for.
        device.stop = false;
        const JpegDecoding whole = decodeJpeg(device, QSize(320, 240), nullptr, {}, plain);
        QVERIFY(!whole.stopped);
        QVERIFY2(!whole.failure.failed(), qPrintable(failureText(whole.failure)));
        QCOMPARE(whole.image.size(), QSize(320, 240));
    }

    // The limit holds for the picture as it will be shown: a BMP whose
    // pixels are made square is checked at its squared size, and an RLE one
    // with the indexes it is decoded into beside it.
    void squaredPixelsWithinTheLimit_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QSize>("paint"); // invalid: at its natural size
        QTest::addColumn<QString>("reason"); // empty: shown
        QTest::addColumn<QSize>("shown"); // 0 x 0: refused
        const QString tooLarge
                = QStringLiteral("the picture is too large to show (%1 x %2 pixels)");
        const QByteArray bomb = withDensities(hostile::bmpRle8Large(8192), 1000, 4000);
        QTest::newRow("8192 x 8192 stored, 32768 x 8192 shown, natural size")
                << bomb << QSize() << tooLarge.arg(32768).arg(8192) << QSize(0, 0);
        QTest::newRow("8192 x 8192 stored, 32768 x 8192 shown, in a box")
                << bomb << QSize(320, 240) << tooLarge.arg(32768).arg(8192) << QSize(0, 0);
        QTest::newRow("2048 x 2048 stored, 8192 x 2048 shown")
                << withDensities(hostile::bmpRle8Large(2048), 1000, 4000) << QSize() << QString()
                << QSize(8192, 2048);
        QTest::newRow("2048 x 2048 stored, 2048 x 8192 shown")
                << withDensities(hostile::bmpRle8Large(2048), 4000, 1000) << QSize() << QString()
                << QSize(2048, 8192);
    }
    void squaredPixelsWithinTheLimit()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QSize, paint);
        QFETCH(QString, reason);
        QFETCH(QSize, shown);
        const QString path = writeBytes(m_dir.path(), "square.bmp", bytes);
        const bool measured = !reason.isEmpty() && !underSanitizer() && resetPeakMemory();
        const qint64 before = peakMemoryBytes();
        PictureFile picture(path);
        QVERIFY2(picture.isOpen(), qPrintable(picture.error()));
        const QImage image = picture.decode(paint.isValid() ? paint : picture.pixelSize());
        QCOMPARE(picture.error(), reason);
        QCOMPARE(image.size(), shown);
        if (measured)
            QVERIFY2(peakMemoryBytes() - before < SmallMemory,
                     qPrintable(QString::number(peakMemoryBytes() - before)));
    }

    // A withdrawn read of a small file of a large picture makes nothing of
    // the picture's size once the flag is set: told before decoding, no
    // picture is made at all; told as the file's last byte is handed over
    // (once for each pass over it), the read stops there, before the
    // picture in colours or reduced is made.
    void withdrawnBombsStopBeforeTheirPictures_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("passes"); // 0: told before decoding
        QTest::addColumn<qint64>("allowed"); // growth of the peak memory
        const qint64 rle = qint64(6500) * 6500;
        const qint64 gif = qint64(8000) * 8000;
        QTest::newRow("RLE BMP 6500 x 6500, told before decoding")
                << hostile::bmpRle8Large(6500) << 0 << SmallMemory;
        // Its two passes decode into 1 byte a pixel; in colours it takes 4.
        QTest::newRow("RLE BMP 6500 x 6500, told as its second pass is read")
                << hostile::bmpRle8Large(6500) << 2 << 2 * rle + SmallMemory;
        QTest::newRow("GIF 8000 x 8000 of two dots, told before decoding")
                << gifOfTwoDots(8000) << 0 << SmallMemory;
        QTest::newRow("GIF 8000 x 8000 of two dots, told as its dots are read")
                << gifOfTwoDots(8000) << 2 << 4 * gif + SmallMemory;
    }
    void withdrawnBombsStopBeforeTheirPictures()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, passes);
        QFETCH(qint64, allowed);
        const QString path = writeBytes(m_dir.path(), "bomb", bytes);
        std::atomic<bool> stop {false};
        auto device = std::make_unique<StopsAtItsEnd>(path, &stop);
        StopsAtItsEnd *watched = device.get();
        PictureFile picture(std::move(device), &stop);
        QVERIFY2(picture.isOpen(), qPrintable(picture.error()));
        if (passes == 0)
            stop = true;
        watched->arm(passes);
        const bool measured = !underSanitizer() && resetPeakMemory();
        const qint64 before = peakMemoryBytes();
        const QImage image = picture.decode(QSize(320, 240));
        QVERIFY(stop.load());
        QVERIFY(picture.stopped());
        QVERIFY(image.isNull());
        QCOMPARE(picture.failure().kind, FailureKind::Stopped);
        if (measured)
            QVERIFY2(peakMemoryBytes() - before < allowed,
                     qPrintable(QString::number(peakMemoryBytes() - before)));
    }

    // Every picture a decode holds at once counts against the limit: a GIF
    // screen with transparent pixels is reduced without a premultiplied
    // copy of the whole of it beside it, and one at the limit by itself is
    // refused, since its reduced copy would take more.
    void copiesCountAgainstTheLimit_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("reason"); // empty: shown
        QTest::addColumn<qint64>("allowed"); // growth of the peak memory
        QTest::newRow("GIF 8000 x 8000 of two transparent dots")
                << gifOfTwoDots(8000) << QString() << PictureFile::MaxDecodedBytes;
        QTest::newRow("GIF 8192 x 8192 of two transparent dots")
                << gifOfTwoDots(8192)
                << QStringLiteral("the picture is too large to show (8192 x 8192 pixels)")
                << SmallMemory;
        QTest::newRow("RLE BMP 6500 x 6500")
                << hostile::bmpRle8Large(6500) << QString() << PictureFile::MaxDecodedBytes;
    }
    void copiesCountAgainstTheLimit()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, reason);
        QFETCH(qint64, allowed);
        const QString path = writeBytes(m_dir.path(), "copies", bytes);
        const bool measured = !underSanitizer() && resetPeakMemory();
        const qint64 before = peakMemoryBytes();
        PictureFile picture(path);
        QVERIFY2(picture.isOpen(), qPrintable(picture.error()));
        const QImage image = picture.decode(QSize(320, 240));
        QCOMPARE(picture.error(), reason);
        QCOMPARE(image.isNull(), !reason.isEmpty());
        if (measured)
            QVERIFY2(peakMemoryBytes() - before < allowed,
                     qPrintable(QString::number(peakMemoryBytes() - before)));
        if (image.isNull())
            return;
        // Reduced, and transparent away from the dots.
        QCOMPARE(image.size(), QSize(320, 240));
        if (bytes.startsWith("GIF"))
            QCOMPARE(qAlpha(image.pixel(319, 239)), 0);
    }

    // Short of memory, the reason says so rather than "damaged".
    void lackOfMemoryIsSaidSo()
    {
        if (underSanitizer())
            QSKIP("The sanitizers reserve address space of their own");
        const QString path = writeBytes(m_dir.path(), "big.bmp",
                                        hostile::bmpRle8Large(5000)); // 100 MB of pixels
        PictureFile picture(path);
        QVERIFY2(picture.isOpen(), qPrintable(picture.error()));
        rlimit before = {};
        QCOMPARE(::getrlimit(RLIMIT_AS, &before), 0);
        rlimit tight = before;
        tight.rlim_cur = rlim_t(addressSpaceBytes() + 32 * 1024 * 1024);
        QCOMPARE(::setrlimit(RLIMIT_AS, &tight), 0);
        const QImage image = picture.decode(QSize(5000, 5000));
        ::setrlimit(RLIMIT_AS, &before);
        QVERIFY(image.isNull());
        QCOMPARE(picture.error(), QStringLiteral("not enough memory to show it"));
        QCOMPARE(picture.failure().kind, FailureKind::OutOfMemory);
    }

    // libjpeg itself short of memory for a picture within the limits: the
    // reason says so rather than "damaged".
    void decoderShortOfMemorySaysSo()
    {
        if (underSanitizer())
            QSKIP("The sanitizers reserve address space of their own");
        // 8000 x 8000 progressive: some 190 MB of coefficients.
        QByteArray bytes = hostile::progressiveJpegDeclaring(8000);
        QBuffer device(&bytes);
        QVERIFY(device.open(QIODevice::ReadOnly));
        JpegLimits limits;
        limits.coefficientBytes = PictureFile::MaxDecodedBytes;
        // Blocks kept from the pictures before would serve it.
        coefficientmemory::release();
        rlimit before = {};
        QCOMPARE(::getrlimit(RLIMIT_AS, &before), 0);
        rlimit tight = before;
        tight.rlim_cur = rlim_t(addressSpaceBytes() + 32 * 1024 * 1024);
        QCOMPARE(::setrlimit(RLIMIT_AS, &tight), 0);
        const JpegDecoding decoded = decodeJpeg(device, QSize(320, 240), nullptr, limits);
        ::setrlimit(RLIMIT_AS, &before);
        QVERIFY(decoded.image.isNull());
        QCOMPARE(decoded.failure.kind, FailureKind::OutOfMemory);
    }

    // A progressive photo's first pass needs only the head of its file:
    // opening it counts the scans near the start only, so on a slow share the
    // first picture waits for the first scans, not for the whole file.
    void firstPassNeedsOnlyTheHead()
    {
        QImage noise(1600, 1200, QImage::Format_RGB32);
        quint32 seed = 1;
        for (int y = 0; y < noise.height(); ++y) {
            auto *line = reinterpret_cast<QRgb *>(noise.scanLine(y));
            for (int x = 0; x < noise.width(); ++x) {
                seed = seed * 1664525u + 1013904223u;
                line[x] = 0xff000000u | (seed >> 8);
            }
        }
        const QByteArray jpeg = testpictures::jpegOf(noise, true);
        QVERIFY2(jpeg.size() > 1024 * 1024, qPrintable(QString::number(jpeg.size())));
        const QString path = writeBytes(m_dir.path(), "head.jpg", jpeg);

        // Remembers the furthest byte read.
        class Watched : public CancellableDevice
        {
        public:
            explicit Watched(const QString &path)
                : CancellableDevice(
                        [&path] {
                            auto file = std::make_unique<QFile>(path);
                            return file->open(QIODevice::ReadOnly) ? std::move(file) : nullptr;
                        }(),
                        nullptr)
            { }
            std::atomic<qint64> furthest {0};

        protected:
            qint64 readAt(char *data, qint64 size, qint64 at) override
            {
                const qint64 got = CancellableDevice::readAt(data, size, at);
                furthest.store(std::max(furthest.load(), at + std::max<qint64>(got, 0)));
                return got;
            }
        };
        auto device = std::make_unique<Watched>(path);
        Watched *watched = device.get();
        PictureFile picture(std::move(device), nullptr);
        QVERIFY(picture.isOpen());
        qint64 readAtFirstPass = -1;
        const QImage image = picture.decode(QSize(200, 150), {}, [&](const QImage &) {
            if (readAtFirstPass < 0)
                readAtFirstPass = watched->furthest.load();
        });
        QVERIFY(!image.isNull());
        // The first scan (every component's DC) ends where the second begins.
        const qsizetype secondScan = jpeg.indexOf("\xff\xda", jpeg.indexOf("\xff\xda") + 2);
        QVERIFY(secondScan > 0 && secondScan < jpeg.size() / 2);
        QVERIFY(readAtFirstPass > 0);
        QVERIFY2(readAtFirstPass <= secondScan + PictureFile::JpegScansCountedWithin
                                            + 2 * CancellableDevice::BlockBytes,
                 qPrintable(QStringLiteral("%1 of %2 bytes read before the first pass, "
                                           "its scan ends at %3")
                                    .arg(readAtFirstPass)
                                    .arg(jpeg.size())
                                    .arg(secondScan)));
        QCOMPARE(watched->furthest.load(), qint64(jpeg.size()));
    }

    // What a name stands for can change between listing and opening; the
    // opened handle is what counts, and nothing blocks.
    void notAFileWhenOpened_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("reason");
        QTest::newRow("a pipe") << "fifo"
                                << "it is not a file";
        QTest::newRow("a folder") << "folder"
                                  << "it is a folder, not a file";
        QTest::newRow("a link in a circle")
                << "loop"
                << "the file cannot be read (a link that leads in a circle)";
        QTest::newRow("a link to nothing") << "dangling"
                                           << "the file is missing";
    }
    void notAFileWhenOpened()
    {
        QFETCH(QString, kind);
        const QString path = QDir(m_dir.path()).filePath(kind + QLatin1String(".bmp"));
        const QByteArray name = QFile::encodeName(path);
        if (kind == QLatin1String("fifo"))
            QCOMPARE(::mkfifo(name.constData(), 0600), 0);
        else if (kind == QLatin1String("folder"))
            QVERIFY(QDir().mkdir(path));
        else if (kind == QLatin1String("loop"))
            QVERIFY(QFile::link(path, path));
        else
            QVERIFY(QFile::link(path + QLatin1String(".gone"), path));
        PictureFile picture(path);
        QVERIFY(!picture.isOpen());
        QTEST(picture.error(), "reason");
    }

    void damagedPictureIsRefusedOrPartial()
    {
        const QString whole = writePicture(m_dir.path(), "whole.jpg", QSize(300, 200));
        QFile file(whole);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray head = file.read(400);
        PictureFile picture(writeBytes(m_dir.path(), "cut.jpg", head));
        const QImage image = picture.decode(QSize(300, 200));
        // A cut-off JPEG may still give its top rows; either way it says why
        // or gives a picture of the stated size, and never crashes.
        if (image.isNull())
            QVERIFY(!picture.error().isEmpty());
        else
            QCOMPARE(image.size(), QSize(300, 200));
    }

    // BMP headers as other programs write them.
    void bmpHeaders_data()
    {
        QTest::addColumn<qint32>("heightSign");
        QTest::addColumn<qint32>("densityAcross");
        QTest::addColumn<qint32>("densityDown");
        QTest::addColumn<QSize>("shown");
        QTest::newRow("top-down rows") << -1 << 2835 << 2835 << QSize(40, 20);
        QTest::newRow("pixels twice as tall") << 1 << 2835 << 1417 << QSize(40, 40);
        QTest::newRow("pixels twice as wide") << 1 << 1417 << 2835 << QSize(80, 20);
        QTest::newRow("absurd densities ignored") << 1 << 30000000 << 3 << QSize(40, 20);
        QTest::newRow("no densities") << 1 << 0 << 0 << QSize(40, 20);
    }
    void bmpHeaders()
    {
        QFETCH(qint32, heightSign);
        QFETCH(qint32, densityAcross);
        QFETCH(qint32, densityDown);
        QFile written(writePicture(m_dir.path(), "plain.bmp", QSize(40, 20), Qt::yellow));
        QVERIFY(written.open(QIODevice::ReadOnly));
        QByteArray bytes = written.readAll();
        // One colour: the order of the rows does not matter, only the sign.
        qToLittleEndian(qint32(20 * heightSign), bytes.data() + 22);
        qToLittleEndian(densityAcross, bytes.data() + 38);
        qToLittleEndian(densityDown, bytes.data() + 42);
        PictureFile picture(writeBytes(m_dir.path(), "patched.bmp", bytes));
        QVERIFY2(picture.isOpen(), qPrintable(picture.error()));
        QTEST(picture.pixelSize(), "shown");
        const QImage image = picture.decode(QSize(1000, 1000));
        QTEST(image.size(), "shown");
        QVERIFY(similar(image.pixelColor(image.width() / 2, image.height() / 2), Qt::yellow));
    }

    void iconTakesItsImagesTrueSize()
    {
        // One PNG entry of 300 x 300 that the directory lists as 256 (0).
        QByteArray png;
        {
            QImage image(300, 300, QImage::Format_ARGB32);
            image.fill(Qt::cyan);
            QBuffer buffer(&png);
            buffer.open(QIODevice::WriteOnly);
            QVERIFY(image.save(&buffer, "png"));
        }
        QByteArray ico(6 + 16, '\0');
        qToLittleEndian(quint16(1), ico.data() + 2); // icon
        qToLittleEndian(quint16(1), ico.data() + 4); // one entry
        qToLittleEndian(quint16(1), ico.data() + 10); // planes
        qToLittleEndian(quint16(32), ico.data() + 12); // bits
        qToLittleEndian(quint32(png.size()), ico.data() + 14);
        qToLittleEndian(quint32(22), ico.data() + 18);
        PictureFile picture(writeBytes(m_dir.path(), "big.ico", ico + png));
        QVERIFY2(picture.isOpen(), qPrintable(picture.error()));
        QCOMPARE(picture.pixelSize(), QSize(300, 300));
        // Reduced to the painted size before anyone keeps it.
        QCOMPARE(picture.decode(QSize(100, 100)).size(), QSize(100, 100));
    }

    void reducedWhileDecoding()
    {
        PictureFile picture(writePicture(m_dir.path(), "big.jpg", QSize(2000, 1000), Qt::blue));
        QVERIFY(picture.isOpen());
        const QImage image = picture.decode(QSize(500, 250));
        QCOMPARE(image.size(), QSize(500, 250));
        QVERIFY(similar(image.pixelColor(250, 125), Qt::blue));
    }

    // A drawing past the limits is drawn smaller in proportion, never
    // refused; the sides stay whole pixels within both limits.
    void drawingSizeCapped_data()
    {
        QTest::addColumn<QSize>("wanted");
        QTest::addColumn<QSize>("drawn");
        QTest::newRow("within") << QSize(4096, 4096) << QSize(4096, 4096);
        QTest::newRow("small") << QSize(634, 425) << QSize(634, 425);
        QTest::newRow("a page at natural size") << QSize(12047, 15591) << QSize(3600, 4659);
        QTest::newRow("square, four times the pixels") << QSize(8192, 8192) << QSize(4096, 4096);
        QTest::newRow("long and thin: the side limits")
                << QSize(100000, 10) << QSize(16384, 1);
        QTest::newRow("thin the other way") << QSize(3, 40000) << QSize(1, 16384);
        QTest::newRow("empty") << QSize() << QSize();
    }
    void drawingSizeCapped()
    {
        QFETCH(QSize, wanted);
        QFETCH(QSize, drawn);
        QCOMPARE(cappedDrawingSize(wanted, qint64(4096) * 4096, 16384), drawn);
    }

    void smallPictureDecodedAtItsOwnSize()
    {
        PictureFile picture(writePicture(m_dir.path(), "small.jpg", QSize(40, 30)));
        QCOMPARE(picture.decode(QSize(400, 300)).size(), QSize(40, 30));
    }

    // PNG (8 and 16 bits, interlaced, with alpha), TIFF and WebP, lossless:
    // each pixel as it was written, at its own size and reduced.
    void moreFormatsShowTheirPixels_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("format");
        QTest::addColumn<QImage>("pixels");
        QTest::addColumn<QByteArray>("shownAs");
        const QImage plain = testpictures::pattern(QSize(40, 24));
        const QImage alpha = testpictures::pattern(QSize(40, 24), true);
        QTest::newRow("png") << "a.png" << QByteArray("png") << plain << QByteArray("png");
        QTest::newRow("png, 16 bits a channel")
                << "b.png" << QByteArray("png") << plain.convertToFormat(QImage::Format_RGBX64)
                << QByteArray("png");
        QTest::newRow("png with alpha")
                << "c.png" << QByteArray("png") << alpha << QByteArray("png");
        QTest::newRow("tiff") << "d.tif" << QByteArray("tiff") << plain << QByteArray("tiff");
        QTest::newRow("tiff with alpha")
                << "e.TIFF" << QByteArray("tiff") << alpha << QByteArray("tiff");
        QTest::newRow("webp") << "f.webp" << QByteArray("webp") << plain << QByteArray("webp");
        QTest::newRow("apng named") << "g.apng" << QByteArray("png") << plain << QByteArray("png");
    }
    void moreFormatsShowTheirPixels()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, format);
        QFETCH(QImage, pixels);
        const QString path = QDir(m_dir.path()).filePath(name);
        QImageWriter writer(path, format);
        writer.setQuality(100); // lossless WebP
        QVERIFY2(writer.write(pixels), qPrintable(writer.errorString()));

        PictureFile picture(path);
        QVERIFY2(picture.isOpen(), qPrintable(picture.error()));
        QTEST(picture.format(), "shownAs");
        QCOMPARE(picture.pixelSize(), pixels.size());
        // Compared unpremultiplied: TIFF's alpha comes premultiplied.
        const QImage whole = picture.decode(pixels.size()).convertToFormat(QImage::Format_ARGB32);
        QCOMPARE(whole.size(), pixels.size());
        const QImage expected = pixels.convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < pixels.height(); ++y) {
            for (int x = 0; x < pixels.width(); ++x) {
                const QRgb got = whole.pixel(x, y);
                const QRgb want = expected.pixel(x, y);
                QVERIFY2(qAlpha(got) == qAlpha(want)
                                 && (qAlpha(want) == 0
                                     || (std::abs(qRed(got) - qRed(want)) <= 1
                                         && std::abs(qGreen(got) - qGreen(want)) <= 1
                                         && std::abs(qBlue(got) - qBlue(want)) <= 1)),
                         qPrintable(QStringLiteral("(%1, %2): %3 for %4")
                                            .arg(x)
                                            .arg(y)
                                            .arg(got, 8, 16)
                                            .arg(want, 8, 16)));
            }
        }
        const QImage reduced = PictureFile(path).decode(QSize(20, 12));
        QCOMPARE(reduced.size(), QSize(20, 12));
        QVERIFY(similar(reduced.pixelColor(2, 1), Qt::red));
    }

    void tiffOrientationShownUpright()
    {
        QImage stored(200, 100, QImage::Format_RGB32);
        stored.fill(Qt::blue);
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 100; ++x)
                stored.setPixelColor(x, y, Qt::red);
        const QString path = QDir(m_dir.path()).filePath("turned.tif");
        QImageWriter writer(path, "tiff");
        writer.setTransformation(QImageIOHandler::TransformationRotate90);
        QVERIFY(writer.write(stored));

        PictureFile picture(path);
        QVERIFY2(picture.isOpen(), qPrintable(picture.error()));
        QCOMPARE(picture.pixelSize(), QSize(100, 200));
        const QImage whole = picture.decode(QSize(100, 200));
        QCOMPARE(whole.size(), QSize(100, 200));
        QVERIFY(similar(whole.pixelColor(50, 20), Qt::red));
        QVERIFY(similar(whole.pixelColor(50, 180), Qt::blue));
    }

    void exifOrientationShownUpright()
    {
        // 200 x 100 stored, to be turned a quarter: upright it is 100 x 200,
        // with the red left half on top.
        QImage stored(200, 100, QImage::Format_RGB32);
        stored.fill(Qt::blue);
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 100; ++x)
                stored.setPixelColor(x, y, Qt::red);
        const QString path = QDir(m_dir.path()).filePath("turned.jpg");
        QImageWriter writer(path, "jpg");
        writer.setQuality(95);
        writer.setTransformation(QImageIOHandler::TransformationRotate90);
        QVERIFY(writer.write(stored));

        PictureFile picture(path);
        QVERIFY2(picture.isOpen(), qPrintable(picture.error()));
        QCOMPARE(picture.pixelSize(), QSize(100, 200));
        QCOMPARE(picture.himetricSize(), QSize(2646, 5292));
        const QImage whole = PictureFile(path).decode(QSize(100, 200));
        QCOMPARE(whole.size(), QSize(100, 200));
        QVERIFY(similar(whole.pixelColor(50, 20), Qt::red));
        QVERIFY(similar(whole.pixelColor(50, 180), Qt::blue));
        const QImage reduced = picture.decode(QSize(50, 100));
        QCOMPARE(reduced.size(), QSize(50, 100));
        QVERIFY(similar(reduced.pixelColor(25, 10), Qt::red));
    }
};

QTEST_MAIN(tst_PictureLoader)
#include "tst_pictureloader.moc"
