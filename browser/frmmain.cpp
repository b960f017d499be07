// The main window: its making, its handlers' connections, start-up and
// the clicks on its bare surface.

#include "browser/frmmain.h"

#include "app/appicon.h"
#include "app/fonts.h"
#include "app/placement.h"
#include "app/statuspanel.h"
#include "app/viewerstate.h"
#include "base/safeopen.h"
#include "base/startuptrace.h"
#include "base/twips.h"
#include "browser/drivelist.h"
#include "browser/filelist.h"
#include "browser/folderlist.h"
#include "display/picturedisplay.h"
#include "display/pictureservice.h"
#include "display/showcurrentimage.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLayout>
#include <QMouseEvent>
#include <QPushButton>

namespace {

// The list's pattern as the window was designed: BMP, JPEG and GIF.
const QString DesignPattern = QStringLiteral("*.bmp;*.jpg;*.jpeg;*.gif");

} // namespace

// The picture service exists before the columns are built. Handlers are connected only after the
// lists get their start folder, so signals those first calls send at once reach no handler. The
// file list's Listed, which arrives later, does reach one.
frmMain::frmMain(ViewerState &state, QWidget *parent)
    : QMainWindow(parent)
    , m_state(state)
{
    setWindowTitle(QStringLiteral("Fotrina"));
    setWindowIcon(appIcon());
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint
                   | Qt::MSWindowsFixedSizeDialogHint);
    setFont(fonts::sansSerif());

    m_surface = new QWidget(this);
    // twips::size converts the designed size; this fixed surface, together with SetFixedSize
    // below, keeps the window at that size.
    m_surface->setFixedSize(twips::size(14700, 9915));
    // The filter lets eventFilter see clicks that land on the bare surface.
    m_surface->installEventFilter(this);
    setCentralWidget(m_surface);
    setAcceptDrops(true);

    m_pictures = new PictureService(this);
    buildLeftColumn(m_surface);
    startuptrace::mark("left-column");
    buildMiddle(m_surface);
    startuptrace::mark("middle");
    buildRightColumn(m_surface);
    buildStatusBar(m_surface);
    buildMenu();
    setTabOrder();
    nameControls();
    // Fixed border: the window keeps its designed size.
    layout()->setSizeConstraint(QLayout::SetFixedSize);

    // The lists start at the working folder, showing BMP, JPEG and GIF files.
    // A working folder that is gone leaves the lists at the root.
    QString here = workingFolder();
    if (here.isEmpty())
        here = QStringLiteral("/");
    drvSelect->showVolumeOf(here);
    // setKnownFolder skips the off-thread folder check and fills the folder list at once, since
    // the working folder was just found.
    dirSelect->setKnownFolder(here);
    filSelect->setPattern(DesignPattern);
    // The file list takes the folder list's cleaned path rather than here, so both lists agree.
    filSelect->setPath(dirSelect->path());

    connectHandlers();
    updateActions();
}

frmMain::~frmMain() = default;

void frmMain::connectHandlers()
{
    connect(cmdExit, &QPushButton::clicked, this, &frmMain::cmdExit_Click);
    connect(drvSelect, &DriveList::Change, this, &frmMain::drvSelect_Change);
    connect(drvSelect, &DriveList::Ready, this, &frmMain::drvSelect_Ready);
    connect(dirSelect, &FolderList::Change, this, &frmMain::dirSelect_Change);
    connect(dirSelect, &FolderList::Checked, this, &frmMain::dirSelect_Checked);
    connect(filSelect, &FileList::Click, this, &frmMain::filSelect_Click);
    connect(filSelect, &FileList::Listed, this, &frmMain::filSelect_Listed);
    connect(filSelect, &FileList::StillListing, this, &frmMain::filSelect_StillListing);
    connect(filSelect, &FileList::NotAnswering, this, &frmMain::listing_NotAnswering);
    connect(dirSelect, &FolderList::NotAnswering, this, &frmMain::listing_NotAnswering);
    connect(drvSelect, &DriveList::NotAnswering, this, &frmMain::listing_NotAnswering);
    connect(dirSelect, &FolderList::Listed, this, &frmMain::listingAnswered);

    connect(cmdFirst, &QPushButton::clicked, this, &frmMain::cmdFirst_Click);
    connect(cmdPrevious, &QPushButton::clicked, this, &frmMain::cmdPrevious_Click);
    connect(cmdNext, &QPushButton::clicked, this, &frmMain::cmdNext_Click);
    connect(cmdLast, &QPushButton::clicked, this, &frmMain::cmdLast_Click);
    connect(cmdViewReload, &QPushButton::clicked, this, &frmMain::cmdViewReload_Click);

    // All seven format boxes share one handler.
    for (QCheckBox *box : {chkFormatBmp, chkFormatJpgJpeg, chkFormatGif, chkFormatWmfEmf,
                           chkFormatIco, chkFormatCur, chkFormatMore})
        connect(box, &QCheckBox::clicked, this, &frmMain::chkFormat_Click);
    connect(cmdFormatSet, &QPushButton::clicked, this, &frmMain::cmdFormatSet_Click);

    connectSlideOptions();

    // Neighbouring pictures are read only once the picture asked for is shown.
    connect(m_mainDisplay, &PictureDisplay::pictureReady, this, &frmMain::readNeighboursAhead);

    connect(mnuItemContents, &QAction::triggered, this, &frmMain::mnuItemContents_Click);
    connect(mnuItemReadMe, &QAction::triggered, this, &frmMain::mnuItemReadMe_Click);
    connect(mnuItemAbout, &QAction::triggered, this, &frmMain::mnuItemAbout_Click);
}

QLabel *frmMain::panel(int n) const
{
    // Panels are numbered from 1; any n outside 1 to 3 gives nullptr instead of reading past
    // m_panels.
    return (n >= 1 && n <= 3) ? m_panels[n - 1] : nullptr;
}

DisplayView frmMain::mainView() const
{
    // A folder held in the state's ImagesFolder wins; only when it is empty does the file list's
    // current folder apply.
    const QString folder
            = m_state.ImagesFolder.isEmpty() ? filSelect->path() : m_state.ImagesFolder;
    DisplayView view {picBoxMain, panel(2),   m_mainDisplay,
                      folder,     MainFitBox, chkViewScale1->isChecked()};
    // qobject_cast gives nullptr when panel 3 is not a StatusPanel, leaving the view without a
    // facts panel.
    view.factsPanel = qobject_cast<StatusPanel *>(panel(3));
    return view;
}

void frmMain::Form_Load()
{
    m_state.FormClickCount = 0;
    // Centred on the screen when first shown.
    adjustSize();
    placement::centreOnScreen(this, nullptr);
    // The title bar and border count too, once they are known.
    placement::centreWhenFramed(this);
    show();
    panel(1)->setText(QStringLiteral("Select Location and Image Format"));
}

bool frmMain::eventFilter(QObject *watched, QEvent *event)
{
    // Only a click on the bare surface counts, not one on a control or frame.
    if (watched == m_surface && event->type() == QEvent::MouseButtonRelease) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        // Only a left-button release over no child control and inside the surface counts, so a
        // press here released outside the surface is ignored.
        if (mouse->button() == Qt::LeftButton && !m_surface->childAt(mouse->position().toPoint())
            && m_surface->rect().contains(mouse->position().toPoint()))
            Form_Click();
    }
    // The event is passed on rather than consumed, so the surface still handles it as usual.
    return QMainWindow::eventFilter(watched, event);
}

void frmMain::Form_Click()
{
    // Counts bare-surface clicks since the last Form_Load.
    ++m_state.FormClickCount;
}
