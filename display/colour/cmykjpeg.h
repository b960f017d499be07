#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

class QIODevice;

namespace colour {

struct ScreenProfile;

// A CMYK or YCCK JPEG decoded through its CMYK profile into the screen's
// colours, at `size` (as the file stores it, before any EXIF turn): decoded
// at the smallest DCT scale that is not smaller, then reduced. Pixels of a
// file with Adobe's marker are taken as stored inverted, as Adobe writes
// them. A null image, and the reason in `why`, when the file is no CMYK
// JPEG or the profile cannot be used.
[[nodiscard]] QImage decodeCmykJpeg(QIODevice &device, QSize size, const QByteArray &icc,
                                    const ScreenProfile &screen, QString *why);

} // namespace colour
