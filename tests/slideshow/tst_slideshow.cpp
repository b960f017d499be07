#include "gateddecoder.h"

#include "base/mounttable.h"
#include "display/picturecache.h"
#include "display/picturedisplay.h"
#include "display/pictureservice.h"
#include "pictures/decodedpicture.h"
#include "pictures/failuretext.h"
#include "slideshow/showorder.h"
#include "slideshow/showtimer.h"
#include "slideshow/slidedelay.h"
#include "slideshow/slideshow.h"
#include "testsupport.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <functional>
#include <memory>

// The show without its window: a clock the test moves by hand, and a decoder
// that holds every picture until the test lets it through. The timers' ticks
// are delivered by hand as the event loop would deliver them, at the moment
// they are due; the event loop itself never runs.
class tst_SlideShow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void slidesFrom_data();
    void slidesFrom();
    void readAheadDepth_data();
    void readAheadDepth();

    void lateSlideIsHeldThenShownForAFullDelay();
    void lateSlideShowsItsFirstPassAndIsTimedFromThePicture();
    void noSlideIsSkipped_data();
    void noSlideIsSkipped();
    void onePassEndsAfterItsLastSlideIsPainted();
    void pauseHoldsALateSlide();
    void speedChangeWhileLateTimesTheLateSlide();
    void restartOrStopWhileLateDropsTheLateSlide_data();
    void restartOrStopWhileLateDropsTheLateSlide();
    void readsAheadWhileASlideIsLateAndDeeperAfter();
    void deadSlideTakesItsTurnSlowOneIsWaitedFor();
    void everyOtherSlideDeadEveryReadableOneShows();

private:
    void startShow(int count, bool fromFirst, qint64 selected, bool loop, bool random,
                   double delay);
    QString path(const QString &name) const { return QDir(m_dir->path()).filePath(name); }
    // Fires the slide timer at the moment it is due.
    void tick();
    // Lets the picture through and waits until it is in the cache (read ahead).
    bool readAhead(const QString &name);
    // Lets the picture through and waits until the late slide has come.
    bool arrive(const QString &name);
    bool waitFor(const std::function<bool()> &done);
    void fire(ShowTimer *timer, qint64 at);
    // Looks at the late slide's read, as the display does now and then.
    void watchAt(qint64 at);
    // Lets time pass until the late slide comes or is given up, the
    // service and the display looking at their reads as they go.
    bool settle();

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<GatedDecoder> m_gates;
    std::unique_ptr<PictureService> m_service;
    std::unique_ptr<SlideShow> m_show;
    QStringList m_names;
    QStringList m_painted;
    QStringList m_early;
    int m_ended = 0;
    qint64 m_now = 1000;
    static constexpr quint64 Seed = 20261213;
};

void tst_SlideShow::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_gates = std::make_unique<GatedDecoder>();
    m_service = std::make_unique<PictureService>(nullptr, m_gates->decoder());
    m_show = std::make_unique<SlideShow>(*m_service, [this] { return m_now; });
    connect(m_show.get(), &SlideShow::slideArrived, this,
            [this](qint64, const QString &name) { m_painted.append(name); });
    connect(m_show.get(), &SlideShow::ended, this, [this] { ++m_ended; });
    connect(m_show.get(), &SlideShow::slideEarly, this,
            [this](qint64, const QString &name) { m_early.append(name); });
    m_painted.clear();
    m_early.clear();
    m_ended = 0;
    m_now = 1000;
}

void tst_SlideShow::cleanup()
{
    m_show.reset();
    for (const QString &name : std::as_const(m_names))
        m_gates->open(path(name));
    m_service.reset();
    m_gates.reset();
    m_dir.reset();
}

void tst_SlideShow::startShow(int count, bool fromFirst, qint64 selected, bool loop, bool random,
                              double delay)
{
    m_names.clear();
    for (int i = 0; i < count; ++i) {
        m_names.append(QStringLiteral("s%1.jpg").arg(i));
        testsupport::writeBytes(m_dir->path(), m_names.last(), QByteArray(16, char('a' + i)));
    }
    SlideShowSetup setup;
    setup.names = m_names;
    setup.folder = m_dir->path();
    setup.selected = selected;
    setup.fromFirst = fromFirst;
    setup.loop = loop;
    setup.random = random;
    setup.delay = delay;
    setup.seed = Seed;
    m_show->start(setup, PaintTarget {SlideFitBox, true, 1.0, 1.053348, 1.0, {}});
}

void tst_SlideShow::fire(ShowTimer *timer, qint64 at)
{
    m_now = at;
    QMetaObject::invokeMethod(timer, "onTimeout", Qt::DirectConnection);
}

void tst_SlideShow::watchAt(qint64 at)
{
    m_now = at;
    QMetaObject::invokeMethod(m_show->display(), "watch", Qt::DirectConnection);
}

void tst_SlideShow::tick()
{
    QVERIFY(m_show->slideTimer()->dueAt() >= 0);
    fire(m_show->slideTimer(), m_show->slideTimer()->dueAt());
}

bool tst_SlideShow::waitFor(const std::function<bool()> &done)
{
    // The results come back as queued calls to the service: deliver just
    // those, so that no timer of the show runs meanwhile.
    const QDeadlineTimer deadline(20000);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::sendPostedEvents(m_service.get(), QEvent::MetaCall);
        QThread::yieldCurrentThread();
    }
    return true;
}

bool tst_SlideShow::settle()
{
    const QDeadlineTimer deadline(20000);
    while (m_show->isLate()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::sendPostedEvents(m_service.get(), QEvent::MetaCall);
        m_service->lookAtReads();
        watchAt(m_now + PictureDisplay::WatchEveryMs);
        QThread::msleep(1);
    }
    return true;
}

bool tst_SlideShow::readAhead(const QString &name)
{
    m_gates->open(path(name));
    const PaintTarget target {SlideFitBox, true, 1.0, 1.053348, 1.0, {}};
    return waitFor([&] { return m_service->cache().findLatest(path(name), target).has_value(); });
}

bool tst_SlideShow::arrive(const QString &name)
{
    m_gates->open(path(name));
    return waitFor([this] { return !m_show->isLate(); });
}

void tst_SlideShow::slidesFrom_data()
{
    QTest::addColumn<qint64>("from");
    QTest::addColumn<qint64>("count");
    QTest::addColumn<bool>("loop");
    QTest::addColumn<int>("depth");
    QTest::addColumn<QList<qint64>>("slides");
    QTest::newRow("middle") << qint64(3) << qint64(10) << false << 3 << QList<qint64> {3, 4, 5};
    QTest::newRow("stops at the end")
            << qint64(8) << qint64(10) << false << 3 << QList<qint64> {8, 9};
    QTest::newRow("loop wraps") << qint64(8) << qint64(10) << true << 3 << QList<qint64> {8, 9, 0};
    QTest::newRow("one picture, loop")
            << qint64(0) << qint64(1) << true << 3 << QList<qint64> {0, 0, 0};
    QTest::newRow("past the end") << qint64(10) << qint64(10) << false << 2 << QList<qint64> {};
    QTest::newRow("empty show") << qint64(0) << qint64(0) << true << 3 << QList<qint64> {};
}

void tst_SlideShow::slidesFrom()
{
    QFETCH(qint64, from);
    QFETCH(qint64, count);
    QFETCH(bool, loop);
    QFETCH(int, depth);
    QTEST(::slidesFrom(from, count, loop, depth), "slides");
}

void tst_SlideShow::readAheadDepth_data()
{
    const qint64 slide = 901 * 649 * 4;
    const qint64 cache = PictureCache::DefaultMaxBytes;
    QTest::addColumn<qint64>("waitMs");
    QTest::addColumn<qint64>("delayMs");
    QTest::addColumn<qint64>("slideBytes");
    QTest::addColumn<qint64>("cacheBytes");
    QTest::addColumn<int>("depth");
    QTest::newRow("never late") << qint64(0) << qint64(1000) << slide << cache << 1;
    QTest::newRow("late by less than a delay")
            << qint64(800) << qint64(10000) << slide << cache << 2;
    QTest::newRow("decode 1.5 s at 1 s") << qint64(1500) << qint64(1000) << slide << cache << 3;
    QTest::newRow("decode 1.5 s at 0.1 s") << qint64(1500) << qint64(100) << slide << cache << 3;
    QTest::newRow("cache too small for three")
            << qint64(1500) << qint64(100) << slide << 6 * slide << 2;
    QTest::newRow("cache too small for any: still one")
            << qint64(1500) << qint64(100) << slide << slide << 1;
}

void tst_SlideShow::readAheadDepth()
{
    QFETCH(qint64, waitMs);
    QFETCH(qint64, delayMs);
    QFETCH(qint64, slideBytes);
    QFETCH(qint64, cacheBytes);
    QTEST(::readAheadDepth(waitMs, delayMs, slideBytes, cacheBytes), "depth");
}

void tst_SlideShow::lateSlideIsHeldThenShownForAFullDelay()
{
    startShow(5, true, 0, false, false, 2);
    QCOMPARE(m_show->slideTimer()->dueAt(), 1100);
    tick();
    // Not read yet: nothing shown, nothing counted, and no further tick.
    QVERIFY(m_show->isLate());
    QVERIFY(m_painted.isEmpty());
    QCOMPARE(m_show->slidesLeft(), 5);
    QCOMPARE(m_show->slideTimer()->dueAt(), -1);
    QVERIFY(m_show->display()->isPending());

    // It comes 2.6 s later and gets its whole delay from then.
    m_now = 3700;
    QVERIFY(arrive(m_names.at(0)));
    QCOMPARE(m_painted, QStringList {m_names.at(0)});
    QCOMPARE(m_show->slidesLeft(), 4);
    QCOMPARE(m_show->progress(), 100.0f);
    QCOMPARE(m_show->slideTimer()->dueAt(), 3700 + 2000);
    QCOMPARE(m_show->progressTimer()->dueAt(), 3700 + 40);

    // The next one is read in time: shown at its tick, and the one after is
    // due a whole delay after that tick, however late the tick ran.
    QVERIFY(readAhead(m_names.at(1)));
    fire(m_show->slideTimer(), 5700 + 30);
    QCOMPARE(m_painted, (QStringList {m_names.at(0), m_names.at(1)}));
    QVERIFY(!m_show->isLate());
    QCOMPARE(m_show->slideTimer()->dueAt(), 5700 + 2000);
}

void tst_SlideShow::lateSlideShowsItsFirstPassAndIsTimedFromThePicture()
{
    // Set before the show starts: it reads the first slide ahead at once.
    m_gates->sendEarly(path(QStringLiteral("s0.jpg")));
    m_gates->sendEarly(path(QStringLiteral("s1.jpg")));
    startShow(5, true, 0, false, false, 2);
    tick();
    QVERIFY(m_gates->earlySent());
    QVERIFY(waitFor([this] { return !m_early.isEmpty(); }));
    // Its first pass is shown; it is still late: not counted, no tick.
    QCOMPARE(m_early, QStringList {m_names.at(0)});
    QVERIFY(m_show->isLate());
    QVERIFY(m_painted.isEmpty());
    QCOMPARE(m_show->slidesLeft(), 5);
    QCOMPARE(m_show->slideTimer()->dueAt(), -1);

    // Its whole delay runs from the picture.
    m_now = 3700;
    QVERIFY(arrive(m_names.at(0)));
    QCOMPARE(m_painted, QStringList {m_names.at(0)});
    QCOMPARE(m_show->slidesLeft(), 4);
    QCOMPARE(m_show->slideTimer()->dueAt(), 3700 + 2000);

    // The next is read ahead and has sent its first pass by its tick: it
    // shows at the tick, and its delay runs from its picture.
    QVERIFY(m_gates->earlySent());
    QCoreApplication::sendPostedEvents(m_service.get(), QEvent::MetaCall);
    QCOMPARE(m_early, QStringList {m_names.at(0)});
    tick();
    QCOMPARE(m_early, (QStringList {m_names.at(0), m_names.at(1)}));
    QVERIFY(m_show->isLate());
    QCOMPARE(m_painted, QStringList {m_names.at(0)});
    m_now = 6100;
    QVERIFY(arrive(m_names.at(1)));
    QCOMPARE(m_painted, (QStringList {m_names.at(0), m_names.at(1)}));
    QCOMPARE(m_show->slideTimer()->dueAt(), 6100 + 2000);
    QCOMPARE(m_show->progress(), 100.0f);
}

void tst_SlideShow::noSlideIsSkipped_data()
{
    // Each slide is read in time (o) or late (l), in turn.
    QTest::addColumn<bool>("fromFirst");
    QTest::addColumn<qint64>("selected");
    QTest::addColumn<bool>("loop");
    QTest::addColumn<bool>("random");
    QTest::addColumn<double>("delay");
    QTest::addColumn<QString>("timing");
    QTest::newRow("in order, every slide late")
            << false << qint64(2) << true << false << 1.0 << QStringLiteral("llllllllll");
    QTest::newRow("in order, mixed, loop")
            << false << qint64(3) << true << false << 0.1 << QStringLiteral("lolloolollol");
    QTest::newRow("from the first, one pass")
            << true << qint64(4) << false << false << 1.0 << QStringLiteral("loolll");
    QTest::newRow("random, mixed")
            << false << qint64(0) << true << true << 0.1 << QStringLiteral("llollolllollo");
}

void tst_SlideShow::noSlideIsSkipped()
{
    QFETCH(bool, fromFirst);
    QFETCH(qint64, selected);
    QFETCH(bool, loop);
    QFETCH(bool, random);
    QFETCH(double, delay);
    QFETCH(QString, timing);
    const int count = 6;
    startShow(count, fromFirst, selected, loop, random, delay);

    // What must be shown: the list from the start, round and round; or the
    // random draws in the order they are drawn.
    QStringList expected;
    QRandomGenerator draws(Seed);
    qint64 next = fromFirst ? 0 : selected;
    for (int k = 0; k < timing.size(); ++k) {
        if (random) {
            next = randomSlideIndex(count, float(draws.generateDouble()));
        } else if (next > count - 1) {
            if (!loop)
                break;
            next = 0;
        }
        expected.append(m_names.at(next));
        ++next;
    }

    for (int k = 0; k < expected.size(); ++k) {
        const QString &name = expected.at(k);
        if (timing.at(k) == QLatin1Char('o'))
            QVERIFY(readAhead(name));
        m_now += 37 * k; // ticks run a little late, as they do
        tick();
        if (m_show->isLate()) {
            QVERIFY2(timing.at(k) == QLatin1Char('l'), qPrintable(name));
            QCOMPARE(m_painted.size(), k);
            m_now += 1500;
            QVERIFY(arrive(name));
        }
        QCOMPARE(m_painted.size(), k + 1);
        QCOMPARE(m_painted.last(), name);
    }
    QCOMPARE(m_painted, expected);
    QCOMPARE(m_show->isEnded(), !loop);
    QCOMPARE(m_ended, loop ? 0 : 1);
}

void tst_SlideShow::onePassEndsAfterItsLastSlideIsPainted()
{
    startShow(3, true, 0, false, false, 1);
    QVERIFY(readAhead(m_names.at(0)));
    tick();
    QVERIFY(readAhead(m_names.at(1)));
    tick();
    tick(); // the last slide is late
    QCOMPARE(m_painted.size(), 2);
    QCOMPARE(m_ended, 0);
    QVERIFY(!m_show->isEnded());
    QCOMPARE(m_show->slidesLeft(), 1);
    m_now += 4000;
    QVERIFY(arrive(m_names.at(2)));
    QCOMPARE(m_painted, m_names);
    QCOMPARE(m_ended, 1);
    QVERIFY(m_show->isEnded());
    QCOMPARE(m_show->slidesLeft(), 0);
    // The last slide stays; the bar runs down once more for it.
    QCOMPARE(m_show->slideTimer()->dueAt(), -1);
    QCOMPARE(m_show->progressTimer()->dueAt(), m_now + 20);
}

void tst_SlideShow::pauseHoldsALateSlide()
{
    QSignalSpy paused(m_show.get(), &SlideShow::paused);
    startShow(4, true, 0, true, false, 3);
    tick();
    QVERIFY(m_show->isLate());
    m_show->pauseOrResume();
    QCOMPARE(paused.count(), 1);
    // Paused, and then resumed, while late: the slide still waits.
    m_show->pauseOrResume();
    QCOMPARE(m_show->slideTimer()->dueAt(), -1);
    m_show->pauseOrResume();
    QVERIFY(m_show->isPaused());
    m_now = 5000;
    QVERIFY(arrive(m_names.at(0)));
    // It is shown, and held: no timer runs until the show is resumed.
    QCOMPARE(m_painted, QStringList {m_names.at(0)});
    QCOMPARE(m_show->slidesLeft(), 3);
    QCOMPARE(m_show->progress(), 100.0f);
    QCOMPARE(m_show->slideTimer()->dueAt(), -1);
    QCOMPARE(m_show->progressTimer()->dueAt(), -1);
    m_now = 9000;
    m_show->pauseOrResume();
    QVERIFY(!m_show->isPaused());
    QCOMPARE(m_show->slideTimer()->dueAt(), 9000 + 3000);
    QCOMPARE(m_show->progressTimer()->dueAt(), 9000 + 60);
}

void tst_SlideShow::speedChangeWhileLateTimesTheLateSlide()
{
    QSignalSpy delays(m_show.get(), &SlideShow::delayShown);
    startShow(4, true, 0, true, false, 5);
    tick();
    QVERIFY(m_show->isLate());
    QVERIFY(m_show->speedUp());
    QVERIFY(m_show->speedUp());
    QCOMPARE(m_show->delay(), 3.0);
    QVERIFY(delays.isEmpty());
    m_now = 2500;
    QVERIFY(arrive(m_names.at(0)));
    QCOMPARE(delays.count(), 1);
    QCOMPARE(delays.at(0).at(0).toDouble(), 3.0);
    QCOMPARE(m_show->slideTimer()->dueAt(), 2500 + 3000);
}

void tst_SlideShow::restartOrStopWhileLateDropsTheLateSlide_data()
{
    QTest::addColumn<bool>("stop");
    QTest::newRow("Re-Start") << false;
    QTest::newRow("Stop") << true;
}

void tst_SlideShow::restartOrStopWhileLateDropsTheLateSlide()
{
    QFETCH(bool, stop);
    QSignalSpy restarted(m_show.get(), &SlideShow::restarted);
    startShow(5, false, 2, true, false, 2);
    QVERIFY(readAhead(m_names.at(2)));
    tick();
    tick(); // index 3 is late
    QVERIFY(m_show->isLate());
    m_now += 700;
    if (stop)
        m_show->stop();
    else
        m_show->restart();
    QVERIFY(!m_show->isLate());
    QVERIFY(!m_show->display()->isPending());
    if (stop) {
        QCOMPARE(m_show->slideTimer()->dueAt(), -1);
        QCOMPARE(m_show->progressTimer()->dueAt(), -1);
    } else {
        // From where the show began, the first slide a full delay away.
        QCOMPARE(restarted.count(), 1);
        QCOMPARE(m_show->currentIndex(), 2);
        QCOMPARE(m_show->slidesLeft(), 3);
        QCOMPARE(m_show->slideTimer()->dueAt(), m_now + 2000);
    }
    // The dropped read finishing shows nothing.
    for (const QString &name : std::as_const(m_names))
        m_gates->open(path(name));
    m_service->finishAllReads();
    QCOMPARE(m_painted, QStringList {m_names.at(2)});
    if (!stop) {
        tick();
        QCOMPARE(m_painted.last(), m_names.at(2));
        QCOMPARE(m_painted.size(), 2);
    }
}

void tst_SlideShow::readsAheadWhileASlideIsLateAndDeeperAfter()
{
    startShow(8, true, 0, true, false, 0);
    // The first slide is read from the start.
    QVERIFY(waitFor([this] { return m_gates->started().size() == 1; }));
    QCOMPARE(m_gates->started().constFirst(), path(m_names.at(0)));
    QCOMPARE(m_show->slidesAhead(), 1);
    tick();
    QVERIFY(m_show->isLate());
    // While it is late, the next one is read beside it.
    QVERIFY(waitFor([this] { return m_gates->started().size() == 2; }));
    QCOMPARE(m_gates->started().at(1), path(m_names.at(1)));
    // It took 1.5 s at 0.1 s a slide: from now on three are read ahead, at
    // most two of them at a time beside the slide shown, so the reads of
    // the next two may begin in either order.
    m_now += 1500;
    QVERIFY(arrive(m_names.at(0)));
    QCOMPARE(m_show->slidesAhead(), 3);
    auto begun = [this](int count) {
        return waitFor([this, count] {
            const QStringList started = m_gates->started();
            for (int i = 0; i < count; ++i) {
                if (!started.contains(path(m_names.at(i))))
                    return false;
            }
            return true;
        });
    };
    QVERIFY(begun(3));
    QVERIFY(readAhead(m_names.at(1)));
    QVERIFY(begun(4));
    QVERIFY(readAhead(m_names.at(2)));
    QVERIFY(readAhead(m_names.at(3)));
    // Three ahead of the slide shown, and no further.
    QVERIFY(!m_gates->started().contains(path(m_names.at(4))));
}

void tst_SlideShow::deadSlideTakesItsTurnSlowOneIsWaitedFor()
{
    constexpr qint64 Quiet = PictureDisplay::NotAnsweringAfterMs;
    // s0 answers slowly, each of its three calls held nearly as long as a
    // read may be; s1 never answers.
    m_gates->holdInKernel(path(QStringLiteral("s0.jpg")), 3);
    m_gates->holdInKernel(path(QStringLiteral("s1.jpg")), 1);
    QList<Failure> reasons;
    connect(m_show.get(), &SlideShow::slideArrived, this,
            [&reasons](qint64, const QString &, const PaintTarget &,
                       const DecodedPicture &picture) { reasons.append(picture.failure); });
    startShow(3, true, 0, false, false, 2);
    tick();
    for (int call = 0; call < 3; ++call) {
        QVERIFY(m_gates->held());
        watchAt(m_now + Quiet - 1000);
        QVERIFY(m_show->isLate());
        m_gates->step(path(m_names.at(0)));
    }
    QVERIFY(waitFor([this] { return !m_show->isLate(); }));
    QCOMPARE(m_painted, QStringList {m_names.at(0)});

    // s1 is given up once nothing has come back for the whole while, and
    // the show goes on with s2.
    QVERIFY(m_gates->held());
    tick();
    QVERIFY(m_show->isLate());
    const qint64 asked = m_now;
    watchAt(asked + Quiet - 1);
    QVERIFY(m_show->isLate());
    watchAt(asked + Quiet);
    QVERIFY(!m_show->isLate());
    QCOMPARE(m_painted, (QStringList {m_names.at(0), m_names.at(1)}));
    QCOMPARE(reasons.at(1),
             PictureDisplay::notAnsweringReason(MountTable().mountPointOf(m_dir->path())));
    QCOMPARE(m_show->slidesLeft(), 1);
    QVERIFY(m_show->slideTimer()->dueAt() >= 0);

    QVERIFY(readAhead(m_names.at(2)));
    tick();
    QCOMPARE(m_painted, (QStringList {m_names.at(0), m_names.at(1), m_names.at(2)}));
    QCOMPARE(m_ended, 1);
}

// A one-pass show where every other slide never answers, many more of them
// than a show once had threads for: each dead slide is given up in its turn
// naming its mount and costs at most the thread its read holds, and every
// readable slide of the same folder shows.
void tst_SlideShow::everyOtherSlideDeadEveryReadableOneShows()
{
    constexpr int Slides = 80;
    m_service->setClock([this] { return m_now; });
    QList<Failure> reasons;
    connect(m_show.get(), &SlideShow::slideArrived, this,
            [&reasons](qint64, const QString &, const PaintTarget &,
                       const DecodedPicture &picture) { reasons.append(picture.failure); });
    for (int i = 0; i < Slides; ++i) {
        const QString file = path(QStringLiteral("s%1.jpg").arg(i));
        if (i % 2 == 0)
            m_gates->holdInKernel(file, 1);
        else
            m_gates->open(file);
    }
    startShow(Slides, true, 0, false, false, 1);
    const QString mount = MountTable().mountPointOf(m_dir->path());
    for (int slide = 0; slide < Slides; ++slide) {
        tick();
        QVERIFY(settle());
        QCOMPARE(m_painted.size(), slide + 1);
        QCOMPARE(m_painted.last(), m_names.at(slide));
        if (slide % 2 == 0) {
            QCOMPARE(failureShortText(reasons.last()),
                     QStringLiteral("%1 is not answering").arg(mount));
        } else {
            QVERIFY2(!reasons.last().failed(), qPrintable(failureText(reasons.last())));
        }
        QVERIFY(m_service->threadsBusy() <= slide / 2 + 1 + PictureService::MaxReads);
    }
    QCOMPARE(m_ended, 1);
}

QTEST_MAIN(tst_SlideShow)
#include "tst_slideshow.moc"
