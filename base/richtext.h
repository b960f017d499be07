#pragma once

#include <QString>

// Text from outside the program (file and folder names, EXIF values, reasons
// that name a file) on its way to a widget that reads markup wherever a text
// looks like some: a tooltip takes "<b>x</b>.jpg" as bold and
// "<img src=x.png>" as a file to open. Given as rich text in which every
// character stands for itself (<, > and & escaped, each line break a break,
// runs of blanks and whole lines kept), it shows as written. Empty for an empty text, which
// shows no tooltip at all.
[[nodiscard]] QString literalRichText(const QString &plain);
