#pragma once

#include "display/picturedisplay.h"

#include <QSignalSpy>

// Runs the event loop until the display has painted the picture last asked
// for (or shown why it cannot): the pictures are read off the GUI thread.
[[nodiscard]] inline bool pictureShown(PictureDisplay *display, int timeoutMs = 20000)
{
    if (!display->isPending())
        return true;
    QSignalSpy ready(display, &PictureDisplay::pictureReady);
    return ready.wait(timeoutMs);
}
