#include "display/picturedisplay.h"

#include "display/picturebox.h"
#include "display/pictureservice.h"

#include <QTimer>
#include <QWidget>

PictureDisplay::PictureDisplay(PictureService &service, QWidget *box, QObject *parent)
    : QObject(parent)
    , m_service(service)
    , m_box(box)
    , m_busyTimer(new QTimer(this))
{
    m_busyTimer->setSingleShot(true);
    m_busyTimer->setInterval(BusyAfterMs);
    connect(m_busyTimer, &QTimer::timeout, this, [this] { setBusy(true); });
    connect(&m_service, &PictureService::ready, this, &PictureDisplay::onReady);
}

void PictureDisplay::request(const PictureRequest &request, Then then)
{
    const quint64 before = m_current;
    const quint64 shown = m_shown;
    m_then = std::move(then);
    m_shown = 0;
    m_current = m_service.reserveId();
    // A picture the service has at hand is painted within this call.
    m_service.request(m_current, request);
    // Withdrawn after the new one is in, so a read both want goes on.
    for (const quint64 old : {before, shown}) {
        if (old != 0)
            m_service.withdraw(old);
    }
    if (isPending() && !m_busyTimer->isActive())
        m_busyTimer->start();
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
    setBusy(false);
    if (then)
        then(picture);
    Q_EMIT pictureReady();
}

void PictureDisplay::setBusy(bool busy)
{
    if (!busy)
        m_busyTimer->stop();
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
