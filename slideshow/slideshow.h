#pragma once

#include "pictures/painttarget.h"
#include "slideshow/showclock.h"
#include "slideshow/slideshowsetup.h"

#include <QObject>
#include <QRandomGenerator>
#include <QStringList>

#include <deque>

class PictureDisplay;
class PictureService;
class ShowTimer;
struct DecodedPicture;

// A slideshow without its window: the order of the slides, the random draws,
// the loop, the slides left, the pause state and the two timers, the slide
// timer and the countdown bar's. It asks the picture service for each slide
// and says, by its signals, what the window is to show.
//
// No slide is ever skipped. When a slide is due and its picture is not read
// yet, the slide before stays on screen, the countdown bar and the count of
// slides left wait, and the slide timer stops. The picture is painted when it
// arrives, and from that moment it gets its full delay: the bar starts full
// and the timer is armed afresh. A late progressive JPEG shows its first
// passes meanwhile (slideEarly), in place of the slide before; it is still
// late until the picture itself is in. A slide read in time is shown at its tick,
// and the next is due a whole delay after that tick, so a show that keeps up
// keeps its period. The next slides are read ahead meanwhile, further ahead
// when pictures have come late. A slide whose file has stopped answering (no
// system call on it has come back for PictureDisplay::NotAnsweringAfterMs)
// is no longer waited for: it comes as a slide that cannot be shown, with its
// reason, and takes its turn; a slow file that keeps answering is waited for.
class SlideShow : public QObject
{
    Q_OBJECT

public:
    // clock: where the show reads the time (a test moves it by hand); the
    // monotonic clock when none is given.
    explicit SlideShow(PictureService &pictures, ShowClock::Source clock = {},
                       QObject *parent = nullptr);
    ~SlideShow() override;

    // The start of the show; target says how the slide box paints.
    void start(const SlideShowSetup &setup, const PaintTarget &target);
    // Pause, or resume a paused show. A slide that is late when the show is
    // paused still comes, and stays until the show is resumed.
    void pauseOrResume();
    // One second shorter or longer (1 to 60 s), from the next slide on, or
    // from the late slide when it comes. Each returns whether one more step
    // the same way is possible.
    [[nodiscard]] bool speedUp();
    [[nodiscard]] bool slowDown();
    // Back to where the show began, the first slide a full delay later; a
    // slide that was late is no longer wanted.
    void restart();
    // The end of the show: the timers stop and no picture is wanted any more.
    void stop();
    // The slide box paints otherwise now (it went full screen or back): the
    // slides from now on, and those read ahead, are read for it.
    void setTarget(const PaintTarget &target);

    // The index of the next slide to show (in a random show, of the slide
    // after the last one drawn).
    [[nodiscard]] qint64 currentIndex() const { return m_index; }
    [[nodiscard]] qint64 startIndex() const { return m_startIndex; }
    [[nodiscard]] qint64 slidesLeft() const { return m_slidesLeft; }
    [[nodiscard]] qint64 imagesInShow() const { return m_names.size(); }
    [[nodiscard]] double delay() const { return m_delay; }
    [[nodiscard]] bool isPaused() const { return m_paused; }
    [[nodiscard]] bool isEnded() const { return m_ended; }
    // Whether a slide is due and its picture not in yet.
    [[nodiscard]] bool isLate() const { return m_late != 0; }
    // The countdown bar's value as kept (the bar shows it rounded).
    [[nodiscard]] float progress() const { return m_progress; }
    // How many slides are read ahead now.
    [[nodiscard]] int slidesAhead() const { return m_depth; }

    [[nodiscard]] ShowTimer *slideTimer() const { return m_slideTimer; }
    [[nodiscard]] ShowTimer *progressTimer() const { return m_progressTimer; }
    // The slides' side of the picture service: pictureReady when a slide
    // asked for is in, busyChanged while one is late.
    [[nodiscard]] PictureDisplay *display() const { return m_display; }

Q_SIGNALS:
    // Show this slide: its picture is in, or could not be read (its error
    // says why). name is empty when the list has no file at index. Sent again
    // for the slide on screen when its file was written since it was read.
    void slideArrived(qint64 index, const QString &name, const PaintTarget &target,
                      const DecodedPicture &picture);
    // A first pass of the late slide's picture, to paint until it comes.
    void slideEarly(qint64 index, const QString &name, const PaintTarget &target,
                    const DecodedPicture &picture);
    void slidesLeftChanged(qint64 slidesLeft);
    void progressChanged(float value);
    // A slide has come: the delay it stays for.
    void delayShown(double delay);
    void paused();
    void resumed();
    void restarted();
    // A show without loop has shown its last slide.
    void ended();

private Q_SLOTS:
    // The slide timer's tick: the next slide is due.
    void nextSlide();
    // The countdown bar's tick: the bar falls by one step.
    void progressStep();

private:
    void askFor(qint64 index);
    void onPicture(quint64 serial, qint64 index, const QString &name,
                   const DecodedPicture &picture);
    void slideIn(quint64 serial, qint64 index, const QString &name, const DecodedPicture &picture);
    void setProgress(float value);
    [[nodiscard]] qint64 drawRandomIndex();
    [[nodiscard]] qint64 nextRandomIndex();
    [[nodiscard]] QList<qint64> slidesAfter(qint64 from, int depth);
    void readAhead(qint64 from);
    void updateDepth();
    [[nodiscard]] int roundedMs(double seconds) const;

    PictureService &m_pictures;
    ShowClock m_clock;
    PictureDisplay *m_display;
    ShowTimer *m_slideTimer;
    ShowTimer *m_progressTimer;
    QRandomGenerator m_random;

    QStringList m_names;
    QString m_folder;
    PaintTarget m_target;
    bool m_fromFirst = false;
    bool m_randomOrder = false;
    bool m_loop = true;

    qint64 m_index = 0;
    qint64 m_startIndex = 0;
    qint64 m_slidesLeft = 0;
    double m_delay = 0.0;
    bool m_paused = false;
    bool m_ended = false;
    bool m_running = false;
    float m_progress = 0.0f;

    // Random draws made ahead of their slides, in the order they are shown.
    std::deque<qint64> m_draws;
    // Each slide asked for gets a serial: the one awaited (0 when none is
    // late) and the one on screen.
    quint64 m_serial = 0;
    quint64 m_late = 0;
    quint64 m_shown = 0;
    // When the late slide was asked for, and the longest wait so far.
    qint64 m_askedAt = 0;
    qint64 m_longestWaitMs = 0;
    // Set while a slide is asked for: a picture that comes meanwhile is in time.
    bool m_asking = false;
    int m_depth = 1;
};
