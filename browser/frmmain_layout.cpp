// The main window's controls, placed as designed (places in twips).

#include "browser/frmmain.h"

#include "app/captionframe.h"
#include "app/placement.h"
#include "app/togglecontrols.h"
#include "base/twips.h"
#include "browser/drivelist.h"
#include "browser/filelist.h"
#include "browser/folderlist.h"
#include "display/picturebox.h"
#include "display/picturedisplay.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QStatusBar>

#include <algorithm>
#include <utility>

namespace {

using placement::place;

// Creates a push button under parent and hands it to placement::place with its position and size
// in twips, as the window's layout gives them; every button below is made this way.
QPushButton *button(QWidget *parent, const QString &caption, int x, int y, int w, int h)
{
    return place(new QPushButton(caption, parent), x, y, w, h);
}

QCheckBox *checkBox(QWidget *parent, const QString &caption, int x, int y, int w, int h)
{
    // The toggle is placed at its designed size first and only then passed to
    // placement::fitToggle, so the fitting starts from the designed rectangle.
    auto *box = place(new CheckBox(caption, parent), x, y, w, h);
    placement::fitToggle(box);
    return box;
}

QRadioButton *optionButton(QWidget *parent, const QString &caption, int x, int y, int w, int h)
{
    auto *option = place(new OptionButton(caption, parent), x, y, w, h);
    placement::fitToggle(option);
    return option;
}

QGroupBox *frame(QWidget *parent, const QString &caption, int x, int y, int w, int h)
{
    return place(new CaptionFrame(caption, parent), x, y, w, h);
}

// A sunken horizontal line used as a separator (fraAsLine1 and fraAsLine2); h is its designed
// thickness, 45 twips at both call sites.
QFrame *rule(QWidget *parent, int x, int y, int w, int h)
{
    auto *line = place(new QFrame(parent), x, y, w, h);
    line->setFrameStyle(QFrame::HLine | QFrame::Sunken);
    return line;
}

} // namespace

void frmMain::buildLeftColumn(QWidget *surface)
{
    // The column stacks down the frame in twips: drive list 240 to 555, folder list 600 to 3615,
    // file list 3660 to 6675, formats frame 6840 to 8775 and SET 8895 to 9270, all inside the
    // frame's 9405.
    fraSelect = frame(surface, QString(), 90, 0, 2415, 9405);
    drvSelect = place(new DriveList(fraSelect), 120, 240, 2175, 315);
    dirSelect = place(new FolderList(fraSelect), 120, 600, 2175, 3015);
    dirSelect->setToolTip(QStringLiteral("Double-click on directory"));
    filSelect = place(new FileList(fraSelect), 120, 3660, 2175, 3015);
    filSelect->setToolTip(QStringLiteral("Click to display the image"));

    fraFormats = frame(fraSelect, QStringLiteral("Select Image Formats"), 120, 6840, 2160, 1935);
    fraFormats->setToolTip(QStringLiteral("Select formats and click Set"));
    // Each format box sits 240 twips below the one before, from 255 to 1695 inside the formats
    // frame.
    chkFormatBmp = checkBox(fraFormats, QStringLiteral("BMP (Bitmap)"), 120, 255, 1935, 195);
    chkFormatJpgJpeg = checkBox(fraFormats, QStringLiteral("JPG - JPEG"), 120, 495, 1935, 195);
    chkFormatGif = checkBox(fraFormats, QStringLiteral("GIF"), 120, 735, 1935, 195);
    chkFormatWmfEmf = checkBox(fraFormats, QStringLiteral("WMF - EMF"), 120, 975, 1935, 195);
    chkFormatIco = checkBox(fraFormats, QStringLiteral("ICO (Icons)"), 120, 1215, 1935, 195);
    chkFormatCur = checkBox(fraFormats, QStringLiteral("CUR (Cursors)"), 120, 1455, 1935, 195);
    // Off at start: the formats of today's phones and the web.
    chkFormatMore
            = checkBox(fraFormats, QStringLiteral("More: PNG, HEIC..."), 120, 1695, 1935, 195);
    chkFormatMore->setToolTip(
            QStringLiteral("PNG and APNG, TIFF, WebP, AVIF, HEIC and HEIF, JPEG XL"));
    // BMP, JPEG and GIF start ticked; the other four start unticked until the user ticks them and
    // presses SET.
    chkFormatBmp->setChecked(true);
    chkFormatJpgJpeg->setChecked(true);
    chkFormatGif->setChecked(true);

    cmdFormatSet = button(fraSelect, QStringLiteral("SET"), 420, 8895, 1600, 375);
    cmdFormatSet->setToolTip(QStringLiteral("Check formats and click Set"));
}

QString frmMain::startupPicture()
{
    // A path in Qt's resource system, built into the program; buildMiddle shows it first and
    // takeBackPictureShownAhead restores it.
    return QStringLiteral(":/fotrina/startup.jpg");
}

void frmMain::buildMiddle(QWidget *surface)
{
    // The box spans 2610 to 12180 twips, between the left frame that ends at 2505 and the right
    // column that starts at 12240.
    picBoxMain = place(new PictureBox(surface), 2610, 105, 9570, 8655);
    picBoxMain->setAccessibleName(QStringLiteral("Picture"));
    picBoxMain->setFocusPolicy(Qt::TabFocus);
    picBoxMain->showStartupPicture(startupPicture());
    // Dereferences m_pictures, so the picture service must exist before buildMiddle runs.
    m_mainDisplay = new PictureDisplay(*m_pictures, picBoxMain, this);

    // The four step buttons touch edge to edge, 1215 twips each, from 4920 to 9780, under the
    // picture box.
    cmdFirst = button(surface, QStringLiteral("&First"), 4920, 8925, 1215, 375);
    cmdPrevious = button(surface, QStringLiteral("<<  &Previous"), 6135, 8925, 1215, 375);
    cmdNext = button(surface, QStringLiteral("&Next  >>"), 7350, 8925, 1215, 375);
    cmdLast = button(surface, QStringLiteral("&Last"), 8565, 8925, 1215, 375);
}

void frmMain::buildRightColumn(QWidget *surface)
{
    fraOptions = frame(surface, QString(), 12240, 0, 2415, 9405);
    fraSlideOptions = frame(fraOptions, QStringLiteral("SlideShow Options"), 120, 210, 2175, 6480);
    // Needs fraSlideOptions already made, since every slideshow control is parented to it.
    buildSlideOptions();

    fraViewOptions = frame(fraOptions, QStringLiteral("Viewing Options"), 135, 6840, 2160, 1920);
    chkViewScale1
            = checkBox(fraViewOptions, QStringLiteral("Image AutoResize"), 330, 495, 1710, 255);
    // Starts ticked; cmdFormatSet_Click later sets it from autoResizeSuits for the formats chosen.
    chkViewScale1->setChecked(true);
    chkViewScale1->setToolTip(QStringLiteral("Check to fit images into the window"));
    lblAutoResizeInfo = place(new QLabel(QStringLiteral("(reduce only)"), fraViewOptions), 480, 750,
                              1155, 240);
    lblAutoResizeInfo->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    cmdViewReload = button(fraViewOptions, QStringLiteral("&Reload Image"), 300, 1380, 1600, 375);
    cmdViewReload->setToolTip(QStringLiteral("Click to display the resized image"));

    cmdExit = button(fraOptions, QStringLiteral("E&xit"), 420, 8895, 1600, 375);
}

void frmMain::buildSlideOptions()
{
    fraSlideStartAt = place(new QFrame(fraSlideOptions), 60, 210, 2085, 3255);
    // Borderless and unseen: it spans the frame's whole inner width, its
    // controls staying where they were designed, so that their captions
    // have room to show whole on any desktop's fonts.
    const int shift = fraSlideStartAt->x() - 1;
    // The inner frame is moved to x = 1 and widened to its parent's width less 2 pixels; its
    // children are then moved right by shift (its old x less 1), so they land where they would
    // have been.
    fraSlideStartAt->setGeometry(1, fraSlideStartAt->y(), fraSlideOptions->width() - 2,
                                 fraSlideStartAt->height());
    optSlideSelected = optionButton(fraSlideStartAt, QStringLiteral("Start at selected image"), 45,
                                    165, 2000, 255);
    optSlideFirst = optionButton(fraSlideStartAt, QStringLiteral("Start at the  first  image"), 45,
                                 615, 2000, 255);
    optSlideRandom = optionButton(fraSlideStartAt, QStringLiteral("Random SlideShow"), 45, 1080,
                                  2000, 255);
    optSlideSelected->setChecked(true);
    fraAsLine2 = rule(fraSlideStartAt, 30, 1680, 1965, 45);
    chkSlideRepeat = checkBox(fraSlideStartAt, QStringLiteral("Run continuously (loop)"), 30, 2190,
                              2000, 255);
    chkSlideRepeat->setChecked(true);
    for (QWidget *control :
         {static_cast<QWidget *>(optSlideSelected), static_cast<QWidget *>(optSlideFirst),
          static_cast<QWidget *>(optSlideRandom), static_cast<QWidget *>(fraAsLine2),
          static_cast<QWidget *>(chkSlideRepeat)}) {
        // The rule only moves; each toggle also gets its designed 2000-twip width back and is
        // fitted again at its new place.
        control->setGeometry(control->geometry().translated(shift, 0));
        if (control != fraAsLine2) {
            control->resize(twips::toPixels(2000), control->height());
            placement::fitToggle(control);
        }
    }
    fraAsLine1 = rule(fraSlideOptions, 105, 3060, 1965, 45);

    lblSlideDelay = place(new QLabel(QStringLiteral("Delay (1-60 sec):"), fraSlideOptions), 150,
                          3675, 1260, 255);
    // The text starts at "10" and the slider at 10, so both show the same delay before the user
    // changes either.
    txtSlideDelay
            = place(new QLineEdit(QStringLiteral("10"), fraSlideOptions), 1725, 3630, 300, 300);
    txtSlideDelay->setMaxLength(2);
    txtSlideDelay->setAccessibleName(QStringLiteral("Delay in seconds"));
    txtSlideDelay->setTextMargins(0, 0, 0, 0);
    lblSlideDelay->setBuddy(txtSlideDelay);

    sliderSlideDelay = place(new QSlider(Qt::Horizontal, fraSlideOptions), 30, 4680, 2100, 420);
    // The slider runs from 0 to 60 in steps of 1, page steps of 5 and a tick every 5 seconds.
    sliderSlideDelay->setRange(0, 60);
    sliderSlideDelay->setValue(10);
    sliderSlideDelay->setSingleStep(1);
    sliderSlideDelay->setPageStep(5);
    sliderSlideDelay->setTickPosition(QSlider::TicksBelow);
    sliderSlideDelay->setTickInterval(5);
    sliderSlideDelay->setToolTip(QStringLiteral("Slide to set timer-delay"));
    sliderSlideDelay->setAccessibleName(QStringLiteral("Slide delay"));

    cmdSlideShow
            = button(fraSlideOptions, QStringLiteral("&Start SlideShow"), 285, 5520, 1600, 375);
}

void frmMain::buildStatusBar(QWidget *surface)
{
    // The bar's top is 9915 - 375 = 9540 twips, so its bottom edge lies at 9915; it spans 14700,
    // past the right column's end at 14655.
    sbrMain = place(new QStatusBar(surface), 0, 9915 - 375, 14700, 375);
    // Three panels of 5000, 5000 and 4500 twips, 14500 in all.
    const QList<QLabel *> panels = placement::statusPanels(sbrMain, {5000, 5000, 4500});
    // m_panels must have room for every label statusPanels returns; std::copy writes them in
    // order.
    std::copy(panels.begin(), panels.end(), m_panels);
}

void frmMain::buildMenu()
{
    mnuItemHelp = menuBar()->addMenu(QStringLiteral("&Help"));
    mnuItemContents = mnuItemHelp->addAction(QStringLiteral("&Contents-HowTo"));
    mnuItemReadMe = mnuItemHelp->addAction(QStringLiteral("&View ReadMe File"));
    mnuItemAbout = mnuItemHelp->addAction(QStringLiteral("&About Fotrina"));
}

void frmMain::setTabOrder()
{
    // Tab order is the order of this list, not the screen's: Next comes before Previous, and the
    // format boxes are interleaved with the slideshow controls.
    const QList<QWidget *> order
            = {drvSelect,        dirSelect,    filSelect,        cmdNext,        cmdPrevious,
               cmdFirst,         cmdLast,      optSlideSelected, optSlideFirst,  chkFormatGif,
               chkFormatJpgJpeg, chkFormatBmp, cmdSlideShow,     optSlideRandom, picBoxMain,
               chkFormatWmfEmf,  chkFormatIco, chkViewScale1,    cmdViewReload,  chkFormatCur,
               chkFormatMore,    cmdFormatSet, cmdExit,          txtSlideDelay,  sliderSlideDelay,
               chkSlideRepeat};
    // Each widget is chained to the one before it: 26 widgets give 25 calls. All of them must be
    // built by then.
    for (int i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order.at(i - 1), order.at(i));
}

void frmMain::nameControls()
{
    // Each of the 41 entries gives an object the name of its member, so it can be found by name
    // with findChild or a style sheet; the status panels get no name.
    const std::pair<QObject *, const char *> controls[] = {
            {fraSelect, "fraSelect"},
            {drvSelect, "drvSelect"},
            {dirSelect, "dirSelect"},
            {filSelect, "filSelect"},
            {fraFormats, "fraFormats"},
            {chkFormatBmp, "chkFormatBmp"},
            {chkFormatJpgJpeg, "chkFormatJpgJpeg"},
            {chkFormatGif, "chkFormatGif"},
            {chkFormatWmfEmf, "chkFormatWmfEmf"},
            {chkFormatIco, "chkFormatIco"},
            {chkFormatCur, "chkFormatCur"},
            {chkFormatMore, "chkFormatMore"},
            {cmdFormatSet, "cmdFormatSet"},
            {picBoxMain, "picBoxMain"},
            {cmdFirst, "cmdFirst"},
            {cmdPrevious, "cmdPrevious"},
            {cmdNext, "cmdNext"},
            {cmdLast, "cmdLast"},
            {fraOptions, "fraOptions"},
            {fraSlideOptions, "fraSlideOptions"},
            {fraSlideStartAt, "fraSlideStartAt"},
            {optSlideSelected, "optSlideSelected"},
            {optSlideFirst, "optSlideFirst"},
            {optSlideRandom, "optSlideRandom"},
            {fraAsLine2, "fraAsLine2"},
            {chkSlideRepeat, "chkSlideRepeat"},
            {fraAsLine1, "fraAsLine1"},
            {lblSlideDelay, "lblSlideDelay"},
            {txtSlideDelay, "txtSlideDelay"},
            {sliderSlideDelay, "sliderSlideDelay"},
            {cmdSlideShow, "cmdSlideShow"},
            {fraViewOptions, "fraViewOptions"},
            {chkViewScale1, "chkViewScale1"},
            {lblAutoResizeInfo, "lblAutoResizeInfo"},
            {cmdViewReload, "cmdViewReload"},
            {cmdExit, "cmdExit"},
            {sbrMain, "sbrMain"},
            {mnuItemHelp, "mnuItemHelp"},
            {mnuItemContents, "mnuItemContents"},
            {mnuItemReadMe, "mnuItemReadMe"},
            {mnuItemAbout, "mnuItemAbout"},
    };
    // Each pointer is dereferenced, so this must run after every build step that creates these
    // objects.
    for (const auto &[control, name] : controls)
        control->setObjectName(QLatin1String(name));
}
