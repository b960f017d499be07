/*
 * Tells time from the given source, or else from construction onward.
 */
#include "slideshow/showclock.h"

#include <utility>

ShowClock::ShowClock()
{
    m_elapsed.start();
}

ShowClock::ShowClock(Source source)
    : m_source(std::move(source))
{ }

qint64 ShowClock::now() const
{
    return m_source ? m_source() : m_elapsed.elapsed();
}

qint64 ShowClock::reference() const
{
    // Between beginTick and endTick, the due moment.
    return m_tick ? *m_tick : now();
}
