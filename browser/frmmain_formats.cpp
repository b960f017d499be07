// The image format filter: a change takes effect when SET is clicked.

#include "browser/frmmain.h"

#include "browser/filelist.h"
#include "browser/filepattern.h"

#include <QCheckBox>
#include <QLabel>

void frmMain::chkFormat_Click()
{
    m_formatsChanged = true;
    updateActions();
    panel(1)->setText(QStringLiteral("Click <SET> to refresh"));
}

void frmMain::cmdFormatSet_Click()
{
    m_formatsChanged = false;
    updateActions();
    const FormatChoice choice {chkFormatBmp->isChecked(), chkFormatJpgJpeg->isChecked(),
                               chkFormatGif->isChecked(), chkFormatWmfEmf->isChecked(),
                               chkFormatIco->isChecked(), chkFormatCur->isChecked(),
                               chkFormatMore->isChecked()};
    const QString filePattern = buildFilePattern(choice);
    // "none" matches no picture: the list shows nothing when nothing is chosen.
    // The count, panel 1 and the stepping buttons follow when the listing is
    // in (filSelect_Listed).
    m_afterListing = AfterListing::Set;
    filSelect->setPattern(filePattern.isEmpty() ? QStringLiteral("none") : filePattern);
    chkViewScale1->setChecked(autoResizeSuits(choice));
}
