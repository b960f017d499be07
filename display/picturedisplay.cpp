#include "display/picturedisplay.h"

#include "display/picturebox.h"
#include "display/pictureservice.h"

#include <QTimer>

PictureDisplay::PictureDisplay(PictureService &service, PictureBox *box, QObject *parent)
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
    m_then = std::move(then);
    m_current = m_service.request(request);
    // Withdrawn after the new one is in, so a read both want goes on.
    if (before != 0)
        m_service.withdraw(before);
    if (!m_busyTimer->isActive())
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
    if (m_current != 0)
        m_service.withdraw(m_current);
    m_current = 0;
    m_then = nullptr;
    setBusy(false);
}

void PictureDisplay::onReady(quint64 id, const DecodedPicture &picture)
{
    if (id == 0 || id != m_current)
        return; // not for this box, or no longer wanted
    m_current = 0;
    const Then then = std::move(m_then);
    m_then = nullptr;
    setBusy(false);
    if (then)
        then(picture);
    Q_EMIT pictureReady();
}

void PictureDisplay::setBusy(bool busy)
{
    if (!busy)
        m_busyTimer->stop();
    if (busy)
        m_box->setCursor(Qt::BusyCursor);
    else
        m_box->unsetCursor();
}
