#include "base/handback.h"

#include <QByteArray>
#include <QMetaObject>

void HandbackLine::callReceiver(const char *method)
{
    const std::lock_guard lock(m_mutex);
    Q_ASSERT(m_port);
    QObject *receiver = m_port->parent();
    const QMetaObject *meta = receiver->metaObject();
    const int index = meta->indexOfMethod(QMetaObject::normalizedSignature(method).constData());
    if (index < 0)
        qFatal("HandbackLine::callReceiver: %s has no invokable %s", meta->className(), method);
    m_callee = receiver;
    // Found now, on the receiver's thread: posting through it later never
    // asks the receiver for its type, which may be going by then.
    m_call = meta->method(index);
}

void HandbackLine::closeAfterOne()
{
    const std::lock_guard lock(m_mutex);
    m_once = true;
}

void HandbackLine::whenGone(std::function<void()> gone)
{
    const std::lock_guard lock(m_mutex);
    if (m_port)
        m_port->m_gone = std::move(gone);
}

void HandbackLine::deliver()
{
    HandbackPort *port = nullptr;
    {
        const std::lock_guard lock(m_mutex);
        port = m_port;
    }
    // Only this thread deletes the port.
    if (port)
        port->deliver();
}

void HandbackLine::close()
{
    HandbackPort *port = nullptr;
    {
        const std::lock_guard lock(m_mutex);
        port = std::exchange(m_port, nullptr);
    }
    // Later: its delivery may be running now (a value that starts the next
    // piece of work).
    if (port)
        port->deleteLater();
}

void HandbackLine::postLocked()
{
    // By name, with no arguments: the call is built inside Qt, holding
    // nothing of ours. m_port lives, so the receiver does too.
    if (m_callee)
        m_call.invoke(m_callee, Qt::QueuedConnection);
    else
        QMetaObject::invokeMethod(m_port, "deliver", Qt::QueuedConnection);
}

HandbackPort::HandbackPort(QObject *receiver, std::shared_ptr<HandbackLine> line,
                           std::function<void()> deliver)
    : QObject(receiver)
    , m_line(std::move(line))
    , m_deliver(std::make_shared<const std::function<void()>>(std::move(deliver)))
{
    const std::lock_guard lock(m_line->m_mutex);
    m_line->m_port = this;
}

HandbackPort::~HandbackPort()
{
    // A worker posting to this end right now finishes first; none posts to
    // it afterwards, and Qt drops a call posted but not yet run.
    {
        const std::lock_guard lock(m_line->m_mutex);
        if (m_line->m_port == this)
            m_line->m_port = nullptr;
    }
    if (m_gone)
        m_gone();
}

void HandbackPort::deliver()
{
    // What takes the values may delete this port or close the hand-back:
    // nothing of this object is used while it runs.
    const std::shared_ptr<HandbackLine> line = m_line;
    const std::shared_ptr<const std::function<void()>> deliverValues = m_deliver;
    (*deliverValues)();
}
