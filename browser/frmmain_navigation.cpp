// Stepping through the names copied by the last file click, and Reload.

#include "browser/frmmain.h"

#include "app/viewerstate.h"
#include "browser/filelist.h"
#include "display/pictureservice.h"
#include "display/showcurrentimage.h"

#include <QLabel>

void frmMain::cmdFirst_Click()
{
    stepTo(0);
}

void frmMain::cmdPrevious_Click()
{
    stepTo(m_state.CurrentIndex - 1);
}

void frmMain::cmdNext_Click()
{
    stepTo(m_state.CurrentIndex + 1);
}

void frmMain::cmdLast_Click()
{
    stepTo(m_state.ImageCount - 1);
}

void frmMain::cmdViewReload_Click()
{
    // The user asks for the file as it is now, whatever was kept of it.
    m_pictures->readAfresh(picturePath(mainView().folder, m_state.nameAt(m_state.CurrentIndex)));
    showPicture();
}

void frmMain::stepTo(qint64 index)
{
    // After SET or a folder change the count may no longer match the names
    // copied at the last click. A step never leaves those names: it does
    // nothing and says how to go on.
    const QString changed = QStringLiteral("The list has changed: click a file name to go on");
    if (!m_state.hasName(index)) {
        if (panel(1)->text() != changed)
            m_countText = panel(1)->text();
        panel(1)->setText(changed);
        return;
    }
    // A step that works gives the count back.
    if (panel(1)->text() == changed)
        panel(1)->setText(m_countText);
    m_state.CurrentIndex = index;
    EnableNavButtons(m_state.CurrentIndex);
    // The picture names itself in panel 2 when it is painted; the panel
    // keeps the reason when it could not be shown.
    showPicture();
    selectInList(m_state.CurrentIndex, m_state.nameAt(m_state.CurrentIndex));
}

void frmMain::selectInList(qint64 index, const QString &name)
{
    // The highlight follows the picture; in a list that changed since the
    // click the same index may hold another file, so go by the name.
    const QStringList &listed = filSelect->names();
    if (index >= 0 && index < listed.size() && listed.at(index) == name)
        filSelect->setListIndex(index);
    else
        filSelect->setListIndex(listed.indexOf(name));
}
