#pragma once

#include <QFile>
#include <QString>

#include <memory>

// Opens a file for reading without ever blocking: a name that was a file
// when the folder was listed may have become a FIFO or a device since, and
// opening one of those would wait for a writer for ever. The opened handle
// (not the name) is checked to be a regular file.
struct OpenedFile
{
    std::unique_ptr<QFile> file; // open for reading, or null on failure
    QString error; // why not, in plain words ("the file is missing", ...)
    qint64 size = 0; // bytes, as the opened handle says
};

[[nodiscard]] OpenedFile openRegularFile(const QString &path);
