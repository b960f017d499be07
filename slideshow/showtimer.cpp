#include "slideshow/showtimer.h"

#include "slideshow/showclock.h"

#include <QTimer>

#include <algorithm>
#include <limits>

ShowTimer::ShowTimer(ShowClock &clock, Late late, QObject *parent)
    : QObject(parent)
    , m_clock(clock)
    , m_late(late)
    , m_timer(new QTimer(this))
{
    // One shot per tick, each aimed at its own due moment; a precise timer
    // keeps to the millisecond instead of the coarse timer's 5 % leeway.
    m_timer->setSingleShot(true);
    m_timer->setTimerType(Qt::PreciseTimer);
    connect(m_timer, &QTimer::timeout, this, &ShowTimer::onTimeout);
}

void ShowTimer::setInterval(int milliseconds)
{
    m_interval = std::max(milliseconds, 0);
    // Called from a tick's handler, this counts from the tick's due moment.
    countFrom(m_clock.reference());
}

void ShowTimer::setEnabled(bool enabled)
{
    if (enabled == m_enabled)
        return;
    m_enabled = enabled;
    countFrom(m_clock.reference());
}

void ShowTimer::countFrom(qint64 start)
{
    m_restarted = true;
    if (!m_enabled || m_interval == 0) {
        m_timer->stop();
        m_due = -1;
        return;
    }
    const qint64 now = m_clock.now();
    m_due = start + m_interval;
    // With start 0, interval 1000 and now 2500, Skip fires at once and due becomes 2500; CatchUp
    // keeps 1000, and the next count from it is overdue too.
    if (m_due < now && m_late == Late::Skip)
        m_due = now;
    m_timer->start(int(std::clamp<qint64>(m_due - now, 0, std::numeric_limits<int>::max())));
}

void ShowTimer::onTimeout()
{
    if (!m_enabled || m_due < 0)
        return;
    const qint64 due = m_due;
    m_restarted = false;
    m_clock.beginTick(due);
    Q_EMIT Timer();
    m_clock.endTick();
    if (!m_restarted)
        countFrom(due);
}
