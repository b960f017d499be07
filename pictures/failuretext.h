#pragma once

#include <QSize>
#include <QString>

// The loader's reasons for a picture it cannot show, made here so that the
// decoders and the loader say the same thing in the same words, and each
// has its short form below.
namespace reason {

[[nodiscard]] QString emptyFile(); // "the file is empty"
[[nodiscard]] QString cannotRead(); // "the file cannot be read"
[[nodiscard]] QString damaged(); // "the picture is damaged or incomplete"
// The size the file declares, whatever size it would be shown at.
[[nodiscard]] QString tooLarge(QSize declared);
[[nodiscard]] QString tooManyScans();
[[nodiscard]] QString tooManyMarkers();
[[nodiscard]] QString outOfMemory(); // "not enough memory to show it"
// A JPEG of a kind the decoder here does not take: kind as "12-bit",
// "lossless", "hierarchical"; empty when not known more closely.
[[nodiscard]] QString unsupportedJpeg(const QString &kind);

} // namespace reason

// What a status panel says when a picture cannot be shown: a short first line
// "Cannot show NAME: REASON" that fits the panel, and after a line break the
// whole reason, which the panel keeps for its tooltip. A reason without a
// short form is given whole on the first line.
[[nodiscard]] QString cannotShowText(const QString &shown, const QString &reason);

// The short form of one of the loader's reasons ("not a picture"), or the
// reason itself when it has none.
[[nodiscard]] QString shortReason(const QString &reason);
