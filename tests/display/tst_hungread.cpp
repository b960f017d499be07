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

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <thread>
#include <utility>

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

// The mount the files of a HeldService's share folder are on.
const QString ShareMount = QStringLiteral("/mnt/share");

// A picture service whose every picture but those in `answering` is read
// from `heldFile` through gates that hold its reads from the first: it is
// only opened, and gives back how that went. The files in `share` are on
// ShareMount, the others on "/". Its clock is moved by hand. The reads are
// let through when this goes, before the service waits for them.
struct HeldService
{
    HeldService(const QStringList &answering, const QString &heldFile, const QString &share)
        : service(nullptr, [answering, heldFile, gates = gates](const PictureRequest &request,
                                                                const std::atomic<bool> &cancel) {
            if (answering.contains(request.path))
                return decodePicture(request.path, request.target, &cancel);
            DecodedPicture picture;
            PictureFile file(std::make_unique<GatedDevice>(heldFile, gates, 0, &cancel), &cancel);
            picture.failure = file.failure();
            picture.stopped = file.stopped();
            return picture;
        })
    {
        service.setMountOf([share](const QString &path) {
            return QFileInfo(path).path() == share ? ShareMount : QStringLiteral("/");
        });
        service.setClock([this] { return now; });
    }
    ~HeldService() { gates->openForGood(); }
    HeldService(const HeldService &) = delete;
    HeldService &operator=(const HeldService &) = delete;

    // Asks for the file, waits until its read is held at the gate, and
    // moves the clock on until the service counts it as held.
    bool holdRead(PictureDisplay &display, const QString &path, const PictureDisplay::Then &then)
    {
        display.request(PictureRequest {path, PaintTarget {}}, then);
        if (!gates->entered.tryAcquire(20000))
            return false;
        service.lookAtReads();
        now += PictureService::HeldAfterMs;
        service.lookAtReads();
        return true;
    }

    qint64 now = 0;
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
        HeldService reads({fine}, held, m_dir.path());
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
                 QStringLiteral("Cannot show held.jpg: /mnt/share is not answering"));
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

    // Files of a share that never answer, stepped through quickly and then
    // slowly: the quick steps cost no thread each, and a picture on the
    // local disk and a healthy one on that share both show afterwards.
    void hungReadsLeaveHealthyFilesShowing()
    {
        const QString share = QDir(m_dir.path()).filePath(QStringLiteral("share"));
        QVERIFY(QDir().mkpath(share));
        const QString sameShare
                = writePicture(share, QStringLiteral("fine.bmp"), QSize(40, 30), Qt::green);
        const QString local
                = writePicture(m_dir.path(), QStringLiteral("local.bmp"), QSize(40, 30), Qt::blue);
        HeldService reads({sameShare, local}, sameShare, share);
        PictureService &service = reads.service;
        PictureDisplay display(service, nullptr, nullptr);
        display.setClock([&reads] { return reads.now; });
        DecodedPicture got;
        const auto keep = [&got](const DecodedPicture &picture) {
            got = picture;
        };
        const auto dead = [&share](int i) {
            return QDir(share).filePath(QStringLiteral("dead%1.jpg").arg(i));
        };
        constexpr int Steps = 40;

        // Quick steps: the first reads left in the kernel hold up the others
        // of that share; once they count as held, the last one asked
        // for is tried.
        for (int i = 0; i < Steps; ++i) {
            display.request(PictureRequest {dead(i), PaintTarget {}}, keep);
            if (i <= PictureService::MaxReads)
                QVERIFY(reads.gates->entered.tryAcquire(20000));
        }
        service.lookAtReads();
        QCOMPARE(service.threadsOn(ShareMount), PictureService::MaxReads + 1);
        reads.now += PictureService::HeldAfterMs;
        service.lookAtReads();
        QVERIFY(reads.gates->entered.tryAcquire(20000));
        QCOMPARE(service.threadsOn(ShareMount), PictureService::MaxReads + 2);
        service.lookAtReads();
        reads.now += PictureService::HeldAfterMs;

        // Slow steps: each read held before the next is asked for.
        for (int i = Steps; i < 2 * Steps; ++i)
            QVERIFY(reads.holdRead(display, dead(i), keep));
        const int held = PictureService::MaxReads + 2 + Steps;
        QCOMPARE(service.threadsOn(ShareMount), held);
        QCOMPARE(service.heldOn(ShareMount), held);
        QCOMPARE(service.threadsBusy(), held);

        for (const auto &[path, colour] :
             {std::pair {local, QColor(Qt::blue)}, std::pair {sameShare, QColor(Qt::green)}}) {
            got = DecodedPicture();
            display.request(PictureRequest {path, PaintTarget {}}, keep);
            QVERIFY2(pictureShown(&display), qPrintable(path));
            QVERIFY2(got.ok(), qPrintable(failureText(got.failure)));
            QCOMPARE(got.image.pixelColor(got.image.rect().center()), colour);
        }
    }

    // Every thread a share may have held by its files that do not answer: a
    // healthy picture of that share then cannot start, and is given up in
    // the same time, the share named, rather than waiting for ever; one on
    // the local disk shows meanwhile. Once the held reads come back, the
    // share's pictures show again.
    void pictureThatGetsNoThreadIsGivenUpNamingItsMount()
    {
        const QString share = QDir(m_dir.path()).filePath(QStringLiteral("full"));
        QVERIFY(QDir().mkpath(share));
        const QString fine
                = writePicture(share, QStringLiteral("fine.bmp"), QSize(40, 30), Qt::green);
        const QString local
                = writePicture(m_dir.path(), QStringLiteral("local.bmp"), QSize(40, 30), Qt::blue);
        HeldService reads({fine, local}, fine, share);
        PictureService &service = reads.service;
        PictureDisplay display(service, nullptr, nullptr);
        display.setClock([&reads] { return reads.now; });
        Failure reason;
        const auto keepReason = [&reason](const DecodedPicture &picture) {
            reason = picture.failure;
        };
        for (int i = 0; i < PictureService::MaxPerMount; ++i) {
            QVERIFY(reads.holdRead(display,
                                   QDir(share).filePath(QStringLiteral("dead%1.jpg").arg(i)),
                                   keepReason));
        }
        QCOMPARE(service.threadsOn(ShareMount), PictureService::MaxPerMount);

        display.request(PictureRequest {fine, PaintTarget {}}, keepReason);
        const qint64 asked = reads.now;
        QTest::qWait(3 * PictureDisplay::WatchEveryMs);
        QVERIFY(display.isPending());
        reads.now = asked + PictureDisplay::NotAnsweringAfterMs - 1;
        QTest::qWait(3 * PictureDisplay::WatchEveryMs);
        QVERIFY(display.isPending());
        reads.now = asked + PictureDisplay::NotAnsweringAfterMs + PictureDisplay::WatchEveryMs;
        QTRY_VERIFY(!display.isPending());
        QCOMPARE(cannotShowText(QStringLiteral("fine.bmp"), reason),
                 QStringLiteral("Cannot show fine.bmp: /mnt/share is not answering\n"
                                "/mnt/share is not answering (64 reads of its files held for "
                                "10 s)"));

        reason = Failure::of(FailureKind::Stopped); // none yet
        display.request(PictureRequest {local, PaintTarget {}}, keepReason);
        QVERIFY(pictureShown(&display));
        QCOMPARE(reason, Failure());

        reads.gates->openForGood();
        QTRY_COMPARE(service.threadsBusy(), 0);
        reason = Failure::of(FailureKind::Stopped);
        display.request(PictureRequest {fine, PaintTarget {}}, keepReason);
        QVERIFY(pictureShown(&display));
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
        PictureService service(
                nullptr, [gates](const PictureRequest &request, const std::atomic<bool> &cancel) {
                    DecodedPicture picture;
                    PictureFile file(std::make_unique<GatedDevice>(request.path, gates, 0, &cancel),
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
        display.request(PictureRequest {slow, PaintTarget {}}, [&](const DecodedPicture &picture) {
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
        HeldService reads({fine}, held, m_dir.path());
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
