#pragma once

#include "slideshow/captionbutton.h"

#include <QDialog>
#include <QRandomGenerator>

#include <memory>

class PictureBox;
class PictureDisplay;
class QCloseEvent;
class QGroupBox;
class QLabel;
class QProgressBar;
class QStatusBar;
class ShowClock;
class ShowTimer;
class frmMain;
struct DisplayView;
struct ViewerState;

// The slideshow window: the pictures the last file click copied, one after
// another in a large black box, with a countdown bar for each slide, the
// controls in a column on the right and five status panels along the bottom.
// It is opened modally by Start SlideShow and closed by Stop.
class frmSlideShow : public QDialog
{
    Q_OBJECT

public:
    // Reads the start options, the file list's folder and the shared state
    // from the main window.
    explicit frmSlideShow(frmMain &main);
    ~frmSlideShow() override;

    // Status panel n (1 to 5).
    [[nodiscard]] QLabel *panel(int n) const;
    // The countdown bar's value as kept (the bar shows it rounded).
    [[nodiscard]] float progressValue() const { return m_progress; }
    // The slide box's side of the picture service: pictureReady when a slide
    // asked for is painted.
    [[nodiscard]] PictureDisplay *slideDisplay() const { return m_display; }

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
    ShowTimer *tmrSlideShow = nullptr;
    ShowTimer *tmrSlideTimeProgressBar = nullptr;
    QStatusBar *sbrSlideShow = nullptr;

protected:
    // Closing by the title bar stops the show as Stop does.
    void closeEvent(QCloseEvent *event) override;

private Q_SLOTS:
    void tmrSlideShow_Timer();
    void tmrSlideTimeProgressBar_Timer();
    void cmdSlidePause_Click();
    void cmdSlideSpeedUp_Click();
    void cmdSlideSlowDown_Click();
    void cmdSlideShowRestart_Click();
    void cmdSlideViewEnd_Click();

private:
    void buildControls();
    void buildStatusBar();
    void setTabOrder();
    void connectHandlers();
    void Form_Unload();
    void setProgress(float value);
    void setPauseFace(bool paused);
    [[nodiscard]] qint64 imagesInShow() const;
    [[nodiscard]] DisplayView slideView() const;
    [[nodiscard]] qint64 drawRandomIndex();
    void readNextSlideAhead();

    frmMain &m_main;
    ViewerState &m_state;
    std::unique_ptr<ShowClock> m_clock;
    QRandomGenerator m_random;
    // In Random mode the index of the next slide, drawn one slide ahead so
    // its picture can be read meanwhile; -1 before the first draw.
    qint64 m_nextRandom = -1;
    PictureDisplay *m_display = nullptr;
    float m_progress = 0.0f;
    bool m_loaded = false;
    QLabel *m_panels[5] = {};
};
