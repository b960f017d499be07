#pragma once

#include <QString>
#include <QtGlobal>

// Rules of the slideshow, free of any widget.

// The number at the start of text: blanks skipped, an optional sign, then the
// longest run of digits with at most one decimal point. "." is a decimal
// point whatever the user's locale; so is userPoint, the user's own separator,
// because the delay box rewrites its number with it ("0,5") and must read its
// own text back to the same number. Reading stops at the first other
// character; a text with no number gives 0.
[[nodiscard]] double leadingNumber(const QString &text, QChar userPoint = QLatin1Char('.'));

// The delay a text in the delay box gives: its leading number, at most 60
// seconds. There is no lower bound: a typed "-5" stays -5.
[[nodiscard]] double slideDelayFromText(const QString &text, QChar userPoint = QLatin1Char('.'));

// The index a random slide shows for a draw r in [0, 1) over count names:
// floor(count * r) in single precision, kept inside 0 .. count - 1 because a
// draw that rounds up to 1 in single precision would otherwise give count.
[[nodiscard]] qint64 randomSlideIndex(qint64 count, float r);

// An edit of a text box that holds at most maxLength characters, as such a
// box takes it: `before` became `after` by putting new characters in at the
// cursor (which now stands after them), maybe over a selection. Of the new
// characters only the first ones that fit are kept; the text and cursor are
// changed to that. False when not one fits, and the edit is refused.
[[nodiscard]] bool keepWithinLength(const QString &before, QString &after, int &cursor,
                                    int maxLength);
