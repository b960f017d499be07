// The main window's slideshow options.

#include "browser/frmmain.h"

void frmMain::connectSlideOptions() {}
void frmMain::optSlideSelected_Click() {}
void frmMain::optSlideFirst_Click() {}
void frmMain::optSlideRandom_Click() {}
void frmMain::txtSlideDelay_Change() {}
void frmMain::sliderSlideDelay_Click() {}
void frmMain::cmdSlideShow_Click() {}
