// The slideshow's controls: pause, speed, restart and stop. The show keeps
// its own state; the window shows what came of each click.

#include "slideshow/frmslideshow.h"

#include "slideshow/captionbutton.h"
#include "slideshow/slideshow.h"

#include <QLabel>
#include <QProgressBar>

void frmSlideShow::cmdSlidePause_Click()
{
    m_show->pauseOrResume();
}

void frmSlideShow::show_Paused()
{
    cmdSlidePause->setCaption(QStringLiteral("Run"));
    setPauseFace(true);
    panel(5)->setText(QStringLiteral("SlideShow Paused"));
    progressbarSlideView->setEnabled(false);
}

void frmSlideShow::show_Resumed()
{
    cmdSlidePause->setCaption(QStringLiteral("Pause"));
    setPauseFace(false);
    panel(5)->setText(QStringLiteral("SlideShow Running"));
    progressbarSlideView->setEnabled(true);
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
    const bool fasterStill = m_show->speedUp();
    cmdSlideSlowDown->setEnabled(true);
    if (!fasterStill)
        cmdSlideSpeedUp->setEnabled(false);
}

void frmSlideShow::cmdSlideSlowDown_Click()
{
    const bool slowerStill = m_show->slowDown();
    cmdSlideSpeedUp->setEnabled(true);
    if (!slowerStill)
        cmdSlideSlowDown->setEnabled(false);
}

void frmSlideShow::cmdSlideShowRestart_Click()
{
    m_show->restart();
}

void frmSlideShow::show_Restarted()
{
    // The countdown bar stays as it was: the next slide fills it again.
    cmdSlidePause->setEnabled(true);
    cmdSlidePause->setCaption(QStringLiteral("Pause"));
    setPauseFace(false);
    panel(5)->setText(QStringLiteral("SlideShow Running"));
}

void frmSlideShow::show_Ended()
{
    cmdSlidePause->setEnabled(false);
    panel(5)->setText(QStringLiteral("SlideShow End"));
}

void frmSlideShow::cmdSlideViewEnd_Click()
{
    // Closing the window by its title bar ends the same way, through done().
    close();
}
