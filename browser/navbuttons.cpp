/*
 * Works out the Next and Previous states by applying three tests in order, each later one
 * overriding; offeredSteps then keeps a wanted button only where hasName accepts the entry it
 * steps to.
 */
#include "browser/navbuttons.h"

NavButtons navButtonsFor(qint64 index, qint64 imageCount, NavButtons current)
{
    NavButtons result = current;
    // An index at or past imageCount matches none of the tests, so current comes back unchanged.
    if (index < imageCount)
        result = {true, true};
    if (index == 0)
        result = {true, false};
    if (index == imageCount - 1) {
        result.next = false;
        // A single file: Previous stays off as the test before left it.
        if (!(imageCount == 1 && index == 0))
            result.previous = true;
    }
    return result;
}

StepButtons offeredSteps(StepButtons wanted, qint64 index, qint64 imageCount,
                         const std::function<bool(qint64)> &hasName)
{
    return {wanted.first && hasName(0), wanted.previous && hasName(index - 1),
            wanted.next && hasName(index + 1), wanted.last && hasName(imageCount - 1)};
}
