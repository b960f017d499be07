// The main window's Help menu.

#include "browser/frmmain.h"

void frmMain::mnuItemContents_Click() {}
void frmMain::mnuItemReadMe_Click() {}
void frmMain::mnuItemAbout_Click() {}
