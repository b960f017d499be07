#pragma once

#include "app/nametable.h"

#include <QString>
#include <QStringList>
#include <QtGlobal>

// What the windows share lives here, for the whole run: the file list as last
// counted and copied, the position in it and the clicks the About command
// counts. The windows get a reference to one ViewerState; a test makes a
// fresh one. The main window keeps its own pattern and delay, the slideshow
// its own counters (see SlideShow), and a picture's fitted layout is the
// value ComputeImageFit returns.
struct ViewerState
{
    // Entries in the file list when it was last counted. 64 bits: a folder of
    // any size counts right.
    qint64 ImageCount = 0;
    // File names copied by the last file click: ImageCount + 1 entries, the
    // last one empty. May be stale after SET or a folder change.
    QStringList ImageNames;
    // The folder ImageNames were copied from: Reload and the steps show the
    // chosen pictures even after the lists moved to another folder.
    QString ImagesFolder;
    // Index in ImageNames of the picture shown in the main window. A
    // slideshow starts from it and leaves it as it was.
    qint64 CurrentIndex = 0;
    // Clicks on the bare main window since start or since the hidden dialog
    // was last closed.
    int FormClickCount = 0;

    // The entry i of ImageNames, or an empty text when i lies outside it.
    [[nodiscard]] QString nameAt(qint64 i) const { return ::nameAt(ImageNames, i); }
    // Whether i names a real file of the table (not the empty last entry).
    [[nodiscard]] bool hasName(qint64 i) const { return !nameAt(i).isEmpty(); }
};
