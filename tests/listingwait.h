#pragma once

// Folders are listed off the GUI thread: a test that sets a folder or a
// pattern waits for the names before it looks at them.

#include "browser/drivelist.h"
#include "browser/filelist.h"
#include "browser/folderlist.h"
#include "browser/frmmain.h"
#include "maincontrols.h"

#include <QDir>
#include <QTest>

namespace testsupport {

// Waits until the main window's file list has its names and the steps that
// wait for them have run.
[[nodiscard]] inline bool waitForFileList(frmMain &window, int timeoutMs = 20000)
{
    return QTest::qWaitFor([&] { return !filSelect(window)->isListing(); }, timeoutMs);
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
            [&] { return !drvSelect(window)->isChecking() && !dirSelect(window)->isChecking(); },
            timeoutMs);
}

// Opens folder in the main window's lists and waits for its files. False
// when folder is not one.
[[nodiscard]] inline bool openFolder(frmMain &window, const QString &folder)
{
    dirSelect(window)->setPath(folder);
    return waitForFolderCheck(dirSelect(window)) && waitForFileList(window)
           && dirSelect(window)->path() == QDir::cleanPath(folder);
}

// A click on entry row of the file list, as the user makes it.
inline void clickFileEntry(FileList *list, int row)
{
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->rowRect(row).center());
}

} // namespace testsupport
