// Pictures shown in the colours they were made in: profiles and pictures are
// made here, converted from sRGB to a wide-gamut profile and tagged with it,
// and what the loader paints is measured against the sRGB original.

#include "app/viewerstate.h"
#include "browser/frmmain.h"
#include "display/picturebox.h"
#include "display/picturecache.h"
#include "fixtures/craftedprofile.h"
#include "fixtures/gifimagedata.h"
#include "fixtures/libjpegwriter.h"
#include "listingwait.h"
#include "maincontrols.h"
#include "pictures/colour/colourtransform.h"
#include "pictures/colour/embeddedprofile.h"
#include "pictures/colour/profilebudget.h"
#include "pictures/colour/profilelimits.h"
#include "pictures/colour/screenprofile.h"
#include "pictures/colour/screenprofilewatch.h"
#include "pictures/colour/srgbprofile.h"
#include "pictures/decodedpicture.h"
#include "pictures/imagefit.h"
#include "pictures/painttarget.h"
#include "pictures/pictureloader.h"
#include "picturewait.h"
#include "testgate.h"

#include <QBuffer>
#include <QColorSpace>
#include <QImageWriter>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QtEndian>
#include <QTest>

#include <array>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <thread>

#include <fcntl.h>
#include <lcms2.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

namespace {

// ---- profiles ---------------------------------------------------------

enum class Gamut { Srgb, AdobeLike, ProPhotoLike, P3Like };

struct Primaries
{
    cmsCIExyY white;
    cmsCIExyYTRIPLE rgb;
};

Primaries primariesOf(Gamut gamut)
{
    const cmsCIExyY d65 {0.3127, 0.3290, 1.0};
    const cmsCIExyY d50 {0.3457, 0.3585, 1.0};
    switch (gamut) {
    case Gamut::AdobeLike:
        return {d65, {{0.64, 0.33, 1}, {0.21, 0.71, 1}, {0.15, 0.06, 1}}};
    case Gamut::ProPhotoLike:
        return {d50, {{0.7347, 0.2653, 1}, {0.1596, 0.8404, 1}, {0.0366, 0.0001, 1}}};
    case Gamut::P3Like:
        return {d65, {{0.680, 0.320, 1}, {0.265, 0.690, 1}, {0.150, 0.060, 1}}};
    case Gamut::Srgb:
        break;
    }
    return {d65, {{0.64, 0.33, 1}, {0.30, 0.60, 1}, {0.15, 0.06, 1}}};
}

double gammaOf(Gamut gamut)
{
    return gamut == Gamut::ProPhotoLike ? 1.8 : 563.0 / 256.0;
}

QByteArray saved(cmsHPROFILE profile)
{
    cmsUInt32Number size = 0;
    cmsSaveProfileToMem(profile, nullptr, &size);
    QByteArray bytes(qsizetype(size), '\0');
    cmsSaveProfileToMem(profile, bytes.data(), &size);
    cmsCloseProfile(profile);
    return bytes;
}

// An RGB profile made in memory: Adobe RGB-like (gamma 2.2), ProPhoto-like
// (gamma 1.8, D50) or Display P3-like (the sRGB curve).
QByteArray rgbProfile(Gamut gamut)
{
    if (gamut == Gamut::Srgb)
        return saved(cmsCreate_sRGBProfile());
    Primaries p = primariesOf(gamut);
    cmsToneCurve *curve = nullptr;
    if (gamut == Gamut::P3Like) {
        const double srgb[5] = {2.4, 1.0 / 1.055, 0.055 / 1.055, 1.0 / 12.92, 0.04045};
        curve = cmsBuildParametricToneCurve(nullptr, 4, srgb);
    } else {
        curve = cmsBuildGamma(nullptr, gammaOf(gamut));
    }
    cmsToneCurve *curves[3] = {curve, curve, curve};
    const QByteArray bytes = saved(cmsCreateRGBProfile(&p.white, &p.rgb, curves));
    cmsFreeToneCurve(curve);
    return bytes;
}

// sRGB as other makers write it: version 2 or 4, the curve as its
// formula or as a table, under another name.
QByteArray srgbVariant(double version, bool table, const char *name)
{
    Primaries p = primariesOf(Gamut::Srgb);
    const double srgb[5] = {2.4, 1.0 / 1.055, 0.055 / 1.055, 1.0 / 12.92, 0.04045};
    cmsToneCurve *curve = nullptr;
    if (table) {
        std::vector<cmsUInt16Number> values(1024);
        for (std::size_t i = 0; i < values.size(); ++i) {
            const double v = double(i) / double(values.size() - 1);
            const double linear = v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
            values[i] = cmsUInt16Number(std::lround(linear * 65535.0));
        }
        curve = cmsBuildTabulatedToneCurve16(nullptr, cmsUInt32Number(values.size()),
                                             values.data());
    } else {
        curve = cmsBuildParametricToneCurve(nullptr, 4, srgb);
    }
    cmsToneCurve *curves[3] = {curve, curve, curve};
    cmsHPROFILE profile = cmsCreateRGBProfile(&p.white, &p.rgb, curves);
    cmsSetProfileVersion(profile, version);
    if (name) {
        cmsMLU *text = cmsMLUalloc(nullptr, 1);
        cmsMLUsetASCII(text, "en", "US", name);
        cmsWriteTag(profile, cmsSigProfileDescriptionTag, text);
        cmsMLUfree(text);
    }
    cmsFreeToneCurve(curve);
    return saved(profile);
}

// sRGB's primaries with a plain gamma curve.
QByteArray srgbPrimariesWithGamma(double gamma)
{
    Primaries p = primariesOf(Gamut::Srgb);
    cmsToneCurve *curve = cmsBuildGamma(nullptr, gamma);
    cmsToneCurve *curves[3] = {curve, curve, curve};
    const QByteArray bytes = saved(cmsCreateRGBProfile(&p.white, &p.rgb, curves));
    cmsFreeToneCurve(curve);
    return bytes;
}

// Where the data of the first tag of this type starts, or -1.
qsizetype tagOfType(const QByteArray &icc, const char *type)
{
    const quint32 count = qFromBigEndian<quint32>(icc.constData() + 128);
    for (quint32 i = 0; i < count; ++i) {
        const qsizetype offset = qFromBigEndian<quint32>(icc.constData() + 132 + i * 12 + 4);
        if (icc.mid(offset, 4) == type)
            return offset;
    }
    return -1;
}

QByteArray greyProfile()
{
    cmsToneCurve *curve = cmsBuildGamma(nullptr, 2.2);
    const QByteArray bytes = saved(cmsCreateGrayProfile(cmsD50_xyY(), curve));
    cmsFreeToneCurve(curve);
    return bytes;
}

// An RGB32 picture converted between two profiles, as lcms does it with the
// intent the loader uses for matrix profiles.
QImage converted(const QImage &image, const QByteArray &from, const QByteArray &to)
{
    cmsHPROFILE in = cmsOpenProfileFromMem(from.constData(), cmsUInt32Number(from.size()));
    cmsHPROFILE out = cmsOpenProfileFromMem(to.constData(), cmsUInt32Number(to.size()));
    cmsHTRANSFORM t
            = cmsCreateTransform(in, TYPE_BGRA_8, out, TYPE_BGRA_8, INTENT_RELATIVE_COLORIMETRIC,
                                 cmsFLAGS_BLACKPOINTCOMPENSATION);
    QImage result = image.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < result.height(); ++y)
        cmsDoTransform(t, result.constScanLine(y), result.scanLine(y),
                       cmsUInt32Number(result.width()));
    cmsDeleteTransform(t);
    cmsCloseProfile(in);
    cmsCloseProfile(out);
    return result;
}

// A CMYK profile whose inks are darker than the naive inversion: RGB =
// ((1 - C)(1 - K))^1.6 per channel, as a table from CMYK to Lab.
double inkModel(double ink, double black)
{
    return std::pow((1.0 - ink) * (1.0 - black), 1.6);
}

int sampleCmyk(const cmsUInt16Number in[], cmsUInt16Number out[], void *cargo)
{
    const double k = in[3] / 65535.0;
    cmsUInt16Number rgb[3];
    for (int c = 0; c < 3; ++c)
        rgb[c] = cmsUInt16Number(std::lround(inkModel(in[c] / 65535.0, k) * 65535.0));
    cmsDoTransform(static_cast<cmsHTRANSFORM>(cargo), rgb, out, 1);
    return TRUE;
}

QByteArray cmykProfile()
{
    cmsHPROFILE srgb = cmsCreate_sRGBProfile();
    cmsHPROFILE lab = cmsCreateLab2Profile(nullptr);
    cmsHTRANSFORM toLab = cmsCreateTransform(srgb, TYPE_RGB_16, lab, TYPE_LabV2_16,
                                             INTENT_RELATIVE_COLORIMETRIC, 0);
    cmsHPROFILE profile = cmsCreateProfilePlaceholder(nullptr);
    // Version 2: its perceptual table is taken as it is (a version 4 one
    // would be read as mapped to a reference medium's black).
    cmsSetProfileVersion(profile, 2.1);
    cmsSetDeviceClass(profile, cmsSigOutputClass);
    cmsSetColorSpace(profile, cmsSigCmykData);
    cmsSetPCS(profile, cmsSigLabData);
    cmsPipeline *lut = cmsPipelineAlloc(nullptr, 4, 3);
    cmsStage *table = cmsStageAllocCLut16bit(nullptr, 11, 4, 3, nullptr);
    cmsStageSampleCLut16bit(table, sampleCmyk, toLab, 0);
    // Curves, the table, curves (identities).
    cmsPipelineInsertStage(lut, cmsAT_END, cmsStageAllocToneCurves(nullptr, 4, nullptr));
    cmsPipelineInsertStage(lut, cmsAT_END, table);
    cmsPipelineInsertStage(lut, cmsAT_END, cmsStageAllocToneCurves(nullptr, 3, nullptr));
    cmsWriteTag(profile, cmsSigAToB0Tag, lut);
    cmsWriteTag(profile, cmsSigMediaWhitePointTag, cmsD50_XYZ());
    cmsPipelineFree(lut);
    cmsDeleteTransform(toLab);
    cmsCloseProfile(lab);
    cmsCloseProfile(srgb);
    return saved(profile);
}

// ---- the sRGB original ------------------------------------------------

// Flat 16 x 16 patches (so that JPEG keeps them nearly exact): saturated
// colours, skin, foliage, greys. The saturated ones stay a little inside
// sRGB's corners: 8 bits of ProPhoto cannot hold a channel of exactly 0
// there (pure sRGB blue comes back with red 8, through JPEG 14).
QImage original()
{
    const std::array<QRgb, 12> colours
            = {qRgb(230, 30, 25),   qRgb(40, 200, 45),   qRgb(35, 45, 215),   qRgb(240, 220, 30),
               qRgb(30, 210, 220),  qRgb(215, 40, 200),  qRgb(224, 172, 140), qRgb(60, 130, 50),
               qRgb(128, 128, 128), qRgb(250, 250, 250), qRgb(24, 24, 24),    qRgb(250, 130, 20)};
    QImage image(64, 48, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, colours[std::size_t((y / 16) * 4 + x / 16)]);
    return image;
}

struct Error
{
    double mean = 0; // in 1/255 steps, over every channel of every pixel
    int max = 0;
};

Error errorBetween(const QImage &a, const QImage &b)
{
    Error e;
    if (a.size() != b.size())
        return {999, 999};
    const QImage x = a.convertToFormat(QImage::Format_RGB32);
    const QImage y = b.convertToFormat(QImage::Format_RGB32);
    qint64 sum = 0;
    for (int row = 0; row < x.height(); ++row) {
        for (int col = 0; col < x.width(); ++col) {
            const QRgb p = x.pixel(col, row);
            const QRgb q = y.pixel(col, row);
            for (const int d : {qRed(p) - qRed(q), qGreen(p) - qGreen(q), qBlue(p) - qBlue(q)}) {
                sum += std::abs(d);
                e.max = std::max(e.max, std::abs(d));
            }
        }
    }
    e.mean = double(sum) / (3.0 * x.width() * x.height());
    return e;
}

// ---- the fixture builder: pictures in every format, tagged -------------

enum class Format { Jpeg, Gif, BmpV5, BmpV4Calibrated, PngInIcon, Png, Tiff, Webp };

// How the profile is put into the file.
enum class Tagging {
    Whole, // as a writer puts it
    ChunksReversed, // JPEG: in several APP2 chunks, written last first
    ChunkMissing, // JPEG: one chunk of several left out
    Truncated, // the profile cut short of its declared size
    Oversized, // a profile larger than the loader takes
    Linked, // BMP V5: a path to a profile file elsewhere
    Chromaticities, // BMP V4: each primary's x, y, z in place of its XYZ (white: D65)
    InverseGamma, // BMP V4: each gamma stored as the encoding exponent (0.4545 for 2.2)
    TwoBlocks, // GIF: the picture in two image blocks, top half and bottom half
    PngPrimaries, // PNG: its white, primaries (cHRM) and gamma (gAMA) in place of a profile
    PngCoded, // PNG: primaries and transfer as code points (cICP), Display P3 only
};

void put16le(QByteArray &b, int at, quint16 v)
{
    qToLittleEndian(v, b.data() + at);
}
void put32le(QByteArray &b, int at, quint32 v)
{
    qToLittleEndian(v, b.data() + at);
}

// A baseline JPEG, quality 100, 4:4:4. CMYK pixels are stored inverted, as
// Adobe writes them, when cmyk is given (4 bytes a pixel). The profile's
// chunks go in as `chunks` (already APP2 payloads).
QByteArray writeJpeg(const QImage &rgb, const std::vector<uchar> *cmyk, bool ycck,
                     const std::vector<QByteArray> &app2)
{
    // RGB pictures are stored as RGB, not YCbCr: the rounding of that
    // conversion, amplified by 8-bit ProPhoto, would swamp what is measured.
    if (!cmyk)
        return testpictures::rgbKeptJpegOf(rgb, 100, app2);
    testpictures::CmykJpegOptions options;
    options.ycck = ycck;
    options.quality = 100;
    options.fullResolution = true;
    options.app2 = app2;
    return testpictures::cmykJpegOf(testpictures::CmykPicture {rgb.size(), *cmyk, true}, options);
}

// The APP2 payloads carrying icc, in `pieces` chunks or as many more as a
// marker's length needs.
std::vector<QByteArray> iccChunks(const QByteArray &icc, int pieces)
{
    pieces = std::max(pieces, int(icc.size() / 65000) + 1);
    std::vector<QByteArray> out;
    const qsizetype step = (icc.size() + pieces - 1) / pieces;
    for (int i = 0; i < pieces; ++i) {
        QByteArray payload("ICC_PROFILE", 12);
        payload.append(char(i + 1)).append(char(pieces));
        payload.append(icc.mid(i * step, step));
        out.push_back(payload);
    }
    return out;
}

QByteArray jpegTagged(const QImage &pixels, const QByteArray &icc, Tagging tagging)
{
    std::vector<QByteArray> chunks;
    switch (tagging) {
    case Tagging::Whole:
    case Tagging::Linked:
    case Tagging::Chromaticities:
    case Tagging::InverseGamma:
    case Tagging::TwoBlocks:
    case Tagging::PngPrimaries:
    case Tagging::PngCoded:
        chunks = iccChunks(icc, 1);
        break;
    case Tagging::ChunksReversed:
        chunks = iccChunks(icc, 3);
        std::reverse(chunks.begin(), chunks.end());
        break;
    case Tagging::ChunkMissing:
        chunks = iccChunks(icc, 3);
        chunks.erase(chunks.begin() + 1);
        break;
    case Tagging::Truncated:
        chunks = iccChunks(icc.left(icc.size() - 40), 1);
        break;
    case Tagging::Oversized: {
        QByteArray big = icc + QByteArray(colour::MaxProfileBytes, '\0');
        qToBigEndian(quint32(big.size()), big.data());
        chunks = iccChunks(big, 1);
        break;
    }
    }
    return writeJpeg(pixels, nullptr, false, chunks);
}

QByteArray gifTagged(const QImage &pixels, const QByteArray &icc, Tagging tagging)
{
    // A palette of the picture's colours (at most 256).
    QList<QRgb> palette;
    QByteArray indices;
    for (int y = 0; y < pixels.height(); ++y) {
        for (int x = 0; x < pixels.width(); ++x) {
            const QRgb p = pixels.pixel(x, y) | 0xff000000u;
            qsizetype at = palette.indexOf(p);
            if (at < 0) {
                at = palette.size();
                palette.append(p);
            }
            indices.append(char(at));
        }
    }
    QByteArray out("GIF89a");
    out.append(QByteArray(7, '\0'));
    put16le(out, 6, quint16(pixels.width()));
    put16le(out, 8, quint16(pixels.height()));
    out[10] = char(0x80 | 7); // a global table of 256
    for (int i = 0; i < 256; ++i) {
        const QRgb p = i < palette.size() ? palette[i] : 0;
        out.append(char(qRed(p))).append(char(qGreen(p))).append(char(qBlue(p)));
    }
    QByteArray profile = icc;
    if (tagging == Tagging::Truncated)
        profile.chop(40);
    out.append("\x21\xff\x0b", 3).append("ICCRGBG1012");
    for (qsizetype at = 0; at < profile.size(); at += 255) {
        const QByteArray block = profile.mid(at, 255);
        out.append(char(block.size())).append(block);
    }
    out.append('\0');
    const int split = tagging == Tagging::TwoBlocks ? pixels.height() / 2 : 0;
    for (const auto &[top, height] : {std::pair {0, pixels.height() - split},
                                      std::pair {pixels.height() - split, split}}) {
        if (height == 0)
            continue;
        out.append(',');
        QByteArray descriptor(8, '\0');
        put16le(descriptor, 2, quint16(top));
        put16le(descriptor, 4, quint16(pixels.width()));
        put16le(descriptor, 6, quint16(height));
        out.append(descriptor).append('\0');
        // 9-bit codes, a clear code often enough that they never grow.
        const qint64 first = qint64(top) * pixels.width();
        out.append(gifdata::imageData(8, qint64(height) * pixels.width(), 250,
                                      [&indices, first](qint64 i) {
                                          return uchar(indices[first + i]);
                                      }));
    }
    out.append(';');
    return out;
}

// The XYZ of each primary of a gamut, scaled so that they add up to its
// white at Y = 1.
std::array<std::array<double, 3>, 3> primariesXyz(Gamut gamut)
{
    const Primaries p = primariesOf(gamut);
    auto xyz = [](const cmsCIExyY &c) {
        return std::array<double, 3> {c.x / c.y, 1.0, (1 - c.x - c.y) / c.y};
    };
    const std::array<std::array<double, 3>, 3> m
            = {xyz(p.rgb.Red), xyz(p.rgb.Green), xyz(p.rgb.Blue)};
    const std::array<double, 3> w = xyz(p.white);
    // Solve m^T s = w (Cramer's rule).
    auto det = [](const std::array<std::array<double, 3>, 3> &a) {
        return a[0][0] * (a[1][1] * a[2][2] - a[2][1] * a[1][2])
               - a[1][0] * (a[0][1] * a[2][2] - a[2][1] * a[0][2])
               + a[2][0] * (a[0][1] * a[1][2] - a[1][1] * a[0][2]);
    };
    const double d = det(m);
    std::array<std::array<double, 3>, 3> out {};
    for (int c = 0; c < 3; ++c) {
        std::array<std::array<double, 3>, 3> r = m;
        r[std::size_t(c)] = w;
        const double s = det(r) / d;
        for (int k = 0; k < 3; ++k)
            out[std::size_t(c)][std::size_t(k)] = m[std::size_t(c)][std::size_t(k)] * s;
    }
    return out;
}

// A 24-bit BMP with a V5 header (embedded or linked profile) or a V4 one
// (calibrated RGB of the gamut).
QByteArray bmpTagged(const QImage &pixels, const QByteArray &icc, Tagging tagging, bool v4,
                     Gamut gamut)
{
    const int infoSize = v4 ? 108 : 124;
    const int rowBytes = (pixels.width() * 3 + 3) & ~3;
    const int pixelBytes = rowBytes * pixels.height();
    const int pixelsAt = 14 + infoSize;
    QByteArray profile = icc;
    if (tagging == Tagging::Truncated)
        profile.chop(40);
    QByteArray out(pixelsAt + pixelBytes, '\0');
    out[0] = 'B';
    out[1] = 'M';
    put32le(out, 10, quint32(pixelsAt));
    put32le(out, 14, quint32(infoSize));
    put32le(out, 18, quint32(pixels.width()));
    put32le(out, 22, quint32(pixels.height()));
    put16le(out, 26, 1);
    put16le(out, 28, 24);
    put32le(out, 34, quint32(pixelBytes));
    put32le(out, 38, 2835);
    put32le(out, 42, 2835);
    if (v4) {
        put32le(out, 14 + 56, 0); // calibrated RGB
        auto xyz = primariesXyz(gamut);
        if (tagging == Tagging::Chromaticities) {
            const Primaries p = primariesOf(gamut);
            for (const auto &[c, xy] :
                 {std::pair {0, p.rgb.Red}, std::pair {1, p.rgb.Green}, std::pair {2, p.rgb.Blue}})
                xyz[std::size_t(c)] = {xy.x, xy.y, 1 - xy.x - xy.y};
        }
        for (int c = 0; c < 3; ++c)
            for (int k = 0; k < 3; ++k)
                put32le(out, 14 + 60 + 12 * c + 4 * k,
                        quint32(std::lround(xyz[std::size_t(c)][std::size_t(k)] * (1 << 30))));
        for (int c = 0; c < 3; ++c)
            put32le(out, 14 + 96 + 4 * c,
                    quint32(std::lround((tagging == Tagging::InverseGamma ? 1 / gammaOf(gamut)
                                                                          : gammaOf(gamut))
                                        * 65536)));
    } else {
        put32le(out, 14 + 56, tagging == Tagging::Linked ? 0x4C494E4Bu : 0x4D424544u);
        put32le(out, 14 + 108, 4); // pictures
        put32le(out, 14 + 112, quint32(infoSize + pixelBytes));
        put32le(out, 14 + 116, quint32(icc.size())); // truncated: claims more than is there
    }
    for (int y = 0; y < pixels.height(); ++y) {
        char *row = out.data() + pixelsAt + (pixels.height() - 1 - y) * rowBytes;
        for (int x = 0; x < pixels.width(); ++x) {
            const QRgb p = pixels.pixel(x, y);
            row[3 * x] = char(qBlue(p));
            row[3 * x + 1] = char(qGreen(p));
            row[3 * x + 2] = char(qRed(p));
        }
    }
    if (!v4)
        out.append(profile);
    put32le(out, 2, quint32(out.size()));
    return out;
}

QByteArray pngChunk(const QByteArray &type, const QByteArray &data)
{
    QByteArray out(4, '\0');
    qToBigEndian(quint32(data.size()), out.data());
    const QByteArray body = type + data;
    out.append(body);
    QByteArray crc(4, '\0');
    qToBigEndian(
            quint32(crc32(0, reinterpret_cast<const Bytef *>(body.constData()), uInt(body.size()))),
            crc.data());
    return out + crc;
}

// An icon file of one PNG image carrying an iCCP chunk.
QByteArray iconTagged(const QImage &pixels, const QByteArray &icc, Tagging tagging)
{
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    pixels.convertToFormat(QImage::Format_RGB32).save(&buffer, "png");
    QByteArray profile = icc;
    if (tagging == Tagging::Truncated)
        profile.chop(40);
    if (tagging == Tagging::Oversized)
        profile = QByteArray(colour::MaxProfileBytes + 4096, '\0'); // a small bomb
    const QByteArray iccp = QByteArray("wide\0\0", 6) + qCompress(profile, 9).mid(4);
    png.insert(33, pngChunk("iCCP", iccp)); // after the signature and IHDR
    QByteArray out(22, '\0');
    put16le(out, 2, 1);
    put16le(out, 4, 1);
    out[6] = char(pixels.width());
    out[7] = char(pixels.height());
    put16le(out, 10, 1);
    put16le(out, 12, 32);
    put32le(out, 14, quint32(png.size()));
    put32le(out, 18, 22);
    return out + png;
}

// A PNG file whose colours are told by an iCCP chunk, or by the chunks
// that stand for one.
QByteArray pngTagged(const QImage &pixels, const QByteArray &icc, Tagging tagging, Gamut gamut)
{
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    pixels.convertToFormat(QImage::Format_RGB32).save(&buffer, "png");
    QByteArray chunks;
    if (tagging == Tagging::PngPrimaries) {
        const Primaries p = primariesOf(gamut);
        QByteArray chrm(32, '\0');
        const cmsCIExyY *points[] = {&p.white, &p.rgb.Red, &p.rgb.Green, &p.rgb.Blue};
        for (int i = 0; i < 4; ++i) {
            qToBigEndian(quint32(std::lround(points[i]->x * 100000)), chrm.data() + 8 * i);
            qToBigEndian(quint32(std::lround(points[i]->y * 100000)), chrm.data() + 8 * i + 4);
        }
        QByteArray gama(4, '\0');
        qToBigEndian(quint32(std::lround(100000 / gammaOf(gamut))), gama.data());
        chunks = pngChunk("cHRM", chrm) + pngChunk("gAMA", gama);
    } else if (tagging == Tagging::PngCoded) {
        chunks = pngChunk("cICP", QByteArray("\x0c\x0d\x00\x01", 4)); // P3, sRGB curve, RGB, full
    } else {
        chunks = pngChunk("iCCP", QByteArray("wide\0\0", 6) + qCompress(icc, 9).mid(4));
    }
    png.insert(33, chunks); // after the signature and IHDR
    return png;
}

// A TIFF or lossless WebP file written by Qt's writer, the profile in it.
QByteArray writtenTagged(const QImage &pixels, const QByteArray &icc, const char *format)
{
    QImage tagged = pixels.convertToFormat(QImage::Format_RGB32);
    tagged.setColorSpace(QColorSpace::fromIccProfile(icc));
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setQuality(100); // lossless
    if (!writer.write(tagged))
        return {};
    return out;
}

QByteArray pictureFile(Format format, const QImage &pixels, const QByteArray &icc,
                       Tagging tagging = Tagging::Whole, Gamut gamut = Gamut::Srgb)
{
    switch (format) {
    case Format::Jpeg:
        return jpegTagged(pixels, icc, tagging);
    case Format::Gif:
        return gifTagged(pixels, icc, tagging);
    case Format::BmpV5:
        return bmpTagged(pixels, icc, tagging, false, gamut);
    case Format::BmpV4Calibrated:
        return bmpTagged(pixels, icc, tagging, true, gamut);
    case Format::PngInIcon:
        return iconTagged(pixels, icc, tagging);
    case Format::Png:
        return pngTagged(pixels, icc, tagging, gamut);
    case Format::Tiff:
        return writtenTagged(pixels, icc, "tiff");
    case Format::Webp:
        return writtenTagged(pixels, icc, "webp");
    }
    return {};
}

QString extensionOf(Format format)
{
    switch (format) {
    case Format::Jpeg:
        return QStringLiteral("jpg");
    case Format::Gif:
        return QStringLiteral("gif");
    case Format::PngInIcon:
        return QStringLiteral("ico");
    case Format::Png:
        return QStringLiteral("png");
    case Format::Tiff:
        return QStringLiteral("tif");
    case Format::Webp:
        return QStringLiteral("webp");
    default:
        return QStringLiteral("bmp");
    }
}

QImage decoded(const QString &path, const colour::ScreenProfile &screen = {})
{
    PictureFile picture(path);
    return picture.decode(picture.pixelSize(), screen);
}

} // namespace

Q_DECLARE_METATYPE(Format)
Q_DECLARE_METATYPE(Gamut)
Q_DECLARE_METATYPE(Tagging)
Q_DECLARE_METATYPE(colour::ProfileShape)

class tst_Colour : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    int m_files = 0;

    QString save(const QByteArray &bytes, Format format)
    {
        const QString path = QDir(m_dir.path())
                                     .filePath(QStringLiteral("p%1.%2").arg(++m_files).arg(
                                             extensionOf(format)));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            return {};
        return path;
    }

private Q_SLOTS:
    void init() { qunsetenv("FOTRINA_DISPLAY_PROFILE"); }

    void wideGamutShownAsMade_data()
    {
        QTest::addColumn<Format>("format");
        QTest::addColumn<Gamut>("gamut");
        QTest::addColumn<Tagging>("tagging");
        QTest::newRow("jpeg adobe") << Format::Jpeg << Gamut::AdobeLike << Tagging::Whole;
        QTest::newRow("jpeg prophoto") << Format::Jpeg << Gamut::ProPhotoLike << Tagging::Whole;
        QTest::newRow("jpeg p3") << Format::Jpeg << Gamut::P3Like << Tagging::Whole;
        QTest::newRow("jpeg chunks out of order")
                << Format::Jpeg << Gamut::ProPhotoLike << Tagging::ChunksReversed;
        QTest::newRow("gif prophoto") << Format::Gif << Gamut::ProPhotoLike << Tagging::Whole;
        QTest::newRow("gif p3") << Format::Gif << Gamut::P3Like << Tagging::Whole;
        QTest::newRow("gif prophoto, in two image blocks")
                << Format::Gif << Gamut::ProPhotoLike << Tagging::TwoBlocks;
        QTest::newRow("bmp v5 adobe") << Format::BmpV5 << Gamut::AdobeLike << Tagging::Whole;
        QTest::newRow("bmp v5 prophoto") << Format::BmpV5 << Gamut::ProPhotoLike << Tagging::Whole;
        QTest::newRow("bmp v4 calibrated adobe")
                << Format::BmpV4Calibrated << Gamut::AdobeLike << Tagging::Whole;
        QTest::newRow("bmp v4 calibrated prophoto")
                << Format::BmpV4Calibrated << Gamut::ProPhotoLike << Tagging::Whole;
        QTest::newRow("bmp v4 calibrated adobe, as chromaticities")
                << Format::BmpV4Calibrated << Gamut::AdobeLike << Tagging::Chromaticities;
        QTest::newRow("bmp v4 calibrated adobe, gamma stored as its inverse")
                << Format::BmpV4Calibrated << Gamut::AdobeLike << Tagging::InverseGamma;
        QTest::newRow("png in icon, adobe")
                << Format::PngInIcon << Gamut::AdobeLike << Tagging::Whole;
        QTest::newRow("png adobe") << Format::Png << Gamut::AdobeLike << Tagging::Whole;
        QTest::newRow("png adobe, as primaries and gamma")
                << Format::Png << Gamut::AdobeLike << Tagging::PngPrimaries;
        QTest::newRow("png prophoto, as primaries and gamma")
                << Format::Png << Gamut::ProPhotoLike << Tagging::PngPrimaries;
        QTest::newRow("png p3, as code points")
                << Format::Png << Gamut::P3Like << Tagging::PngCoded;
        QTest::newRow("tiff prophoto") << Format::Tiff << Gamut::ProPhotoLike << Tagging::Whole;
        QTest::newRow("webp p3") << Format::Webp << Gamut::P3Like << Tagging::Whole;
    }

    void wideGamutShownAsMade()
    {
        QFETCH(Format, format);
        QFETCH(Gamut, gamut);
        QFETCH(Tagging, tagging);
        const QImage srgb = original();
        const QByteArray wide = rgbProfile(gamut);
        const QImage stored = converted(srgb, rgbProfile(Gamut::Srgb), wide);
        // The stored numbers are far from the original: painting them as
        // they are would show it.
        QVERIFY2(errorBetween(stored, srgb).mean > 4, "the fixture is too close to sRGB");

        const QString path = save(pictureFile(format, stored, wide, tagging, gamut), format);
        const QImage shown = decoded(path);
        const Error error = errorBetween(shown, srgb);
        QVERIFY2(error.mean <= 2.0 && error.max <= 6,
                 qPrintable(QStringLiteral("mean %1, max %2").arg(error.mean).arg(error.max)));
    }

    // A profile that cannot be taken leaves the picture as its numbers say,
    // shown all the same.
    void badProfilesShowPictureUnconverted_data()
    {
        QTest::addColumn<Format>("format");
        QTest::addColumn<QByteArray>("icc");
        QTest::addColumn<Tagging>("tagging");
        const QByteArray adobe = rgbProfile(Gamut::AdobeLike);
        QByteArray garbage = adobe;
        for (qsizetype i = 128; i < garbage.size(); ++i)
            garbage[i] = char(i * 7);
        QTest::newRow("jpeg truncated") << Format::Jpeg << adobe << Tagging::Truncated;
        QTest::newRow("jpeg chunk missing") << Format::Jpeg << adobe << Tagging::ChunkMissing;
        QTest::newRow("jpeg oversized") << Format::Jpeg << adobe << Tagging::Oversized;
        QTest::newRow("jpeg damaged tags") << Format::Jpeg << garbage << Tagging::Whole;
        QTest::newRow("jpeg grey profile on colour")
                << Format::Jpeg << greyProfile() << Tagging::Whole;
        QTest::newRow("jpeg cmyk profile on rgb")
                << Format::Jpeg << cmykProfile() << Tagging::Whole;
        QTest::newRow("gif truncated") << Format::Gif << adobe << Tagging::Truncated;
        QTest::newRow("bmp truncated") << Format::BmpV5 << adobe << Tagging::Truncated;
        QTest::newRow("bmp damaged tags") << Format::BmpV5 << garbage << Tagging::Whole;
        QTest::newRow("icon truncated") << Format::PngInIcon << adobe << Tagging::Truncated;
        QTest::newRow("icon inflates past the cap")
                << Format::PngInIcon << adobe << Tagging::Oversized;
    }

    void badProfilesShowPictureUnconverted()
    {
        QFETCH(Format, format);
        QFETCH(QByteArray, icc);
        QFETCH(Tagging, tagging);
        const QImage stored
                = converted(original(), rgbProfile(Gamut::Srgb), rgbProfile(Gamut::AdobeLike));
        const QString path = save(pictureFile(format, stored, icc, tagging), format);
        PictureFile picture(path);
        QVERIFY2(picture.isOpen(), qPrintable(picture.error()));
        const QImage shown = picture.decode(picture.pixelSize());
        QVERIFY2(!shown.isNull(), qPrintable(picture.error()));
        const Error error = errorBetween(shown, stored);
        QVERIFY2(error.max <= 1, qPrintable(QStringLiteral("max %1").arg(error.max)));
    }

    void extractionSaysWhyProfileIsDropped()
    {
        const QByteArray adobe = rgbProfile(Gamut::AdobeLike);
        const QImage pixels = original();
        struct Case
        {
            Format format;
            Tagging tagging;
            const char *reason;
        };
        for (const Case &c : {Case {Format::Jpeg, Tagging::Truncated, "truncated"},
                              Case {Format::Jpeg, Tagging::ChunkMissing, "pieces"},
                              Case {Format::Jpeg, Tagging::Oversized, "too large"},
                              Case {Format::Gif, Tagging::Truncated, "truncated"},
                              Case {Format::BmpV5, Tagging::Truncated, "truncated"},
                              Case {Format::PngInIcon, Tagging::Oversized, "too large"}}) {
            QByteArray bytes = pictureFile(c.format, pixels, adobe, c.tagging);
            QBuffer buffer(&bytes);
            QVERIFY(buffer.open(QIODevice::ReadOnly));
            const QByteArray format = c.format == Format::Jpeg    ? "jpeg"
                                      : c.format == Format::Gif   ? "gif"
                                      : c.format == Format::BmpV5 ? "bmp"
                                                                  : "ico";
            const colour::EmbeddedProfile found = colour::embeddedProfile(buffer, format, 0);
            QVERIFY(!found.found());
            QVERIFY2(found.reason.contains(QLatin1String(c.reason)), qPrintable(found.reason));
            QCOMPARE(buffer.pos(), 0); // the device is left where it was
        }
    }

    void cmykJpegThroughItsProfile_data()
    {
        QTest::addColumn<bool>("ycck");
        QTest::newRow("cmyk") << false;
        QTest::newRow("ycck") << true;
    }

    void cmykJpegThroughItsProfile()
    {
        QFETCH(bool, ycck);
        // Inks in patches; what the profile says they look like, and what
        // the naive inversion would show.
        const QImage layout = original();
        std::vector<uchar> cmyk(std::size_t(layout.width() * layout.height() * 4));
        QImage expected(layout.size(), QImage::Format_RGB32);
        QImage naive(layout.size(), QImage::Format_RGB32);
        for (int y = 0; y < layout.height(); ++y) {
            for (int x = 0; x < layout.width(); ++x) {
                const QRgb p = layout.pixel(x, y);
                const int k = 255 - std::max({qRed(p), qGreen(p), qBlue(p)}) / 2;
                const std::array<int, 4> ink = {255 - qRed(p), 255 - qGreen(p), 255 - qBlue(p), k};
                std::array<int, 3> model {};
                std::array<int, 3> plain {};
                for (int c = 0; c < 3; ++c) {
                    model[std::size_t(c)] = int(
                            std::lround(255 * inkModel(ink[std::size_t(c)] / 255.0, k / 255.0)));
                    plain[std::size_t(c)] = (255 - ink[std::size_t(c)]) * (255 - k) / 255;
                }
                expected.setPixel(x, y, qRgb(model[0], model[1], model[2]));
                naive.setPixel(x, y, qRgb(plain[0], plain[1], plain[2]));
                for (int c = 0; c < 4; ++c) // stored inverted, as Adobe does
                    cmyk[std::size_t((y * layout.width() + x) * 4 + c)]
                            = uchar(255 - ink[std::size_t(c)]);
            }
        }
        QVERIFY(errorBetween(expected, naive).mean > 4);

        const QString withProfile
                = save(writeJpeg(layout, &cmyk, ycck, iccChunks(cmykProfile(), 3)), Format::Jpeg);
        const Error error = errorBetween(decoded(withProfile), expected);
        QVERIFY2(error.mean <= 2.0 && error.max <= 6,
                 qPrintable(QStringLiteral("mean %1, max %2").arg(error.mean).arg(error.max)));

        // Without a profile: the naive inversion, as before.
        const QString without = save(writeJpeg(layout, &cmyk, ycck, {}), Format::Jpeg);
        QVERIFY(errorBetween(decoded(without), naive).max <= 2);
        // A reduced picture is reduced the same way.
        PictureFile reduced(withProfile);
        QCOMPARE(reduced.decode(QSize(32, 24)).size(), QSize(32, 24));
    }

    void linkedProfileIsNeverOpened()
    {
        // The linked path names a FIFO: opening it for reading would wait
        // for a writer for ever.
        const QString fifo = QDir(m_dir.path()).filePath(QStringLiteral("profile.icc"));
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        const QImage stored
                = converted(original(), rgbProfile(Gamut::Srgb), rgbProfile(Gamut::AdobeLike));
        QByteArray link = QFile::encodeName(fifo);
        link.append('\0');
        const QString path
                = save(pictureFile(Format::BmpV5, stored, link, Tagging::Linked), Format::BmpV5);
        const QImage shown = decoded(path);
        // Shown as sRGB: the numbers as they are.
        QCOMPARE(errorBetween(shown, stored).max, 0);
        // Nobody has the FIFO open for reading.
        const int writer = ::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK);
        QCOMPARE(writer, -1);
        QCOMPARE(errno, ENXIO);
    }

    void screenProfileFromEnvironment()
    {
        const QByteArray adobe = rgbProfile(Gamut::AdobeLike);
        const QString profilePath = QDir(m_dir.path()).filePath(QStringLiteral("screen.icc"));
        {
            QFile file(profilePath);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(adobe);
        }
        qputenv("FOTRINA_DISPLAY_PROFILE", QFile::encodeName(profilePath));
        QString why;
        const colour::ScreenProfile screen = colour::readScreenProfile(&why);
        QVERIFY2(!screen.isSrgb(), qPrintable(why));
        QVERIFY(screen.id != 0);

        // The real window on that screen: an untagged sRGB picture is
        // painted in the screen's numbers, a picture tagged with the
        // screen's own profile as it is stored.
        const QImage srgb = original().scaled(640, 480);
        const QImage forScreen = converted(srgb, rgbProfile(Gamut::Srgb), adobe);
        const QString untagged = QDir(m_dir.path()).filePath(QStringLiteral("untagged.bmp"));
        QVERIFY(srgb.save(untagged, "bmp"));
        const QString tagged = save(pictureFile(Format::Jpeg, forScreen, adobe), Format::Jpeg);

        ViewerState state;
        frmMain w(state);
        w.Form_Load();
        // Read and checked off the GUI thread.
        QTRY_VERIFY(!picBoxMain(w)->paintTarget(MainFitBox, true).screen.isSrgb());
        for (const QString &path : {untagged, tagged}) {
            w.openPath(path);
            QVERIFY(testsupport::waitForFileList(w));
            QVERIFY(pictureShown(w.mainDisplay()));
            const QImage painted = picBoxMain(w)->renderDrawingArea();
            const QRectF at = picBoxMain(w)->pictureRect();
            // The middle of each patch.
            for (int py = 0; py < 3; ++py) {
                for (int px = 0; px < 4; ++px) {
                    const QPoint p(int(at.left() + at.width() * (px + 0.5) / 4),
                                   int(at.top() + at.height() * (py + 0.5) / 3));
                    const QRgb got = painted.pixel(p);
                    const QRgb want = forScreen.pixel(px * 160 + 80, py * 160 + 80);
                    QVERIFY2(std::abs(qRed(got) - qRed(want)) <= 3
                                     && std::abs(qGreen(got) - qGreen(want)) <= 3
                                     && std::abs(qBlue(got) - qBlue(want)) <= 3,
                             qPrintable(QStringLiteral("%1 at %2,%3: %4 for %5")
                                                .arg(path)
                                                .arg(px)
                                                .arg(py)
                                                .arg(got, 0, 16)
                                                .arg(want, 0, 16)));
                }
            }
        }

        // A damaged file: sRGB, with the reason.
        QFile damaged(profilePath);
        QVERIFY(damaged.open(QIODevice::WriteOnly | QIODevice::Truncate));
        damaged.write(QByteArray(300, 'x'));
        damaged.close();
        const colour::ScreenProfile none = colour::readScreenProfile(&why);
        QVERIFY(none.isSrgb());
        QVERIFY(!why.isEmpty());

        // A profile out of all proportion: refused before lcms sees it.
        QVERIFY(damaged.open(QIODevice::WriteOnly | QIODevice::Truncate));
        damaged.write(craftedprofile::manyElementProfile(16000));
        damaged.close();
        QVERIFY(colour::readScreenProfile(&why).isSrgb());
        QVERIFY2(why.endsWith(QLatin1String("the screen's colour profile is too complex")),
                 qPrintable(why));
    }

    // What lcms is never given: the budget sits far above real profiles.
    void profileBudget_data()
    {
        QTest::addColumn<QByteArray>("icc");
        QTest::addColumn<colour::ProfileShape>("shape");
        using colour::ProfileShape;
        QTest::newRow("srgb") << rgbProfile(Gamut::Srgb) << ProfileShape::Fits;
        QTest::newRow("adobe") << rgbProfile(Gamut::AdobeLike) << ProfileShape::Fits;
        QTest::newRow("grey") << greyProfile() << ProfileShape::Fits;
        QTest::newRow("cmyk table") << cmykProfile() << ProfileShape::Fits;
        QTest::newRow("qt, curve as a table")
                << QColorSpace(QColorSpace::Primaries::SRgb, QList<uint16_t>(4096, 1000))
                           .iccProfile()
                << ProfileShape::Fits;
        QTest::newRow("3 elements") << craftedprofile::manyElementProfile(3) << ProfileShape::Fits;
        // Three tags (one for each intent) of so many elements each.
        const int most = colour::ProfileBudget::MaxProcessElements / 3;
        QTest::newRow("elements near the limit")
                << craftedprofile::manyElementProfile(most) << ProfileShape::Fits;
        QTest::newRow("one element more")
                << craftedprofile::manyElementProfile(most + 1) << ProfileShape::TooComplex;
        QTest::newRow("16000 elements")
                << craftedprofile::manyElementProfile(16000) << ProfileShape::TooComplex;

        QByteArray tags = rgbProfile(Gamut::Srgb);
        qToBigEndian(quint32(colour::ProfileBudget::MaxTags + 1), tags.data() + 128);
        QTest::newRow("too many tags") << tags << ProfileShape::TooComplex;
        QByteArray past = rgbProfile(Gamut::Srgb);
        qToBigEndian(quint32(past.size()), past.data() + 132 + 8); // the first tag's size
        QTest::newRow("tag past the end, skipped as lcms does") << past << ProfileShape::Fits;
        QTest::newRow("cut short") << rgbProfile(Gamut::Srgb).left(140) << ProfileShape::Damaged;
        // The CMYK table's grid (lut16: 4 inputs, 3 outputs).
        const QByteArray cmyk = cmykProfile();
        const qsizetype lut = tagOfType(cmyk, "mft2");
        QByteArray huge = cmyk;
        huge[lut + 10] = char(255);
        QTest::newRow("table grid past the budget") << huge << ProfileShape::TooComplex;
        QByteArray bigger = cmyk;
        bigger[lut + 10] = char(40);
        QTest::newRow("table larger than the file") << bigger << ProfileShape::Damaged;
    }

    void profileBudget()
    {
        QFETCH(QByteArray, icc);
        QFETCH(colour::ProfileShape, shape);
        QCOMPARE(colour::profileShape(icc), shape);
    }

    // A 128 KB profile that would hold lcms for half a minute: the picture
    // is shown as sRGB at once, with the reason.
    void craftedProfileShownAsSrgb()
    {
        const QByteArray crafted = craftedprofile::manyElementProfile(16000);
        QVERIFY(crafted.size() >= 128 * 1000);
        const QImage srgb = original();
        QImage image = srgb;
        const QByteArray proPhoto = rgbProfile(Gamut::ProPhotoLike);
        QCOMPARE(colour::convertToScreen(image, crafted, colour::screenProfileFrom(proPhoto)),
                 QStringLiteral("the colour profile is too complex"));
        QVERIFY(errorBetween(image, converted(srgb, rgbProfile(Gamut::Srgb), proPhoto)).max <= 1);

        // Through the loader on an sRGB screen: the numbers as they are.
        const QString tagged = save(pictureFile(Format::Jpeg, srgb, crafted), Format::Jpeg);
        const QString plain = save(writeJpeg(srgb, nullptr, false, {}), Format::Jpeg);
        QCOMPARE(errorBetween(decoded(tagged), decoded(plain)).max, 0);
    }

    // A transform being built holds up only requests for the same pair.
    void otherProfilesNeverWaitForABuild()
    {
        // Profiles no other test uses, so that each is built here.
        const QByteArray slow = srgbPrimariesWithGamma(2.05);
        const QByteArray other = srgbPrimariesWithGamma(2.07);
        TestGate entered;
        TestGate release;
        std::atomic<int> slowBuilds {0};
        colour::setTransformBuildHook([&](const QByteArray &source) {
            if (source != slow)
                return;
            ++slowBuilds;
            entered.release();
            release.acquire();
        });
        const auto convert = [](const QByteArray &icc, TestGate *done) {
            QImage image = original();
            colour::convertToScreen(image, icc, {});
            done->release();
        };
        TestGate firstDone;
        TestGate otherDone;
        TestGate secondDone;
        std::jthread first(convert, slow, &firstDone);
        std::jthread second;
        std::jthread third;
        const auto cleanup = qScopeGuard([&] {
            release.release(2);
            colour::setTransformBuildHook({});
        });
        QVERIFY(entered.tryAcquire(10000));
        second = std::jthread(convert, other, &otherDone);
        QVERIFY2(otherDone.tryAcquire(10000), "another profile waited for a build");
        third = std::jthread(convert, slow, &secondDone);
        release.release();
        QVERIFY(firstDone.tryAcquire(10000));
        QVERIFY(secondDone.tryAcquire(10000));
        QCOMPARE(slowBuilds.load(), 1); // the second request took the first one's
    }

    // sRGB whatever its name or layout: treated as an untagged picture,
    // with no transform on an sRGB screen.
    void srgbProfilesAreSrgb_data()
    {
        QTest::addColumn<QByteArray>("icc");
        QTest::addColumn<bool>("srgb");
        QTest::newRow("lcms, v4, formula") << rgbProfile(Gamut::Srgb) << true;
        QTest::newRow("v2, formula") << srgbVariant(2.1, false, nullptr) << true;
        QTest::newRow("v2, table") << srgbVariant(2.1, true, nullptr) << true;
        QTest::newRow("renamed") << srgbVariant(4.3, false, "Camera RGB") << true;
        QTest::newRow("qt's") << QColorSpace(QColorSpace::SRgb).iccProfile() << true;
        QTest::newRow("adobe-like") << rgbProfile(Gamut::AdobeLike) << false;
        QTest::newRow("p3-like, sRGB curve") << rgbProfile(Gamut::P3Like) << false;
        QTest::newRow("sRGB primaries, gamma 2.2") << srgbPrimariesWithGamma(2.2) << false;
        QTest::newRow("sRGB with a pipeline of its own")
                << craftedprofile::manyElementProfile(3) << false;
    }

    void srgbProfilesAreSrgb()
    {
        QFETCH(QByteArray, icc);
        QFETCH(bool, srgb);
        QCOMPARE(colour::describesSrgb(icc), srgb);

        std::atomic<int> builds {0};
        colour::setTransformBuildHook([&](const QByteArray &) { ++builds; });
        const auto unhook = qScopeGuard([] { colour::setTransformBuildHook({}); });
        QImage image = original();
        QVERIFY(colour::convertToScreen(image, icc, {}).isEmpty());
        if (srgb) {
            QCOMPARE(builds.load(), 0);
            QCOMPARE(image, original());
        } else {
            QVERIFY(errorBetween(image, original()).max >= 2);
        }
        // On a wide screen: exactly as an untagged picture.
        const colour::ScreenProfile wide
                = colour::screenProfileFrom(rgbProfile(Gamut::ProPhotoLike));
        QImage tagged = original();
        QImage untagged = original();
        colour::convertToScreen(tagged, icc, wide);
        colour::convertToScreen(untagged, {}, wide);
        QCOMPARE(errorBetween(tagged, untagged).max == 0, srgb);
    }

    // Screen profile changes while one is read: one read at a time, one more
    // for all the changes meanwhile; a rejected profile told on standard
    // error once.
    void screenProfileChangesCoalesced()
    {
        const QByteArray adobe = rgbProfile(Gamut::AdobeLike);
        const QByteArray p3 = rgbProfile(Gamut::P3Like);
        // What each read finds, in turn (empty: refused).
        const std::array<QByteArray, 5> found = {p3, p3, {}, {}, adobe};
        std::atomic<int> reads {0};
        TestGate held;
        const QString refused = QStringLiteral("test screen: the screen's colour profile is "
                                               "too complex");
        colour::ScreenProfileWatch watch(nullptr, [&](const colour::ScreenProfilePlace &,
                                                      QString *why) {
            const std::size_t turn = std::size_t(reads++);
            held.acquire();
            if (found.at(turn).isEmpty())
                *why = refused;
            return colour::screenProfileFrom(found.at(turn));
        });
        const auto cleanup = qScopeGuard([&] { held.release(100); });
        QVERIFY(watch.current().isSrgb()); // sRGB until the first read is done
        for (int i = 0; i < 20; ++i)
            watch.refresh();
        QCOMPARE(reads.load(), 1);
        held.release(2);
        QTRY_COMPARE(watch.current().id, colour::screenProfileFrom(p3).id);
        QTRY_COMPARE(reads.load(), 2);
        QTest::qWait(50);
        QCOMPARE(reads.load(), 2);

        // Refused twice, then a good one: one line on standard error.
        QTemporaryFile captured;
        QVERIFY(captured.open());
        std::fflush(stderr);
        const int original = ::dup(STDERR_FILENO);
        ::dup2(captured.handle(), STDERR_FILENO);
        watch.refresh();
        held.release();
        QTRY_VERIFY(watch.current().isSrgb());
        watch.refresh();
        watch.refresh(); // after the one in flight: the good one
        held.release(2);
        QTRY_COMPARE(watch.current().id, colour::screenProfileFrom(adobe).id);
        std::fflush(stderr);
        ::dup2(original, STDERR_FILENO);
        ::close(original);
        captured.seek(0);
        QCOMPARE(captured.readAll().count(refused.toUtf8()), 1);
    }

    // Pictures kept for one screen profile are not shown for another.
    void cacheKeepsScreenProfilesApart()
    {
        const QString path = save(
                pictureFile(Format::Jpeg, original(), rgbProfile(Gamut::AdobeLike)), Format::Jpeg);
        PaintTarget srgb;
        PaintTarget wide;
        wide.screen = colour::screenProfileFrom(rgbProfile(Gamut::ProPhotoLike));
        PictureCache cache;
        const FileStamp stamp = fileStamp(path);
        const DecodedPicture forSrgb = decodePicture(path, srgb);
        QVERIFY(forSrgb.ok());
        cache.insert(path, stamp, srgb.paintPixels(forSrgb.himetric), forSrgb);
        QVERIFY(cache.find(path, stamp, srgb).has_value());
        QVERIFY(!cache.find(path, stamp, wide).has_value());
        QVERIFY(!cache.findLatest(path, wide).has_value());

        const DecodedPicture forWide = decodePicture(path, wide);
        QVERIFY(errorBetween(forWide.image, forSrgb.image).mean > 4);
        cache.insert(path, stamp, wide.paintPixels(forWide.himetric), forWide);
        const std::optional<DecodedPicture> kept = cache.find(path, stamp, wide);
        QVERIFY(kept.has_value());
        QCOMPARE(kept->image, forWide.image);
    }
};

QTEST_MAIN(tst_Colour)
#include "tst_colour.moc"
