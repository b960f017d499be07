// The main window's Exit, and the drive, folder and file lists.

#include "browser/frmmain.h"

#include "app/viewerstate.h"
#include "base/filenames.h"
#include "base/startuptrace.h"
#include "browser/drivelist.h"
#include "browser/filelist.h"
#include "browser/folderlist.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QMessageBox>

#include <utility>

void frmMain::cmdExit_Click()
{
    QApplication::closeAllWindows();
    QCoreApplication::quit();
}

void frmMain::drvSelect_Change()
{
    // The volume is asked off the GUI thread: a mount that hangs holds the
    // answer, not the window. drvSelect_Ready goes on.
    m_driveAsked.clear();
    drvSelect->checkReady();
}

void frmMain::drvSelect_Ready(const QString &drive, bool ready)
{
    listingAnswered();
    if (!ready) {
        showDriveError();
        return;
    }
    // Its root becomes the folder when the folder list finds it one
    // (dirSelect_Checked).
    m_driveAsked = drive;
    dirSelect->setPath(drive);
}

void frmMain::dirSelect_Checked(const QString &path, bool isFolder)
{
    listingAnswered();
    if (m_driveAsked.isEmpty())
        return;
    const QString drive = std::exchange(m_driveAsked, QString());
    if (path != QDir::cleanPath(drive))
        return; // another folder was asked for since
    if (!isFolder) {
        showDriveError();
        return;
    }
    disableStepping();
}

void frmMain::showDriveError()
{
    QMessageBox box(QMessageBox::NoIcon, QStringLiteral("Drive Error"),
                    QStringLiteral("Selected drive not ready\n\nPlease check disk or cd-rom"),
                    QMessageBox::Ok, this);
    box.exec();
    // The folder and file lists keep what they showed.
    drvSelect->refresh();
    drvSelect->showVolumeOf(dirSelect->path());
}

void frmMain::dirSelect_Change()
{
    // The count and panel 1 follow when the listing is in (filSelect_Listed);
    // the stepping buttons go off at once, the folder being left.
    m_afterListing = AfterListing::FolderChange;
    filSelect->setPath(dirSelect->path());
    disableStepping();
}

void frmMain::filSelect_Listed()
{
    startuptrace::mark("files-listed");
    const AfterListing after = std::exchange(m_afterListing, AfterListing::Nothing);
    switch (after) {
    case AfterListing::FolderChange:
        m_state.ImageCount = filSelect->listCount();
        disableStepping();
        if (!filSelect->error().isEmpty())
            panel(1)->setText(filSelect->error());
        else
            panel(1)->setText(QStringLiteral("Total: %1 Images found").arg(m_state.ImageCount));
        break;
    case AfterListing::Set:
        m_state.ImageCount = filSelect->listCount();
        panel(1)->setText(QStringLiteral("Selection: %1 Images found").arg(m_state.ImageCount));
        // Last now steps to another place, which the names copied may not reach.
        updateActions();
        break;
    case AfterListing::Nothing:
        // Nothing was waiting: panel 1 gets back what it read, unless
        // something else has been written there since.
        if (!m_listingText.isEmpty() && panel(1)->text() == m_listingText)
            panel(1)->setText(m_panel1BeforeListing);
        break;
    }
    m_listingText.clear();
    listingAnswered();
    // A file named on the command line is chosen once its folder is listed.
    selectPendingFile();
    Q_EMIT fileListReady();
}

void frmMain::filSelect_StillListing()
{
    if (m_listingText.isEmpty() || panel(1)->text() != m_listingText)
        m_panel1BeforeListing = panel(1)->text();
    m_listingText = QStringLiteral("Listing %1...").arg(visibleFileName(filSelect->path()));
    panel(1)->setText(m_listingText);
}

void frmMain::listing_NotAnswering(const QString &path, bool waitsForThread)
{
    // Said in panel 2 until it answers; the lists meanwhile go on taking
    // other folders.
    const QString shown = visibleFileName(path);
    const QString text
            = waitsForThread ? QStringLiteral("%1 is waiting: too many folders are not answering")
                                       .arg(shown)
                             : QStringLiteral("%1 is not answering").arg(shown);
    if (m_hungText.isEmpty() || panel(2)->text() != m_hungText)
        m_panel2BeforeHung = panel(2)->text();
    m_hungText = text;
    panel(2)->setText(text);
}

void frmMain::listingAnswered()
{
    if (m_hungText.isEmpty() || filSelect->isListing() || dirSelect->isListing()
        || drvSelect->isChecking())
        return;
    // Unless something else has been written there since.
    if (panel(2)->text() == m_hungText)
        panel(2)->setText(m_panel2BeforeHung);
    m_hungText.clear();
}

void frmMain::filSelect_Click()
{
    m_state.ImageCount = filSelect->listCount();
    panel(1)->setText(QStringLiteral("Total: %1 Images found").arg(m_state.ImageCount));
    // The names as listed now, and one empty entry past the end.
    m_state.ImageNames = filSelect->names();
    m_state.ImageNames.append(QString());
    m_state.ImagesFolder = filSelect->path();
    m_state.CurrentIndex = filSelect->listIndex();
    EnableNavButtons(m_state.CurrentIndex);
    showPicture();
    // First, Last, Start SlideShow and Reload on.
    m_fileChosen = true;
    m_pictureChosen = true;
    updateActions();
}
