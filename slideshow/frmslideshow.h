#pragma once

#include "base/twips.h"
#include "pictures/decodedpicture.h"
#include "pictures/imagefit.h"
#include "pictures/painttarget.h"
#include "slideshow/captionbutton.h"
#include "slideshow/slideshowsetup.h"

#include <QDialog>
#include <QPoint>
#include <QRect>

class PictureBox;
class PictureDisplay;
class PictureService;
class QCloseEvent;
class QGroupBox;
class QLabel;
class QProgressBar;
class QStatusBar;
class QTimer;
class ShowTimer;
class SlideShow;
struct DisplayView;

// The slideshow window: the pictures the last file click copied, one after
// another in a large black box, with a countdown bar for each slide, the
// controls in a column on the right and five status panels along the bottom.
// It is opened modally by Start SlideShow and closed by Stop. The show itself
// (order, timers, counts) is a SlideShow; this window shows what it says and
// hands it the buttons' clicks.
//
// F11 or a double-click on the slide shows the slides on the whole screen,
// black around them, fitted as in the window (reduce only, centred) and read
// afresh for the larger box; the controls and the status bar are out of
// sight there until the mouse moves or a key is pressed, then stay for two
// seconds. F11, Escape or a double-click brings the window back as it was;
// Escape in full screen does not stop the show.
class frmSlideShow : public QDialog
{
    Q_OBJECT

public:
    // setup: what the main window's options and lists said at Start SlideShow.
    frmSlideShow(PictureService &pictures, const SlideShowSetup &setup, QWidget *parent);
    ~frmSlideShow() override;

    // Status panel n (1 to 5).
    [[nodiscard]] QLabel *panel(int n) const;
    // The countdown bar's value as kept (the bar shows it rounded).
    [[nodiscard]] float progressValue() const;
    // The slides' side of the picture service: pictureReady when a slide
    // asked for is painted.
    [[nodiscard]] PictureDisplay *slideDisplay() const;
    // The show this window shows.
    [[nodiscard]] SlideShow *slideShow() const { return m_show; }
    // Whether the slides are on the whole screen, and whether the controls
    // and status bar are in sight there (always, in the window).
    [[nodiscard]] bool isFullScreenShow() const { return m_fullScreen; }
    [[nodiscard]] bool controlsInSight() const { return !m_fullScreen || m_controlsShown; }
    // How long the controls stay in sight after the mouse moves.
    static constexpr int ControlsShownMs = 2000;
    // The window's client area when not on the whole screen.
    static constexpr QSize WindowSize = twips::size(14700, 10200);

public Q_SLOTS:
    // The start of the show.
    void Form_Load();
    // Every way of closing the window (Stop, the title bar, Escape out of
    // full screen) ends here.
    void done(int result) override;
    // The whole screen, or the window as designed.
    void setFullScreenShow(bool on);

public:
    PictureBox *picBoxSlide = nullptr;
    QGroupBox *fraSlideViewControls = nullptr;
    QProgressBar *progressbarSlideView = nullptr;
    QGroupBox *fraSlidesLeft = nullptr;
    QLabel *lblSlidesLeftTxt = nullptr;
    QLabel *lblSlidesLeft = nullptr;
    CaptionButton *cmdSlideSlowDown = nullptr;
    CaptionButton *cmdSlideSpeedUp = nullptr;
    CaptionButton *cmdSlidePause = nullptr;
    CaptionButton *cmdSlideShowRestart = nullptr;
    CaptionButton *cmdSlideViewEnd = nullptr;
    // The show's two timers: the slide timer and the countdown bar's.
    ShowTimer *tmrSlideShow = nullptr;
    ShowTimer *tmrSlideTimeProgressBar = nullptr;
    QStatusBar *sbrSlideShow = nullptr;

protected:
    // Closing by the title bar stops the show as Stop does.
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private Q_SLOTS:
    void cmdSlidePause_Click();
    void cmdSlideSpeedUp_Click();
    void cmdSlideSlowDown_Click();
    void cmdSlideShowRestart_Click();
    void cmdSlideViewEnd_Click();

    // What the show says.
    void show_SlideArrived(qint64 index, const QString &name, const PaintTarget &target,
                           const DecodedPicture &picture);
    void show_SlidesLeft(qint64 slidesLeft);
    void show_Progress(float value);
    void show_Delay(double delay);
    void show_Paused();
    void show_Resumed();
    void show_Restarted();
    void show_Ended();
    void show_Busy(bool busy);
    void show_SlideEarly(qint64 index, const QString &name, const PaintTarget &target,
                         const DecodedPicture &picture);

private:
    void buildControls();
    void buildStatusBar();
    void setTabOrder();
    void connectHandlers();
    void Form_Unload();
    void setPauseFace(bool paused);
    [[nodiscard]] DisplayView slideView() const;

    // Full screen and back (frmslideshow_fullscreen.cpp).
    void placeForMode();
    void slideBoxResized();
    void readSlideAgain();
    void showControls();
    void hideControls();
    void updateCursor();

    SlideShowSetup m_setup;
    SlideShow *m_show = nullptr;
    bool m_loaded = false;
    QLabel *m_panels[5] = {};
    bool m_busy = false;

    // The slide on screen, as it was read: fitted again at once when the
    // box changes size, until it is read for the new size.
    QString m_slideName;
    DecodedPicture m_slide;
    // The late slide's first pass, painted in place of the slide before.
    DecodedPicture m_earlySlide;
    // Reads the slide on screen for the box's new size.
    PictureDisplay *m_reread = nullptr;
    // A slide that was late when the box changed size was asked for at the
    // old size: it is read again when it comes.
    bool m_lateSlideOldSize = false;

    bool m_fullScreen = false;
    bool m_controlsShown = true;
    QTimer *m_controlsTimer = nullptr;
    QPoint m_lastMouse;
    // The box the slides are fitted into now, and how the box paints.
    FitBox m_fitBox = SlideFitBox;
    PaintTarget m_boxTarget;
    // Where the window was before it went full screen.
    QPoint m_windowPos;
    // The designed places of what moves in full screen.
    QRect m_boxPlace;
    QRect m_controlsPlace;
    QRect m_statusPlace;
};
