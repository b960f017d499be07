#pragma once

#include "base/failure.h"

#include <QFile>
#include <QString>

#include <memory>

struct stat;

// Opens a file for reading without ever blocking: a name that was a file
// when the folder was listed may have become a FIFO or a device since, and
// opening one of those would wait for a writer for ever. The opened handle
// (not the name) is checked to be a regular file.
struct OpenedFile
{
    std::unique_ptr<QFile> file; // open for reading, or null on failure
    Failure failure; // why not
    qint64 size = 0; // bytes, as the opened handle says
};

[[nodiscard]] OpenedFile openRegularFile(const QString &path);

// open() for a path of any length: one longer than the system's limit on a
// path (a working folder more than 4 KiB deep) is opened piece by piece,
// each piece from the folder the one before opened. flags as for open();
// -1 with errno set on failure.
[[nodiscard]] int openPath(const QByteArray &path, int flags);

// stat() for a path of any length, without opening what it names for
// reading (a FIFO does not block). 0, or -1 with errno set.
[[nodiscard]] int statPath(const QByteArray &path, struct stat *info);

// The working folder, however deep, or an empty text with the reason in why.
[[nodiscard]] QString workingFolder(QString *why = nullptr);
