#pragma once

// Folders are listed off the GUI thread: a test that sets a folder or a
// pattern waits for the names before it looks at them.

#include "browser/filelist.h"
#include "browser/folderlist.h"
#include "browser/frmmain.h"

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

// Opens folder in the main window's lists and waits for its files.
[[nodiscard]] inline bool openFolder(frmMain &window, const QString &folder)
{
    return window.dirSelect->setPath(folder) && waitForFileList(window);
}

// A click on entry row of the file list, as the user makes it.
inline void clickFileEntry(FileList *list, int row)
{
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->rowRect(row).center());
}

} // namespace testsupport
