#pragma once

#include "pictures/decodedpicture.h"

#include <QObject>

#include <functional>

class PictureService;
struct PictureRequest;
class QTimer;
class QWidget;

// One display box's side of the picture service: at most one picture asked
// for at a time. A new request withdraws the one before, so the box shows the
// last picture asked for, not a queue of them. What the box shows stays until
// the new picture arrives; after a moment of waiting the whole window of the
// box shows a busy cursor, wherever the user's mouse is in it. A progressive
// JPEG's first passes are handed on as they come, the cursor staying busy
// until the picture itself is in.
//
// A file on a dead share may never answer. After SlowAfterMs the one who
// asked is told (the main window names the picture then), and once the read
// has been held in the kernel NotAnsweringAfterMs without anything coming
// back, it is withdrawn and the picture given up as one that cannot be shown,
// with notAnsweringReason(). A slow file that keeps bringing bytes is waited
// for as long as it takes.
class PictureDisplay : public QObject
{
    Q_OBJECT

public:
    using Then = std::function<void(const DecodedPicture &)>;
    // The time in milliseconds, from any fixed moment.
    using Clock = std::function<qint64()>;

    // box: the widget whose window shows the busy cursor; none for a display
    // without a window (busyChanged tells the same).
    PictureDisplay(PictureService &service, QWidget *box, QObject *parent);

    // Asks for the picture; then runs with it on the GUI thread when it
    // arrives, unless another request or cancel() came first. whenSlow runs
    // once if it has not arrived after SlowAfterMs. early runs with each
    // first pass that comes before it (a progressive JPEG's).
    void request(const PictureRequest &request, Then then, std::function<void()> whenSlow = {},
                 Then early = {});
    // Shows the outcome at once, without reading anything (a refusal).
    void settle(const std::function<void()> &now);
    // No picture is wanted any more.
    void cancel();

    [[nodiscard]] bool isPending() const { return m_current != 0; }
    [[nodiscard]] PictureService &service() { return m_service; }

    // Where the waits are measured (tests move a clock by hand); the
    // monotonic clock unless set.
    void setClock(Clock clock);

    // How long the box may wait before it shows the busy cursor.
    static constexpr int BusyAfterMs = 150;
    // How long before the one who asked is told that the picture is slow.
    static constexpr int SlowAfterMs = 2000;
    // How long a read may be held in the kernel with nothing coming back.
    static constexpr int NotAnsweringAfterMs = 10000;
    // How often a read waited for is looked at.
    static constexpr int WatchEveryMs = 250;
    // The reason a picture given up on is shown with: the mount it is on
    // is named, when known.
    [[nodiscard]] static Failure notAnsweringReason(const QString &mount = {});
    // The reason given for a picture whose read never got a thread, every
    // one its mount may have being held by files that do not answer.
    [[nodiscard]] static Failure noThreadReason(const QString &mount, int held);

Q_SIGNALS:
    // The picture asked for is painted (or its refusal shown).
    void pictureReady();
    // A first pass of the picture asked for is painted.
    void earlyPassShown();
    // The picture asked for has been waited for a while (true), or is in.
    void busyChanged(bool busy);

private Q_SLOTS:
    // Looks at the read waited for: slow yet, or no longer answering?
    void watch();

private:
    void onReady(quint64 id, const DecodedPicture &picture);
    void onEarly(quint64 id, const DecodedPicture &picture);
    void setBusy(bool busy);
    void giveUp(const Failure &reason);

    PictureService &m_service;
    QWidget *m_box;
    QTimer *m_busyTimer;
    quint64 m_current = 0;
    // The request last painted: it is painted again should its file turn
    // out to have changed since it was read.
    quint64 m_shown = 0;
    Then m_then;
    Then m_early;
    bool m_busy = false;
    Clock m_clock;
    QTimer *m_watchTimer;
    std::function<void()> m_whenSlow;
    qint64 m_askedAt = 0;
    // The read's calls answered when last looked at, and since when nothing
    // has come back while a call waited in the kernel.
    quint64 m_answered = 0;
    qint64 m_quietSince = 0;
};
