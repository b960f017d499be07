#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

// Everything the windows share lives here, for the whole run. The windows get
// a reference to one ViewerState; a test makes a fresh one.
struct ViewerState
{
    // The pattern list last built by SET.
    QString FilePattern;
    // Entries in the file list when it was last counted. 64 bits: a folder of
    // any size counts right.
    qint64 ImageCount = 0;
    // File names copied by the last file click: ImageCount + 1 entries, the
    // last one empty. May be stale after SET or a folder change.
    QStringList ImageNames;
    // The folder ImageNames were copied from: Reload and the steps show the
    // chosen pictures even after the lists moved to another folder.
    QString ImagesFolder;
    // Index in ImageNames of the picture shown (in a slideshow: of the next).
    qint64 CurrentIndex = 0;
    qint64 ShowStartIndex = 0;
    qint64 SlidesLeft = 0;
    // Seconds each slide stays on screen.
    double SlideDelay = 0.0;
    int ShowPaused = 0;
    // Natural size of the picture being shown, then its fitted size, in the
    // display box's units.
    double ImageWidth = 0.0;
    double ImageHeight = 0.0;
    double WidthRatio = 0.0;
    double HeightRatio = 0.0;
    double FitRatio = 0.0;
    // 0: the main window's box, 1: the slideshow's box.
    int DisplayTarget = 0;
    double ImageLeft = 0.0;
    double ImageTop = 0.0;
    // Clicks on the bare main window since start or since the hidden dialog
    // was last closed.
    int FormClickCount = 0;

    // The entry i of ImageNames, or an empty text when i lies outside it:
    // nothing ever reads outside the table.
    [[nodiscard]] QString nameAt(qint64 i) const
    {
        return (i >= 0 && i < ImageNames.size()) ? ImageNames.at(i) : QString();
    }
    // Whether i names a real file of the table (not the empty last entry).
    [[nodiscard]] bool hasName(qint64 i) const { return !nameAt(i).isEmpty(); }
};
