/*
 * Emits changed whenever the X11 root window's _ICC_PROFILE property changes. The constructor
 * looks up the atom and the root window, adds property-change events to this client's mask on the
 * root, and installs itself as a native event filter. nativeEventFilter then matches each property
 * notification against the stored root and atom. m_atom doubles as the flag that watching started,
 * so the filter and the destructor do nothing while it is 0.
 */
#include "display/colour/screenprofilewatch.h"

#include <QCoreApplication>
#include <QGuiApplication>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstdint>
#include <cstring>

namespace colour {

namespace {

constexpr char X11ProfileAtom[] = "_ICC_PROFILE";
constexpr quint8 XcbEventTypeMask = 0x7f; // without the "sent by a client" bit

} // namespace

ScreenProfileWatch::ScreenProfileWatch(QObject *parent)
    : QObject(parent)
{
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t *connection = x11 ? x11->connection() : nullptr;
    if (!connection)
        return;
    // only_if_exists is 0, so the atom is created if missing, and a profile set later still
    // matches m_atom.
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
        // Reset so that the filter stays idle and the destructor removes nothing, since no filter
        // was installed on this path.
        m_atom = 0;
        return;
    }
    const std::uint32_t mask = attributes->your_event_mask | XCB_EVENT_MASK_PROPERTY_CHANGE;
    std::free(attributes);
    xcb_change_window_attributes(connection, m_root, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(connection);
    QCoreApplication::instance()->installNativeEventFilter(this);
}

ScreenProfileWatch::~ScreenProfileWatch()
{
    // The application may already be gone when this object is destroyed.
    if (m_atom != 0 && QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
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
        Q_EMIT changed();
    return false; // others may want it too
}

} // namespace colour
