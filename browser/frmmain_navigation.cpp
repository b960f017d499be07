// Stepping through the names copied by the last file click.

#include "browser/frmmain.h"

void frmMain::cmdFirst_Click() {}
void frmMain::cmdPrevious_Click() {}
void frmMain::cmdNext_Click() {}
void frmMain::cmdLast_Click() {}
void frmMain::cmdViewReload_Click() {}
void frmMain::stepTo(qint64) {}
