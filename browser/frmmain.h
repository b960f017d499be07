#pragma once

#include "browser/navbuttons.h"

#include <QMainWindow>

class DriveList;
class FileList;
class FolderList;
class PictureBox;
class PictureDisplay;
class PictureService;
class QAction;
class QCheckBox;
class QDragEnterEvent;
class QDropEvent;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QRadioButton;
class QSlider;
class QStatusBar;
struct DisplayView;
struct SlideShowSetup;
struct ViewerState;

// The main window: drive, folder and file lists on the left, the display box
// in the middle with the stepping buttons under it, the slideshow and viewing
// options on the right, and the status bar along the bottom. Its methods
// are in browser/frmmain_*.cpp, one file for each part of its work: the
// layout, the lists, the formats, the steps, the slideshow options, the Help
// menu, opening a path, and what is enabled.
class frmMain : public QMainWindow
{
    Q_OBJECT

public:
    explicit frmMain(ViewerState &state, QWidget *parent = nullptr);
    ~frmMain() override;

    [[nodiscard]] ViewerState &state() { return m_state; }
    // Status panel n (1 to 3).
    [[nodiscard]] QLabel *panel(int n) const;
    // The main window's display: its box, panel 2, the folder the names of
    // the last file click are in, the AutoResize check box, and panel 3 for
    // the picture's facts.
    [[nodiscard]] DisplayView mainView() const;
    // What Start SlideShow gives the show, read from this window once: the
    // names of the last file click, their folder, the file list's folder,
    // the selected index, the start and loop options and the delay.
    [[nodiscard]] SlideShowSetup slideShowSetup() const;

    // Reads the pictures for this window and the slideshow.
    [[nodiscard]] PictureService &pictures() { return *m_pictures; }
    // The main box's side of it: pictureReady when a picture asked for is shown.
    [[nodiscard]] PictureDisplay *mainDisplay() const { return m_mainDisplay; }
    // Seconds each slide stays, as the delay box and slider last set it.
    [[nodiscard]] double slideDelay() const { return m_slideDelay; }

    // Opens what the command line names: a folder as if the user had chosen
    // it, a file as if the user had then clicked its name (ticking its format
    // and pressing SET first when the list leaves it out). A path that cannot
    // be opened leaves the window as it started, and panel 1 says why. A file
    // or folder dropped on the window opens the same way.
    void openPath(const QString &path);

public Q_SLOTS:
    void Form_Load();

Q_SIGNALS:
    // The file list's names for its folder and pattern are in, and the steps
    // waiting for them (the count and panel 1 after a folder change or SET)
    // have run. Sent after every listing, the first one at start-up too.
    void fileListReady();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    // The controls. Each carries its name as its object name too, by which a
    // test or a tool finds it.

    // Left column
    QGroupBox *fraSelect = nullptr;
    DriveList *drvSelect = nullptr;
    FolderList *dirSelect = nullptr;
    FileList *filSelect = nullptr;
    QGroupBox *fraFormats = nullptr;
    QCheckBox *chkFormatBmp = nullptr;
    QCheckBox *chkFormatJpgJpeg = nullptr;
    QCheckBox *chkFormatGif = nullptr;
    QCheckBox *chkFormatWmfEmf = nullptr;
    QCheckBox *chkFormatIco = nullptr;
    QCheckBox *chkFormatCur = nullptr;
    QCheckBox *chkFormatMore = nullptr;
    QPushButton *cmdFormatSet = nullptr;

    // Middle
    PictureBox *picBoxMain = nullptr;
    QPushButton *cmdFirst = nullptr;
    QPushButton *cmdPrevious = nullptr;
    QPushButton *cmdNext = nullptr;
    QPushButton *cmdLast = nullptr;

    // Right column
    QGroupBox *fraOptions = nullptr;
    QGroupBox *fraSlideOptions = nullptr;
    QFrame *fraSlideStartAt = nullptr;
    QRadioButton *optSlideSelected = nullptr;
    QRadioButton *optSlideFirst = nullptr;
    QRadioButton *optSlideRandom = nullptr;
    QFrame *fraAsLine2 = nullptr;
    QCheckBox *chkSlideRepeat = nullptr;
    QFrame *fraAsLine1 = nullptr;
    QLabel *lblSlideDelay = nullptr;
    QLineEdit *txtSlideDelay = nullptr;
    QSlider *sliderSlideDelay = nullptr;
    QPushButton *cmdSlideShow = nullptr;
    QGroupBox *fraViewOptions = nullptr;
    QCheckBox *chkViewScale1 = nullptr;
    QLabel *lblAutoResizeInfo = nullptr;
    QPushButton *cmdViewReload = nullptr;
    QPushButton *cmdExit = nullptr;

    QStatusBar *sbrMain = nullptr;

    QMenu *mnuItemHelp = nullptr;
    QAction *mnuItemContents = nullptr;
    QAction *mnuItemReadMe = nullptr;
    QAction *mnuItemAbout = nullptr;

private Q_SLOTS:
    void Form_Click();
    void cmdExit_Click();
    void drvSelect_Change();
    void drvSelect_Ready(const QString &drive, bool ready);
    void dirSelect_Change();
    void dirSelect_Checked(const QString &path, bool isFolder);
    void filSelect_Click();
    void filSelect_Listed();
    void filSelect_StillListing();
    void listing_NotAnswering(const QString &path, bool waitsForThread);

    void cmdFirst_Click();
    void cmdPrevious_Click();
    void cmdNext_Click();
    void cmdLast_Click();
    void cmdViewReload_Click();

    void chkFormat_Click();
    void cmdFormatSet_Click();

    void optSlideSelected_Click();
    void optSlideFirst_Click();
    void optSlideRandom_Click();
    void txtSlideDelay_Change();
    void sliderSlideDelay_Click();
    void cmdSlideShow_Click();

    void mnuItemContents_Click();
    void mnuItemReadMe_Click();
    void mnuItemAbout_Click();

private:
    // Next and Previous as the index allows.
    void EnableNavButtons(qint64 index);
    // Sets what is enabled (the stepping buttons, Start SlideShow, Reload,
    // SET) from the state; every handler that changes it ends here.
    void updateActions();
    // First, Last, Previous, Next and Start SlideShow off: the folder is left.
    // Reload keeps its state: it still shows the last chosen picture.
    void disableStepping();

    void buildLeftColumn(QWidget *surface);
    void buildMiddle(QWidget *surface);
    void buildRightColumn(QWidget *surface);
    void buildSlideOptions();
    void buildStatusBar(QWidget *surface);
    void buildMenu();
    void setTabOrder();
    void nameControls();
    void connectHandlers();
    void connectSlideOptions();
    void showPicture();
    void readNeighboursAhead();
    void stepTo(qint64 index);
    void selectInList(qint64 index, const QString &name);
    // Panel 2 gets back what it read before it said a listing does not
    // answer, once nothing waits for one.
    void listingAnswered();
    void showDriveError();
    void showFormatOf(const QString &name);
    // Selects the pending name in the file list and runs the file-chosen
    // steps; call it once the list holds the folder's names.
    void selectPendingFile();
    // Before any picture is chosen, the pending file's picture is read and
    // shown at once, while its folder is listed: the steps of the click on
    // its name that follow find it read. Taken back (the start-up picture
    // and panel 2 as they were) should the name not be chosen after all.
    void showPendingFileAhead();
    void takeBackPictureShownAhead();
    // The box's picture until the first one is painted.
    [[nodiscard]] static QString startupPicture();

    // What waits for the file list's listing: the end of a folder change or
    // of SET, or nothing (the listing at start-up).
    enum class AfterListing { Nothing, FolderChange, Set };
    AfterListing m_afterListing = AfterListing::Nothing;
    // Panel 1 as it read before it said a listing was under way, and what
    // it said then (empty when it did not).
    QString m_panel1BeforeListing;
    QString m_listingText;
    // Panel 2 as it read before it said a listing does not answer, and what
    // it said then (empty when it did not).
    QString m_panel2BeforeHung;
    QString m_hungText;
    // The root of the drive chosen, while the folder list checks it.
    QString m_driveAsked;

    ViewerState &m_state;
    QWidget *m_surface = nullptr;
    PictureService *m_pictures = nullptr;
    PictureDisplay *m_mainDisplay = nullptr;
    QLabel *m_panels[3] = {};
    // The file named on the command line, to choose once the list is ready.
    QString m_pendingName;
    // Why the file named on the command line cannot be chosen, said once
    // its folder is listed.
    QString m_pendingProblem;
    // The pending file whose picture is shown ahead of its listing, and
    // panel 2 from before it.
    QString m_shownAhead;
    QString m_panel2BeforeAhead;
    // What updateActions() shows. A file chosen in the folder listed turns
    // on First, Last and Start SlideShow, and a drive or folder change turns
    // them off; Next and Previous follow EnableNavButtons; Reload stays on
    // once a picture was chosen; SET is on while a format change waits.
    bool m_fileChosen = false;
    NavButtons m_nav;
    bool m_pictureChosen = false;
    bool m_formatsChanged = false;
    // Panel 1's text from before the note that the list has changed, given
    // back by the next step that works.
    QString m_countText;
    // While the slideshow is open it reads its own slides ahead.
    bool m_slideShowOpen = false;
    // Seconds each slide stays on screen, as the delay box and slider set it.
    double m_slideDelay = 0.0;
};
