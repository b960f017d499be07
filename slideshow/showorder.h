#pragma once

#include <QList>
#include <QtGlobal>

// Rules of the slideshow's order and reading ahead, free of any widget.

// At most this many slides are read ahead of the one shown.
inline constexpr int MaxSlidesAhead = 3;

// The next depth slides of a show in list order over count pictures,
// beginning at from: from, from + 1, ...; with loop they go on at 0 after the
// last picture, without it they stop there. Empty for an empty show.
[[nodiscard]] QList<qint64> slidesFrom(qint64 from, qint64 count, bool loop, int depth);

// How many slides to read ahead. One while every slide has come in time;
// where a slide had to be waited for (the longest such wait, in ms), enough
// to cover that wait at this delay, and one more, up to MaxSlidesAhead. The
// slides read ahead, with the one shown, keep to half the picture cache
// (slideBytes: one slide's pixels at most), but one is always read.
[[nodiscard]] int readAheadDepth(qint64 longestWaitMs, qint64 delayMs, qint64 slideBytes,
                                 qint64 cacheBytes);
