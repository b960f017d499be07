#pragma once

#include "base/handback.h"
#include "pictures/colour/screenprofile.h"

#include <QAbstractNativeEventFilter>
#include <QObject>

#include <functional>
#include <memory>

class WorkerPool;

namespace colour {

// The screen's profile as pictures should be converted to it, read and
// checked off the GUI thread: when the box is made, and again each time a
// colour manager sets or removes the X11 root window's _ICC_PROFILE. Until
// a read is done the profile before it (at first sRGB) stays in use. Changes
// are coalesced: one read at a time, and changes seen meanwhile make one
// more read, of whatever is newest then. A profile that cannot be used is
// written to standard error once, with the reason.
class ScreenProfileWatch : public QObject, public QAbstractNativeEventFilter
{
    Q_OBJECT

public:
    using Reader = std::function<ScreenProfile(const ScreenProfilePlace &, QString *why)>;

    // `reader` stands in for readScreenProfile (tests hold it at a gate).
    explicit ScreenProfileWatch(QObject *parent, Reader reader = {});
    ~ScreenProfileWatch() override;

    [[nodiscard]] ScreenProfile current() const { return m_current; }
    // The profile may have changed: read it again.
    void refresh();

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

Q_SIGNALS:
    // current() is another profile now.
    void changed();

private:
    struct Read
    {
        ScreenProfile profile;
        QString why;
    };
    void startRead();
    void apply(const Read &read);
    void watchRootWindow();

    Reader m_reader;
    ScreenProfilePlace m_place;
    ScreenProfile m_current;
    bool m_reading = false;
    bool m_readAgain = false;
    quint32 m_atom = 0; // _ICC_PROFILE, 0 when not watching
    quint32 m_root = 0;
    std::shared_ptr<Handback<Read>> m_handback;
    std::unique_ptr<WorkerPool> m_pool;
};

} // namespace colour
