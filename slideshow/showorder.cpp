/*
 * Chooses the upcoming slide indices and the read-ahead depth.
 */
#include "slideshow/showorder.h"

#include <algorithm>

QList<qint64> slidesFrom(qint64 from, qint64 count, bool loop, int depth)
{
    QList<qint64> slides;
    if (count <= 0)
        return slides;
    // A negative from means 0; past the end, only loop restarts at 0.
    qint64 index = from < 0 ? 0 : from;
    for (int i = 0; i < depth; ++i) {
        if (index > count - 1) {
            if (!loop)
                break;
            index = 0;
        }
        slides.append(index);
        ++index;
    }
    return slides;
}

int readAheadDepth(qint64 longestWaitMs, qint64 delayMs, qint64 slideBytes, qint64 cacheBytes)
{
    const qint64 delay = std::max<qint64>(delayMs, 1);
    // The slides the wait spans, rounded up, and the next one.
    qint64 depth = 1;
    if (longestWaitMs > 0)
        depth = 1 + (longestWaitMs + delay - 1) / delay;
    depth = std::min<qint64>(depth, MaxSlidesAhead);
    // With 8 MB slides and a 40 MB cache, both 32 and 24 exceed 20, which leaves 1.
    while (depth > 1 && (depth + 1) * slideBytes > cacheBytes / 2)
        --depth;
    return int(depth);
}
