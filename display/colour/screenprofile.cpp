/*
 * Finds the ICC profile that the screen's pictures are converted to. readScreenProfile takes the
 * bytes from the file named by an environment variable, or else from the X11 root window's
 * property. It checks them with lcms through unusableAsScreen and only then hands them to
 * screenProfileFrom, which gives them an id made from their hash. Bytes that fail any step leave
 * the screen as sRGB.
 */
#include "display/colour/screenprofile.h"

#include "app/safeopen.h"
#include "display/colour/profilelimits.h"

#include <QGuiApplication>
#include <QHash>

#include <lcms2.h>
#include <xcb/xcb.h>

#include <cstdint>
#include <cstring>

namespace colour {

namespace {

constexpr char ScreenProfileVariable[] = "FOTRINA_DISPLAY_PROFILE";
// The freedesktop convention for the first screen's profile, set on the
// root window by colour managers.
constexpr char X11ProfileAtom[] = "_ICC_PROFILE";
constexpr quint64 ProfileIdSeed = 0x6f746f72u;

// Why the bytes cannot be a screen's profile (an RGB profile that sRGB
// pictures can be converted to), or nothing.
QString unusableAsScreen(const QByteArray &icc)
{
    // The size is checked before lcms sees the bytes. This also keeps the size within the
    // cmsUInt32Number cast below.
    if (icc.size() > MaxProfileBytes)
        return QStringLiteral("the screen's colour profile is too large");
    cmsHPROFILE profile = cmsOpenProfileFromMem(icc.constData(), cmsUInt32Number(icc.size()));
    if (!profile)
        return QStringLiteral("the screen's colour profile is damaged");
    QString why;
    // Screen pixels are RGB, so grey, CMYK or other profiles are refused here, before any picture
    // is converted.
    if (cmsGetColorSpace(profile) != cmsSigRgbData) {
        why = QStringLiteral("the screen's colour profile is not an RGB profile");
    } else {
        cmsHPROFILE srgb = cmsCreate_sRGBProfile();
        // A throwaway sRGB-to-screen transform proves that lcms can build the conversion pictures
        // will need. A profile that merely opens may still fail there.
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

QByteArray x11RootProfile()
{
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t *connection = x11 ? x11->connection() : nullptr;
    if (!connection)
        return {};
    // only_if_exists is 1: when no client has ever named _ICC_PROFILE, the server answers
    // XCB_ATOM_NONE and no atom is created. The property's length is asked for in 32-bit units.
    xcb_intern_atom_reply_t *atom = xcb_intern_atom_reply(
            connection,
            xcb_intern_atom(connection, 1, std::uint16_t(std::strlen(X11ProfileAtom)),
                            X11ProfileAtom),
            nullptr);
    if (!atom)
        return {};
    const xcb_atom_t name = atom->atom;
    std::free(atom);
    const xcb_setup_t *setup = xcb_get_setup(connection);
    if (name == XCB_ATOM_NONE || !setup)
        return {};
    const xcb_window_t root = xcb_setup_roots_iterator(setup).data->root;
    xcb_get_property_reply_t *reply = xcb_get_property_reply(
            connection,
            xcb_get_property(connection, 0, root, name, XCB_GET_PROPERTY_TYPE_ANY, 0,
                             std::uint32_t(MaxProfileBytes / 4)),
            nullptr);
    if (!reply)
        return {};
    QByteArray icc;
    // Only 8-bit data read whole is kept. A bytes_after above 0 means the property is longer than
    // the limit, and such a profile is dropped rather than cut short.
    if (reply->format == 8 && reply->bytes_after == 0) {
        icc = QByteArray(static_cast<const char *>(xcb_get_property_value(reply)),
                         xcb_get_property_value_length(reply));
    }
    std::free(reply);
    return icc;
}

} // namespace

ScreenProfile screenProfileFrom(const QByteArray &icc)
{
    if (icc.isEmpty())
        return {};
    // Never 0, which is sRGB's.
    return ScreenProfile {icc, quint64(qHashBits(icc.constData(), std::size_t(icc.size()),
                                                 std::size_t(ProfileIdSeed)))
                                       | 1u};
}

ScreenProfile readScreenProfile(QString *why)
{
    QByteArray icc;
    QString source;
    // The variable wins over X11. When it is set, a file that cannot be opened or used gives sRGB
    // with a reason, and the root window is not tried.
    const QString path = qEnvironmentVariable(ScreenProfileVariable);
    if (!path.isEmpty()) {
        source = QStringLiteral("%1 (%2)").arg(QLatin1String(ScreenProfileVariable), path);
        const OpenedFile opened = openRegularFile(path);
        if (!opened.file) {
            if (why)
                *why = QStringLiteral("%1: %2").arg(source, opened.error);
            return {};
        }
        // One byte past the limit is read, so unusableAsScreen can tell a file that is too large
        // from one exactly at the limit.
        icc = opened.file->read(MaxProfileBytes + 1);
    } else {
        source = QStringLiteral("the X11 root window's _ICC_PROFILE");
        icc = x11RootProfile();
    }
    // Finding no profile anywhere means plain sRGB, not a failure, so why is left untouched.
    if (icc.isEmpty())
        return {};
    const QString unusable = unusableAsScreen(icc);
    if (!unusable.isEmpty()) {
        if (why)
            *why = QStringLiteral("%1: %2").arg(source, unusable);
        return {};
    }
    return screenProfileFrom(icc);
}

} // namespace colour
