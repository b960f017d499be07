// The main window's start-up, Exit, and the drive, folder and file lists.

#include "browser/frmmain.h"

#include "app/viewerstate.h"
#include "browser/drivelist.h"
#include "browser/filelist.h"
#include "browser/folderlist.h"
#include "browser/navbuttons.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

void frmMain::cmdExit_Click()
{
    QApplication::closeAllWindows();
    QCoreApplication::quit();
}

void frmMain::drvSelect_Change()
{
    const QString drive = drvSelect->drive();
    if (!drvSelect->volumeSource().isReady(drive) || !dirSelect->setPath(drive)) {
        QMessageBox box(QMessageBox::NoIcon, QStringLiteral("Drive Error"),
                        QStringLiteral("Selected drive not ready\n\nPlease check disk or cd-rom"),
                        QMessageBox::Ok, this);
        box.exec();
        // The folder and file lists keep what they showed.
        drvSelect->refresh();
        drvSelect->showVolumeOf(dirSelect->path());
        return;
    }
    disableStepping();
}

void frmMain::dirSelect_Change()
{
    filSelect->setPath(dirSelect->path());
    m_state.ImageCount = filSelect->listCount();
    disableStepping();
    const QString problem = !filSelect->error().isEmpty() ? filSelect->error() : dirSelect->error();
    if (!problem.isEmpty())
        panel(1)->setText(problem);
    else
        panel(1)->setText(QStringLiteral("Total: %1 Images found").arg(m_state.ImageCount));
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
    m_steps.first = true;
    m_steps.last = true;
    applyStepButtons();
    for (QPushButton *b : {cmdSlideShow, cmdViewReload})
        b->setEnabled(true);
}

void frmMain::EnableNavButtons(qint64 index)
{
    const NavButtons now {m_steps.next, m_steps.previous};
    const NavButtons next = navButtonsFor(index, m_state.ImageCount, now);
    m_steps.next = next.next;
    m_steps.previous = next.previous;
    applyStepButtons();
}

void frmMain::applyStepButtons()
{
    const StepButtons offered = offeredSteps(m_steps, m_state.CurrentIndex, m_state.ImageCount,
                                             [this](qint64 i) { return m_state.hasName(i); });
    cmdFirst->setEnabled(offered.first);
    cmdPrevious->setEnabled(offered.previous);
    cmdNext->setEnabled(offered.next);
    cmdLast->setEnabled(offered.last);
}

void frmMain::disableStepping()
{
    // Reload keeps its state: it still shows the last chosen picture.
    m_steps = StepButtons {};
    applyStepButtons();
    cmdSlideShow->setEnabled(false);
}
