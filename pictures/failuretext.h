#pragma once

#include "base/failure.h"

#include <QString>

// The words for a failure: the whole reason ("the picture is too large to
// show (90000 x 90000 pixels)"), for the tooltip and for messages.
[[nodiscard]] QString failureText(const Failure &failure);

// The short form that fits a status panel ("too large"), or empty for a
// failure that has none.
[[nodiscard]] QString failureShortText(const Failure &failure);

// What a status panel says when a picture cannot be shown: a short first line
// "Cannot show NAME: REASON" that fits the panel, and after a line break the
// whole reason, which the panel keeps for its tooltip. A reason without a
// short form is given whole on the first line.
[[nodiscard]] QString cannotShowText(const QString &shown, const Failure &failure);
