#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

#include <functional>

namespace colour {

struct ScreenProfile;

// Converts an RGB or grey picture from the colours of the ICC profile
// sourceIcc (sRGB when empty) to the screen's, in place. When the profile
// cannot be used (out of proportion, refused by lcms, or describing other
// colours than the pixels have) the picture is taken as sRGB, and the
// reason returned; empty on success. An sRGB picture on an sRGB screen,
// untagged or tagged with a profile that describes sRGB, is not touched.
QString convertToScreen(QImage &image, const QByteArray &sourceIcc, const ScreenProfile &screen);

// Builds (and keeps) the transform from sRGB to the screen's profile, so
// that the first picture shown on it does not wait for that.
void prepareForScreen(const ScreenProfile &screen);

// Called with the source profile on the building thread, outside every
// lock, before each transform is built: lets tests hold a build.
void setTransformBuildHook(std::function<void(const QByteArray &source)> hook);

// CMYK pixels (four bytes a pixel, rows `stride` bytes apart, stored
// inverted when `inverted`) through the CMYK profile sourceIcc into an
// RGB32 picture in the screen's colours. A null image, and the reason in
// `why`, when the profile cannot be used.
QImage cmykToScreen(const uchar *cmyk, int width, int height, qsizetype stride, bool inverted,
                    const QByteArray &sourceIcc, const ScreenProfile &screen, QString *why);

// The colour space an ICC profile's header names ("RGB ", "GRAY", "CMYK"),
// or an empty array for bytes too short to be a profile.
[[nodiscard]] QByteArray profileColourSpace(const QByteArray &icc);

} // namespace colour
