/*
 * Small accessors that find the main window's controls by object name, so tests can reach widgets
 * the window does not expose. Each accessor passes one fixed name and an expected type to
 * maincontrols::control, which searches the window's children and stops the run with qFatal when
 * nothing matches. The accessors take a const window and hand back non-const pointers, so tests
 * can click, type into and read the controls. slideShowSetupWith starts from the window's own
 * slide show setup and replaces only the delay.
 */
#pragma once

// The main window's controls, found by their names as a user's tools find
// them: the window keeps them to itself.

#include "browser/drivelist.h"
#include "browser/filelist.h"
#include "browser/folderlist.h"
#include "browser/frmmain.h"
#include "display/picturebox.h"
#include "slideshow/slideshowsetup.h"

#include <QAction>
#include <QCheckBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QStatusBar>

namespace maincontrols {

// T must be a QObject type. A child that has the right name but a different type counts as
// missing, so it also ends in qFatal.
template<class T> T *control(const frmMain &window, const char *name)
{
    // findChild searches the whole tree of children by default, so controls nested in group boxes
    // and frames are found too. The name must match the objectName exactly. If more than one child
    // matches, Qt returns just one of them.
    T *found = window.findChild<T *>(QLatin1String(name));
    // qFatal aborts the test process. A renamed or removed control therefore stops the run at the
    // lookup that failed, naming the control, rather than crashing later on a null pointer.
    if (!found)
        qFatal("the main window has no control %s", name);
    // Never null here: the null case has already aborted above.
    return found;
}

} // namespace maincontrols

// Each accessor repeats its control's object name as a literal. If a control is renamed in the
// window, the string here must change with it, or the first test that uses it aborts.
inline QGroupBox *fraSelect(const frmMain &w)
{
    return maincontrols::control<QGroupBox>(w, "fraSelect");
}
inline DriveList *drvSelect(const frmMain &w)
{
    return maincontrols::control<DriveList>(w, "drvSelect");
}
inline FolderList *dirSelect(const frmMain &w)
{
    return maincontrols::control<FolderList>(w, "dirSelect");
}
inline FileList *filSelect(const frmMain &w)
{
    return maincontrols::control<FileList>(w, "filSelect");
}
inline QGroupBox *fraFormats(const frmMain &w)
{
    return maincontrols::control<QGroupBox>(w, "fraFormats");
}
// The format check boxes are looked up one by one. A test that needs all of them calls each
// accessor in turn.
inline QCheckBox *chkFormatBmp(const frmMain &w)
{
    return maincontrols::control<QCheckBox>(w, "chkFormatBmp");
}
inline QCheckBox *chkFormatJpgJpeg(const frmMain &w)
{
    return maincontrols::control<QCheckBox>(w, "chkFormatJpgJpeg");
}
inline QCheckBox *chkFormatGif(const frmMain &w)
{
    return maincontrols::control<QCheckBox>(w, "chkFormatGif");
}
inline QCheckBox *chkFormatWmfEmf(const frmMain &w)
{
    return maincontrols::control<QCheckBox>(w, "chkFormatWmfEmf");
}
inline QCheckBox *chkFormatIco(const frmMain &w)
{
    return maincontrols::control<QCheckBox>(w, "chkFormatIco");
}
inline QCheckBox *chkFormatCur(const frmMain &w)
{
    return maincontrols::control<QCheckBox>(w, "chkFormatCur");
}
inline QCheckBox *chkFormatMore(const frmMain &w)
{
    return maincontrols::control<QCheckBox>(w, "chkFormatMore");
}
inline QPushButton *cmdFormatSet(const frmMain &w)
{
    return maincontrols::control<QPushButton>(w, "cmdFormatSet");
}
inline PictureBox *picBoxMain(const frmMain &w)
{
    return maincontrols::control<PictureBox>(w, "picBoxMain");
}
inline QPushButton *cmdFirst(const frmMain &w)
{
    return maincontrols::control<QPushButton>(w, "cmdFirst");
}
inline QPushButton *cmdPrevious(const frmMain &w)
{
    return maincontrols::control<QPushButton>(w, "cmdPrevious");
}
inline QPushButton *cmdNext(const frmMain &w)
{
    return maincontrols::control<QPushButton>(w, "cmdNext");
}
inline QPushButton *cmdLast(const frmMain &w)
{
    return maincontrols::control<QPushButton>(w, "cmdLast");
}
inline QGroupBox *fraOptions(const frmMain &w)
{
    return maincontrols::control<QGroupBox>(w, "fraOptions");
}
inline QGroupBox *fraSlideOptions(const frmMain &w)
{
    return maincontrols::control<QGroupBox>(w, "fraSlideOptions");
}
inline QFrame *fraSlideStartAt(const frmMain &w)
{
    return maincontrols::control<QFrame>(w, "fraSlideStartAt");
}
// The three slide start options are separate QRadioButtons. Exclusivity between them is whatever
// the window sets up; these lookups do not enforce it.
inline QRadioButton *optSlideSelected(const frmMain &w)
{
    return maincontrols::control<QRadioButton>(w, "optSlideSelected");
}
inline QRadioButton *optSlideFirst(const frmMain &w)
{
    return maincontrols::control<QRadioButton>(w, "optSlideFirst");
}
inline QRadioButton *optSlideRandom(const frmMain &w)
{
    return maincontrols::control<QRadioButton>(w, "optSlideRandom");
}
inline QFrame *fraAsLine2(const frmMain &w)
{
    return maincontrols::control<QFrame>(w, "fraAsLine2");
}
inline QCheckBox *chkSlideRepeat(const frmMain &w)
{
    return maincontrols::control<QCheckBox>(w, "chkSlideRepeat");
}
inline QFrame *fraAsLine1(const frmMain &w)
{
    return maincontrols::control<QFrame>(w, "fraAsLine1");
}
inline QLabel *lblSlideDelay(const frmMain &w)
{
    return maincontrols::control<QLabel>(w, "lblSlideDelay");
}
inline QLineEdit *txtSlideDelay(const frmMain &w)
{
    return maincontrols::control<QLineEdit>(w, "txtSlideDelay");
}
// The delay appears as both a line edit and a slider, and each one is found on its own. Keeping
// the two in step is left to the window.
inline QSlider *sliderSlideDelay(const frmMain &w)
{
    return maincontrols::control<QSlider>(w, "sliderSlideDelay");
}
inline QPushButton *cmdSlideShow(const frmMain &w)
{
    return maincontrols::control<QPushButton>(w, "cmdSlideShow");
}
inline QGroupBox *fraViewOptions(const frmMain &w)
{
    return maincontrols::control<QGroupBox>(w, "fraViewOptions");
}
inline QCheckBox *chkViewScale1(const frmMain &w)
{
    return maincontrols::control<QCheckBox>(w, "chkViewScale1");
}
inline QLabel *lblAutoResizeInfo(const frmMain &w)
{
    return maincontrols::control<QLabel>(w, "lblAutoResizeInfo");
}
inline QPushButton *cmdViewReload(const frmMain &w)
{
    return maincontrols::control<QPushButton>(w, "cmdViewReload");
}
inline QPushButton *cmdExit(const frmMain &w)
{
    return maincontrols::control<QPushButton>(w, "cmdExit");
}
inline QStatusBar *sbrMain(const frmMain &w)
{
    return maincontrols::control<QStatusBar>(w, "sbrMain");
}
// QMenu is a QWidget, so findChild reaches it only if its parent chain leads back to the window.
inline QMenu *mnuItemHelp(const frmMain &w)
{
    return maincontrols::control<QMenu>(w, "mnuItemHelp");
}
// QActions are QObjects, not widgets. findChild finds them only when they are parented, directly
// or through a menu, under the window.
inline QAction *mnuItemContents(const frmMain &w)
{
    return maincontrols::control<QAction>(w, "mnuItemContents");
}
inline QAction *mnuItemReadMe(const frmMain &w)
{
    return maincontrols::control<QAction>(w, "mnuItemReadMe");
}
inline QAction *mnuItemAbout(const frmMain &w)
{
    return maincontrols::control<QAction>(w, "mnuItemAbout");
}

// What Start SlideShow gives the show, with a delay of its own.
inline SlideShowSetup slideShowSetupWith(const frmMain &w, double delay)
{
    // The result is a local copy, so changing it does not touch the window's own setup.
    SlideShowSetup setup = w.slideShowSetup();
    // Only the delay is replaced. Every other field keeps the value the window's controls produce
    // at the moment of the call.
    setup.delay = delay;
    return setup;
}
