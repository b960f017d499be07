#include "slideshow/frmslideshow.h"

#include "app/appicon.h"
#include "app/fonts.h"
#include "app/numbertext.h"
#include "app/placement.h"
#include "app/twips.h"
#include "app/viewerstate.h"
#include "browser/filelist.h"
#include "browser/frmmain.h"
#include "display/picturebox.h"
#include "display/picturedisplay.h"
#include "display/pictureservice.h"
#include "display/showcurrentimage.h"
#include "slideshow/captionbutton.h"
#include "slideshow/showclock.h"
#include "slideshow/showtimer.h"
#include "slideshow/slidedelay.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>

#include <algorithm>
#include <chrono>
#include <random>

namespace {

using placement::place;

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

quint32 clockSeedPart(qint64 ticks, int shift)
{
    return quint32(quint64(ticks) >> shift);
}

} // namespace

frmSlideShow::frmSlideShow(frmMain &main)
    : QDialog(&main)
    , m_main(main)
    , m_state(main.state())
    , m_clock(std::make_unique<ShowClock>())
{
    setWindowTitle(QStringLiteral("Fotrina - SlideShow"));
    setWindowIcon(appIcon());
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint
                   | Qt::MSWindowsFixedSizeDialogHint);
    setFont(fonts::sansSerif());
    setFixedSize(twips::size(14700, 10200));

    buildControls();
    buildStatusBar();
    setTabOrder();
    connectHandlers();
    cmdSlideViewEnd->setFocus();

    placement::centreOnScreen(this, &main);
}

frmSlideShow::~frmSlideShow() = default;

void frmSlideShow::buildControls()
{
    picBoxSlide = place(new PictureBox(this, 1.0, 1.053348), 75, 60, 13515, 9735);
    picBoxSlide->setAccessibleName(QStringLiteral("Slide"));
    picBoxSlide->setFocusPolicy(Qt::TabFocus);
    m_display = new PictureDisplay(m_main.pictures(), picBoxSlide, this);

    fraSlideViewControls = frame(this, 13710, 0, 915, 9795);
    progressbarSlideView = place(new QProgressBar(fraSlideViewControls), 270, 315, 315, 3615);
    progressbarSlideView->setOrientation(Qt::Vertical);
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

    // The slide timer never bunches slides up after a late one; the countdown
    // bar catches up, so it is empty when the next slide comes.
    tmrSlideShow = new ShowTimer(*m_clock, ShowTimer::Late::Skip, this);
    tmrSlideTimeProgressBar
            = new ShowTimer(*m_clock, ShowTimer::Late::CatchUp, fraSlideViewControls);
}

void frmSlideShow::buildStatusBar()
{
    sbrSlideShow = place(new QStatusBar(this), 0, 10200 - 315, 14700, 315);
    const QList<QLabel *> panels
            = placement::statusPanels(sbrSlideShow, {5200, 2000, 3000, 2000, 2000});
    std::copy(panels.begin(), panels.end(), m_panels);
}

void frmSlideShow::setTabOrder()
{
    const QList<QWidget *> order = {cmdSlideViewEnd,  cmdSlidePause, cmdSlideSpeedUp,
                                    cmdSlideSlowDown, picBoxSlide,   cmdSlideShowRestart};
    for (int i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order.at(i - 1), order.at(i));
}

void frmSlideShow::connectHandlers()
{
    connect(tmrSlideShow, &ShowTimer::Timer, this, &frmSlideShow::tmrSlideShow_Timer);
    connect(tmrSlideTimeProgressBar, &ShowTimer::Timer, this,
            &frmSlideShow::tmrSlideTimeProgressBar_Timer);
    connect(cmdSlidePause, &QPushButton::clicked, this, &frmSlideShow::cmdSlidePause_Click);
    connect(cmdSlideSpeedUp, &QPushButton::clicked, this, &frmSlideShow::cmdSlideSpeedUp_Click);
    connect(cmdSlideSlowDown, &QPushButton::clicked, this, &frmSlideShow::cmdSlideSlowDown_Click);
    connect(cmdSlideShowRestart, &QPushButton::clicked, this,
            &frmSlideShow::cmdSlideShowRestart_Click);
    connect(cmdSlideViewEnd, &QPushButton::clicked, this, &frmSlideShow::cmdSlideViewEnd_Click);
}

QLabel *frmSlideShow::panel(int n) const
{
    return (n >= 1 && n <= 5) ? m_panels[n - 1] : nullptr;
}

DisplayView frmSlideShow::slideView() const
{
    // The pictures come from the folder their names were copied from.
    return DisplayView {picBoxSlide, panel(2), m_display, m_main.mainView().folder,
                        m_main.chkViewScale1->isChecked()};
}

qint64 frmSlideShow::imagesInShow() const
{
    // The names copied by the last file click, not ImageCount: after SET the
    // count may say otherwise, and the show never reads past the names it has.
    return std::max<qint64>(m_state.ImageNames.size() - 1, 0);
}

void frmSlideShow::setProgress(float value)
{
    m_progress = value;
    progressbarSlideView->setValue(int(roundHalfEven(value)));
}

void frmSlideShow::Form_Load()
{
    const qint64 ticks = std::chrono::system_clock::now().time_since_epoch().count();
    std::seed_seq seed {clockSeedPart(ticks, 0), clockSeedPart(ticks, 32)};
    m_random.seed(seed);
    m_nextRandom = -1;
    m_state.DisplayTarget = 1;
    m_state.ShowStartIndex = m_state.CurrentIndex;
    m_state.ShowPaused = 0;
    if (m_main.optSlideFirst->isChecked())
        m_state.CurrentIndex = 0;
    m_state.SlidesLeft = imagesInShow() - m_state.CurrentIndex;
    if (m_state.SlideDelay == 0)
        m_state.SlideDelay = 0.1;
    tmrSlideShow->setInterval(100);
    tmrSlideShow->setEnabled(true);
    panel(1)->setText(m_main.filSelect->path());
    panel(3)->setText(QStringLiteral("Total images in show: %1").arg(m_state.SlidesLeft));
    panel(5)->setText(QStringLiteral("SlideShow Running"));
    m_loaded = true;
    // The first slide is read during the tenth of a second before it.
    if (m_main.optSlideRandom->isChecked())
        m_nextRandom = drawRandomIndex();
    readNextSlideAhead();
}

void frmSlideShow::tmrSlideShow_Timer()
{
    setProgress(100.0f);
    tmrSlideTimeProgressBar->setInterval(int(roundHalfEven(1000.0 * m_state.SlideDelay / 50.0)));
    tmrSlideTimeProgressBar->setEnabled(true);
    const bool random = m_main.optSlideRandom->isChecked();
    if (random) {
        // Drawn one slide early; the numbers come in the same order.
        m_state.CurrentIndex = m_nextRandom >= 0 ? m_nextRandom : drawRandomIndex();
        m_nextRandom = drawRandomIndex();
    }
    --m_state.SlidesLeft;
    lblSlidesLeft->setText(QString::number(m_state.SlidesLeft));
    // A picture that cannot be shown leaves the slide black with the reason
    // in panel 2, and the show goes on. One not read yet is painted when it
    // arrives; the next tick stays due when it was.
    ShowCurrentImage(m_state, slideView());
    ++m_state.CurrentIndex;
    const bool loop = m_main.chkSlideRepeat->isChecked();
    if (loop && m_state.CurrentIndex > imagesInShow() - 1) {
        m_state.CurrentIndex = 0;
        m_state.SlidesLeft = imagesInShow() - m_state.CurrentIndex;
    }
    if (!loop && m_state.CurrentIndex > imagesInShow() - 1) {
        tmrSlideShow->setEnabled(false);
        cmdSlidePause->setEnabled(false);
        panel(5)->setText(QStringLiteral("SlideShow End"));
    }
    tmrSlideShow->setInterval(int(roundHalfEven(1000.0 * m_state.SlideDelay)));
    panel(4)->setText(QStringLiteral("Delay = %1 sec.").arg(numberText(m_state.SlideDelay)));
    if (tmrSlideShow->isEnabled())
        readNextSlideAhead();
}

qint64 frmSlideShow::drawRandomIndex()
{
    return randomSlideIndex(imagesInShow(), float(m_random.generateDouble()));
}

void frmSlideShow::readNextSlideAhead()
{
    const qint64 next = m_main.optSlideRandom->isChecked() && m_nextRandom >= 0
                                ? m_nextRandom
                                : m_state.CurrentIndex;
    QList<PictureRequest> ahead;
    if (m_state.hasName(next))
        ahead.append(pictureRequestFor(m_state, slideView(), m_state.nameAt(next)));
    m_main.pictures().readAhead(ahead);
}

void frmSlideShow::tmrSlideTimeProgressBar_Timer()
{
    if (m_progress <= 0.0f) {
        setProgress(0.0f);
        tmrSlideTimeProgressBar->setEnabled(false);
    } else {
        setProgress(m_progress - 2.0f);
    }
}

void frmSlideShow::done(int result)
{
    QDialog::done(result);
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
    if (!m_loaded)
        return;
    m_loaded = false;
    tmrSlideShow->setEnabled(false);
    tmrSlideTimeProgressBar->setEnabled(false);
    m_display->cancel();
    m_main.pictures().readAhead({});
    // The main window's index again names the picture it shows.
    m_state.DisplayTarget = 0;
    m_state.CurrentIndex = m_state.ShowStartIndex;
}
