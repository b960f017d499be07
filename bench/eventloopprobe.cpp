/*
 * Each tick records the gap since the previous one and keeps the largest.
 */
#include "eventloopprobe.h"

#include <QTimer>

#include <algorithm>

namespace {
constexpr int TickMs = 1;
}

EventLoopProbe::EventLoopProbe(QObject *parent)
    : QObject(parent)
    , m_timer(new QTimer(this))
{
    m_timer->setTimerType(Qt::PreciseTimer);
    m_timer->setInterval(TickMs);
    connect(m_timer, &QTimer::timeout, this, &EventLoopProbe::onTick);
}

void EventLoopProbe::start()
{
    m_longestNs = 0;
    m_clock.start();
    m_lastNs = 0;
    m_timer->start();
}

void EventLoopProbe::stop()
{
    onTick(); // a block that is still going on counts up to now
    m_timer->stop();
}

void EventLoopProbe::onTick()
{
    const qint64 now = m_clock.nsecsElapsed();
    m_longestNs = std::max(m_longestNs, now - m_lastNs);
    m_lastNs = now;
}

double EventLoopProbe::longestBlockMs() const
{
    // An unblocked loop still ticks every 1 ms, so the interval is taken off and floored at zero:
    // a 13 ms gap reads as 12 ms.
    return std::max(0.0, m_longestNs / 1e6 - TickMs);
}
