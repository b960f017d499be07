#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

namespace colour {

struct ScreenProfile;

// Converts an RGB or grey picture from the colours of the ICC profile
// sourceIcc (sRGB when empty) to the screen's, in place. The picture is left
// as it is, and the reason returned, when the profile cannot be used: lcms
// refuses it, or it describes other colours than the pixels have. Empty on
// success. An sRGB picture on an sRGB screen is not touched at all.
QString convertToScreen(QImage &image, const QByteArray &sourceIcc, const ScreenProfile &screen);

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
