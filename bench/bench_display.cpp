// Showing large photos: a cold display against libjpeg-turbo alone at the
// DCT scale the painted size needs, a progressive one's first pass against
// its picture, a step to a picture read ahead, how long
// the GUI thread is held while a photo decodes, and the peak memory of a
// fast slideshow. Each prints its ratio to its floor (ratio_to_floor <= 1
// meets it).

#include "benchpictures.h"
#include "displayharness.h"
#include "eventloopprobe.h"
#include "libjpegfloor.h"

#include "display/picturebox.h"
#include "display/picturecache.h"
#include "display/picturedisplay.h"
#include "display/pictureservice.h"
#include "pictures/jpeg/coefficientmemory.h"
#include "pictures/painttarget.h"
#include "pictures/pictureloader.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QImageReader>
#include <QProcess>
#include <QThread>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <functional>
#include <vector>

#include <unistd.h>

namespace {

const QSize Photo24MP(6000, 4000);
// A 3:2 photo in the main box: 9570 x 6379 twips, 638 x 425 pixels.
const QSize MainPaintSize(638, 425);

constexpr double StepFloorMs = 16.0;
constexpr double QuickStepsFloor = 1.3; // times one cold decode
constexpr double WithdrawFloorMs = 20.0;
constexpr double BlockFloorMs = 50.0;
constexpr double PeakMemoryFloorMiB = 400.0;

double millisecondsOf(const std::function<void()> &work)
{
    QElapsedTimer clock;
    clock.start();
    work();
    return clock.nsecsElapsed() / 1e6;
}

// Wall time and the CPU time of the whole process (all threads), in ms. The
// machine may be shared: the CPU time of the work is what other processes
// do not change.
struct Spent
{
    double wallMs = 0;
    double cpuMs = 0;
};

double processCpuMs()
{
    timespec now {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values.at(values.size() / 2);
}

Spent spentOn(const std::function<void()> &work)
{
    const double cpu = processCpuMs();
    const double wall = millisecondsOf(work);
    return Spent {wall, processCpuMs() - cpu};
}

void BM_LibjpegAtNeededScale(benchmark::State &state)
{
    const QString path = benchpictures::photoJpeg(Photo24MP, state.range(0) != 0);
    QSize decoded;
    for (auto _ : state)
        decoded = decodeWithLibjpeg(path, MainPaintSize);
    state.SetLabel(QStringLiteral("%1 decoded %2x%3")
                           .arg(state.range(0) ? "progressive" : "baseline")
                           .arg(decoded.width())
                           .arg(decoded.height())
                           .toStdString());
}
BENCHMARK(BM_LibjpegAtNeededScale)->Arg(0)->Arg(1)->Iterations(5)->Unit(benchmark::kMillisecond);

// Request to painted, nothing kept from before; against libjpeg-turbo alone
// on the same file, run in turns so both meet the same load.
void BM_ColdDisplay24MP(benchmark::State &state)
{
    const bool progressive = state.range(0) != 0;
    const QString path = benchpictures::photoJpeg(Photo24MP, progressive);
    DisplayHarness harness(QFileInfo(path).path());
    std::vector<double> displayMs, libjpegMs, cpuRatios;
    for (auto _ : state) {
        harness.service().cache().clear();
        const Spent shown = spentOn([&] { harness.show(QFileInfo(path).fileName()); });
        state.PauseTiming();
        const Spent alone = spentOn(
                [&] { benchmark::DoNotOptimize(decodeWithLibjpeg(path, MainPaintSize)); });
        state.ResumeTiming();
        displayMs.push_back(shown.wallMs);
        libjpegMs.push_back(alone.wallMs);
        cpuRatios.push_back(shown.cpuMs / alone.cpuMs);
    }
    // Medians: a moment of load from elsewhere on the machine hits one turn.
    state.counters["display_ms"] = median(displayMs);
    state.counters["libjpeg_ms"] = median(libjpegMs);
    const double times = median(displayMs) / median(libjpegMs);
    state.counters["x_libjpeg"] = times;
    state.counters["x_libjpeg_cpu"] = median(cpuRatios);
    state.counters["ratio_to_floor"] = times / 1.1;
    state.SetLabel(progressive ? "progressive vs libjpeg-turbo (<= 1.1x)"
                               : "baseline vs libjpeg-turbo (<= 1.1x)");
}
BENCHMARK(BM_ColdDisplay24MP)->Arg(0)->Arg(1)->Iterations(9)->Unit(benchmark::kMillisecond);

// A cold progressive photo: request to its first pass painted, against
// request to the picture itself painted.
// With Arg(1) libjpeg's blocks are fresh from the system each time, as for
// the first photo after start; with Arg(0) a photo shown a moment before
// left them (stepping through a folder, a slideshow).
void BM_ColdProgressiveFirstPass(benchmark::State &state)
{
    const bool freshMemory = state.range(0) != 0;
    const QString path = benchpictures::photoJpeg(Photo24MP, true);
    DisplayHarness harness(QFileInfo(path).path());
    const DisplayView view = harness.view();
    std::vector<double> firstMs, fullMs;
    for (auto _ : state) {
        harness.service().cache().clear();
        if (freshMemory)
            coefficientmemory::release();
        QElapsedTimer clock;
        double first = -1;
        const QMetaObject::Connection seen
                = QObject::connect(view.display, &PictureDisplay::earlyPassShown, [&] {
                      view.box->repaint();
                      if (first < 0)
                          first = clock.nsecsElapsed() / 1e6;
                  });
        clock.start();
        harness.show(QFileInfo(path).fileName());
        const double full = clock.nsecsElapsed() / 1e6;
        QObject::disconnect(seen);
        firstMs.push_back(first < 0 ? full : first);
        fullMs.push_back(full);
    }
    const double times = median(firstMs) / median(fullMs);
    state.counters["first_pass_ms"] = median(firstMs);
    state.counters["picture_ms"] = median(fullMs);
    state.counters["first_vs_picture"] = times;
    state.counters["ratio_to_floor"] = times / 0.1;
    state.SetLabel(freshMemory ? "cold progressive 24 MP, fresh memory, first pass (<= 0.1x)"
                               : "cold progressive 24 MP, first pass painted (<= 0.1x the picture)");
}
BENCHMARK(BM_ColdProgressiveFirstPass)->Arg(0)->Arg(1)->Iterations(7)->Unit(benchmark::kMillisecond);

// A step to a picture read ahead: request to painted.
void BM_DecodedAheadStep(benchmark::State &state)
{
    const QString path = benchpictures::photoJpeg(Photo24MP, true);
    DisplayHarness harness(QFileInfo(path).path());
    const QString name = QFileInfo(path).fileName();
    double longest = 0;
    double total = 0;
    for (auto _ : state) {
        state.PauseTiming();
        harness.service().readAhead({pictureRequestFor(harness.view(), name)});
        harness.service().finishAllReads();
        state.ResumeTiming();
        const double ms = millisecondsOf([&] { harness.show(name); });
        total += ms;
        longest = std::max(longest, ms);
    }
    state.counters["step_ms"] = total / double(state.iterations());
    state.counters["longest_ms"] = longest;
    state.counters["ratio_to_floor"] = longest / StepFloorMs;
    state.SetLabel("read ahead, request to painted (< 16 ms)");
}
BENCHMARK(BM_DecodedAheadStep)->Iterations(20)->Unit(benchmark::kMillisecond);

// The longest the event loop waits while a cold progressive photo is read.
void BM_GuiBlockWhileDecoding(benchmark::State &state)
{
    const QString path = benchpictures::photoJpeg(Photo24MP, true);
    DisplayHarness harness(QFileInfo(path).path());
    EventLoopProbe probe;
    double longest = 0;
    for (auto _ : state) {
        harness.service().cache().clear();
        probe.start();
        harness.show(QFileInfo(path).fileName());
        probe.stop();
        longest = std::max(longest, probe.longestBlockMs());
    }
    state.counters["longest_block_ms"] = longest;
    state.counters["ratio_to_floor"] = longest / BlockFloorMs;
    state.SetLabel("cold progressive 24 MP (< 50 ms)");
}
BENCHMARK(BM_GuiBlockWhileDecoding)->Iterations(3)->Unit(benchmark::kMillisecond);

// Names linked to a few photos, each a picture of its own for the cache (and
// cold there), the same file for the system's page cache.
QStringList linkedPhotos(const QString &subfolder, int count, bool progressive)
{
    const QString folder = QDir(benchpictures::folder()).filePath(subfolder);
    QDir().mkpath(folder);
    QStringList photos;
    for (int v = 0; v < 4; ++v)
        photos << benchpictures::photoJpeg(Photo24MP, progressive, v + 1);
    QStringList names;
    for (int i = 0; i < count; ++i) {
        const QString name = QStringLiteral("p%1.jpg").arg(i, 3, 10, QLatin1Char('0'));
        const QString linked = QDir(folder).filePath(name);
        if (!QFileInfo::exists(linked)
            && ::link(QFile::encodeName(photos.at(i % 4)).constData(),
                      QFile::encodeName(linked).constData())
                       != 0)
            qFatal("cannot link %s", qPrintable(linked));
        names << name;
    }
    return names;
}

// Runs the event loop for ms, or until the display has painted what it was
// last asked for when untilPainted.
void runEvents(PictureDisplay &display, int ms, bool untilPainted)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    if (untilPainted) {
        if (!display.isPending())
            return;
        QObject::connect(&display, &PictureDisplay::pictureReady, &loop, &QEventLoop::quit);
    }
    loop.exec();
}

// 20 steps 50 ms apart over cold progressive photos: from the last click to
// the last picture painted, against one cold display of such a photo. The
// reads withdrawn on the way stop, and never hold up the last one.
void BM_QuickStepsOverColdPhotos(benchmark::State &state)
{
    constexpr int Steps = 20;
    const QStringList names = linkedPhotos(QStringLiteral("steps"), Steps + 1, true);
    DisplayHarness harness(QDir(benchpictures::folder()).filePath(QStringLiteral("steps")));
    PictureDisplay &display = *harness.view().display;
    std::vector<double> lastMs, oneMs;
    for (auto _ : state) {
        harness.service().cache().clear();
        state.PauseTiming();
        // One cold display alone: the last name, never stepped over.
        oneMs.push_back(millisecondsOf([&] { harness.show(names.last()); }));
        harness.service().cache().clear();
        state.ResumeTiming();
        ViewerState &viewer = harness.state();
        viewer.ImageNames = names;
        viewer.ImageNames.append(QString());
        for (int i = 0; i < Steps; ++i) {
            viewer.CurrentIndex = i;
            ShowCurrentImage(viewer, harness.view());
            if (i + 1 < Steps)
                runEvents(display, 50, false);
        }
        lastMs.push_back(millisecondsOf([&] { runEvents(display, 60000, true); }));
        harness.service().finishAllReads();
    }
    const double ratio = median(lastMs) / median(oneMs);
    state.counters["last_click_to_painted_ms"] = median(lastMs);
    state.counters["one_cold_display_ms"] = median(oneMs);
    state.counters["x_one_decode"] = ratio;
    state.counters["ratio_to_floor"] = ratio / QuickStepsFloor;
    state.SetLabel("20 steps 50 ms apart, last click to painted (<= 1.3x one cold decode)");
}
BENCHMARK(BM_QuickStepsOverColdPhotos)->Iterations(3)->Unit(benchmark::kMillisecond);

// A cold progressive photo withdrawn half way through its read: from the
// withdrawal to its thread being free again.
void BM_WithdrawnReadFreesItsThread(benchmark::State &state)
{
    const QStringList names = linkedPhotos(QStringLiteral("withdrawn"), 1, true);
    DisplayHarness harness(QDir(benchpictures::folder()).filePath(QStringLiteral("withdrawn")));
    // Half of one cold read, measured first.
    harness.service().cache().clear();
    const double oneMs = millisecondsOf([&] { harness.show(names.first()); });
    std::vector<double> freedMs;
    for (auto _ : state) {
        harness.service().cache().clear();
        const PictureRequest request
                = pictureRequestFor(harness.view(), names.first());
        const quint64 id = harness.service().request(request);
        QThread::msleep(static_cast<unsigned long>(oneMs / 2));
        QElapsedTimer clock;
        clock.start();
        harness.service().withdraw(id);
        while (harness.service().threadsBusy() > 0)
            QThread::usleep(100);
        freedMs.push_back(clock.nsecsElapsed() / 1e6);
        harness.service().finishAllReads();
    }
    state.counters["withdraw_to_free_ms"] = median(freedMs);
    state.counters["longest_ms"] = *std::max_element(freedMs.begin(), freedMs.end());
    state.counters["one_cold_display_ms"] = oneMs;
    state.counters["ratio_to_floor"] = median(freedMs) / WithdrawFloorMs;
    state.SetLabel("withdrawn 24 MP progressive read, withdraw to thread free (< 20 ms)");
}
BENCHMARK(BM_WithdrawnReadFreesItsThread)->Iterations(9)->Unit(benchmark::kMillisecond);

// 200 slides of 24 MP photos at 0.1 s, in a process of its own that reports
// its own peak resident memory.
void BM_SlideshowPeakMemory(benchmark::State &state)
{
    const QString folder = QDir(benchpictures::folder()).filePath(QStringLiteral("show"));
    QDir().mkpath(folder);
    QStringList photos;
    for (int v = 0; v < 4; ++v)
        photos << benchpictures::photoJpeg(Photo24MP, false, v + 1);
    for (int i = 0; i < 200; ++i) {
        const QString slide
                = QDir(folder).filePath(QStringLiteral("s%1.jpg").arg(i, 3, 10, QLatin1Char('0')));
        if (!QFileInfo::exists(slide)
            && ::link(QFile::encodeName(photos.at(i % 4)).constData(),
                      QFile::encodeName(slide).constData())
                       != 0)
            qFatal("cannot link %s", qPrintable(slide));
    }
    double peak = 0;
    QString report;
    for (auto _ : state) {
        QProcess show;
        show.start(QDir(QCoreApplication::applicationDirPath())
                           .filePath(QStringLiteral("fotrina_slideshow_memory")),
                   {folder});
        if (!show.waitForFinished(600000) || show.exitCode() != 0) {
            state.SkipWithError("the slideshow process failed");
            return;
        }
        report = QString::fromUtf8(show.readAllStandardOutput()).trimmed();
        for (const QString &field : report.split(QLatin1Char(' '))) {
            if (field.startsWith(QLatin1String("peak_rss_mib=")))
                peak = field.section(QLatin1Char('='), 1).toDouble();
        }
    }
    state.counters["peak_mib"] = peak;
    state.counters["ratio_to_floor"] = peak / PeakMemoryFloorMiB;
    state.SetLabel(("200 slides at 0.1 s (< 400 MiB): " + report).toStdString());
}
BENCHMARK(BM_SlideshowPeakMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

// Our loader straight at the painted size against decoding every pixel and
// scaling afterwards.
void BM_LoaderDecodesAtPaintSize(benchmark::State &state)
{
    const QString path = benchpictures::photoJpeg(Photo24MP, false);
    for (auto _ : state) {
        PictureFile picture(path);
        QImage image = picture.decode(MainPaintSize);
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_LoaderDecodesAtPaintSize)->Unit(benchmark::kMillisecond);

void BM_FullDecodeThenScale(benchmark::State &state)
{
    const QString path = benchpictures::photoJpeg(Photo24MP, false);
    for (auto _ : state) {
        QImageReader reader(path);
        const QImage full = reader.read();
        QImage image = full.scaled(MainPaintSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_FullDecodeThenScale)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
