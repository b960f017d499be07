// The main window's Help menu. Each dialog is made afresh for every command,
// so it reads its text files again, and is gone when the command returns.

#include "browser/frmmain.h"

#include "app/viewerstate.h"
#include "dialogs/frmabout.h"
#include "dialogs/frmabouteasteregg.h"
#include "dialogs/frmcontents.h"
#include "dialogs/frmreadme.h"

void frmMain::mnuItemContents_Click()
{
    frmContents dialog(this);
    dialog.exec();
}

void frmMain::mnuItemReadMe_Click()
{
    frmReadMe dialog(this);
    dialog.exec();
}

void frmMain::mnuItemAbout_Click()
{
    // Three clicks on the bare window open the hidden dedication instead.
    if (m_state.FormClickCount >= 3) {
        frmAboutEasterEgg dialog(m_state, this);
        dialog.exec();
        return;
    }
    frmAbout dialog(this);
    dialog.exec();
}
