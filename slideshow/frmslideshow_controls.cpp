// The slideshow's controls: pause, speed, restart and stop.

#include "slideshow/frmslideshow.h"

#include "app/viewerstate.h"
#include "browser/frmmain.h"
#include "slideshow/captionbutton.h"
#include "slideshow/showtimer.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>

void frmSlideShow::cmdSlidePause_Click()
{
    const bool running = m_state.ShowPaused == 0;
    if (running) {
        tmrSlideShow->setEnabled(false);
        cmdSlidePause->setCaption(QStringLiteral("Run"));
        setPauseFace(true);
        panel(5)->setText(QStringLiteral("SlideShow Paused"));
        progressbarSlideView->setEnabled(false);
        tmrSlideTimeProgressBar->setEnabled(false);
        m_state.ShowPaused = 1;
    } else {
        tmrSlideShow->setEnabled(true);
        cmdSlidePause->setCaption(QStringLiteral("Pause"));
        setPauseFace(false);
        panel(5)->setText(QStringLiteral("SlideShow Running"));
        progressbarSlideView->setEnabled(true);
        tmrSlideTimeProgressBar->setEnabled(true);
        m_state.ShowPaused = 0;
    }
}

void frmSlideShow::setPauseFace(bool paused)
{
    // A flat light grey face, whatever the style would shade or tint it
    // with; running, the button goes back to the style's own face.
    cmdSlidePause->setStyleSheet(
            paused ? QStringLiteral("QPushButton { background-color: rgb(224, 224, 224);"
                                    " border: 1px solid palette(dark); border-radius: 2px; }"
                                    "QPushButton:focus { border-color: palette(highlight); }")
                   : QString());
}

void frmSlideShow::cmdSlideSpeedUp_Click()
{
    m_state.SlideDelay = m_state.SlideDelay - 1;
    cmdSlideSlowDown->setEnabled(true);
    if (m_state.SlideDelay <= 1) {
        m_state.SlideDelay = 1;
        cmdSlideSpeedUp->setEnabled(false);
    }
}

void frmSlideShow::cmdSlideSlowDown_Click()
{
    m_state.SlideDelay = m_state.SlideDelay + 1;
    cmdSlideSpeedUp->setEnabled(true);
    if (m_state.SlideDelay >= 60) {
        m_state.SlideDelay = 60;
        cmdSlideSlowDown->setEnabled(false);
    }
}

void frmSlideShow::cmdSlideShowRestart_Click()
{
    tmrSlideShow->setEnabled(false);
    m_state.CurrentIndex = m_main.optSlideFirst->isChecked() ? 0 : m_state.ShowStartIndex;
    m_state.SlidesLeft = imagesInShow() - m_state.CurrentIndex;
    tmrSlideShow->setEnabled(true);
    cmdSlidePause->setEnabled(true);
    cmdSlidePause->setCaption(QStringLiteral("Pause"));
    setPauseFace(false);
    panel(5)->setText(QStringLiteral("SlideShow Running"));
    m_state.ShowPaused = 0;
}

void frmSlideShow::cmdSlideViewEnd_Click()
{
    // Closing the window by its title bar ends the same way, through done().
    close();
}
