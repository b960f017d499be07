#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <optional>

class QIODevice;

// How a photo was taken, as its EXIF block tells it: a block laid out as a
// TIFF file (byte order, then directories of tagged entries), which a JPEG
// carries in an APP1 segment.
namespace exif {

// A fraction as EXIF stores it; never with a zero denominator here.
struct Rational
{
    qint64 numerator = 0;
    qint64 denominator = 1;

    [[nodiscard]] double value() const { return double(numerator) / double(denominator); }
    friend bool operator==(const Rational &, const Rational &) = default;
};

// What the block says. Each field is empty when the block does not say it,
// or says it in a form that cannot be taken (a wrong type, a zero
// denominator, an entry that points outside the block).
struct Facts
{
    QString make;
    QString model;
    QString lens;
    QString software;
    QString artist;
    QString copyright;
    // When the picture was taken, as stored: "YYYY:MM:DD HH:MM:SS".
    QString dateTaken;
    std::optional<Rational> exposureTime; // seconds
    std::optional<Rational> fNumber;
    std::optional<Rational> apertureValue; // APEX, when the f-number is not given
    std::optional<Rational> focalLength; // millimetres
    std::optional<Rational> exposureBias; // EV, signed
    std::optional<int> iso;
    std::optional<int> focalLength35mm;
    std::optional<int> flash; // the Flash tag's bits
    // Why (part of) the block could not be read; empty when it all could.
    QString problem;

    [[nodiscard]] bool isEmpty() const;
};

// Named limits of the reader: a block is at most one JPEG segment, and a
// hostile one cannot keep it busy for longer than these allow.
inline constexpr int MaxDirectories = 4; // the main one, the EXIF one, and spare
inline constexpr int MaxEntriesPerDirectory = 512;
inline constexpr int MaxTextBytes = 256; // of one text, the rest dropped

// The facts of a block from its byte-order mark on. Never reads outside
// `tiff`; follows each directory at most once.
[[nodiscard]] Facts readExif(QByteArrayView tiff);

// The EXIF block of a JPEG (its APP1 "Exif" segment, from the byte-order
// mark on), or nothing when it has none before its first scan. Reads from
// the start of the seekable device and puts its position back.
[[nodiscard]] QByteArray jpegExifBlock(QIODevice &device);

} // namespace exif
