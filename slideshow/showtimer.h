#pragma once

#include <QObject>

class QTimer;
class ShowClock;

// A timer as the slideshow uses it: an interval in milliseconds and an
// enabled state; Timer is sent once per interval while enabled, never with an
// interval of 0. Setting the interval or enabling a stopped timer restarts its
// count. Each tick is due a whole interval after the one before, counted on
// the clock from when the last was due rather than from when its handler
// ended, so a long show does not drift.
class ShowTimer : public QObject
{
    Q_OBJECT

public:
    // What a timer does when its next tick is already overdue.
    enum class Late {
        Skip, // come at once, and count the following ones from now on
        CatchUp // come at once, as often as needed to catch up
    };

    ShowTimer(ShowClock &clock, Late late, QObject *parent);

    [[nodiscard]] int interval() const { return m_interval; }
    void setInterval(int milliseconds);
    [[nodiscard]] bool isEnabled() const { return m_enabled; }
    void setEnabled(bool enabled);
    // The clock's moment of the next tick, or -1 when none will come.
    [[nodiscard]] qint64 dueAt() const { return m_due; }

Q_SIGNALS:
    void Timer();

private Q_SLOTS:
    void onTimeout();

private:
    void countFrom(qint64 start);

    ShowClock &m_clock;
    Late m_late;
    QTimer *m_timer;
    int m_interval = 0;
    bool m_enabled = false;
    qint64 m_due = -1;
    // Set when the count restarts, so a handler's own restart wins over the
    // periodic one after its tick.
    bool m_restarted = false;
};
