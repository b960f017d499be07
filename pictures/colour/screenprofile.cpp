/*
 * Finds the screen's ICC profile, either from the file an environment variable names or from the
 * X11 root window's property, checks that it can serve as a conversion target, and turns its bytes
 * into a ScreenProfile with a cheap id. screenProfilePlace picks the source on the GUI thread, and
 * readScreenProfile reads and checks it from there. Any failure along the way gives the sRGB
 * profile plus a reason prefixed with where the bytes came from. The X11 read opens its own
 * connection. Bytes are held to MaxProfileBytes before lcms ever parses them.
 */
#include "pictures/colour/screenprofile.h"

#include "base/safeopen.h"
#include "pictures/colour/profilebudget.h"
#include "pictures/colour/profilelimits.h"
#include "pictures/failuretext.h"

#include <QGuiApplication>
#include <QHash>

#include <lcms2.h>
#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace colour {

namespace {

// When this variable is set it wins over X11, even if its file then fails to open.
constexpr char ScreenProfileVariable[] = "FOTRINA_DISPLAY_PROFILE";
// The freedesktop convention for the first screen's profile, set on the
// root window by colour managers.
constexpr char X11ProfileAtom[] = "_ICC_PROFILE";
// Fixed seed for the id hash, so the same bytes always give the same id.
constexpr quint64 ProfileIdSeed = 0x6f746f72u;
constexpr int PropertyUnitBytes = 4; // X counts property lengths in 32-bit units
// Format 8 marks a property made of bytes; a property of any other format is taken as no profile
// at all.
constexpr quint8 ByteFormat = 8;

// Why the bytes cannot be a screen's profile (an RGB profile that sRGB
// pictures can be converted to), or nothing.
QString unusableAsScreen(const QByteArray &icc)
{
    // Size is checked first, so nothing over the cap reaches profileShape or lcms;
    // readScreenProfile reads one byte past the cap, so an oversized file is caught here.
    if (icc.size() > MaxProfileBytes)
        return QStringLiteral("the screen's colour profile is too large");
    // profileShape screens the bytes before lcms opens them, so a damaged or too complex profile
    // is refused without anything being built from it.
    switch (profileShape(icc)) {
    case ProfileShape::Damaged:
        return QStringLiteral("the screen's colour profile is damaged");
    case ProfileShape::TooComplex:
        return QStringLiteral("the screen's colour profile is too complex");
    case ProfileShape::Fits:
        break;
    }
    cmsHPROFILE profile = cmsOpenProfileFromMem(icc.constData(), cmsUInt32Number(icc.size()));
    if (!profile)
        return QStringLiteral("the screen's colour profile is damaged");
    QString why;
    // Only RGB profiles are accepted as targets for RGB pixels; a CMYK or grey profile is refused.
    if (cmsGetColorSpace(profile) != cmsSigRgbData) {
        why = QStringLiteral("the screen's colour profile is not an RGB profile");
    } else {
        // A trial sRGB-to-screen transform shows that lcms can build the conversion pictures will
        // need; NOCACHE because it is deleted at once.
        cmsHPROFILE srgb = cmsCreate_sRGBProfile();
        cmsHTRANSFORM test = cmsCreateTransform(srgb, TYPE_RGB_8, profile, TYPE_RGB_8,
                                                INTENT_RELATIVE_COLORIMETRIC, cmsFLAGS_NOCACHE);
        if (test)
            cmsDeleteTransform(test);
        else
            why = QStringLiteral("the screen's colour profile cannot be used");
        cmsCloseProfile(srgb);
    }
    cmsCloseProfile(profile);
    return why;
}

// xcb hands back replies allocated with malloc, which the caller must free.
struct XcbFree
{
    void operator()(void *reply) const { std::free(reply); }
};
template<typename T>
using Reply = std::unique_ptr<T, XcbFree>;

// The root window's profile, asked for its length first so that nothing
// past the cap is ever sent.
QByteArray x11RootProfile(xcb_connection_t *connection, QString *why)
{
    // only_if_exists is 1: if no colour manager has ever made the atom, it is not created, the
    // reply holds XCB_ATOM_NONE, and that means no profile.
    const Reply<xcb_intern_atom_reply_t> atom(xcb_intern_atom_reply(
            connection,
            xcb_intern_atom(connection, 1, std::uint16_t(std::strlen(X11ProfileAtom)),
                            X11ProfileAtom),
            nullptr));
    const xcb_setup_t *setup = xcb_get_setup(connection);
    if (!atom || atom->atom == XCB_ATOM_NONE || !setup)
        return {};
    const xcb_window_t root = xcb_setup_roots_iterator(setup).data->root;
    // A request for zero units transfers no data but reports the whole size in bytes_after, so the
    // size is checked before anything is sent.
    const Reply<xcb_get_property_reply_t> length(xcb_get_property_reply(
            connection,
            xcb_get_property(connection, 0, root, atom->atom, XCB_GET_PROPERTY_TYPE_ANY, 0, 0),
            nullptr));
    if (!length || length->format != ByteFormat)
        return {};
    // Only a property that is too large counts as a failure to report; an absent or non-byte
    // property just means sRGB.
    if (length->bytes_after > MaxProfileBytes) {
        *why = QStringLiteral("the screen's colour profile is too large");
        return {};
    }
    // The length is counted in 32-bit units, so MaxProfileBytes / 4 units reach the cap; anything
    // longer leaves bytes_after non-zero.
    const Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
            connection,
            xcb_get_property(connection, 0, root, atom->atom, XCB_GET_PROPERTY_TYPE_ANY, 0,
                             std::uint32_t(MaxProfileBytes / PropertyUnitBytes)),
            nullptr));
    // Changed again since the length was asked: the next change notice
    // brings the newest.
    if (!reply || reply->format != ByteFormat || reply->bytes_after != 0)
        return {};
    return QByteArray(static_cast<const char *>(xcb_get_property_value(reply.get())),
                      xcb_get_property_value_length(reply.get()));
}

// Uses a connection of its own, so it never touches the toolkit's connection; xcb_disconnect runs
// even when connecting failed, as xcb requires.
QByteArray x11RootProfile(QString *why)
{
    xcb_connection_t *connection = xcb_connect(nullptr, nullptr);
    QByteArray icc;
    if (!xcb_connection_has_error(connection))
        icc = x11RootProfile(connection, why);
    xcb_disconnect(connection);
    return icc;
}

} // namespace

// The id is a seeded hash of the bytes with its lowest bit set, so every non-empty profile gets an
// odd id that can never equal sRGB's 0.
ScreenProfile screenProfileFrom(const QByteArray &icc)
{
    if (icc.isEmpty())
        return {};
    // Never 0, which is sRGB's.
    return ScreenProfile {icc, quint64(qHashBits(icc.constData(), std::size_t(icc.size()),
                                                 std::size_t(ProfileIdSeed)))
                                       | 1u};
}

ScreenProfilePlace screenProfilePlace()
{
    ScreenProfilePlace place;
    place.path = qEnvironmentVariable(ScreenProfileVariable);
    // True only when a QGuiApplication exists and runs on the xcb platform.
    place.x11 = qGuiApp && qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return place;
}

ScreenProfile readScreenProfile(const ScreenProfilePlace &place, QString *why)
{
    QByteArray icc;
    QString source;
    QString failure;
    if (!place.path.isEmpty()) {
        source = QStringLiteral("%1 (%2)").arg(QLatin1String(ScreenProfileVariable), place.path);
        const OpenedFile opened = openRegularFile(place.path);
        // Reading one byte past the cap makes a longer file show up as too large instead of being
        // cut short.
        if (opened.file)
            icc = opened.file->read(MaxProfileBytes + 1);
        else
            failure = failureText(opened.failure);
    } else if (place.x11) {
        source = QStringLiteral("the X11 root window's _ICC_PROFILE");
        icc = x11RootProfile(&failure);
    }
    // Only bytes actually read are checked: no bytes and no failure (no variable, no property) is
    // plain sRGB, not an error.
    if (failure.isEmpty() && !icc.isEmpty())
        failure = unusableAsScreen(icc);
    // Any failure gives sRGB; why then reads, for example, "FOTRINA_DISPLAY_PROFILE (path): the
    // screen's colour profile is damaged".
    if (!failure.isEmpty()) {
        if (why)
            *why = QStringLiteral("%1: %2").arg(source, failure);
        return {};
    }
    return screenProfileFrom(icc);
}

ScreenProfile readScreenProfile(QString *why)
{
    return readScreenProfile(screenProfilePlace(), why);
}

} // namespace colour
