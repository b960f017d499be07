// Slideshows in the real windows: a slide whose picture was read during the
// slide before, from its tick to the slide painted on screen; and whole
// shows of large progressive photos, whose every slide must be shown.

#include "benchpictures.h"

#include "app/viewerstate.h"
#include "browser/filelist.h"
#include "browser/folderlist.h"
#include "browser/frmmain.h"
#include "display/picturebox.h"
#include "display/picturecache.h"
#include "display/picturedisplay.h"
#include "display/pictureservice.h"
#include "pictures/decodedpicture.h"
#include "pictures/painttarget.h"
#include "slideshow/frmslideshow.h"
#include "slideshow/showtimer.h"
#include "slideshow/slideshow.h"
#include "tests/maincontrols.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QRadioButton>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <functional>
#include <map>
#include <vector>

#include <unistd.h>

namespace {

constexpr double SlideFloorMs = 16.0;

void BM_SlideReadAheadOnTime(benchmark::State &state)
{
    const QString folder = QDir(benchpictures::folder()).filePath(QStringLiteral("slides"));
    QDir().mkpath(folder);
    for (int i = 0; i < 4; ++i) {
        const QString photo = benchpictures::photoJpeg(QSize(6000, 4000), true, i + 1);
        const QString slide = QDir(folder).filePath(QStringLiteral("s%1.jpg").arg(i));
        if (!QFileInfo::exists(slide)
            && ::link(QFile::encodeName(photo).constData(), QFile::encodeName(slide).constData())
                       != 0)
            qFatal("cannot link %s", qPrintable(slide));
    }
    ViewerState viewer;
    frmMain main(viewer);
    main.Form_Load();
    dirSelect(main)->setKnownFolder(folder);
    // The folder is listed off the GUI thread: wait for its names.
    while (filSelect(main)->isListing())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    filSelect(main)->setListIndex(0);
    Q_EMIT filSelect(main)->Click();
    // A delay of 10 s: the real timer stays out of the way.
    frmSlideShow show(main.pictures(), slideShowSetupWith(main, 10), &main);
    show.Form_Load();
    show.show();
    auto tick = [&show] {
        QEventLoop loop;
        QObject::connect(show.slideDisplay(), &PictureDisplay::pictureReady, &loop,
                         &QEventLoop::quit);
        QTimer::singleShot(60000, &loop, &QEventLoop::quit);
        QMetaObject::invokeMethod(show.slideShow(), "nextSlide", Qt::DirectConnection);
        if (show.slideDisplay()->isPending())
            loop.exec();
        show.picBoxSlide->repaint();
    };
    double longest = 0;
    double total = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // The slide before is on screen and the next one read meanwhile.
        main.pictures().finishAllReads();
        state.ResumeTiming();
        QElapsedTimer clock;
        clock.start();
        tick();
        const double ms = clock.nsecsElapsed() / 1e6;
        total += ms;
        longest = std::max(longest, ms);
    }
    state.counters["tick_to_painted_ms"] = total / double(state.iterations());
    state.counters["longest_ms"] = longest;
    state.counters["ratio_to_floor"] = longest / SlideFloorMs;
    state.SetLabel("slide read ahead, tick to painted (< 16 ms)");
}
BENCHMARK(BM_SlideReadAheadOnTime)->Iterations(12)->Unit(benchmark::kMillisecond);

constexpr int ShowSlides = 40;

// A folder of count slides: links to four 24 MP progressive photos, each
// link a file of its own to the program, so that every slide is read cold.
QString showFolder(const QString &name, int count)
{
    const QString folder = QDir(benchpictures::folder()).filePath(name);
    QDir().mkpath(folder);
    for (int i = 0; i < count; ++i) {
        const QString photo = benchpictures::photoJpeg(QSize(6000, 4000), true, i % 4 + 1);
        const QString slide
                = QDir(folder).filePath(QStringLiteral("p%1.jpg").arg(i, 2, 10, QLatin1Char('0')));
        if (!QFileInfo::exists(slide)
            && ::link(QFile::encodeName(photo).constData(), QFile::encodeName(slide).constData())
                       != 0)
            qFatal("cannot link %s", qPrintable(slide));
    }
    return folder;
}

// The main window over the folder's pictures, the first selected, for a
// one-pass show from the first slide.
void chooseFolder(frmMain &main, const QString &folder)
{
    main.Form_Load();
    dirSelect(main)->setKnownFolder(folder);
    while (filSelect(main)->isListing())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    filSelect(main)->setListIndex(0);
    Q_EMIT filSelect(main)->Click();
    optSlideFirst(main)->setChecked(true);
    chkSlideRepeat(main)->setChecked(false);
}

// The size a slide is decoded at in the show window.
const PaintTarget SlideTarget {SlideFitBox, true, 1.0, 1.053348, 1.0, {}};

// Plays a one-pass show of the main window's folder from cold, at delay
// seconds a slide, for at most timeoutMs. watch connects what is measured
// (after the show's own handlers) before the show starts; the clock starts
// as it does; done reads what it needs once the show has ended and its last
// slide is in.
void playShow(frmMain &main, double delay, int timeoutMs, QElapsedTimer &clock,
              const std::function<void(frmSlideShow &)> &watch,
              const std::function<void(frmSlideShow &)> &done)
{
    main.pictures().finishAllReads();
    main.pictures().cache().clear();
    frmSlideShow show(main.pictures(), slideShowSetupWith(main, delay), &main);
    watch(show);
    clock.start();
    show.Form_Load();
    show.show();
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (show.slideShow()->isEnded() && !show.slideDisplay()->isPending())
            loop.quit();
    });
    poll.start(5);
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    loop.exec();
    done(show);
    show.close();
}

// The share of the show's slides painted in the listed order: a slide
// missing, or one shown twice, makes it less than 1.
double inOrderShare(const QStringList &painted, const ViewerState &viewer, int slides)
{
    int inOrder = 0;
    for (int i = 0; i < std::min<int>(int(painted.size()), slides); ++i)
        inOrder += painted.at(i) == viewer.nameAt(i) ? 1 : 0;
    return double(inOrder) / std::max<int>(slides, int(painted.size()));
}

double medianOf(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// A one-pass show of 40 cold 24 MP progressive photos at 1 s and at 0.1 s a
// slide (range(0) in ms). Every listed picture must be painted, in order; at
// 1 s a slide should stay its delay; and the whole show should take about
// 40 x max(delay, one decode).
void BM_ShowOfProgressivePhotos(benchmark::State &state)
{
    const int delayMs = int(state.range(0));
    const QString folder = showFolder(QStringLiteral("show40"), ShowSlides);
    ViewerState viewer;
    frmMain main(viewer);
    chooseFolder(main, folder);
    // The slider's 0 runs the show at a tenth of a second.
    const double slideDelay = delayMs >= 1000 ? delayMs / 1000 : 0;

    // One cold decode at the slide's size, on this machine as loaded now.
    QElapsedTimer decodeClock;
    decodeClock.start();
    const DecodedPicture one
            = decodePicture(QDir(folder).filePath(QStringLiteral("p00.jpg")), SlideTarget);
    const double decodeMs = decodeClock.nsecsElapsed() / 1e6;
    if (!one.ok())
        qFatal("cannot read the slides");

    double share = 0;
    double median = 0;
    double showMs = 0;
    for (auto _ : state) {
        QStringList painted;
        std::vector<double> paintedAt;
        QElapsedTimer clock;
        const auto watch = [&](frmSlideShow &show) {
            // The slide is painted.
            QObject::connect(show.slideShow(), &SlideShow::slideArrived, &show,
                             [&](qint64, const QString &name) {
                                 show.picBoxSlide->repaint();
                                 painted.append(name);
                                 paintedAt.push_back(clock.nsecsElapsed() / 1e6);
                             });
        };
        // The last slide stays its delay too.
        const auto done = [&](frmSlideShow &show) {
            showMs = clock.nsecsElapsed() / 1e6 + show.slideShow()->delay() * 1000;
        };
        playShow(main, slideDelay, 600000, clock, watch, done);
        share = inOrderShare(painted, viewer, ShowSlides);
        std::vector<double> onScreen;
        for (size_t i = 1; i < paintedAt.size(); ++i)
            onScreen.push_back(paintedAt[i] - paintedAt[i - 1]);
        median = medianOf(onScreen);
    }
    const double delay = delayMs;
    const double ideal = ShowSlides * std::max(delay, decodeMs);
    state.counters["painted_in_order_share"] = share;
    state.counters["one_decode_ms"] = decodeMs;
    state.counters["show_ms"] = showMs;
    state.counters["show_vs_40_max_delay_decode"] = showMs / ideal;
    state.counters["median_on_screen_ms"] = median;
    state.counters["median_vs_delay"] = median / delay;
    state.SetLabel(delayMs >= 1000 ? "40 slides at 1 s: share 1.0, median within 5 % of the delay"
                                   : "40 slides at 0.1 s: share 1.0");
}
BENCHMARK(BM_ShowOfProgressivePhotos)
        ->Arg(1000)
        ->Arg(100)
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond);

} // namespace

namespace {

constexpr int ShortShowSlides = 8;

// An 8-slide show at 1 s over cold 24 MP progressive photos: from the tick at
// which a slide is due to the moment its first pass (or the picture) is
// painted, the longest over the show, against the first pass of one cold
// photo at the slide's size.
void BM_SlidesMissingAtMostOneFirstPass(benchmark::State &state)
{
    const QString folder = showFolder(QStringLiteral("show8"), ShortShowSlides);
    ViewerState viewer;
    frmMain main(viewer);
    chooseFolder(main, folder);

    QElapsedTimer passClock;
    double firstPassMs = -1;
    passClock.start();
    const DecodedPicture one = decodePicture(QDir(folder).filePath(QStringLiteral("p00.jpg")),
                                             SlideTarget, nullptr, [&](const DecodedPicture &) {
                                                 if (firstPassMs < 0)
                                                     firstPassMs = passClock.nsecsElapsed() / 1e6;
                                             });
    if (!one.ok() || firstPassMs < 0)
        qFatal("no first pass of the slides");

    double longest = 0;
    double share = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        // When each late slide was due, and when each slide was first
        // painted (its first pass or its picture).
        std::map<qint64, double> dueAt;
        std::map<qint64, double> seenAt;
        QStringList painted;
        const auto watch = [&](frmSlideShow &show) {
            const auto seen = [&](qint64 index) {
                show.picBoxSlide->repaint();
                seenAt.try_emplace(index, clock.nsecsElapsed() / 1e6);
            };
            // A slide read in time, or whose first pass was read ahead, is
            // painted within its tick.
            QObject::connect(show.slideShow()->slideTimer(), &ShowTimer::Timer, &show, [&] {
                if (show.slideShow()->isLate())
                    dueAt[show.slideShow()->currentIndex()] = clock.nsecsElapsed() / 1e6;
            });
            QObject::connect(show.slideShow(), &SlideShow::slideEarly, &show,
                             [seen](qint64 index) { seen(index); });
            QObject::connect(show.slideShow(), &SlideShow::slideArrived, &show,
                             [seen, &painted](qint64 index, const QString &name) {
                                 seen(index);
                                 painted.append(name);
                             });
        };
        playShow(main, 1, 120000, clock, watch, [](frmSlideShow &) { });
        longest = 0;
        for (const auto &[index, due] : dueAt) {
            const auto shown = seenAt.find(index);
            longest = std::max(longest, shown == seenAt.end() ? 1e9 : shown->second - due);
        }
        share = inOrderShare(painted, viewer, ShortShowSlides);
    }
    state.counters["painted_in_order_share"] = share;
    state.counters["first_pass_ms"] = firstPassMs;
    state.counters["longest_missing_ms"] = longest;
    state.counters["ratio_to_floor"] = longest / firstPassMs;
    state.SetLabel("8 slides at 1 s: longest missing <= one first pass");
}
BENCHMARK(BM_SlidesMissingAtMostOneFirstPass)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
