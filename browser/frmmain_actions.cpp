// What the main window offers: the enabled state of its buttons, set in one
// place from the state the handlers change.

#include "browser/frmmain.h"

#include "app/viewerstate.h"
#include "browser/navbuttons.h"

#include <QPushButton>

void frmMain::updateActions()
{
    // A step is offered only where its entry names a file of the table the
    // steps read: after SET or a folder change the table may be stale.
    const StepButtons wanted {m_fileChosen, m_nav.previous, m_nav.next, m_fileChosen};
    const StepButtons offered = offeredSteps(wanted, m_state.CurrentIndex, m_state.ImageCount,
                                             [this](qint64 i) { return m_state.hasName(i); });
    cmdFirst->setEnabled(offered.first);
    cmdPrevious->setEnabled(offered.previous);
    cmdNext->setEnabled(offered.next);
    cmdLast->setEnabled(offered.last);
    cmdSlideShow->setEnabled(m_fileChosen);
    cmdViewReload->setEnabled(m_pictureChosen);
    cmdFormatSet->setEnabled(m_formatsChanged);
}

void frmMain::EnableNavButtons(qint64 index)
{
    m_nav = navButtonsFor(index, m_state.ImageCount, m_nav);
    updateActions();
}

void frmMain::disableStepping()
{
    m_fileChosen = false;
    m_nav = NavButtons {};
    updateActions();
}
