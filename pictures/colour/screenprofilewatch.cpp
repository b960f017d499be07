#include "pictures/colour/screenprofilewatch.h"

#include "base/workerpool.h"
#include "pictures/colour/colourtransform.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QSet>

#include <xcb/xcb.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

namespace colour {

namespace {

constexpr char X11ProfileAtom[] = "_ICC_PROFILE";
constexpr quint8 XcbEventTypeMask = 0x7f; // without the "sent by a client" bit
// How long a new box waits for its first read: an ordinary profile is
// checked well within it, so the first picture is converted for it; a slow
// one is waited for off the GUI thread.
constexpr std::chrono::milliseconds FirstReadWait(40);

// Each rejected profile is told once, however many boxes and changes see it.
void reportOnce(const QString &why)
{
    static QSet<QString> told; // the GUI thread's only
    if (why.isEmpty() || told.contains(why))
        return;
    told.insert(why);
    std::fprintf(stderr, "%s: %s\n", qPrintable(QCoreApplication::applicationName().toLower()),
                 qPrintable(why));
}

} // namespace

ScreenProfileWatch::ScreenProfileWatch(QObject *parent, Reader reader)
    : QObject(parent)
    , m_reader(std::move(reader))
    , m_place(screenProfilePlace())
    , m_handback(Handback<Read>::make(this, [this](const Read &read) { apply(read); }))
    , m_pool(std::make_unique<WorkerPool>(1))
{
    if (!m_reader) {
        m_reader = [](const ScreenProfilePlace &place, QString *why) {
            return readScreenProfile(place, why);
        };
    }
    if (m_place.path.isEmpty())
        watchRootWindow();
    startRead();
    if (std::optional<Read> read = m_handback->take(FirstReadWait))
        apply(*read);
}

ScreenProfileWatch::~ScreenProfileWatch()
{
    if (m_atom != 0 && QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
}

void ScreenProfileWatch::refresh()
{
    if (m_reading)
        m_readAgain = true;
    else
        startRead();
}

void ScreenProfileWatch::startRead()
{
    m_reading = true;
    m_readAgain = false;
    // The worker gets values and shared pointers only; the result comes
    // back through the hand-back.
    m_pool->start([reader = m_reader, place = m_place, handback = m_handback] {
        QString why;
        const ScreenProfile profile = reader(place, &why);
        if (!profile.isSrgb())
            prepareForScreen(profile);
        handback->put({profile, why});
    });
}

void ScreenProfileWatch::apply(const Read &read)
{
    m_reading = false;
    reportOnce(read.why);
    if (!(read.profile == m_current)) {
        m_current = read.profile;
        Q_EMIT changed();
    }
    if (m_readAgain)
        startRead();
}

void ScreenProfileWatch::watchRootWindow()
{
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t *connection = x11 ? x11->connection() : nullptr;
    if (!connection)
        return;
    xcb_intern_atom_reply_t *atom = xcb_intern_atom_reply(
            connection,
            xcb_intern_atom(connection, 0, std::uint16_t(std::strlen(X11ProfileAtom)),
                            X11ProfileAtom),
            nullptr);
    const xcb_setup_t *setup = xcb_get_setup(connection);
    if (!atom || !setup) {
        std::free(atom);
        return;
    }
    m_atom = atom->atom;
    std::free(atom);
    m_root = xcb_setup_roots_iterator(setup).data->root;
    // Add property changes to what this program already hears of the root
    // window; the toolkit's own choices stay.
    xcb_get_window_attributes_reply_t *attributes = xcb_get_window_attributes_reply(
            connection, xcb_get_window_attributes(connection, m_root), nullptr);
    if (!attributes) {
        m_atom = 0;
        return;
    }
    const std::uint32_t mask = attributes->your_event_mask | XCB_EVENT_MASK_PROPERTY_CHANGE;
    std::free(attributes);
    xcb_change_window_attributes(connection, m_root, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(connection);
    QCoreApplication::instance()->installNativeEventFilter(this);
}

bool ScreenProfileWatch::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *)
{
    if (m_atom == 0 || eventType != QByteArrayLiteral("xcb_generic_event_t"))
        return false;
    const auto *event = static_cast<const xcb_generic_event_t *>(message);
    if ((event->response_type & XcbEventTypeMask) != XCB_PROPERTY_NOTIFY)
        return false;
    const auto *property = static_cast<const xcb_property_notify_event_t *>(message);
    if (property->window == m_root && property->atom == m_atom)
        refresh();
    return false; // others may want it too
}

} // namespace colour
