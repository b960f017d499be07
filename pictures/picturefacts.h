#pragma once

#include "pictures/exif.h"

#include <QByteArray>
#include <QSize>
#include <QString>
#include <QStringList>

#include <functional>

class QIODevice;

// What a user may want to know of a picture besides its pixels: its size,
// format and file size, and for a photo how it was taken. Read with the
// picture, off the GUI thread, as a value that may cross threads.
struct PictureFacts
{
    QSize pixelSize; // upright
    QByteArray format; // as the loader names it: "jpeg", "bmp", ...
    qint64 fileBytes = -1;
    exif::Facts exif;

    [[nodiscard]] bool isEmpty() const { return !pixelSize.isValid() || format.isEmpty(); }
};

// The facts of a picture already opened: file is the open file (read from,
// its position put back), format and pixelSize what the loader found.
[[nodiscard]] PictureFacts readPictureFacts(QIODevice &file, const QByteArray &format,
                                            QSize pixelSize);

// How the facts read to a user: numbers as a camera or a file manager shows
// them, with the user's decimal separator. Each gives an empty text for a
// value that makes no sense (zero, negative, not a date).
namespace factstext {

[[nodiscard]] QString formatName(const QByteArray &format); // "JPEG"
[[nodiscard]] QString fileSize(qint64 bytes); // "4.6 MB", "812 bytes"
[[nodiscard]] QString exposureTime(exif::Rational seconds); // "1/250 s", "0.5 s", "30 s"
[[nodiscard]] QString fNumber(double f); // "f/2.8", "f/8"
[[nodiscard]] QString iso(int speed); // "ISO 200"
[[nodiscard]] QString focalLength(double mm); // "35 mm", "4.3 mm"
[[nodiscard]] QString exposureBias(double ev); // "+0.7 EV", "0 EV", "-1 EV"
// "YYYY:MM:DD HH:MM:SS" as "2024-05-01 14:03", or with its seconds.
[[nodiscard]] QString dateTaken(const QString &exifDate, bool withSeconds);

// The panel's line: "6000 x 4000 JPEG, 4.6 MB", then as many of the photo's
// essentials (exposure time, f-number, ISO, focal length, date taken) as
// `fits` allows, in that order; one that does not fit is left out and the
// next tried.
[[nodiscard]] QString summary(const PictureFacts &facts,
                              const std::function<bool(const QString &line)> &fits);
// Every fact, one "Label: value" a line.
[[nodiscard]] QStringList details(const PictureFacts &facts);
// The panel's whole text: the summary, then the details on lines of their
// own (what its tooltip and its description for screen readers give).
// Empty for no facts.
[[nodiscard]] QString panelText(const PictureFacts &facts,
                                const std::function<bool(const QString &line)> &fits);

} // namespace factstext
