#pragma once

#include "slideshow/captionbutton.h"
#include "slideshow/slideshowsetup.h"

#include <QDialog>

class PictureBox;
class PictureDisplay;
class PictureService;
class QCloseEvent;
class QGroupBox;
class QLabel;
class QProgressBar;
class QStatusBar;
class ShowTimer;
class SlideShow;
struct DecodedPicture;
struct DisplayView;
struct PaintTarget;

// The slideshow window: the pictures the last file click copied, one after
// another in a large black box, with a countdown bar for each slide, the
// controls in a column on the right and five status panels along the bottom.
// It is opened modally by Start SlideShow and closed by Stop. The show itself
// (order, timers, counts) is a SlideShow; this window shows what it says and
// hands it the buttons' clicks.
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

public Q_SLOTS:
    // The start of the show.
    void Form_Load();
    // Every way of closing the window (Stop, the title bar, Escape) ends here.
    void done(int result) override;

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

private:
    void buildControls();
    void buildStatusBar();
    void setTabOrder();
    void connectHandlers();
    void Form_Unload();
    void setPauseFace(bool paused);
    [[nodiscard]] DisplayView slideView() const;

    SlideShowSetup m_setup;
    SlideShow *m_show = nullptr;
    bool m_loaded = false;
    QLabel *m_panels[5] = {};
};
