#include "display/picturebox.h"
#include "display/picturecache.h"
#include "display/picturedisplay.h"
#include "display/pictureservice.h"
#include "metafile/metafilewriter.h"
#include "pictures/pictureloader.h"
#include "samplepictures.h"
#include "testgate.h"
#include "testsupport.h"

#include <QFile>
#include <QHash>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <chrono>
#include <memory>
#include <mutex>
#include <semaphore>

namespace {

// A decoder that waits at a gate per file until the test opens it, and
// writes down what it was asked for and whether it was told to stop.
class GatedDecoder
{
public:
    struct Call
    {
        QString path;
        bool cancelledAtEnd = false;
    };

    PictureService::PlainDecoder decoder()
    {
        return [this](const PictureRequest &request, const std::atomic<bool> &cancel) {
            m_started.release();
            DecodedPicture picture;
            TestGate &wait = gate(request.path);
            // Stopping as the file's reads stop: at the next look after the
            // flag is set.
            while (!wait.tryAcquire(1)) {
                if (m_stops && cancel.load()) {
                    picture.stopped = true;
                    m_stopped.release();
                    const std::lock_guard lock(m_mutex);
                    m_calls.append(Call {request.path, true});
                    return picture;
                }
            }
            picture.image = QImage(QSize(8, 6), QImage::Format_RGB32);
            picture.image.fill(Qt::green);
            picture.himetric = QSize(212, 159);
            picture.pixelSize = QSize(8, 6);
            picture.format = "fake";
            const std::lock_guard lock(m_mutex);
            m_calls.append(Call {request.path, cancel.load()});
            return picture;
        };
    }

    void open(const QString &path) { gate(path).release(1000); }
    // Reads stop when told to, instead of waiting at their gate.
    void stopWhenTold() { m_stops = true; }
    // Waits until a read has stopped on being told to.
    bool stopped() { return m_stopped.tryAcquire(10000); }
    // Waits until a read has entered the decoder.
    bool started() { return m_started.tryAcquire(10000); }
    QList<Call> calls()
    {
        const std::lock_guard lock(m_mutex);
        return m_calls;
    }
    int callsFor(const QString &path)
    {
        int n = 0;
        for (const Call &call : calls())
            n += call.path == path ? 1 : 0;
        return n;
    }

private:
    TestGate &gate(const QString &path)
    {
        const std::lock_guard lock(m_mutex);
        auto &slot = m_gates[path];
        if (!slot)
            slot = std::make_shared<TestGate>();
        return *slot;
    }

    std::mutex m_mutex;
    QHash<QString, std::shared_ptr<TestGate>> m_gates;
    QList<Call> m_calls;
    TestGate m_started;
    TestGate m_stopped;
    std::atomic<bool> m_stops {false};
};

DecodedPicture pictureOfBytes(qint64 bytes)
{
    DecodedPicture picture;
    picture.image = QImage(QSize(int(bytes / 4), 1), QImage::Format_RGB32);
    picture.himetric = pixelsToHimetric(picture.image.size());
    return picture;
}

} // namespace

class tst_PictureService : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<GatedDecoder> m_gates;
    std::unique_ptr<PictureService> m_service;
    QString a, b, c;
    QStringList m_others; // names with no file: the fake decoder reads none

    PictureRequest req(const QString &path) const { return PictureRequest {path, PaintTarget {}}; }

private Q_SLOTS:
    void init()
    {
        m_gates = std::make_unique<GatedDecoder>();
        m_service = std::make_unique<PictureService>(nullptr, m_gates->decoder());
        a = testsupport::writeBytes(m_dir.path(), "a.jpg", "aaaa");
        b = testsupport::writeBytes(m_dir.path(), "b.jpg", "bbbb");
        c = testsupport::writeBytes(m_dir.path(), "c.jpg", "cccc");
        m_others.clear();
        for (int i = 0; i < 7; ++i)
            m_others.append(QDir(m_dir.path()).filePath(QStringLiteral("other%1.jpg").arg(i)));
    }
    void cleanup()
    {
        for (const QString &path : QStringList {a, b, c} + m_others)
            m_gates->open(path);
        m_service.reset();
        m_gates.reset();
    }

    // A new request starts while a read nobody wants any more still runs;
    // the withdrawn one is told to stop and never reported.
    void newRequestDoesNotWaitBehindAStaleOne()
    {
        QSignalSpy ready(m_service.get(), &PictureService::ready);
        const quint64 first = m_service->request(req(a));
        QVERIFY(m_gates->started());
        const quint64 second = m_service->request(req(b));
        m_service->withdraw(first);
        QVERIFY(m_gates->started()); // b is read although a is still held
        m_gates->open(b);
        QVERIFY(ready.wait(10000));
        QCOMPARE(ready.at(0).at(0).value<quint64>(), second);
        QVERIFY(ready.at(0).at(1).value<DecodedPicture>().ok());

        m_gates->open(a);
        m_service->finishAllReads();
        QCOMPARE(ready.count(), 1);
        QCOMPARE(m_gates->callsFor(a), 1);
        QVERIFY(m_gates->calls().at(1).cancelledAtEnd);
    }

    // Next then Previous: the read withdrawn a moment ago goes on for the
    // new request instead of a second read of the same file.
    void withdrawnReadAskedForAgainIsJoined()
    {
        QSignalSpy ready(m_service.get(), &PictureService::ready);
        const quint64 first = m_service->request(req(a));
        QVERIFY(m_gates->started());
        m_service->withdraw(first);
        const quint64 again = m_service->request(req(a));
        QCOMPARE(m_service->readsInFlight(), 1);
        m_gates->open(a);
        m_service->finishAllReads();
        QCOMPARE(m_gates->callsFor(a), 1);
        QVERIFY(!m_gates->calls().at(0).cancelledAtEnd);
        QCOMPARE(ready.count(), 1);
        QCOMPARE(ready.at(0).at(0).value<quint64>(), again);
        QVERIFY(ready.at(0).at(1).value<DecodedPicture>().ok());
    }

    // Asked for again after it had already stopped: what it stopped with is
    // not shown, the file is read once more.
    void stoppedReadAskedForAgainIsReadAgain()
    {
        m_gates->stopWhenTold();
        QSignalSpy ready(m_service.get(), &PictureService::ready);
        const quint64 first = m_service->request(req(a));
        QVERIFY(m_gates->started());
        m_service->withdraw(first);
        QVERIFY(m_gates->stopped());
        const quint64 again = m_service->request(req(a));
        m_gates->open(a);
        m_service->finishAllReads();
        QCOMPARE(m_gates->callsFor(a), 2);
        QCOMPARE(ready.count(), 1);
        QCOMPARE(ready.at(0).at(0).value<quint64>(), again);
        QVERIFY(ready.at(0).at(1).value<DecodedPicture>().ok());
        QCOMPARE(m_service->cache().count(), 1);
    }

    // Reads nobody wants that do not stop (a file on a hung mount) never
    // keep the picture asked for from a thread of its own.
    void shownPictureGetsAThreadBesideReadsThatWillNotStop()
    {
        QSignalSpy ready(m_service.get(), &PictureService::ready);
        for (int i = 0; i < 6; ++i) {
            const quint64 id = m_service->request(req(m_others.at(i)));
            QVERIFY(m_gates->started());
            m_service->withdraw(id);
        }
        QCOMPARE(m_service->threadsBusy(), 6);
        const quint64 wanted = m_service->request(req(a));
        QVERIFY(m_gates->started());
        m_gates->open(a);
        QVERIFY(ready.wait(10000));
        QCOMPARE(ready.at(0).at(0).value<quint64>(), wanted);
        for (const QString &path : m_others)
            m_gates->open(path);
        m_service->finishAllReads();
        QCOMPARE(ready.count(), 1);
        QCOMPARE(m_service->threadsBusy(), 0);
    }

    // Reload: the file is read again although the cache holds it, and a
    // read of it under way is not joined.
    void readAfreshSkipsTheCacheAndTheReadUnderWay()
    {
        m_gates->open(a);
        m_service->readAhead({req(a)});
        m_service->finishAllReads();
        QCOMPARE(m_service->cache().count(), 1);

        QSignalSpy ready(m_service.get(), &PictureService::ready);
        m_service->readAfresh(a);
        QCOMPARE(m_service->cache().count(), 0);
        m_service->request(req(a));
        QCOMPARE(ready.count(), 0); // nothing sent from the cache
        m_service->finishAllReads();
        QCOMPARE(m_gates->callsFor(a), 2);
        QCOMPARE(ready.count(), 1);
        QCOMPARE(m_service->cache().count(), 1);

        // Both reads of a have started: only b's first read counts next.
        QVERIFY(m_gates->started());
        QVERIFY(m_gates->started());
        const quint64 first = m_service->request(req(b));
        QVERIFY(m_gates->started());
        m_service->readAfresh(b);
        const quint64 second = m_service->request(req(b));
        QCOMPARE(m_service->readsInFlight(), 2);
        m_gates->open(b);
        m_service->finishAllReads();
        QCOMPARE(m_gates->callsFor(b), 2);
        QCOMPARE(ready.count(), 3);
        const QList<quint64> ids {ready.at(1).at(0).value<quint64>(),
                                  ready.at(2).at(0).value<quint64>()};
        QVERIFY(ids.contains(first) && ids.contains(second));
    }

    // A real read withdrawn between its header and its pixels: the file's
    // reads fail from then on, the decoder gives up, nothing is sent or
    // kept, and the thread is free.
    void withdrawnReadStopsAndFreesItsThread_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        const QImage photo = testpictures::pattern(QSize(1200, 900));
        QTest::newRow("progressive JPEG") << "p.jpg" << testpictures::jpegOf(photo, true);
        QTest::newRow("baseline JPEG") << "b.jpg" << testpictures::jpegOf(photo, false);
        QTest::newRow("BMP") << "b.bmp" << testpictures::bmpOf(photo);
        QTest::newRow("GIF") << "g.gif" << testsupport::gifOfColour(QSize(900, 600), Qt::blue);
    }
    void withdrawnReadStopsAndFreesItsThread()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        const QString path = testsupport::writeBytes(m_dir.path(), name, bytes);
        std::counting_semaphore<> opened(0);
        std::counting_semaphore<> gate(0);
        std::atomic<bool> stopped {false};
        PictureService service(nullptr,
                               [&](const PictureRequest &request, const std::atomic<bool> &cancel) {
                                   PictureFile file(request.path, &cancel);
                                   opened.release();
                                   gate.acquire(); // withdrawn here
                                   DecodedPicture out;
                                   out.image = file.decode(QSize(120, 90));
                                   out.failure = file.failure();
                                   out.stopped = file.stopped();
                                   stopped = out.stopped;
                                   return out;
                               });
        QSignalSpy ready(&service, &PictureService::ready);
        const quint64 id = service.request(req(path));
        QVERIFY(opened.try_acquire_for(std::chrono::seconds(10)));
        service.withdraw(id);
        gate.release();
        service.finishAllReads();
        QVERIFY(stopped);
        QCOMPARE(ready.count(), 0);
        QCOMPARE(service.threadsBusy(), 0);
        QCOMPARE(service.cache().count(), 0);
    }

    // Two requests for one picture share one read.
    void oneReadPerPicture()
    {
        QSignalSpy ready(m_service.get(), &PictureService::ready);
        m_service->readAhead({req(a)});
        const quint64 first = m_service->request(req(a));
        const quint64 second = m_service->request(req(a));
        QCOMPARE(m_service->readsInFlight(), 1);
        m_gates->open(a);
        m_service->finishAllReads();
        QCOMPARE(m_gates->callsFor(a), 1);
        QCOMPARE(ready.count(), 2);
        QCOMPARE(ready.at(0).at(0).value<quint64>(), first);
        QCOMPARE(ready.at(1).at(0).value<quint64>(), second);
    }

    // Steps pressed in a row: the box gets the last one, once.
    void displayShowsTheLastAskedFor()
    {
        PictureBox box(nullptr);
        PictureDisplay display(*m_service, &box, nullptr);
        QSignalSpy painted(&display, &PictureDisplay::pictureReady);
        QStringList shown;
        for (const QString &path : {a, b, c})
            display.request(req(path), [&shown, path](const DecodedPicture &) { shown << path; });
        QVERIFY(display.isPending());
        // Waiting a while, the box says it is busy; the old picture stays.
        QTRY_COMPARE(box.cursor().shape(), Qt::BusyCursor);
        for (const QString &path : {c, b, a})
            m_gates->open(path);
        m_service->finishAllReads();
        QCOMPARE(shown, QStringList {c});
        QCOMPARE(painted.count(), 1);
        QVERIFY(!display.isPending());
        QCOMPARE(box.cursor().shape(), Qt::ArrowCursor);
        // Withdrawn before its read began, b was never read, or was told to stop.
        for (const GatedDecoder::Call &call : m_gates->calls())
            QVERIFY(call.path == c || call.cancelledAtEnd);
    }

    // Read ahead, a picture is shown from the cache without reading it again;
    // a file written since is read afresh.
    void readAheadFeedsTheCacheUntilTheFileChanges()
    {
        m_gates->open(a);
        m_service->readAhead({req(a)});
        m_service->finishAllReads();
        QCOMPARE(m_gates->callsFor(a), 1);
        QCOMPARE(m_service->cache().count(), 1);

        // Kept, it is sent at once, inside the request; the file unchanged,
        // it is neither read again nor sent twice.
        QSignalSpy ready(m_service.get(), &PictureService::ready);
        m_service->request(req(a));
        QCOMPARE(ready.count(), 1);
        m_service->finishAllReads();
        QCOMPARE(ready.count(), 1);
        QCOMPARE(m_gates->callsFor(a), 1);

        // Another target size is another entry.
        PictureRequest smaller = req(a);
        smaller.target.reduce = true;
        smaller.target.box = FitBox {100, 100};
        m_service->request(smaller);
        m_service->finishAllReads();
        QCOMPARE(m_gates->callsFor(a), 2);

        QFile file(a);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.setFileTime(QDateTime::currentDateTime().addSecs(5),
                                 QFileDevice::FileModificationTime));
        file.close();
        // Written since: what was kept goes out at once, then the file is
        // read afresh and sent again under the same id.
        const quint64 again = m_service->request(req(a));
        m_service->finishAllReads();
        QCOMPARE(m_gates->callsFor(a), 3);
        QCOMPARE(ready.count(), 4);
        QCOMPARE(ready.at(2).at(0).value<quint64>(), again);
        QCOMPARE(ready.at(3).at(0).value<quint64>(), again);
    }

    // A metafile nobody wants any more stops between its records.
    void metafileStopsWhenToldTo()
    {
        const QString path = testsupport::writeBytes(
                m_dir.path(), "r.wmf",
                testmf::WmfWriter(QRect(0, 0, 1440, 1440), 1440)
                        .add(0x041B, {1400, 1400, 40, 40}) // a rectangle, black pen
                        .finish());
        auto darkPixels = [](const QImage &image) {
            int n = 0;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    n += qGray(image.pixel(x, y)) < 128 ? 1 : 0;
            return n;
        };
        std::atomic<bool> stop {false};
        const DecodedPicture drawn = decodePicture(path, PaintTarget {}, &stop);
        QVERIFY(drawn.ok());
        QVERIFY(darkPixels(drawn.image) > 0);
        stop = true;
        const DecodedPicture stopped = decodePicture(path, PaintTarget {}, &stop);
        QCOMPARE(darkPixels(stopped.image), 0);
    }

    void cacheKeepsWithinItsBytes()
    {
        const qint64 each = 4000;
        PictureCache cache(3 * each);
        const PaintTarget target;
        const FileStamp stamp {10, 20};
        for (const QString &path : {a, b, c}) {
            const DecodedPicture picture = pictureOfBytes(each);
            cache.insert(path, stamp, target.paintPixels(picture.himetric), picture);
        }
        QCOMPARE(cache.bytes(), 3 * each);
        QVERIFY(cache.find(a, stamp, target)); // a is now the most recently used
        const DecodedPicture fourth = pictureOfBytes(each);
        cache.insert(QStringLiteral("d"), stamp, target.paintPixels(fourth.himetric), fourth);
        QCOMPARE(cache.count(), 3);
        QVERIFY(cache.bytes() <= cache.maxBytes());
        QVERIFY(!cache.find(b, stamp, target));
        QVERIFY(cache.find(a, stamp, target));
        // A picture larger than the whole bound is not kept.
        const DecodedPicture huge = pictureOfBytes(4 * each);
        cache.insert(QStringLiteral("e"), stamp, target.paintPixels(huge.himetric), huge);
        QCOMPARE(cache.count(), 3);
        // Another modification time: the old reading is dropped.
        QVERIFY(!cache.find(a, FileStamp {10, 21}, target));
        QCOMPARE(cache.count(), 2);
        QCOMPARE(cache.bytes(), 2 * each);
    }
};

QTEST_MAIN(tst_PictureService)
#include "tst_pictureservice.moc"
