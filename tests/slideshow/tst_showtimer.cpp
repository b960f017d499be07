#include "slideshow/showclock.h"
#include "slideshow/showtimer.h"

#include <QSignalSpy>
#include <QTest>

// The slideshow's timers on a clock the test moves by hand: ticks are
// delivered by invoking the timer's expiry as the event loop would.
class tst_ShowTimer : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init() { m_now = 1000; }
    void startsCountingWhenEnabled();
    void slowHandlerDoesNotDelayTheNext();
    void periodicTicksKeepTheirSchedule();
    void startedInATickCountsFromItsDueMoment();
    void overdueSlideComesAtOnceThenCountsFromNow();
    void overdueProgressCatchesUp();
    void zeroIntervalNeverTicks();
    void disabledInItsOwnTickStops();

private:
    void fire(ShowTimer &timer, qint64 at)
    {
        m_now = at;
        QMetaObject::invokeMethod(&timer, "onTimeout", Qt::DirectConnection);
    }

    qint64 m_now = 0;
    ShowClock m_clock {[this] {
        return m_now;
    }};
};

void tst_ShowTimer::startsCountingWhenEnabled()
{
    ShowTimer timer(m_clock, ShowTimer::Late::Skip, nullptr);
    timer.setInterval(100);
    QCOMPARE(timer.dueAt(), -1);
    timer.setEnabled(true);
    QCOMPARE(timer.dueAt(), 1100);
    // Enabling again changes nothing; a new interval restarts the count.
    m_now = 1050;
    timer.setEnabled(true);
    QCOMPARE(timer.dueAt(), 1100);
    timer.setInterval(100);
    QCOMPARE(timer.dueAt(), 1150);
    timer.setEnabled(false);
    QCOMPARE(timer.dueAt(), -1);
}

void tst_ShowTimer::slowHandlerDoesNotDelayTheNext()
{
    ShowTimer timer(m_clock, ShowTimer::Late::Skip, nullptr);
    timer.setInterval(100);
    timer.setEnabled(true);
    // The handler takes 80 ms and sets the slide's interval, as each slide
    // does: the next slide is due 1000 ms after this one was due.
    connect(&timer, &ShowTimer::Timer, this, [&] {
        m_now += 80;
        timer.setInterval(1000);
    });
    fire(timer, 1103);
    QCOMPARE(timer.dueAt(), 2100);
    fire(timer, 2101);
    QCOMPARE(timer.dueAt(), 3100);
    for (qint64 due = 3100; due < 100100; due += 1000)
        fire(timer, due + 7);
    QCOMPARE(timer.dueAt(), 100100);
}

void tst_ShowTimer::periodicTicksKeepTheirSchedule()
{
    ShowTimer timer(m_clock, ShowTimer::Late::CatchUp, nullptr);
    timer.setInterval(20);
    timer.setEnabled(true);
    QSignalSpy ticks(&timer, &ShowTimer::Timer);
    for (int i = 1; i <= 50; ++i)
        fire(timer, timer.dueAt() + 3);
    QCOMPARE(ticks.size(), 50);
    QCOMPARE(timer.dueAt(), 1000 + 51 * 20);
}

void tst_ShowTimer::startedInATickCountsFromItsDueMoment()
{
    ShowTimer slide(m_clock, ShowTimer::Late::Skip, nullptr);
    ShowTimer progress(m_clock, ShowTimer::Late::CatchUp, nullptr);
    connect(&slide, &ShowTimer::Timer, this, [&] {
        progress.setInterval(20);
        progress.setEnabled(true);
        m_now += 35;
        slide.setInterval(1000);
    });
    slide.setInterval(100);
    slide.setEnabled(true);
    fire(slide, 1110);
    // The bar's 50 steps end when the next slide is due.
    QCOMPARE(progress.dueAt(), 1120);
    QCOMPARE(progress.dueAt() + 49 * 20, slide.dueAt());
    // Outside a tick, a start counts from now.
    m_now = 1500;
    progress.setInterval(20);
    QCOMPARE(progress.dueAt(), 1520);
}

void tst_ShowTimer::overdueSlideComesAtOnceThenCountsFromNow()
{
    ShowTimer slide(m_clock, ShowTimer::Late::Skip, nullptr);
    connect(&slide, &ShowTimer::Timer, this, [&] {
        m_now += 250; // a picture that takes longer than the delay
        slide.setInterval(100);
    });
    slide.setInterval(100);
    slide.setEnabled(true);
    fire(slide, 1100);
    QCOMPARE(slide.dueAt(), 1350);
}

void tst_ShowTimer::overdueProgressCatchesUp()
{
    ShowTimer progress(m_clock, ShowTimer::Late::CatchUp, nullptr);
    progress.setInterval(2);
    progress.setEnabled(true);
    fire(progress, 1030);
    // Still aimed at its own schedule: the missed steps come at once.
    QCOMPARE(progress.dueAt(), 1004);
}

void tst_ShowTimer::zeroIntervalNeverTicks()
{
    ShowTimer timer(m_clock, ShowTimer::Late::Skip, nullptr);
    timer.setEnabled(true);
    QCOMPARE(timer.dueAt(), -1);
    QSignalSpy ticks(&timer, &ShowTimer::Timer);
    fire(timer, 5000);
    QCOMPARE(ticks.size(), 0);
}

void tst_ShowTimer::disabledInItsOwnTickStops()
{
    ShowTimer timer(m_clock, ShowTimer::Late::CatchUp, nullptr);
    connect(&timer, &ShowTimer::Timer, this, [&] { timer.setEnabled(false); });
    timer.setInterval(10);
    timer.setEnabled(true);
    fire(timer, 1010);
    QVERIFY(!timer.isEnabled());
    QCOMPARE(timer.dueAt(), -1);
}

QTEST_MAIN(tst_ShowTimer)
#include "tst_showtimer.moc"
