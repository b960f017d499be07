#pragma once

#include <QElapsedTimer>
#include <QObject>

class QTimer;

// Measures how long the GUI thread is kept from its event loop: a 1 ms timer
// notes the longest gap between its ticks while it runs. Start it, let the
// event loop run over the work being judged, and read longestBlockMs().
class EventLoopProbe : public QObject
{
    Q_OBJECT

public:
    explicit EventLoopProbe(QObject *parent = nullptr);

    void start();
    void stop();
    // The longest gap between two ticks, less the tick interval, in ms.
    [[nodiscard]] double longestBlockMs() const;

private:
    void onTick();

    QTimer *m_timer;
    QElapsedTimer m_clock;
    qint64 m_lastNs = 0;
    qint64 m_longestNs = 0;
};
