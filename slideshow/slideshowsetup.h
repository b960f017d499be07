#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <optional>

// What a slideshow is given when it starts, read once from the main window:
// the pictures, where the show starts, its options and its delay.
struct SlideShowSetup
{
    // The file names copied by the last file click, in list order (without
    // the empty entry after the last one).
    QStringList names;
    // The folder those names are in.
    QString folder;
    // The folder the main window's file list shows (the first status panel).
    QString listFolder;
    // The index of the picture selected in the main window.
    qint64 selected = 0;
    // "Start at the  first  image", "Random SlideShow", "Run continuously".
    bool fromFirst = false;
    bool random = false;
    bool loop = true;
    // Seconds each slide stays; 0 runs the show at a tenth of a second.
    double delay = 0.0;
    // The random draws' seed; without one it is taken from the clock.
    std::optional<quint64> seed;
};
