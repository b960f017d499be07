// Sets the X11 root window's _ICC_PROFILE to an Adobe RGB-like profile made
// here, as a colour manager would (no argument), to a profile out of all
// proportion ("--crafted"), or removes it ("--remove").

#include "fixtures/craftedprofile.h"

#include <lcms2.h>
#include <xcb/xcb.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

// Connects to the default X display, interns the _ICC_PROFILE atom and takes the first screen's
// root window, then deletes that property, replaces it with the profile from
// manyElementProfile(16000), or replaces it with an RGB profile that lcms builds from a D65 white
// point, three primaries and one tone curve shared by all channels. lcms saves the profile twice:
// first with no buffer to learn its size, then into a buffer of that size. Each request is
// checked, so xcb_request_check waits for the server's answer; the exit status is 1 on a
// connection, atom or request error, else 0.
int main(int argc, char **argv)
{
    xcb_connection_t *connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection))
        return 1;
    const char name[] = "_ICC_PROFILE";
    xcb_intern_atom_reply_t *atom = xcb_intern_atom_reply(
            connection, xcb_intern_atom(connection, 0, std::uint16_t(std::strlen(name)), name),
            nullptr);
    if (!atom)
        return 1;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    xcb_void_cookie_t cookie {};
    if (argc > 1 && std::strcmp(argv[1], "--remove") == 0) {
        cookie = xcb_delete_property_checked(connection, root, atom->atom);
    } else if (argc > 1 && std::strcmp(argv[1], "--crafted") == 0) {
        const QByteArray crafted = craftedprofile::manyElementProfile(16000);
        cookie = xcb_change_property_checked(connection, XCB_PROP_MODE_REPLACE, root, atom->atom,
                                             XCB_ATOM_CARDINAL, 8, quint32(crafted.size()),
                                             crafted.constData());
    } else {
        const cmsCIExyY d65 {0.3127, 0.3290, 1.0};
        const cmsCIExyYTRIPLE primaries {{0.64, 0.33, 1}, {0.21, 0.71, 1}, {0.15, 0.06, 1}};
        cmsToneCurve *curve = cmsBuildGamma(nullptr, 563.0 / 256.0);
        cmsToneCurve *curves[3] = {curve, curve, curve};
        cmsHPROFILE profile = cmsCreateRGBProfile(&d65, &primaries, curves);
        cmsUInt32Number size = 0;
        cmsSaveProfileToMem(profile, nullptr, &size);
        std::vector<unsigned char> bytes(size);
        cmsSaveProfileToMem(profile, bytes.data(), &size);
        cmsCloseProfile(profile);
        cmsFreeToneCurve(curve);
        cookie = xcb_change_property_checked(connection, XCB_PROP_MODE_REPLACE, root, atom->atom,
                                             XCB_ATOM_CARDINAL, 8, size, bytes.data());
    }
    std::free(atom);
    xcb_generic_error_t *error = xcb_request_check(connection, cookie);
    const int status = error ? 1 : 0;
    std::free(error);
    xcb_disconnect(connection);
    return status;
}
