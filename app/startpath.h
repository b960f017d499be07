#pragma once

#include <QString>

// What the path on the command line names: a folder to open, a file to show
// (by its folder and name), or a problem to tell the user in plain words.
struct StartPath
{
    enum class Kind { Folder, File, Problem };
    Kind kind = Kind::Problem;
    QString folder; // absolute, for Folder and File
    QString name; // the file's name, for File
    QString problem; // why nothing can be opened, for Problem
};

// Looks at path as given on the command line (as decodeFileName() text): a
// path absolute or relative to workingFolder, or a file:// URL. Opens
// nothing that could block (a FIFO or a device is refused, not read).
[[nodiscard]] StartPath startPathFor(const QString &path, const QString &workingFolder);
