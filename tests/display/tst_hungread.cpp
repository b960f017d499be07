#include "app/statuspanel.h"
#include "app/viewerstate.h"
#include "display/picturebox.h"
#include "display/picturedisplay.h"
#include "display/pictureservice.h"
#include "display/showcurrentimage.h"
#include "gateddevice.h"
#include "pictures/decodedpicture.h"
#include "pictures/failuretext.h"
#include "pictures/painttarget.h"
#include "pictures/pictureloader.h"
#include "picturewait.h"
#include "samplepictures.h"
#include "testsupport.h"

#include <QLabel>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <thread>

using namespace testsupport;

namespace {

// A photo larger than one block of the device, so that its pixels are read
// after its head.
QImage noisePicture(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    QRandomGenerator random(7);
    for (int y = 0; y < size.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < size.width(); ++x)
            line[x] = random.generate() | 0xff000000u;
    }
    return image;
}

// Reads a picture through a gated device; how it ends does not matter.
void readHeld(const QString &path, std::shared_ptr<GatedDevice::Gates> gates, int freeReads,
              const std::atomic<bool> *cancel)
{
    PictureFile picture(std::make_unique<GatedDevice>(path, gates, freeReads, cancel), cancel);
    if (picture.isOpen())
        (void)picture.decode(QSize(100, 100));
}

// A picture service whose every picture but the one at `answering` is read
// from `heldFile` through gates that hold its reads from the first: it is
// only opened, and gives back how that went. The reads are let through when
// this goes, before the service waits for them.
struct HeldService
{
    HeldService(const QString &answering, const QString &heldFile)
        : service(nullptr,
                  [answering, heldFile, gates = gates](const PictureRequest &request,
                                                       const std::atomic<bool> &cancel) {
                      if (request.path == answering)
                          return decodePicture(request.path, request.target, &cancel);
                      DecodedPicture picture;
                      PictureFile file(std::make_unique<GatedDevice>(heldFile, gates, 0, &cancel),
                                       &cancel);
                      picture.failure = file.failure();
                      picture.stopped = file.stopped();
                      return picture;
                  })
    { }
    ~HeldService() { gates->openForGood(); }
    HeldService(const HeldService &) = delete;
    HeldService &operator=(const HeldService &) = delete;

    std::shared_ptr<GatedDevice::Gates> gates = std::make_shared<GatedDevice::Gates>();
    PictureService service;
};

bool allBlack(const QImage &image)
{
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if ((image.pixel(x, y) & 0xffffff) != 0)
                return false;
        }
    }
    return true;
}

} // namespace

class tst_HungRead : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

private Q_SLOTS:
    // A read held in the kernel, at any point of its file, holds up no other
    // picture of any format: nothing of it happens under a lock the others
    // need.
    void heldReadHoldsUpNoOtherPicture_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("freeReads");
        const QImage noise = noisePicture(QSize(600, 600));
        const QByteArray jpeg = testpictures::jpegOf(noise, false);
        const QByteArray bmp = testpictures::bmpOf(noise);
        QVERIFY(jpeg.size() > 2 * CancellableDevice::BlockBytes);
        QTest::newRow("JPEG, its head") << "held.jpg" << jpeg << 0;
        QTest::newRow("JPEG, past its head") << "held.jpg" << jpeg << 1;
        QTest::newRow("BMP, past its head") << "held.bmp" << bmp << 1;
        QTest::newRow("GIF, its head")
                << "held.gif" << testpictures::gifOf(testpictures::pattern(QSize(40, 30))) << 0;
    }
    void heldReadHoldsUpNoOtherPicture()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(int, freeReads);
        const QString held = writeBytes(m_dir.path(), name, bytes);
        auto gates = std::make_shared<GatedDevice::Gates>();
        std::thread hung(readHeld, held, gates, freeReads, nullptr);
        QVERIFY(gates->entered.tryAcquire(20000));

        // Every other format, read meanwhile on a thread of its own.
        auto done = std::make_shared<TestGate>();
        auto failures = std::make_shared<QStringList>();
        std::thread others([this, done, failures] {
            for (const testpictures::Sample &sample : testpictures::samples()) {
                const DecodedPicture picture = decodePicture(
                        writeBytes(m_dir.path(), QLatin1String("other-") + sample.name,
                                   sample.bytes),
                        PaintTarget {});
                if (!picture.ok())
                    failures->append(sample.name + QLatin1String(": ")
                                     + failureText(picture.failure));
            }
            done->release();
        });
        const bool finished = done->tryAcquire(60000);
        gates->openForGood();
        hung.join();
        others.join();
        QVERIFY2(finished, "a picture waited for the held read");
        QCOMPARE(*failures, QStringList());
    }

    // A picture whose file does not answer: after a while the panel names
    // it; after longer still with nothing coming back it is given up, the
    // box black and the reason in the panel. Other pictures show meanwhile,
    // and should the bytes come after all, nothing changes.
    void pictureWhoseFileStopsAnsweringIsGivenUp()
    {
        const QString held = writePicture(m_dir.path(), QStringLiteral("held.jpg"), QSize(40, 30));
        const QString fine
                = writePicture(m_dir.path(), QStringLiteral("fine.bmp"), QSize(40, 30), Qt::green);
        HeldService reads(fine, held);
        PictureService &service = reads.service;
        const std::shared_ptr<GatedDevice::Gates> &gates = reads.gates;
        QWidget window;
        auto *box = new PictureBox(&window);
        auto *panel = new QLabel(QStringLiteral("before.bmp"), &window);
        PictureDisplay display(service, box, nullptr);
        qint64 now = 0;
        display.setClock([&now] { return now; });
        const DisplayView view {box, panel, &display, m_dir.path()};
        ViewerState state;
        state.ImageNames = {QStringLiteral("held.jpg"), QStringLiteral("fine.bmp")};
        box->showUnscaled(QImage(QSize(8, 8), QImage::Format_RGB32));

        ShowCurrentImage(state, view);
        QVERIFY(gates->entered.tryAcquire(20000));
        now = PictureDisplay::SlowAfterMs - 1;
        QTest::qWait(3 * PictureDisplay::WatchEveryMs);
        QCOMPARE(panel->text(), QStringLiteral("before.bmp"));
        now = PictureDisplay::SlowAfterMs;
        QTRY_COMPARE(panel->text(), QStringLiteral("held.jpg"));
        QCOMPARE(window.cursor().shape(), Qt::BusyCursor);
        QVERIFY(display.isPending());

        // Nothing has come back since before the panel named it.
        now = PictureDisplay::SlowAfterMs + PictureDisplay::NotAnsweringAfterMs / 2;
        QTest::qWait(3 * PictureDisplay::WatchEveryMs);
        QVERIFY(display.isPending());
        now = PictureDisplay::SlowAfterMs + PictureDisplay::NotAnsweringAfterMs;
        QTRY_VERIFY(!display.isPending());
        QCOMPARE(panel->text().section(QLatin1Char('\n'), 0, 0),
                 QStringLiteral("Cannot show held.jpg: the file is not answering"));
        QVERIFY(!box->hasPicture());
        QVERIFY(allBlack(box->renderDrawingArea()));
        QCOMPARE(window.cursor().shape(), Qt::ArrowCursor);

        // The next picture shows, the held read still outstanding.
        state.CurrentIndex = 1;
        ShowCurrentImage(state, view);
        QVERIFY(pictureShown(&display));
        QCOMPARE(panel->text(), QStringLiteral("fine.bmp"));
        QVERIFY(box->hasPicture());

        gates->openForGood();
        QTRY_COMPARE(service.threadsBusy(), 0);
        QTest::qWait(2 * PictureDisplay::WatchEveryMs);
        QCOMPARE(panel->text(), QStringLiteral("fine.bmp"));
        QVERIFY(box->hasPicture());
    }

    // Every thread held by a file that does not answer: a healthy picture
    // asked for then cannot start, and is given up in the same time with
    // its own reason rather than waiting for ever. Once the held reads come
    // back, pictures show again.
    void pictureThatGetsNoThreadIsGivenUp()
    {
        const QString fine
                = writePicture(m_dir.path(), QStringLiteral("fine.bmp"), QSize(40, 30), Qt::green);
        HeldService reads(fine, fine);
        PictureService &service = reads.service;
        const std::shared_ptr<GatedDevice::Gates> &gates = reads.gates;
        PictureDisplay display(service, nullptr, nullptr);
        qint64 now = 0;
        display.setClock([&now] { return now; });
        Failure reason;
        const auto keepReason = [&reason](const DecodedPicture &picture) {
            reason = picture.failure;
        };
        // Each asked for and left for the next, each read held in the kernel.
        for (int i = 0; i < PictureService::MaxThreads; ++i) {
            display.request(PictureRequest {m_dir.filePath(QStringLiteral("dead%1.jpg").arg(i)),
                                            PaintTarget {}},
                            keepReason);
            QVERIFY(gates->entered.tryAcquire(20000));
        }
        display.request(PictureRequest {fine, PaintTarget {}}, keepReason);
        QTest::qWait(3 * PictureDisplay::WatchEveryMs);
        QVERIFY(display.isPending());
        now = PictureDisplay::NotAnsweringAfterMs - 1;
        QTest::qWait(3 * PictureDisplay::WatchEveryMs);
        QVERIFY(display.isPending());
        now = PictureDisplay::NotAnsweringAfterMs + PictureDisplay::WatchEveryMs;
        QTRY_VERIFY(!display.isPending());
        QCOMPARE(failureShortText(reason), QStringLiteral("too many files are not answering"));

        gates->openForGood();
        QTRY_COMPARE(service.threadsBusy(), 0);
        reason = Failure::of(FailureKind::Stopped); // none yet
        display.request(PictureRequest {fine, PaintTarget {}}, keepReason);
        QTRY_VERIFY(!display.isPending());
        QCOMPARE(reason, Failure());
    }

    // A file that answers slowly, each read taking almost as long as a
    // read may be held, is waited for as long as it takes.
    void slowFileThatKeepsAnsweringIsWaitedFor()
    {
        const QImage noise = noisePicture(QSize(600, 600));
        const QString slow = writeBytes(m_dir.path(), QStringLiteral("slow.jpg"),
                                        testpictures::jpegOf(noise, false));
        auto gates = std::make_shared<GatedDevice::Gates>();
        PictureService service(nullptr,
                               [gates](const PictureRequest &request, const std::atomic<bool> &cancel) {
                                   DecodedPicture picture;
                                   PictureFile file(std::make_unique<GatedDevice>(
                                                            request.path, gates, 0, &cancel),
                                                    &cancel);
                                   picture.image = file.decode(QSize(100, 100));
                                   picture.himetric = file.himetricSize();
                                   picture.failure = file.failure();
                                   picture.stopped = file.stopped();
                                   return picture;
                               });
        const auto letThrough = qScopeGuard([gates] { gates->openForGood(); });
        PictureDisplay display(service, nullptr, nullptr);
        qint64 now = 0;
        display.setClock([&now] { return now; });
        bool given = false;
        DecodedPicture got;
        display.request(PictureRequest {slow, PaintTarget {}},
                        [&](const DecodedPicture &picture) {
                            given = true;
                            got = picture;
                        });
        // Each read held nearly as long as allowed, then let through.
        while (!given) {
            if (!gates->entered.tryAcquire(100)) {
                QCoreApplication::processEvents();
                continue;
            }
            now += PictureDisplay::NotAnsweringAfterMs - 1000;
            QTest::qWait(2 * PictureDisplay::WatchEveryMs);
            QVERIFY(display.isPending());
            gates->open.release();
            QTest::qWait(2 * PictureDisplay::WatchEveryMs);
        }
        QVERIFY2(got.ok(), qPrintable(failureText(got.failure)));
        QVERIFY(now > 2 * PictureDisplay::NotAnsweringAfterMs);
    }

    // A picture slow to come is named without the facts of the picture
    // before beside its name.
    void slowPictureIsNamedWithoutTheFactsBefore()
    {
        const QString held = writePicture(m_dir.path(), QStringLiteral("held.jpg"), QSize(40, 30));
        const QString fine
                = writePicture(m_dir.path(), QStringLiteral("fine.bmp"), QSize(40, 30), Qt::green);
        HeldService reads(fine, held);
        QWidget window;
        auto *box = new PictureBox(&window);
        auto *panel = new QLabel(&window);
        auto *facts = new StatusPanel(3, &window);
        PictureDisplay display(reads.service, box, nullptr);
        qint64 now = 0;
        display.setClock([&now] { return now; });
        DisplayView view {box, panel, &display, m_dir.path()};
        view.factsPanel = facts;
        ViewerState state;
        state.ImageNames = {QStringLiteral("fine.bmp"), QStringLiteral("held.jpg")};

        ShowCurrentImage(state, view);
        QVERIFY(pictureShown(&display));
        QCOMPARE(panel->text(), QStringLiteral("fine.bmp"));
        QVERIFY2(facts->text().startsWith(QLatin1String("40 x 30 BMP")), qPrintable(facts->text()));

        state.CurrentIndex = 1;
        ShowCurrentImage(state, view);
        QVERIFY(reads.gates->entered.tryAcquire(20000));
        QTest::qWait(3 * PictureDisplay::WatchEveryMs);
        // Not slow yet: the picture shown keeps its name and its facts.
        QCOMPARE(panel->text(), QStringLiteral("fine.bmp"));
        QVERIFY(!facts->text().isEmpty());
        now = PictureDisplay::SlowAfterMs;
        QTRY_COMPARE(panel->text(), QStringLiteral("held.jpg"));
        QCOMPARE(facts->text(), QString());
    }
};

QTEST_MAIN(tst_HungRead)
#include "tst_hungread.moc"
