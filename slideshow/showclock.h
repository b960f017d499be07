#pragma once

#include <QElapsedTimer>
#include <QtGlobal>

#include <functional>
#include <optional>

// The time the slideshow's timers keep, in milliseconds. While a timer's tick
// is being handled, the moment anything started in that handler counts from
// is the moment the tick was due, not the moment the handler runs: a slide
// that takes a while to show does not push every later slide back, and the
// countdown bar started with a slide runs in step with it.
class ShowClock
{
public:
    using Source = std::function<qint64()>;

    // The monotonic clock.
    ShowClock();
    // A clock read from source (tests move it by hand).
    explicit ShowClock(Source source);

    [[nodiscard]] qint64 now() const;
    // The moment a timer started now counts from.
    [[nodiscard]] qint64 reference() const;

    // Marks the handling of a tick that was due at the given moment.
    void beginTick(qint64 due) { m_tick = due; }
    void endTick() { m_tick.reset(); }

private:
    Source m_source;
    QElapsedTimer m_elapsed;
    std::optional<qint64> m_tick;
};
