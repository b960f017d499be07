#include "display/picturedisplay.h"

#include "display/picturebox.h"
#include "display/pictureservice.h"

#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>

PictureDisplay::PictureDisplay(PictureService &service, QWidget *box, QObject *parent)
    : QObject(parent)
    , m_service(service)
    , m_box(box)
    , m_busyTimer(new QTimer(this))
    , m_watchTimer(new QTimer(this))
{
    setClock({});
    m_watchTimer->setInterval(WatchEveryMs);
    connect(m_watchTimer, &QTimer::timeout, this, &PictureDisplay::watch);
    m_busyTimer->setSingleShot(true);
    m_busyTimer->setInterval(BusyAfterMs);
    connect(m_busyTimer, &QTimer::timeout, this, [this] { setBusy(true); });
    connect(&m_service, &PictureService::ready, this, &PictureDisplay::onReady);
    connect(&m_service, &PictureService::early, this, &PictureDisplay::onEarly);
}

void PictureDisplay::setClock(Clock clock)
{
    if (clock) {
        m_clock = std::move(clock);
        return;
    }
    auto elapsed = std::make_shared<QElapsedTimer>();
    elapsed->start();
    m_clock = [elapsed] {
        return elapsed->elapsed();
    };
}

Failure PictureDisplay::notAnsweringReason(const QString &mount)
{
    Failure failure = mount.isEmpty() ? Failure::of(FailureKind::NotAnswering)
                                      : Failure::of(FailureKind::MountNotAnswering, mount);
    failure.seconds = NotAnsweringAfterMs / 1000;
    return failure;
}

Failure PictureDisplay::noThreadReason(const QString &mount, int held)
{
    Failure failure = Failure::of(FailureKind::TooManyNotAnswering, mount);
    failure.count = held;
    failure.seconds = NotAnsweringAfterMs / 1000;
    return failure;
}

void PictureDisplay::request(const PictureRequest &request, Then then,
                             std::function<void()> whenSlow, Then early)
{
    const quint64 before = m_current;
    const quint64 shown = m_shown;
    m_then = std::move(then);
    m_early = std::move(early);
    m_whenSlow = std::move(whenSlow);
    m_shown = 0;
    m_current = m_service.reserveId();
    m_askedAt = m_clock();
    m_quietSince = m_askedAt;
    m_answered = 0;
    // A picture the service has at hand is painted within this call.
    m_service.request(m_current, request);
    // Withdrawn after the new one is in, so a read both want goes on.
    for (const quint64 old : {before, shown}) {
        if (old != 0)
            m_service.withdraw(old);
    }
    if (isPending() && !m_busyTimer->isActive())
        m_busyTimer->start();
    if (isPending()) {
        // A read joined may have answered before.
        if (const auto state = m_service.readState(m_current))
            m_answered = state->answered;
        m_watchTimer->start();
    }
}

void PictureDisplay::settle(const std::function<void()> &now)
{
    cancel();
    now();
    Q_EMIT pictureReady();
}

void PictureDisplay::cancel()
{
    for (const quint64 old : {m_current, m_shown}) {
        if (old != 0)
            m_service.withdraw(old);
    }
    m_current = 0;
    m_shown = 0;
    m_then = nullptr;
    m_early = nullptr;
    m_whenSlow = nullptr;
    setBusy(false);
}

void PictureDisplay::onReady(quint64 id, const DecodedPicture &picture)
{
    if (id == 0 || (id != m_current && id != m_shown))
        return; // not for this box, or no longer wanted
    // Kept: the same request may come again, read afresh.
    const Then then = m_then;
    m_current = 0;
    m_shown = id;
    m_whenSlow = nullptr;
    setBusy(false);
    if (then)
        then(picture);
    Q_EMIT pictureReady();
}

void PictureDisplay::onEarly(quint64 id, const DecodedPicture &picture)
{
    // Only while the picture itself is awaited; the busy cursor stays.
    if (id == 0 || id != m_current || !m_early || !picture.ok())
        return;
    const Then early = m_early;
    early(picture);
    Q_EMIT earlyPassShown();
}

void PictureDisplay::setBusy(bool busy)
{
    if (!busy) {
        m_busyTimer->stop();
        m_watchTimer->stop();
    }
    if (busy == m_busy)
        return;
    m_busy = busy;
    // The whole window: the user's mouse is over the buttons or the list as
    // often as over the box, whose own hand gives way meanwhile.
    if (auto *pictureBox = qobject_cast<PictureBox *>(m_box))
        pictureBox->setWaiting(busy);
    if (QWidget *window = m_box ? m_box->window() : nullptr) {
        if (busy)
            window->setCursor(Qt::BusyCursor);
        else
            window->unsetCursor();
    }
    Q_EMIT busyChanged(busy);
}

void PictureDisplay::watch()
{
    if (!isPending()) {
        m_watchTimer->stop();
        return;
    }
    const qint64 now = m_clock();
    if (m_whenSlow && now - m_askedAt >= SlowAfterMs) {
        const std::function<void()> slow = std::move(m_whenSlow);
        m_whenSlow = nullptr;
        setBusy(true);
        slow();
        if (!isPending())
            return;
    }
    // Only a call held in the kernel counts, or a read that cannot start
    // because every thread is held so: a decoder at work, or a read waiting
    // its turn beside others that do answer, is not a file that stopped.
    const std::optional<PictureService::ReadState> state = m_service.readState(m_current);
    const bool held = state && (state->waiting || state->noThread);
    if (!held || state->answered != m_answered) {
        m_answered = state ? state->answered : m_answered;
        m_quietSince = now;
        return;
    }
    if (now - m_quietSince >= NotAnsweringAfterMs) {
        giveUp(state->noThread ? noThreadReason(state->mount, state->heldOnMount)
                               : notAnsweringReason(state->mount));
    }
}

void PictureDisplay::giveUp(const Failure &reason)
{
    // Withdrawn: should the bytes come after all, nothing is sent.
    const Then then = m_then;
    m_service.withdraw(m_current);
    m_current = 0;
    m_whenSlow = nullptr;
    setBusy(false);
    DecodedPicture picture;
    picture.failure = reason;
    if (then)
        then(picture);
    Q_EMIT pictureReady();
}
