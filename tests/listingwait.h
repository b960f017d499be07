#pragma once

// Folders are listed off the GUI thread: a test that sets a folder or a
// pattern waits for the names before it looks at them.

#include "browser/drivelist.h"
#include "browser/filelist.h"
#include "browser/folderlist.h"
#include "browser/frmmain.h"

#include <QDir>
#include <QTest>

namespace testsupport {

// Waits until the main window's file list has its names and the steps that
// wait for them have run.
[[nodiscard]] inline bool waitForFileList(frmMain &window, int timeoutMs = 20000)
{
    return QTest::qWaitFor([&] { return !window.filSelect->isListing(); }, timeoutMs);
}

// Waits until the folder list has its subfolders.
[[nodiscard]] inline bool waitForFolders(FolderList *list, int timeoutMs = 20000)
{
    return QTest::qWaitFor([&] { return !list->isListing(); }, timeoutMs);
}

// Waits until the folder list has answered whether the path asked for is
// a folder (and, if so, made it the path).
[[nodiscard]] inline bool waitForFolderCheck(FolderList *list, int timeoutMs = 20000)
{
    return QTest::qWaitFor([&] { return !list->isChecking(); }, timeoutMs);
}

// Waits until a drive chosen has been answered and its root checked.
[[nodiscard]] inline bool waitForDrive(frmMain &window, int timeoutMs = 20000)
{
    return QTest::qWaitFor(
            [&] { return !window.drvSelect->isChecking() && !window.dirSelect->isChecking(); },
            timeoutMs);
}

// Opens folder in the main window's lists and waits for its files. False
// when folder is not one.
[[nodiscard]] inline bool openFolder(frmMain &window, const QString &folder)
{
    window.dirSelect->setPath(folder);
    return waitForFolderCheck(window.dirSelect) && waitForFileList(window)
           && window.dirSelect->path() == QDir::cleanPath(folder);
}

// A click on entry row of the file list, as the user makes it.
inline void clickFileEntry(FileList *list, int row)
{
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->rowRect(row).center());
}

} // namespace testsupport
