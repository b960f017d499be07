#pragma once

#include <QString>
#include <QStringList>

class NameMatcher;

// What one pass over a folder found: the names, sorted as a file manager
// sorts, or why the folder could not be read. Names are as decodeFileName()
// gives them, so a name that is not UTF-8 opens again with encodeFileName().
struct FolderScan
{
    QStringList names;
    QString error;
};

// The regular files of folder (symbolic links to them too) whose names the
// matcher takes. Hidden files are left out. One pass with readdir: an entry
// is looked at with fstatat only when the directory entry does not tell its
// type (a link, or a file system that does not say) and its name matches;
// such entries are looked at a few at once, on threads of their own. Safe on
// any thread.
[[nodiscard]] FolderScan scanFiles(const QString &folder, const NameMatcher &matcher);

// The subfolders of folder (links to folders too), hidden ones left out.
[[nodiscard]] FolderScan scanSubfolders(const QString &folder);
