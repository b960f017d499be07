// A long slideshow: 200 different 24 MP progressive photos at 0.1 s a slide,
// over and over, in the real windows, for FOTRINA_SOAK_SECONDS (300 by
// default), this process's resident memory sampled every 200 ms. Prints
// the peak of the first and of the last window (a minute, or a fifth of a
// shorter run) and their ratio: memory that creeps up from picture to
// picture shows as a ratio above 1.

#include "app/viewerstate.h"
#include "benchpictures.h"
#include "browser/filelist.h"
#include "browser/folderlist.h"
#include "browser/frmmain.h"
#include "display/picturedisplay.h"
#include "slideshow/frmslideshow.h"
#include "slideshow/slideshow.h"
#include "tests/maincontrols.h"

#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QRadioButton>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <thread>
#include <vector>

#include <unistd.h>

namespace {

constexpr int Slides = 200;
constexpr double SlideSeconds = 0.1;
constexpr int SampleMs = 200;

// About 24 MP each, landscape and portrait, all of different sizes: the
// decoder's large blocks differ from photo to photo as a camera's and a
// phone's do.
const QSize PhotoSizes[] = {{6000, 4000}, {4000, 6000}, {5968, 4016}, {6048, 3968}, {5792, 4144},
                            {4144, 5792}, {5664, 4248}, {6240, 3840}, {5200, 4624}, {4624, 5200}};

struct Sample
{
    double seconds;
    double mib;
};

double residentMiB()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readLine().split(' ');
    return fields.value(1).toDouble() * double(::sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// The slides: each photo linked under 20 names, in turn.
QString slideFolder()
{
    const QString folder = QDir(benchpictures::folder()).filePath(QStringLiteral("soak"));
    QDir().mkpath(folder);
    QStringList photos;
    int variant = 0;
    for (const QSize size : PhotoSizes)
        photos << benchpictures::photoJpeg(size, true, ++variant);
    for (int i = 0; i < Slides; ++i) {
        const QString slide
                = QDir(folder).filePath(QStringLiteral("s%1.jpg").arg(i, 3, 10, QLatin1Char('0')));
        if (!QFileInfo::exists(slide)
            && ::link(QFile::encodeName(photos.at(i % photos.size())).constData(),
                      QFile::encodeName(slide).constData())
                       != 0)
            qFatal("cannot link %s", qPrintable(slide));
    }
    return folder;
}

double peakBetween(const std::vector<Sample> &samples, double from, double to)
{
    double peak = 0;
    for (const Sample &s : samples) {
        if (s.seconds >= from && s.seconds <= to)
            peak = std::max(peak, s.mib);
    }
    return peak;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const double seconds = qEnvironmentVariableIsSet("FOTRINA_SOAK_SECONDS")
                                   ? qEnvironmentVariable("FOTRINA_SOAK_SECONDS").toDouble()
                                   : 300.0;
    if (seconds <= 0)
        return 2;
    const QString folder = slideFolder();

    ViewerState state;
    frmMain main(state);
    main.Form_Load();
    dirSelect(main)->setKnownFolder(folder);
    // The folder is listed off the GUI thread: wait for its names.
    while (filSelect(main)->isListing())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    filSelect(main)->setListIndex(0);
    Q_EMIT filSelect(main)->Click();
    optSlideFirst(main)->setChecked(true);
    chkSlideRepeat(main)->setChecked(true);

    frmSlideShow show(main.pictures(), slideShowSetupWith(main, SlideSeconds), &main);
    int painted = 0;
    QObject::connect(show.slideDisplay(), &PictureDisplay::pictureReady, [&painted] { ++painted; });

    std::vector<Sample> samples;
    std::mutex samplesMutex;
    std::atomic<bool> sampling {true};
    QElapsedTimer clock;
    clock.start();
    std::thread sampler([&] {
        while (sampling.load()) {
            const Sample sample {clock.elapsed() / 1000.0, residentMiB()};
            {
                const std::lock_guard lock(samplesMutex);
                samples.push_back(sample);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(SampleMs));
        }
    });
    show.Form_Load();
    show.show();
    QEventLoop loop;
    QTimer::singleShot(int(seconds * 1000), &loop, &QEventLoop::quit);
    loop.exec();
    sampling = false;
    sampler.join();
    const double ran = clock.elapsed() / 1000.0;

    // A minute, or a fifth of a shorter run.
    const double window = std::min(60.0, seconds / 5);
    const double first = peakBetween(samples, 0, window);
    const double last = peakBetween(samples, ran - window, ran);
    std::printf("window_s=%.0f first_window_peak_mib=%.1f last_window_peak_mib=%.1f "
                "last_to_first=%.3f painted=%d seconds=%.1f\n",
                window, first, last, first > 0 ? last / first : 0.0, painted, ran);
    std::printf("peak_mib_per_window:");
    for (double from = 0; from < ran; from += window)
        std::printf(" %.1f", peakBetween(samples, from, std::min(from + window, ran)));
    std::printf("\n");
    std::fflush(stdout);
    // The show's reads still under way are not waited for; the photos go.
    QDir(benchpictures::folder()).removeRecursively();
    std::_Exit(0);
}
