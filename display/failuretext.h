#pragma once

#include <QString>

// What a status panel says when a picture cannot be shown: a short first line
// "Cannot show NAME: REASON" that fits the panel, and after a line break the
// whole reason, which the panel keeps for its tooltip. A reason without a
// short form is given whole on the first line.
[[nodiscard]] QString cannotShowText(const QString &shown, const QString &reason);

// The short form of one of the loader's reasons ("not a picture"), or the
// reason itself when it has none.
[[nodiscard]] QString shortReason(const QString &reason);
