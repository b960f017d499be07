// HEIC and AVIF pictures, made here with libheif's own encoders: pixels,
// orientation, colours, thumbnails, and headers that claim too much.

#include "pictures/colour/screenprofile.h"
#include "pictures/pictureloader.h"
#include "testsupport.h"

#include <QColorSpace>
#include <QPainter>
#include <QTemporaryDir>
#include <QtEndian>
#include <QTest>

#include <lcms2.h>
#include <libheif/heif.h>

#include <cmath>

using testsupport::writeBytes;

namespace {

// Describes how heifOf encodes a fixture. A default Made gives an HEVC picture with normal
// orientation, no profile, no alpha and no thumbnail.
struct Made
{
    heif_compression_format compression = heif_compression_HEVC;
    heif_orientation orientation = heif_orientation_normal;
    QByteArray icc; // none: untagged
    bool alpha = false;
    QSize thumbnail; // none: no thumbnail
};

// Writer callback for heif_context_write. It appends each chunk libheif hands over to the
// QByteArray passed as the user pointer, so the whole file ends up in memory.
heif_error written(heif_context *, const void *data, size_t size, void *out)
{
    static_cast<QByteArray *>(out)->append(static_cast<const char *>(data), qsizetype(size));
    return heif_error {heif_error_Ok, heif_suberror_Unspecified, "ok"};
}

Made madeWith(heif_compression_format compression)
{
    Made made;
    made.compression = compression;
    return made;
}

// A HEIF file of the picture, encoded nearly losslessly.
QByteArray heifOf(const QImage &picture, const Made &made)
{
    // libheif takes bytes in R, G, B(, A) order, which is why the picture goes through RGBA8888.
    // Each row copies the first three or four bytes of every pixel.
    const QImage rgba = picture.convertToFormat(QImage::Format_RGBA8888);
    heif_image *image = nullptr;
    heif_image_create(rgba.width(), rgba.height(), heif_colorspace_RGB,
                      made.alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB,
                      &image);
    heif_image_add_plane(image, heif_channel_interleaved, rgba.width(), rgba.height(), 8);
    int stride = 0;
    // The plane's stride can be wider than width times bytes, so each row's offset below uses the
    // stride rather than the width.
    uint8_t *plane = heif_image_get_plane(image, heif_channel_interleaved, &stride);
    const int bytes = made.alpha ? 4 : 3;
    for (int y = 0; y < rgba.height(); ++y) {
        const uchar *in = rgba.constScanLine(y);
        for (int x = 0; x < rgba.width(); ++x)
            std::memcpy(plane + y * stride + x * bytes, in + 4 * x, size_t(bytes));
    }
    if (!made.icc.isEmpty())
        heif_image_set_raw_color_profile(image, "prof", made.icc.constData(),
                                         size_t(made.icc.size()));
    heif_context *context = heif_context_alloc();
    heif_encoder *encoder = nullptr;
    heif_context_get_encoder_for_format(context, made.compression, &encoder);
    // Quality 100 keeps colours within the tolerance of near(), so the tests can compare quarter
    // colours.
    heif_encoder_set_lossy_quality(encoder, 100);
    heif_encoding_options *options = heif_encoding_options_alloc();
    options->image_orientation = made.orientation;
    heif_image_handle *handle = nullptr;
    heif_context_encode_image(context, image, encoder, options, &handle);
    // The thumbnail is encoded with its longer side as the bound. For example, QSize(32, 24) gives
    // 32.
    if (made.thumbnail.isValid())
        heif_context_encode_thumbnail(context, image, handle, encoder, options,
                                      std::max(made.thumbnail.width(), made.thumbnail.height()),
                                      nullptr);
    QByteArray out;
    // Version 1 of heif_writer, with written as its callback; out receives every byte of the file.
    heif_writer writer {1, written};
    heif_context_write(context, &writer, &out);
    // Every libheif object made above is released here, after the file has been written.
    heif_image_handle_release(handle);
    heif_encoding_options_free(options);
    heif_encoder_release(encoder);
    heif_image_release(image);
    heif_context_free(context);
    return out;
}

// Four quarters: red, green above; blue, white below.
QImage quarters(QSize size)
{
    // With odd sides, the right and bottom quarters take the extra pixel, because w and h round
    // down.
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

// Compares each channel separately against the tolerance. For example, (200,120,60) and
// (210,118,60) are near at the default of 12.
bool near(QColor a, QColor b, int tolerance = 12)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
           && std::abs(a.blue() - b.blue()) <= tolerance;
}

// The colours at the middles of the four quarters, clockwise from the top left.
QList<QColor> quarterColours(const QImage &image)
{
    // Samples the centre of each quarter. For a 64x48 image these are (16,12), (48,12), (48,36)
    // and (16,36), in top-left, top-right, bottom-right, bottom-left order.
    const int w = image.width();
    const int h = image.height();
    return {image.pixelColor(w / 4, h / 4), image.pixelColor(3 * w / 4, h / 4),
            image.pixelColor(3 * w / 4, 3 * h / 4), image.pixelColor(w / 4, 3 * h / 4)};
}

// The first call only measures the profile and the second fills the buffer. The profile is closed
// here, so the caller must not use it afterwards.
QByteArray savedProfile(cmsHPROFILE profile)
{
    cmsUInt32Number size = 0;
    cmsSaveProfileToMem(profile, nullptr, &size);
    QByteArray bytes(qsizetype(size), '\0');
    cmsSaveProfileToMem(profile, bytes.data(), &size);
    cmsCloseProfile(profile);
    return bytes;
}

// Display P3: the sRGB curve over wider primaries.
QByteArray displayP3()
{
    const cmsCIExyY d65 {0.3127, 0.3290, 1.0};
    const cmsCIExyYTRIPLE p3 {{0.680, 0.320, 1}, {0.265, 0.690, 1}, {0.150, 0.060, 1}};
    // Parameters of lcms2's type-4 curve, in the order gamma, a, b, c, d: Y = (aX+b)^gamma for X
    // at or above d, and Y = cX below it. These are the sRGB values.
    const double srgb[5] = {2.4, 1.0 / 1.055, 0.055 / 1.055, 1.0 / 12.92, 0.04045};
    cmsToneCurve *curve = cmsBuildParametricToneCurve(nullptr, 4, srgb);
    cmsToneCurve *curves[3] = {curve, curve, curve};
    const QByteArray bytes = savedProfile(cmsCreateRGBProfile(&d65, &p3, curves));
    // Freed only after the profile has been saved and closed.
    cmsFreeToneCurve(curve);
    return bytes;
}

// The file with the first "ispe" box (the main picture's size) claiming
// another size.
QByteArray claimingSize(QByteArray file, quint32 width, quint32 height)
{
    // Finds the box type text. Per the HEIF layout, four bytes of version and flags follow it,
    // then a 32-bit big-endian width at +8 and a height at +12. If the marker is not found, an
    // empty array is returned, which the caller checks.
    const qsizetype at = file.indexOf("ispe");
    if (at < 0)
        return {};
    qToBigEndian(width, file.data() + at + 8);
    qToBigEndian(height, file.data() + at + 12);
    return file;
}

} // namespace

// Lets the libheif enums be QTest data columns and be used with QFETCH.
Q_DECLARE_METATYPE(heif_compression_format)
Q_DECLARE_METATYPE(heif_orientation)

class tst_Heif : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // A counter that gives every saved fixture its own name in the shared temporary directory: p1,
    // p2 and so on.
    int m_files = 0;

    QString save(const QByteArray &bytes, const char *suffix)
    {
        return writeBytes(m_dir.path(), QStringLiteral("p%1.%2").arg(++m_files).arg(suffix), bytes);
    }

private Q_SLOTS:
    void showsItsPixels_data()
    {
        QTest::addColumn<heif_compression_format>("compression");
        QTest::addColumn<QByteArray>("format");
        // The format column is what file.format() must report; HEVC files are expected to report
        // "heif".
        QTest::newRow("heic") << heif_compression_HEVC << QByteArray("heif");
        QTest::newRow("avif") << heif_compression_AV1 << QByteArray("avif");
    }
    void showsItsPixels()
    {
        QFETCH(heif_compression_format, compression);
        const QImage picture = quarters(QSize(64, 48));
        const QString path = save(heifOf(picture, madeWith(compression)), "heic");
        PictureFile file(path);
        QVERIFY2(file.isOpen(), qPrintable(file.error()));
        QTEST(file.format(), "format");
        QCOMPARE(file.pixelSize(), QSize(64, 48));
        const QImage whole = file.decode(QSize(64, 48));
        QCOMPARE(whole.size(), QSize(64, 48));
        // Clockwise order, so the bottom-right quarter (white) comes before the bottom-left
        // (blue).
        const QList<QColor> want {Qt::red, Qt::green, Qt::white, Qt::blue};
        const QList<QColor> got = quarterColours(whole);
        for (int i = 0; i < 4; ++i)
            QVERIFY2(near(got.at(i), want.at(i)), qPrintable(got.at(i).name()));
        // Reduced to the painted size.
        const QImage reduced = PictureFile(path).decode(QSize(32, 24));
        QCOMPARE(reduced.size(), QSize(32, 24));
        QVERIFY(near(reduced.pixelColor(8, 6), Qt::red));
    }

    // The eight orientations a file can give (rotation and mirroring), as
    // EXIF numbers them: the picture shown upright, as it was taken.
    void shownUpright_data()
    {
        QTest::addColumn<heif_orientation>("orientation");
        // Where the top-left quarter (red) of the stored picture ends up,
        // clockwise from the top left, and whether the sides swap.
        QTest::addColumn<QList<QColor>>("shown");
        const QColor r = Qt::red, g = Qt::green, b = Qt::blue, w = Qt::white;
        // Each list gives the shown colours clockwise from the top left. For example, rotate_180
        // moves red to the bottom right, so the list reads white, blue, red, green.
        QTest::newRow("1 normal") << heif_orientation_normal << QList<QColor> {r, g, w, b};
        QTest::newRow("2 mirrored")
                << heif_orientation_flip_horizontally << QList<QColor> {g, r, b, w};
        QTest::newRow("3 turned half") << heif_orientation_rotate_180 << QList<QColor> {w, b, r, g};
        QTest::newRow("4 flipped")
                << heif_orientation_flip_vertically << QList<QColor> {b, w, g, r};
        QTest::newRow("5 mirrored, turned anticlockwise")
                << heif_orientation_rotate_90_cw_then_flip_horizontally
                << QList<QColor> {r, b, w, g};
        QTest::newRow("6 turned clockwise")
                << heif_orientation_rotate_90_cw << QList<QColor> {b, r, g, w};
        QTest::newRow("7 mirrored, turned clockwise")
                << heif_orientation_rotate_90_cw_then_flip_vertically << QList<QColor> {w, g, r, b};
        QTest::newRow("8 turned anticlockwise")
                << heif_orientation_rotate_270_cw << QList<QColor> {g, w, b, r};
    }
    void shownUpright()
    {
        QFETCH(heif_orientation, orientation);
        QFETCH(QList<QColor>, shown);
        Made made;
        made.orientation = orientation;
        const QString path = save(heifOf(quarters(QSize(64, 32)), made), "heic");
        PictureFile file(path);
        QVERIFY2(file.isOpen(), qPrintable(file.error()));
        // In libheif's enum the four orientations from rotate_90_cw_then_flip_horizontally onward
        // swap the sides. The stored 64x32 picture must then open as 32x64.
        const bool turned = orientation >= heif_orientation_rotate_90_cw_then_flip_horizontally;
        QCOMPARE(file.pixelSize(), turned ? QSize(32, 64) : QSize(64, 32));
        const QImage image = file.decode(file.pixelSize());
        const QList<QColor> got = quarterColours(image);
        for (int i = 0; i < 4; ++i)
            QVERIFY2(near(got.at(i), shown.at(i)),
                     qPrintable(QStringLiteral("quarter %1: %2").arg(i).arg(got.at(i).name())));
    }

    // A Display P3 picture: its numbers are not sRGB's, and it is shown as
    // lcms2 converts it.
    void profileConverted()
    {
        // A flat colour stored with a Display P3 profile. The expected sRGB value is worked out
        // independently with an lcms2 perceptual transform.
        QImage picture(32, 32, QImage::Format_RGB32);
        picture.fill(QColor(200, 120, 60));
        Made made;
        made.icc = displayP3();
        const QImage shown = PictureFile(save(heifOf(picture, made), "heic")).decode(QSize(32, 32));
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
        // Guards the fixture: the converted colour must differ from the raw numbers by more than 4
        // per channel, or a decoder that ignored the profile would still pass.
        QVERIFY2(!near(want, QColor(200, 120, 60), 4), "the fixture is too close to sRGB");
        QVERIFY2(near(shown.pixelColor(16, 16), want, 4),
                 qPrintable(shown.pixelColor(16, 16).name() + " for " + want.name()));
    }

    // A thumbnail the file holds comes first, at the painted size.
    void thumbnailFirst()
    {
        Made made;
        made.thumbnail = QSize(32, 24);
        const QString path = save(heifOf(quarters(QSize(128, 96)), made), "heic");
        PictureFile file(path);
        QList<QImage> early;
        const QImage whole
                = file.decode(QSize(64, 48), {}, [&early](QImage pass) { early.append(pass); });
        QCOMPARE(early.size(), 1);
        QCOMPARE(early.first().size(), QSize(64, 48));
        QVERIFY(near(early.first().pixelColor(8, 8), Qt::red, 24));
        QCOMPARE(whole.size(), QSize(64, 48));
    }

    // Headers that claim a huge picture in a small file are refused as they
    // are opened, before anything is decoded.
    void hugeClaimsRefusedAtOpen_data()
    {
        QTest::addColumn<heif_compression_format>("compression");
        QTest::addColumn<quint32>("side");
        // (A HEIC's size is its HEVC stream's: libheif takes no other.)
        QTest::newRow("avif 65535 square") << heif_compression_AV1 << quint32(65535);
        // The rows claim sides at and just past 65535, and one just past the memory limit. All are
        // claims made by rewriting the box of a 16x16 file.
        QTest::newRow("avif 65536 square") << heif_compression_AV1 << quint32(65536);
        QTest::newRow("avif just past the memory limit") << heif_compression_AV1 << quint32(8193);
    }
    void hugeClaimsRefusedAtOpen()
    {
        QFETCH(heif_compression_format, compression);
        QFETCH(quint32, side);
        const QByteArray bytes
                = claimingSize(heifOf(quarters(QSize(16, 16)), madeWith(compression)), side, side);
        QVERIFY(!bytes.isEmpty());
        PictureFile file(save(bytes, "avif"));
        // If the file opens anyway, the message shows the size it reports and where the box sits
        // in the file.
        QVERIFY2(!file.isOpen(), qPrintable(QStringLiteral("%1 x %2, ispe at %3 of %4")
                                                    .arg(file.pixelSize().width())
                                                    .arg(file.pixelSize().height())
                                                    .arg(bytes.indexOf("ispe"))
                                                    .arg(bytes.size())));
        QCOMPARE(file.failure().kind, FailureKind::TooLarge);
        // The refusal carries the claimed size, so the failure text can quote it.
        QCOMPARE(file.failure().size, QSize(int(side), int(side)));
    }

    // A file cut short says so, and is never shown as something else.
    void cutShortIsRefused()
    {
        const QByteArray whole = heifOf(quarters(QSize(64, 48)), {});
        // Keeps only 40 bytes, then half the file, then all but its last 20 bytes. Each cut-short
        // file must fail rather than give an image.
        for (const qsizetype kept : {qsizetype(40), whole.size() / 2, whole.size() - 20}) {
            PictureFile file(save(whole.left(kept), "heic"));
            const QImage image = file.decode(QSize(64, 48));
            QVERIFY(image.isNull());
            QVERIFY(file.failure().failed());
        }
    }
};

QTEST_MAIN(tst_Heif)
#include "tst_heif.moc"
