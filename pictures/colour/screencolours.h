#pragma once

#include <QByteArray>
#include <QImage>
#include <QImageIOHandler>
#include <QString>

class QIODevice;

namespace colour {

struct ScreenProfile;

// Where a decoded picture came from, as far as its colours go.
struct PictureSource
{
    QIODevice *file = nullptr; // seekable, open for reading
    QByteArray format; // as Qt's reader names it
    int iconIndex = -1; // the icon or cursor image shown
    // The EXIF turn already applied to the decoded picture.
    QImageIOHandler::Transformations turn = QImageIOHandler::TransformationNone;
};

// The picture, decoded and reduced to the size it is painted at, in the
// screen's colours: converted from the profile its file carries (sRGB
// without one). A profile that cannot be used leaves the picture as it was
// decoded, and `why` (when given) says why; it is never an error. An sRGB
// picture on an sRGB screen is returned untouched.
[[nodiscard]] QImage toScreenColours(QImage image, const PictureSource &source,
                                     const ScreenProfile &screen, QString *why = nullptr);

// A CMYK picture's decoded pixels (four bytes a pixel, rows `stride` bytes
// apart, stored inverted when `inverted`, as Adobe writes them) as an RGB32
// picture in the screen's colours: through the CMYK profile its file
// carries; without one, each ink taken plainly from white (red is
// (255 - C) x (255 - K) / 255) and the result taken as sRGB. A profile that
// cannot be used leaves the plain colours unconverted, and `why` says why.
// A null image only when memory runs short.
[[nodiscard]] QImage cmykToScreenColours(const uchar *cmyk, int width, int height,
                                         qsizetype stride, bool inverted,
                                         const PictureSource &source, const ScreenProfile &screen,
                                         QString *why = nullptr);

} // namespace colour
