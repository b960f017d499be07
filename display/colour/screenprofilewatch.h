#pragma once

#include <QAbstractNativeEventFilter>
#include <QObject>

namespace colour {

// Tells when a colour manager sets or removes the screen's profile (the X11
// root window's _ICC_PROFILE), so that pictures shown from then on are
// converted to the new one. Does nothing on other platforms.
class ScreenProfileWatch : public QObject, public QAbstractNativeEventFilter
{
    Q_OBJECT

public:
    explicit ScreenProfileWatch(QObject *parent);
    ~ScreenProfileWatch() override;

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

Q_SIGNALS:
    void changed();

private:
    quint32 m_atom = 0; // _ICC_PROFILE, 0 when not watching
    quint32 m_root = 0;
};

} // namespace colour
