// The image format filter.

#include "browser/frmmain.h"

void frmMain::chkFormat_Click() {}
void frmMain::cmdFormatSet_Click() {}
