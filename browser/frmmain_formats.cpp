// The image format filter: a change takes effect when SET is clicked.

#include "browser/frmmain.h"

#include "app/viewerstate.h"
#include "browser/filelist.h"
#include "browser/filepattern.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>

void frmMain::chkFormat_Click()
{
    cmdFormatSet->setEnabled(true);
    panel(1)->setText(QStringLiteral("Click <SET> to refresh"));
}

void frmMain::cmdFormatSet_Click()
{
    cmdFormatSet->setEnabled(false);
    const FormatChoice choice {chkFormatBmp->isChecked(), chkFormatJpgJpeg->isChecked(),
                               chkFormatGif->isChecked(), chkFormatWmfEmf->isChecked(),
                               chkFormatIco->isChecked(), chkFormatCur->isChecked()};
    m_state.FilePattern = buildFilePattern(choice);
    // "none" matches no picture: the list shows nothing when nothing is chosen.
    // The count, panel 1 and the stepping buttons follow when the listing is
    // in (filSelect_Listed).
    m_afterListing = AfterListing::Set;
    filSelect->setPattern(m_state.FilePattern.isEmpty() ? QStringLiteral("none")
                                                        : m_state.FilePattern);
    chkViewScale1->setChecked(autoResizeSuits(choice));
}
