// What colour management costs a cold display: a 24 MP photo with an Adobe
// RGB profile against the same photo without one (<= 1.05x), the same photo
// with an sRGB profile (<= 1.02x: no transform at all), with a crafted
// 128 KB profile that lcms would take half a minute over (refused: shown as
// sRGB, <= 1.1x, and the CPU time of the refusal), the colour step
// alone for an sRGB photo on an sRGB screen (nothing but a look at the
// markers), and a 4:4:4 photo carrying a 9 KB profile and a 5 KB EXIF block
// against libjpeg-turbo alone (<= 1.1x).

#include "benchpictures.h"
#include "displayharness.h"
#include "libjpegfloor.h"
#include "tests/fixtures/craftedprofile.h"

#include "display/picturecache.h"
#include "display/pictureservice.h"
#include "pictures/colour/screencolours.h"
#include "pictures/colour/screenprofile.h"
#include "pictures/pictureloader.h"

#include <QColorSpace>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QtEndian>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <functional>
#include <vector>

#include <jpeglib.h>

namespace {

const QSize Photo24MP(6000, 4000);
const QSize MainPaintSize(638, 425);

double msOf(const std::function<void()> &work)
{
    QElapsedTimer clock;
    clock.start();
    work();
    return clock.nsecsElapsed() / 1e6;
}

double medianOf(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values.at(values.size() / 2);
}

QByteArray app2Icc(const QByteArray &icc)
{
    QByteArray segment("\xff\xe2\0\0ICC_PROFILE\0\x01\x01", 18);
    qToBigEndian(quint16(icc.size() + 16), segment.data() + 2);
    return segment + icc;
}

// A copy of the JPEG at path with `segments` put right after its SOI.
QString withSegments(const QString &path, const QByteArray &segments, const QString &name)
{
    const QString out = QDir(benchpictures::folder()).filePath(name);
    if (QFileInfo::exists(out))
        return out;
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", qPrintable(path));
    QByteArray bytes = in.readAll();
    bytes.insert(2, segments);
    QFile file(out);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(out));
    return out;
}

// Cold displays of two files in turns, so that both meet the same load.
std::pair<double, double> coldInTurns(const QString &a, const QString &b, int turns)
{
    DisplayHarness harness(QFileInfo(a).path());
    std::vector<double> msA, msB;
    for (int i = 0; i < turns; ++i) {
        harness.service().cache().clear();
        msA.push_back(msOf([&] { harness.show(QFileInfo(a).fileName()); }));
        harness.service().cache().clear();
        msB.push_back(msOf([&] { harness.show(QFileInfo(b).fileName()); }));
    }
    return {medianOf(msA), medianOf(msB)};
}

void BM_ColdDisplayAdobeRgb(benchmark::State &state)
{
    const QString plain = benchpictures::photoJpeg(Photo24MP, false);
    const QString tagged
            = withSegments(plain, app2Icc(QColorSpace(QColorSpace::AdobeRgb).iccProfile()),
                           QStringLiteral("photo_adobe.jpg"));
    std::pair<double, double> ms;
    for (auto _ : state)
        ms = coldInTurns(tagged, plain, 9);
    state.counters["adobe_ms"] = ms.first;
    state.counters["untagged_ms"] = ms.second;
    state.counters["x_untagged"] = ms.first / ms.second;
    state.counters["ratio_to_floor"] = ms.first / ms.second / 1.05;
    state.SetLabel("24 MP Adobe RGB vs no profile, cold (<= 1.05x)");
}
BENCHMARK(BM_ColdDisplayAdobeRgb)->Iterations(1)->Unit(benchmark::kMillisecond);

// Most camera and phone photos carry an sRGB profile: shown as an untagged
// photo is, with nothing converted.
void BM_ColdDisplaySrgbTagged(benchmark::State &state)
{
    const QString plain = benchpictures::photoJpeg(Photo24MP, false);
    const QString tagged = withSegments(plain, app2Icc(QColorSpace(QColorSpace::SRgb).iccProfile()),
                                        QStringLiteral("photo_srgb.jpg"));
    std::pair<double, double> ms;
    for (auto _ : state)
        ms = coldInTurns(tagged, plain, 9);
    state.counters["srgb_tagged_ms"] = ms.first;
    state.counters["untagged_ms"] = ms.second;
    state.counters["x_untagged"] = ms.first / ms.second;
    state.counters["ratio_to_floor"] = ms.first / ms.second / 1.02;
    state.SetLabel("24 MP with an sRGB profile vs no profile, cold (<= 1.02x)");
}
BENCHMARK(BM_ColdDisplaySrgbTagged)->Iterations(1)->Unit(benchmark::kMillisecond);

// The colour step alone, on a picture already decoded at the painted size:
// untagged (0), Adobe RGB (1), an sRGB profile (2).
void BM_ColourStep(benchmark::State &state)
{
    const QString plain = benchpictures::photoJpeg(Photo24MP, false);
    QString path = plain;
    if (state.range(0) == 1)
        path = withSegments(plain, app2Icc(QColorSpace(QColorSpace::AdobeRgb).iccProfile()),
                            QStringLiteral("photo_adobe.jpg"));
    else if (state.range(0) == 2)
        path = withSegments(plain, app2Icc(QColorSpace(QColorSpace::SRgb).iccProfile()),
                            QStringLiteral("photo_srgb.jpg"));
    PictureFile picture(path);
    const QImage decoded = picture.decode(MainPaintSize);
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    const colour::PictureSource source {&file, "jpeg", -1, {}};
    // What a cold display of the untagged photo takes, to set the step against.
    const double display = coldInTurns(plain, plain, 3).first;
    for (auto _ : state) {
        QImage shown = colour::toScreenColours(decoded, source, colour::ScreenProfile {});
        benchmark::DoNotOptimize(shown.constBits());
    }
    state.counters["display_ms"] = display;
    const char *labels[] = {"sRGB photo on an sRGB screen: markers read, no transform",
                            "Adobe RGB photo to an sRGB screen, 638x425",
                            "photo with an sRGB profile on an sRGB screen: no transform"};
    state.SetLabel(labels[state.range(0)]);
}
BENCHMARK(BM_ColourStep)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

// A profile of about 9 KB: Adobe RGB with its curve as a table.
QByteArray tabledAdobeRgb()
{
    QList<uint16_t> table(1500);
    for (qsizetype i = 0; i < table.size(); ++i)
        table[i] = uint16_t(
                std::lround(65535 * std::pow(double(i) / double(table.size() - 1), 563.0 / 256.0)));
    return QColorSpace(QColorSpace::Primaries::AdobeRgb, table).iccProfile();
}

// A smooth 6000 x 4000 picture written 4:4:4 at quality 85 (about 0.5 MB),
// with a 9 KB profile and a 5 KB EXIF block when `extras` is set.
QString smooth444(bool extras)
{
    const QString path = QDir(benchpictures::folder())
                                 .filePath(extras ? QStringLiteral("smooth444_icc_exif.jpg")
                                                  : QStringLiteral("smooth444.jpg"));
    if (QFileInfo::exists(path))
        return path;
    std::vector<uchar> row(std::size_t(Photo24MP.width()) * 3);
    FILE *out = std::fopen(QFile::encodeName(path).constData(), "wb");
    jpeg_compress_struct info {};
    jpeg_error_mgr errors {};
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    jpeg_stdio_dest(&info, out);
    info.image_width = JDIMENSION(Photo24MP.width());
    info.image_height = JDIMENSION(Photo24MP.height());
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 85, TRUE);
    for (int c = 0; c < info.num_components; ++c) {
        info.comp_info[c].h_samp_factor = 1;
        info.comp_info[c].v_samp_factor = 1;
    }
    jpeg_start_compress(&info, TRUE);
    if (extras) {
        // EXIF: a TIFF header, one IFD with the orientation (upright), and a
        // maker note's worth of bytes.
        QByteArray exif("Exif\0\0II*\0\x08\0\0\0\x01\0\x12\x01\x03\0\x01\0\0\0\x01\0\0\0\0\0\0\0",
                        32);
        exif.append(QByteArray(5 * 1024 - exif.size(), '\x5a'));
        jpeg_write_marker(&info, JPEG_APP0 + 1, reinterpret_cast<const JOCTET *>(exif.constData()),
                          unsigned(exif.size()));
        const QByteArray icc = tabledAdobeRgb();
        const QByteArray payload = QByteArray("ICC_PROFILE\0\x01\x01", 14) + icc;
        jpeg_write_marker(&info, JPEG_APP0 + 2,
                          reinterpret_cast<const JOCTET *>(payload.constData()),
                          unsigned(payload.size()));
    }
    for (int y = 0; y < Photo24MP.height(); ++y) {
        for (int x = 0; x < Photo24MP.width(); ++x) {
            row[std::size_t(3 * x)] = uchar(60 + 150 * x / Photo24MP.width());
            row[std::size_t(3 * x + 1)] = uchar(90 + 100 * y / Photo24MP.height());
            row[std::size_t(3 * x + 2)] = uchar(120 + 60 * std::sin(x / 700.0 + y / 900.0));
        }
        JSAMPROW line = row.data();
        jpeg_write_scanlines(&info, &line, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::fclose(out);
    return path;
}

void BM_ColdDisplay444IccExif(benchmark::State &state)
{
    const bool extras = state.range(0) != 0;
    const QString path = smooth444(extras);
    DisplayHarness harness(QFileInfo(path).path());
    std::vector<double> shown, alone;
    for (auto _ : state) {
        harness.service().cache().clear();
        shown.push_back(msOf([&] { harness.show(QFileInfo(path).fileName()); }));
        state.PauseTiming();
        alone.push_back(
                msOf([&] { benchmark::DoNotOptimize(decodeWithLibjpeg(path, MainPaintSize)); }));
        state.ResumeTiming();
    }
    const double x = medianOf(shown) / medianOf(alone);
    state.counters["display_ms"] = medianOf(shown);
    state.counters["libjpeg_ms"] = medianOf(alone);
    state.counters["file_kb"] = QFileInfo(path).size() / 1024.0;
    state.counters["icc_kb"] = extras ? tabledAdobeRgb().size() / 1024.0 : 0.0;
    state.counters["x_libjpeg"] = x;
    state.counters["ratio_to_floor"] = x / 1.1;
    state.SetLabel(extras ? "4:4:4 with 9 KB ICC and 5 KB EXIF vs libjpeg-turbo (<= 1.1x)"
                          : "4:4:4 plain vs libjpeg-turbo");
}
BENCHMARK(BM_ColdDisplay444IccExif)->Arg(1)->Arg(0)->Iterations(9)->Unit(benchmark::kMillisecond);

double threadCpuMs()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

double cpuMsOf(const std::function<void()> &work)
{
    const double start = threadCpuMs();
    work();
    return threadCpuMs() - start;
}

// Where a 4:4:4 photo's time goes, in CPU time of this thread: libjpeg-turbo
// alone, Qt's reader alone at the painted size, and the whole loader (open,
// size checks, decode, colour step).
void BM_Jpeg444Parts(benchmark::State &state)
{
    const QString path = smooth444(state.range(0) != 0);
    std::vector<double> floor, reader, loader;
    for (auto _ : state) {
        floor.push_back(
                cpuMsOf([&] { benchmark::DoNotOptimize(decodeWithLibjpeg(path, MainPaintSize)); }));
        reader.push_back(cpuMsOf([&] {
            QImageReader r(path);
            r.setAutoTransform(true);
            r.setScaledSize(MainPaintSize);
            benchmark::DoNotOptimize(r.read().constBits());
        }));
        loader.push_back(cpuMsOf([&] {
            PictureFile picture(path);
            benchmark::DoNotOptimize(picture.decode(MainPaintSize).constBits());
        }));
    }
    state.counters["libjpeg_cpu_ms"] = medianOf(floor);
    state.counters["qtreader_cpu_ms"] = medianOf(reader);
    state.counters["loader_cpu_ms"] = medianOf(loader);
    state.counters["x_libjpeg"] = medianOf(loader) / medianOf(floor);
    state.SetLabel(state.range(0) ? "4:4:4 with ICC and EXIF" : "4:4:4 plain");
}
BENCHMARK(BM_Jpeg444Parts)->Arg(1)->Arg(0)->Iterations(15)->Unit(benchmark::kMillisecond);

// A profile of 16,000 multi-process elements sharing one: refused before
// lcms sees it. The CPU time of the first answer (nothing kept yet), and a
// cold display against the untagged photo (<= 1.1x).
void BM_CraftedProfile(benchmark::State &state)
{
    const QByteArray crafted = craftedprofile::manyElementProfile(16000);
    const QString plain = benchpictures::photoJpeg(Photo24MP, false);
    QByteArray segments;
    for (qsizetype at = 0, part = 1, parts = (crafted.size() + 65000 - 1) / 65000;
         at < crafted.size(); at += 65000, ++part) {
        const QByteArray piece = crafted.mid(at, 65000);
        QByteArray segment("\xff\xe2\0\0ICC_PROFILE\0", 16);
        segment.append(char(part)).append(char(parts));
        qToBigEndian(quint16(piece.size() + 16), segment.data() + 2);
        segments += segment + piece;
    }
    const QString tagged = withSegments(plain, segments, QStringLiteral("photo_crafted.jpg"));
    PictureFile picture(plain);
    const QImage decoded = picture.decode(MainPaintSize);
    QFile file(tagged);
    file.open(QIODevice::ReadOnly);
    const colour::PictureSource source {&file, "jpeg", -1, {}};
    const colour::ScreenProfile wide
            = colour::screenProfileFrom(QColorSpace(QColorSpace::ProPhotoRgb).iccProfile());
    QString why;
    const double refusalMs = cpuMsOf([&] {
        benchmark::DoNotOptimize(colour::toScreenColours(decoded, source, wide, &why).constBits());
    });
    std::pair<double, double> ms;
    for (auto _ : state)
        ms = coldInTurns(tagged, plain, 9);
    state.counters["profile_kb"] = crafted.size() / 1024.0;
    state.counters["refusal_cpu_ms"] = refusalMs;
    state.counters["crafted_ms"] = ms.first;
    state.counters["untagged_ms"] = ms.second;
    state.counters["x_untagged"] = ms.first / ms.second;
    state.counters["ratio_to_floor"] = ms.first / ms.second / 1.1;
    state.SetLabel(qPrintable(QStringLiteral("128 KB crafted profile: %1 (<= 1.1x)").arg(why)));
}
BENCHMARK(BM_CraftedProfile)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
