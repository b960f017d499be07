// A slide whose picture was read during the slide before: from its tick to
// the slide painted on screen, in the real windows.

#include "benchpictures.h"

#include "app/viewerstate.h"
#include "browser/filelist.h"
#include "browser/folderlist.h"
#include "browser/frmmain.h"
#include "display/picturebox.h"
#include "display/picturedisplay.h"
#include "display/pictureservice.h"
#include "slideshow/frmslideshow.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QRadioButton>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>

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
    main.dirSelect->setKnownFolder(folder);
    // The folder is listed off the GUI thread: wait for its names.
    while (main.filSelect->isListing())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    main.filSelect->setListIndex(0);
    Q_EMIT main.filSelect->Click();
    viewer.SlideDelay = 10; // the real timer stays out of the way
    frmSlideShow show(main);
    show.Form_Load();
    show.show();
    auto tick = [&show] {
        QEventLoop loop;
        QObject::connect(show.slideDisplay(), &PictureDisplay::pictureReady, &loop,
                         &QEventLoop::quit);
        QTimer::singleShot(60000, &loop, &QEventLoop::quit);
        QMetaObject::invokeMethod(&show, "tmrSlideShow_Timer", Qt::DirectConnection);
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

} // namespace
