// A picture clicked while another file's read hangs in the kernel (a dead
// network share): shown as fast as without it. The hung read is a real
// picture read held at its file's head, where the format is found, in turns
// with plain showings so that both meet the same load. ratio_to_floor <= 1
// meets 1.1x.

#include "benchpictures.h"

#include "../tests/gateddevice.h"
#include "app/viewerstate.h"
#include "display/picturebox.h"
#include "display/picturecache.h"
#include "display/picturedisplay.h"
#include "display/pictureservice.h"
#include "display/showcurrentimage.h"
#include "pictures/decodedpicture.h"
#include "pictures/pictureloader.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QLabel>
#include <QTimer>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <mutex>
#include <vector>

namespace {

// Measures how long a 3000 x 2000 picture takes to show while a second PictureDisplay on the same
// service has a read stuck in a GatedDevice. Each iteration first shows the picture plainly. It
// then publishes fresh gates through HeldRead, starts the held read, waits until that read is
// inside the device, and shows the picture again. Outside the timing, the held read is cancelled,
// its gates are opened and the service drains. The two medians give the ratio, which is reported
// against a 1.1 limit.
double medianOf(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}

// The gates of the hung read going on now.
struct HeldRead
{
    std::mutex mutex;
    std::shared_ptr<GatedDevice::Gates> gates;

    // The lock pairs with the write in the loop, so the decode thread picks up the gates set for
    // the current iteration.
    std::shared_ptr<GatedDevice::Gates> current()
    {
        const std::lock_guard lock(mutex);
        return gates;
    }
};

// The loop runs only while the display is pending, so a picture that is ready before the wait does
// not cost the 60 s timeout.
void waitUntilShown(PictureDisplay &display)
{
    QEventLoop loop;
    QObject::connect(&display, &PictureDisplay::pictureReady, &loop, &QEventLoop::quit);
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    if (display.isPending())
        loop.exec();
}

void BM_PictureBesideAHungRead(benchmark::State &state)
{
    const QString path = benchpictures::photoJpeg(QSize(3000, 2000), false, 5);
    const QString held = benchpictures::photoJpeg(QSize(1200, 800), false, 6);
    auto heldRead = std::make_shared<HeldRead>();
    PictureService service(
            nullptr, [held, heldRead](const PictureRequest &request, const std::atomic<bool> &cancel) {
                // Only the held path goes through the gated device; every other picture decodes
                // normally.
                if (request.path != held)
                    return decodePicture(request.path, request.target, &cancel);
                DecodedPicture picture;
                // Building the PictureFile reads through the gated device, so it stops until the
                // gates let it on. Only its failure and stop flags are returned, with no pixels.
                PictureFile file(
                        std::make_unique<GatedDevice>(held, heldRead->current(), 0, &cancel),
                        &cancel);
                picture.failure = file.failure();
                picture.stopped = file.stopped();
                return picture;
            });
    QWidget window;
    window.resize(980, 661);
    auto *box = new PictureBox(&window);
    box->setGeometry(174, 7, 638, 577);
    auto *panel = new QLabel(&window);
    PictureDisplay display(service, box, nullptr);
    PictureDisplay other(service, nullptr, nullptr);
    window.show();
    const DisplayView view {box, panel, &display, QFileInfo(path).path(), MainFitBox, true};
    ViewerState viewer;
    viewer.ImageNames = {QFileInfo(path).fileName()};

    auto showOnce = [&] {
        // Clearing the cache makes every showing a cold decode, so the plain and beside times
        // compare.
        service.cache().clear();
        QElapsedTimer timer;
        timer.start();
        ShowCurrentImage(viewer, view);
        waitUntilShown(display);
        // Painting at once puts the picture on screen inside the measured time.
        box->repaint();
        return double(timer.nsecsElapsed()) / 1e6;
    };
    std::vector<double> plainMs, besideMs;
    for (auto _ : state) {
        plainMs.push_back(showOnce());

        // Each iteration needs new gates because the previous ones were opened for good.
        auto gates = std::make_shared<GatedDevice::Gates>();
        {
            const std::lock_guard lock(heldRead->mutex);
            heldRead->gates = gates;
        }
        other.request(PictureRequest {held, view.paintTarget()}, [](const DecodedPicture &) {});
        // Waiting until the held read has entered the device makes the second showing really run
        // beside a hung read.
        gates->entered.acquire();
        besideMs.push_back(showOnce());

        state.PauseTiming();
        other.cancel();
        gates->openForGood();
        // Processing events until no service thread is busy leaves the next plain showing with all
        // threads free.
        while (service.threadsBusy() > 0)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        state.ResumeTiming();
    }
    // For example, medians of 40 ms plain and 42 ms beside give 1.05, and ratio_to_floor is then
    // about 0.95.
    const double ratio = medianOf(besideMs) / medianOf(plainMs);
    state.counters["plain_ms"] = medianOf(plainMs);
    state.counters["beside_hung_ms"] = medianOf(besideMs);
    state.counters["x_plain"] = ratio;
    state.counters["ratio_to_floor"] = ratio / 1.1;
    state.SetLabel("3000 x 2000 JPEG beside a read hung at its head (<= 1.1x)");
}
BENCHMARK(BM_PictureBesideAHungRead)->Iterations(9)->Unit(benchmark::kMillisecond);

} // namespace
