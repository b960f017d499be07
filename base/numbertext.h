#pragma once

#include <QString>
#include <QtGlobal>

class QLocale;

// Rules for numbers shared by every window.

// A number as text in its shortest decimal form, with the user's decimal
// separator: 10 -> "10", 0.1 -> "0.1", 1.1 -> "1.1".
[[nodiscard]] QString numberText(double value);
[[nodiscard]] QString numberText(double value, const QLocale &locale);

// A real number made whole: nearest, halves to the even neighbour
// (0.5 -> 0, 1.5 -> 2, 2.5 -> 2, -0.5 -> 0).
[[nodiscard]] qint64 roundHalfEven(double value);
