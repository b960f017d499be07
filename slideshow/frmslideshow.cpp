/*
 * Builds the slideshow dialog and drives a SlideShow, which reports each slide, early pass, count,
 * progress and state change by signal. The constructor lays out the controls and status bar, fixes
 * the tab order and wiring, then records where the box, controls and bar sit. Form_Load starts the
 * show aimed at the slide box's paint target, and every picture is painted through slideView(). A
 * second PictureDisplay, m_reread, is cancelled whenever a new slide or pass arrives and on the
 * way out. Form_Unload stops everything once, whether the dialog ends by done() or by a close
 * event.
 */
#include "slideshow/frmslideshow.h"

#include "app/appicon.h"
#include "app/fonts.h"
#include "app/placement.h"
#include "base/numbertext.h"
#include "base/twips.h"
#include "display/picturebox.h"
#include "display/picturedisplay.h"
#include "display/pictureservice.h"
#include "display/showcurrentimage.h"
#include "pictures/decodedpicture.h"
#include "slideshow/captionbutton.h"
#include "slideshow/slideshow.h"

#include <QGroupBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>

#include <algorithm>
#include <utility>

namespace {

using placement::place;

// setCaption wraps to the button's width at the moment it is called, so it has to come after
// place().
CaptionButton *button(QWidget *parent, const QString &caption, int x, int y, int w, int h)
{
    auto *b = place(new CaptionButton(parent), x, y, w, h);
    b->setCaption(caption);
    return b;
}

QGroupBox *frame(QWidget *parent, int x, int y, int w, int h)
{
    return place(new QGroupBox(parent), x, y, w, h);
}

} // namespace

frmSlideShow::frmSlideShow(PictureService &pictures, const SlideShowSetup &setup, QWidget *parent)
    : QDialog(parent)
    , m_setup(setup)
    , m_show(new SlideShow(pictures, {}, this))
    , m_reread(new PictureDisplay(pictures, nullptr, this))
    , m_controlsTimer(new QTimer(this))
{
    setWindowTitle(QStringLiteral("Fotrina - SlideShow"));
    setWindowIcon(appIcon());
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint
                   | Qt::MSWindowsFixedSizeDialogHint);
    setFont(fonts::sansSerif());
    setFixedSize(WindowSize);

    // The controls are built first, because the status bar, tab order and connections all use the
    // widgets they create.
    buildControls();
    buildStatusBar();
    setTabOrder();
    connectHandlers();
    cmdSlideViewEnd->setFocus();

    // These are read only once every widget has been placed, so they hold the layout the window
    // starts with.
    m_boxPlace = picBoxSlide->geometry();
    m_controlsPlace = fraSlideViewControls->geometry();
    m_statusPlace = sbrSlideShow->geometry();
    // Single shot: each start hides the controls once, ControlsShownMs after the last restart.
    m_controlsTimer->setSingleShot(true);
    m_controlsTimer->setInterval(ControlsShownMs);
    connect(m_controlsTimer, &QTimer::timeout, this, &frmSlideShow::hideControls);
    // The mouse over the slide, and keys on every control, bring the
    // controls back in full screen.
    picBoxSlide->setMouseTracking(true);
    const QList<QWidget *> watched = {picBoxSlide,      cmdSlideViewEnd,  cmdSlidePause,
                                      cmdSlideSpeedUp, cmdSlideSlowDown, cmdSlideShowRestart};
    // Each watched widget's events pass through this dialog's eventFilter before reaching the
    // widget.
    for (QWidget *w : watched)
        w->installEventFilter(this);

    placement::centreOnScreen(this, parent);
}

frmSlideShow::~frmSlideShow()
{
    // The show goes first, so that nothing it says on its way out reaches a
    // window half taken down.
    delete m_show;
    // With the show gone, the reread is cancelled so that no late picture is painted into the
    // closing window.
    m_reread->cancel();
}

void frmSlideShow::buildControls()
{
    picBoxSlide = place(new PictureBox(this, 1.0, 1.053348), 75, 60, 13515, 9735);
    picBoxSlide->setAccessibleName(QStringLiteral("Slide"));
    picBoxSlide->setAccessibleDescription(
            QStringLiteral("F11 or a double-click shows the slides on the whole screen"));
    // Tab reaches the slide box, but a click does not take focus from the buttons.
    picBoxSlide->setFocusPolicy(Qt::TabFocus);
    picBoxSlide->setPicturesMovable(false);

    fraSlideViewControls = frame(this, 13710, 0, 915, 9795);
    progressbarSlideView = place(new QProgressBar(fraSlideViewControls), 270, 315, 315, 3615);
    progressbarSlideView->setOrientation(Qt::Vertical);
    // show_Progress rounds the show's value to a whole number within this range.
    progressbarSlideView->setRange(0, 100);
    progressbarSlideView->setValue(0);
    progressbarSlideView->setTextVisible(false);
    progressbarSlideView->setAccessibleName(QStringLiteral("Time left for this slide"));

    fraSlidesLeft = frame(fraSlideViewControls, 120, 4005, 675, 1530);
    lblSlidesLeftTxt = place(new QLabel(QStringLiteral("Slides left in show"), fraSlidesLeft), 105,
                             240, 450, 615);
    lblSlidesLeftTxt->setWordWrap(true);
    lblSlidesLeftTxt->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lblSlidesLeft = place(new QLabel(fraSlidesLeft), 90, 1050, 495, 330);
    lblSlidesLeft->setFrameStyle(QFrame::Box | QFrame::Plain);
    lblSlidesLeft->setAlignment(Qt::AlignCenter);
    lblSlidesLeft->setFont(fonts::sansSerif(9.75));
    // Its name is the count itself, read afresh whenever it changes; what it
    // counts is its description and its caption label.
    lblSlidesLeft->setAccessibleDescription(QStringLiteral("Slides left in show"));
    lblSlidesLeftTxt->setBuddy(lblSlidesLeft);

    // The extra blanks in these captions never show: wrappedCaption splits at blanks and skips
    // empty parts, and the accessible name is simplified.
    cmdSlideSlowDown
            = button(fraSlideViewControls, QStringLiteral(" Slow Down"), 120, 5775, 675, 615);
    cmdSlideSpeedUp
            = button(fraSlideViewControls, QStringLiteral("Speed    Up"), 120, 6390, 675, 615);
    cmdSlidePause = button(fraSlideViewControls, QStringLiteral("Pause"), 120, 7155, 675, 615);
    cmdSlideShowRestart
            = button(fraSlideViewControls, QStringLiteral(" Re- Start"), 120, 7905, 675, 615);
    cmdSlideViewEnd = button(fraSlideViewControls, QStringLiteral("Stop"), 120, 9030, 675, 615);
    // Pause's own font: a style sheet taken off a shown button leaves it the
    // application's font instead of the window's.
    cmdSlidePause->setFont(fonts::sansSerif());

    // The timers belong to the show. The form only keeps pointers to them.
    tmrSlideShow = m_show->slideTimer();
    tmrSlideTimeProgressBar = m_show->progressTimer();
}

void frmSlideShow::buildStatusBar()
{
    // The bar is 315 high with its bottom at 10200, so its top is at 9885.
    sbrSlideShow = place(new QStatusBar(this), 0, 10200 - 315, 14700, 315);
    // The five widths add up to 14200 of the bar's 14700.
    const QList<QLabel *> panels
            = placement::statusPanels(sbrSlideShow, {5200, 2000, 3000, 2000, 2000});
    // panel(n) reads these back by a 1-based number.
    std::copy(panels.begin(), panels.end(), m_panels);
}

void frmSlideShow::setTabOrder()
{
    const QList<QWidget *> order = {cmdSlideViewEnd,  cmdSlidePause, cmdSlideSpeedUp,
                                    cmdSlideSlowDown, picBoxSlide,   cmdSlideShowRestart};
    // Each widget is chained after the one before it: six widgets take five calls, from Stop round
    // to Re-Start.
    for (int i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order.at(i - 1), order.at(i));
}

void frmSlideShow::connectHandlers()
{
    connect(cmdSlidePause, &QPushButton::clicked, this, &frmSlideShow::cmdSlidePause_Click);
    connect(cmdSlideSpeedUp, &QPushButton::clicked, this, &frmSlideShow::cmdSlideSpeedUp_Click);
    connect(cmdSlideSlowDown, &QPushButton::clicked, this, &frmSlideShow::cmdSlideSlowDown_Click);
    connect(cmdSlideShowRestart, &QPushButton::clicked, this,
            &frmSlideShow::cmdSlideShowRestart_Click);
    connect(cmdSlideViewEnd, &QPushButton::clicked, this, &frmSlideShow::cmdSlideViewEnd_Click);

    connect(m_show, &SlideShow::slideArrived, this, &frmSlideShow::show_SlideArrived);
    connect(m_show, &SlideShow::slideEarly, this, &frmSlideShow::show_SlideEarly);
    connect(m_show, &SlideShow::slidesLeftChanged, this, &frmSlideShow::show_SlidesLeft);
    connect(m_show, &SlideShow::progressChanged, this, &frmSlideShow::show_Progress);
    connect(m_show, &SlideShow::delayShown, this, &frmSlideShow::show_Delay);
    connect(m_show, &SlideShow::paused, this, &frmSlideShow::show_Paused);
    connect(m_show, &SlideShow::resumed, this, &frmSlideShow::show_Resumed);
    connect(m_show, &SlideShow::restarted, this, &frmSlideShow::show_Restarted);
    connect(m_show, &SlideShow::ended, this, &frmSlideShow::show_Ended);
    connect(m_show->display(), &PictureDisplay::busyChanged, this, &frmSlideShow::show_Busy);
}

QLabel *frmSlideShow::panel(int n) const
{
    // An out-of-range number gives null. Callers here pass only 1 to 5 and use the result
    // directly.
    return (n >= 1 && n <= 5) ? m_panels[n - 1] : nullptr;
}

float frmSlideShow::progressValue() const
{
    return m_show->progress();
}

PictureDisplay *frmSlideShow::slideDisplay() const
{
    return m_show->display();
}

DisplayView frmSlideShow::slideView() const
{
    // The slideshow reduces large pictures whatever AutoResize says.
    return DisplayView {picBoxSlide,    panel(2), m_show->display(),
                        m_setup.folder, m_fitBox, true};
}

void frmSlideShow::Form_Load()
{
    // The target is taken before start, so the show decodes its slides for the box's current paint
    // size.
    m_boxTarget = slideView().paintTarget();
    m_show->start(m_setup, m_boxTarget);
    panel(1)->setText(m_setup.listFolder);
    // Before any slide has been shown, the slides left are the show's total.
    panel(3)->setText(QStringLiteral("Total images in show: %1").arg(m_show->slidesLeft()));
    panel(5)->setText(QStringLiteral("SlideShow Running"));
    // Form_Unload acts only once this is set, so a window that was never loaded stops nothing.
    m_loaded = true;
}

void frmSlideShow::show_SlideArrived(qint64 index, const QString &name, const PaintTarget &target,
                                     const DecodedPicture &picture)
{
    // A reread of the slide before is cancelled so it cannot paint over this one, and the early
    // pass it replaces is dropped.
    m_reread->cancel();
    m_earlySlide = DecodedPicture {};
    m_slideName = name;
    m_slide = picture;
    // A picture that cannot be shown leaves the slide black with the reason
    // in panel 2; the show goes on.
    if (name.isEmpty())
        showMissingPicture(slideView(), index);
    else
        paintDecodedPicture(slideView(), name, target, picture);
    // std::exchange reads the flag and clears it together, so each time the flag is set the slide
    // is reread at most once.
    if (std::exchange(m_lateSlideOldSize, false))
        readSlideAgain();
}

void frmSlideShow::show_SlideEarly(qint64, const QString &, const PaintTarget &target,
                                   const DecodedPicture &picture)
{
    // The slide box only: the panels and the count wait for the picture.
    // The slide before is no longer shown, nor read again.
    m_reread->cancel();
    m_earlySlide = picture;
    // Only the slide box is repainted. The panels and the count keep the previous slide's text
    // until slideArrived.
    paintEarlyPass(slideView(), target, picture);
}

void frmSlideShow::show_SlidesLeft(qint64 slidesLeft)
{
    lblSlidesLeft->setText(QString::number(slidesLeft));
}

void frmSlideShow::show_Progress(float value)
{
    // Halves round to even: 50.5 shows as 50 and 51.5 as 52.
    progressbarSlideView->setValue(int(roundHalfEven(value)));
}

void frmSlideShow::show_Delay(double delay)
{
    panel(4)->setText(QStringLiteral("Delay = %1 sec.").arg(numberText(delay)));
}

void frmSlideShow::show_Busy(bool busy)
{
    // The cursor is worked out again from the stored flag, not from the argument alone.
    m_busy = busy;
    updateCursor();
}

void frmSlideShow::done(int result)
{
    QDialog::done(result);
    // Form_Unload runs after the dialog is done. A close event that follows finds m_loaded cleared
    // and does nothing.
    Form_Unload();
}

void frmSlideShow::closeEvent(QCloseEvent *event)
{
    // A visible window ends through done(); this also covers one that was
    // never shown.
    QDialog::closeEvent(event);
    Form_Unload();
}

void frmSlideShow::Form_Unload()
{
    // The guard makes every call after the first a no-op, since both done() and closeEvent lead
    // here.
    if (!m_loaded)
        return;
    m_loaded = false;
    // The timers stop and no picture is wanted any more. The main window's
    // index was never moved: it still names the picture it shows.
    m_show->stop();
    // The reread is cancelled here as well, because the show's stop does not reach m_reread.
    m_reread->cancel();
    m_controlsTimer->stop();
}
