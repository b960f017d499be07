// JPEG XL pictures, made here with libjxl's own encoder: pixels,
// orientation, colours, a progressive file's first pass, and headers that
// claim too much.

#include "pictures/pictureloader.h"
#include "testsupport.h"

#include <QPainter>
#include <QTemporaryDir>
#include <QTest>

#include <jxl/encode.h>
#include <lcms2.h>

#include <cmath>

using testsupport::writeBytes;

namespace {

// Encoder choices for one test picture; the defaults give a lossless, upright sRGB file.
struct Made
{
    JxlOrientation orientation = JXL_ORIENT_IDENTITY;
    QByteArray icc; // none: sRGB
    bool progressive = false; // lossy, its passes in order; else lossless
};

// Encodes the picture with libjxl as 8-bit, three-channel RGB. The basic info and colour encoding
// are set before the frame is added, and the output is drained into a buffer that grows until the
// encoder stops asking for room.
QByteArray jxlOf(const QImage &picture, const Made &made)
{
    // QImage scanlines are padded to four bytes, so only width * 3 bytes of each row are copied,
    // giving the tightly packed buffer that the pixel format below describes.
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB888);
    QByteArray pixels;
    for (int y = 0; y < rgb.height(); ++y)
        pixels.append(reinterpret_cast<const char *>(rgb.constScanLine(y)), rgb.width() * 3);
    JxlEncoder *encoder = JxlEncoderCreate(nullptr);
    JxlBasicInfo info;
    JxlEncoderInitBasicInfo(&info);
    info.xsize = uint32_t(rgb.width());
    info.ysize = uint32_t(rgb.height());
    info.bits_per_sample = 8;
    info.num_color_channels = 3;
    info.orientation = made.orientation;
    // The lossless file keeps the original profile, which libjxl's lossless mode needs; the lossy
    // progressive one does not.
    info.uses_original_profile = made.progressive ? JXL_FALSE : JXL_TRUE;
    JxlEncoderSetBasicInfo(encoder, &info);
    if (made.icc.isEmpty()) {
        JxlColorEncoding srgb;
        JxlColorEncodingSetToSRGB(&srgb, JXL_FALSE);
        JxlEncoderSetColorEncoding(encoder, &srgb);
    } else {
        JxlEncoderSetICCProfile(encoder, reinterpret_cast<const uint8_t *>(made.icc.constData()),
                                size_t(made.icc.size()));
    }
    JxlEncoderFrameSettings *settings = JxlEncoderFrameSettingsCreate(encoder, nullptr);
    if (made.progressive) {
        // Progressive DC and AC put coarse passes ahead of the full detail, which firstPassFirst
        // depends on.
        JxlEncoderFrameSettingsSetOption(settings, JXL_ENC_FRAME_SETTING_PROGRESSIVE_DC, 1);
        JxlEncoderFrameSettingsSetOption(settings, JXL_ENC_FRAME_SETTING_PROGRESSIVE_AC, 1);
    } else {
        JxlEncoderSetFrameLossless(settings, JXL_TRUE);
    }
    // Three channels of unsigned bytes in native order, with alignment 0 meaning rows follow each
    // other with no padding, matching the packed buffer.
    const JxlPixelFormat format {3, JXL_TYPE_UINT8, JXL_NATIVE_ENDIAN, 0};
    JxlEncoderAddImageFrame(settings, &format, pixels.constData(), size_t(pixels.size()));
    JxlEncoderCloseInput(encoder);
    // Starts with 64 KiB. JxlEncoderProcessOutput advances next and shrinks left by what it wrote,
    // so written is recomputed from left. On JXL_ENC_NEED_MORE_OUTPUT the buffer doubles and
    // output resumes at written.
    QByteArray out(64 * 1024, '\0');
    size_t written = 0;
    for (;;) {
        auto *next = reinterpret_cast<uint8_t *>(out.data()) + written;
        size_t left = size_t(out.size()) - written;
        const JxlEncoderStatus status = JxlEncoderProcessOutput(encoder, &next, &left);
        written = size_t(out.size()) - left;
        if (status != JXL_ENC_NEED_MORE_OUTPUT)
            break;
        out.resize(out.size() * 2);
    }
    JxlEncoderDestroy(encoder);
    // Trims the unused tail so the returned bytes are exactly the encoded file.
    out.resize(qsizetype(written));
    return out;
}

// Four quarters: red, green above; blue, white below.
QImage quarters(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    QPainter p(&image);
    const int w = size.width() / 2;
    const int h = size.height() / 2;
    p.fillRect(0, 0, w, h, Qt::red);
    p.fillRect(w, 0, size.width() - w, h, Qt::green);
    p.fillRect(0, h, w, size.height() - h, Qt::blue);
    p.fillRect(w, h, size.width() - w, size.height() - h, Qt::white);
    return image;
}

// True when red, green and blue each differ by at most tolerance; alpha is not compared, and
// tolerance 0 demands exact channels.
bool near(QColor a, QColor b, int tolerance = 2)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
           && std::abs(a.blue() - b.blue()) <= tolerance;
}

// The colours at the middles of the four quarters, clockwise from the top left.
QList<QColor> quarterColours(const QImage &image)
{
    // For 64 x 48 the samples fall at (16, 12), (48, 12), (48, 36) and (16, 36), well inside each
    // quarter.
    const int w = image.width();
    const int h = image.height();
    return {image.pixelColor(w / 4, h / 4), image.pixelColor(3 * w / 4, h / 4),
            image.pixelColor(3 * w / 4, 3 * h / 4), image.pixelColor(w / 4, 3 * h / 4)};
}

// Builds an ICC profile in memory with lcms2: D65 white, the Display P3 primaries and the sRGB
// tone curve on all three channels.
QByteArray displayP3()
{
    const cmsCIExyY d65 {0.3127, 0.3290, 1.0};
    const cmsCIExyYTRIPLE p3 {{0.680, 0.320, 1}, {0.265, 0.690, 1}, {0.150, 0.060, 1}};
    // Parametric curve type 4 takes gamma, a, b, c and d, giving (aX + b)^gamma from d upward and
    // cX below it; these are the sRGB curve's constants.
    const double srgb[5] = {2.4, 1.0 / 1.055, 0.055 / 1.055, 1.0 / 12.92, 0.04045};
    cmsToneCurve *curve = cmsBuildParametricToneCurve(nullptr, 4, srgb);
    cmsToneCurve *curves[3] = {curve, curve, curve};
    cmsHPROFILE profile = cmsCreateRGBProfile(&d65, &p3, curves);
    cmsFreeToneCurve(curve);
    cmsUInt32Number size = 0;
    // The first call, with a null buffer, only reports the size; the second fills a buffer of that
    // size.
    cmsSaveProfileToMem(profile, nullptr, &size);
    QByteArray bytes(qsizetype(size), '\0');
    cmsSaveProfileToMem(profile, bytes.data(), &size);
    cmsCloseProfile(profile);
    return bytes;
}

// A bare codestream whose size header claims side x side pixels (side - 1
// in 18 bits, square), with default metadata, and nothing after it.
QByteArray claimingSquare(quint32 side)
{
    // Bits are packed least significant first, and put places count bits above those already
    // placed. Here 1 + 2 + 18 + 3 + 1 = 25 bits, so (25 + 7) / 8 = 4 bytes follow the signature.
    quint64 bits = 0;
    int at = 0;
    const auto put = [&bits, &at](quint64 value, int count) {
        bits |= value << at;
        at += count;
    };
    put(0, 1); // not a small size
    put(2, 2); // the height in 18 bits
    // side - 1 must fit in 18 bits, or it spills into the fields placed after it.
    put(side - 1, 18);
    put(1, 3); // as wide as high
    put(1, 1); // all metadata default
    QByteArray out("\xff\x0a", 2);
    for (int i = 0; i < (at + 7) / 8; ++i)
        out.append(char((bits >> (8 * i)) & 0xFF));
    return out + QByteArray(64, '\0');
}

} // namespace

Q_DECLARE_METATYPE(JxlOrientation)

class tst_JpegXl : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Counts saved files so each gets its own name, p1.jxl, p2.jxl and so on, in the one temporary
    // directory.
    int m_files = 0;

    QString save(const QByteArray &bytes)
    {
        return writeBytes(m_dir.path(), QStringLiteral("p%1.jxl").arg(++m_files), bytes);
    }

private Q_SLOTS:
    void losslessPixelsShown()
    {
        const QString path = save(jxlOf(quarters(QSize(64, 48)), {}));
        PictureFile file(path);
        QVERIFY2(file.isOpen(), qPrintable(file.error()));
        QCOMPARE(file.format(), QByteArray("jxl"));
        QCOMPARE(file.pixelSize(), QSize(64, 48));
        const QImage whole = file.decode(QSize(64, 48));
        QCOMPARE(whole.size(), QSize(64, 48));
        // The quarters are listed clockwise, so white comes third and blue last.
        const QList<QColor> want {Qt::red, Qt::green, Qt::white, Qt::blue};
        const QList<QColor> got = quarterColours(whole);
        // Lossless encoding lets the full-size decode be held to exact channels.
        for (int i = 0; i < 4; ++i)
            QVERIFY2(near(got.at(i), want.at(i), 0), qPrintable(got.at(i).name()));
        // A fresh PictureFile decodes at half size; (8, 6) is the middle of the red quarter there,
        // checked with the default tolerance of 2.
        const QImage reduced = PictureFile(path).decode(QSize(32, 24));
        QCOMPARE(reduced.size(), QSize(32, 24));
        QVERIFY(near(reduced.pixelColor(8, 6), Qt::red));
    }

    // The eight EXIF orientations: the picture shown upright.
    void shownUpright_data()
    {
        QTest::addColumn<JxlOrientation>("orientation");
        QTest::addColumn<QList<QColor>>("shown"); // quarters, clockwise from the top left
        const QColor r = Qt::red, g = Qt::green, b = Qt::blue, w = Qt::white;
        QTest::newRow("1 normal") << JXL_ORIENT_IDENTITY << QList<QColor> {r, g, w, b};
        QTest::newRow("2 mirrored") << JXL_ORIENT_FLIP_HORIZONTAL << QList<QColor> {g, r, b, w};
        QTest::newRow("3 turned half") << JXL_ORIENT_ROTATE_180 << QList<QColor> {w, b, r, g};
        QTest::newRow("4 flipped") << JXL_ORIENT_FLIP_VERTICAL << QList<QColor> {b, w, g, r};
        QTest::newRow("5 transposed") << JXL_ORIENT_TRANSPOSE << QList<QColor> {r, b, w, g};
        // Turning clockwise brings blue from the bottom left to the top left and red to the top
        // right.
        QTest::newRow("6 turned clockwise")
                << JXL_ORIENT_ROTATE_90_CW << QList<QColor> {b, r, g, w};
        QTest::newRow("7 transversed") << JXL_ORIENT_ANTI_TRANSPOSE << QList<QColor> {w, g, r, b};
        QTest::newRow("8 turned anticlockwise")
                << JXL_ORIENT_ROTATE_90_CCW << QList<QColor> {g, w, b, r};
    }
    void shownUpright()
    {
        QFETCH(JxlOrientation, orientation);
        QFETCH(QList<QColor>, shown);
        Made made;
        made.orientation = orientation;
        PictureFile file(save(jxlOf(quarters(QSize(64, 32)), made)));
        QVERIFY2(file.isOpen(), qPrintable(file.error()));
        // Orientations 5 to 8 swap the axes, so the 64 x 32 picture is reported as 32 x 64.
        const bool turned = orientation >= JXL_ORIENT_TRANSPOSE;
        QCOMPARE(file.pixelSize(), turned ? QSize(32, 64) : QSize(64, 32));
        const QImage image = file.decode(file.pixelSize());
        QCOMPARE(image.size(), file.pixelSize());
        const QList<QColor> got = quarterColours(image);
        for (int i = 0; i < 4; ++i)
            QVERIFY2(near(got.at(i), shown.at(i)),
                     qPrintable(QStringLiteral("quarter %1: %2").arg(i).arg(got.at(i).name())));
    }

    // A Display P3 picture is shown as lcms2 converts it to sRGB.
    void profileConverted()
    {
        QImage picture(32, 32, QImage::Format_RGB32);
        picture.fill(QColor(200, 120, 60));
        Made made;
        made.icc = displayP3();
        const QImage shown = PictureFile(save(jxlOf(picture, made))).decode(QSize(32, 32));
        // The expectation comes from lcms2 itself: a perceptual transform of the same colour from
        // the same profile into lcms2's built-in sRGB.
        cmsHPROFILE p3
                = cmsOpenProfileFromMem(made.icc.constData(), cmsUInt32Number(made.icc.size()));
        cmsHPROFILE srgb = cmsCreate_sRGBProfile();
        cmsHTRANSFORM t
                = cmsCreateTransform(p3, TYPE_RGB_8, srgb, TYPE_RGB_8, INTENT_PERCEPTUAL, 0);
        const uchar in[3] = {200, 120, 60};
        uchar out[3] = {};
        cmsDoTransform(t, in, out, 1);
        cmsDeleteTransform(t);
        cmsCloseProfile(p3);
        cmsCloseProfile(srgb);
        const QColor want(out[0], out[1], out[2]);
        // Some channel must move by more than 4, or the test could pass with no conversion done at
        // all.
        QVERIFY2(!near(want, QColor(200, 120, 60), 4), "the fixture is too close to sRGB");
        QVERIFY2(near(shown.pixelColor(16, 16), want, 2),
                 qPrintable(shown.pixelColor(16, 16).name() + " for " + want.name()));
    }

    // A progressive file's first pass comes first, at the painted size.
    void firstPassFirst()
    {
        Made made;
        made.progressive = true;
        PictureFile file(save(jxlOf(quarters(QSize(512, 384)), made)));
        QList<QImage> early;
        const QImage whole
                = file.decode(QSize(256, 192), {}, [&early](QImage pass) { early.append(pass); });
        QVERIFY(!early.isEmpty());
        QCOMPARE(early.first().size(), QSize(256, 192));
        // The first pass is coarse, so it is held only to within 24 of red and the finished
        // picture to within 8; (64, 48) is the middle of the red quarter at this size.
        QVERIFY(near(early.first().pixelColor(64, 48), Qt::red, 24));
        QCOMPARE(whole.size(), QSize(256, 192));
        QVERIFY(near(whole.pixelColor(64, 48), Qt::red, 8));
    }

    // A header claiming a huge picture in a few bytes is refused as the
    // file is opened.
    void hugeClaimRefusedAtOpen()
    {
        // The file is 70 bytes in all, yet claims 65536 x 65536; opening must fail with TooLarge
        // and report the claimed size.
        PictureFile file(save(claimingSquare(65536)));
        QVERIFY(!file.isOpen());
        QCOMPARE(file.failure().kind, FailureKind::TooLarge);
        QCOMPARE(file.failure().size, QSize(65536, 65536));
    }

    void cutShortIsRefused()
    {
        const QByteArray whole = jxlOf(quarters(QSize(64, 48)), {});
        // Three cuts: three bytes, half the file, and all but the last four bytes. Each must
        // decode to a null image and record a failure.
        for (const qsizetype kept : {qsizetype(3), whole.size() / 2, whole.size() - 4}) {
            PictureFile file(save(whole.left(kept)));
            QVERIFY(file.decode(QSize(64, 48)).isNull());
            QVERIFY(file.failure().failed());
        }
    }
};

QTEST_MAIN(tst_JpegXl)
#include "tst_jpegxl.moc"
