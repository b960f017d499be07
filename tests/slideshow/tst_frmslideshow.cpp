/*
 * Drives the slideshow window over the pictures of a temporary folder, opened from a main window
 * that is set up afresh for each test. Each test builds the window with open(), which hands it the
 * main window's picture service and setup. It then steps the show by calling the nextSlide and
 * progressStep slots directly through tick() and progressTick(), waiting after each slide for its
 * off-thread read. The timers' intervals and enabled states are checked directly. The two
 * late-slide tests instead give the window its own service over a GatedDecoder, so the test
 * decides when each picture is read.
 */
#include "slideshowfixture.h"

#include "gateddecoder.h"

#include "app/appicon.h"
#include "app/viewerstate.h"
#include "base/twips.h"
#include "browser/folderlist.h"
#include "display/picturebox.h"
#include "display/picturedisplay.h"
#include "display/pictureservice.h"
#include "maincontrols.h"
#include "slideshow/frmslideshow.h"
#include "slideshow/showtimer.h"
#include "slideshow/slideshow.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>
#include <QStatusBar>
#include <QStyleFactory>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

// The slideshow window over ten pictures. Most tests run the timers' handlers
// by hand, one slide at a time, so no test waits a slide's real delay.
class tst_FrmSlideShow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The program's own style, set the way the program sets it.
    void initTestCase() { QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion"))); }
    void init();
    void cleanup();

    void layout();
    void focusStartsOnStopAndFollowsTheOrder();
    void startNoLoop_data();
    void startNoLoop();
    void loopWraps();
    void singleFileLoops();
    void zeroDelayRunsAtATenth();
    void progressRunsDownInFiftySteps();
    void pauseAndRestart_data();
    void pauseAndRestart();
    void speedAndSlow_data();
    void speedAndSlow();
    void newDelayShowsAtTheNextSlide();
    void closingRestoresTheMainWindow_data();
    void closingRestoresTheMainWindow();
    void randomStaysInsideTheNames();
    void randomDrawsAFreshSequenceEachShow();
    void brokenPictureLeavesTheSlideBlack();
    void lateSlideKeepsTheSlideBeforeUnderABusyCursor();
    void lateSlideShowsItsFirstPassUntilItsPictureComes();
    void staleCountRunsOverTheCopiedNames();
    void emptyTableNeverReadsOutside();
    void screenReadersFollowTheShow();
    void realTimersRunTheShowToItsEnd();

private:
    std::unique_ptr<frmSlideShow> open(double delay);
    static void tick(frmSlideShow &show);
    static void progressTick(frmSlideShow &show);
    void clickOption(QAbstractButton *option);

    std::unique_ptr<QTemporaryDir> m_dir;
    QStringList m_names;
    // Shared by the main window and the tests, which read and change its fields directly.
    std::unique_ptr<ViewerState> m_state;
    std::unique_ptr<frmMain> m_main;
};

// Each test starts from a fresh folder of ten pictures and a main window that has opened it with
// pic04.bmp (index 3) clicked, so a show from the selected picture covers indices 3 to 9.
void tst_FrmSlideShow::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_names = makePictures(m_dir->path());
    QCOMPARE(m_names.size(), 10);
    m_state = std::make_unique<ViewerState>();
    m_main = std::make_unique<frmMain>(*m_state);
    m_main->Form_Load();
    QVERIFY(QTest::qWaitForWindowExposed(m_main.get()));
    QVERIFY(testsupport::openFolder(*m_main, m_dir->path()));
    clickFile(*m_main, 3);
    QCOMPARE(m_state->CurrentIndex, 3);
    QCOMPARE(m_state->ImageCount, 10);
}

// The main window is destroyed before the state it was built from, and the folder only after both,
// so no window outlives the files it lists.
void tst_FrmSlideShow::cleanup()
{
    m_main.reset();
    m_state.reset();
    m_dir.reset();
}

// Returns a window the caller owns, parented to the main window. Its setup comes from the main
// window's current options with the given delay in seconds, and Form_Load fills the panels and
// arms the first slide.
std::unique_ptr<frmSlideShow> tst_FrmSlideShow::open(double delay)
{
    // As Start SlideShow does, without the modal loop.
    auto show = std::make_unique<frmSlideShow>(m_main->pictures(),
                                               slideShowSetupWith(*m_main, delay), m_main.get());
    show->Form_Load();
    return show;
}

// Runs one slide at once: a DirectConnection call runs the slot in this thread before invokeMethod
// returns, so the test can read the slide's counts and panels straight after.
void tst_FrmSlideShow::tick(frmSlideShow &show)
{
    QMetaObject::invokeMethod(show.slideShow(), "nextSlide", Qt::DirectConnection);
    // The slide's picture is read off the GUI thread: let it arrive, and
    // nothing else happen meanwhile (the timers stay where they are).
    show.slideDisplay()->service().finishAllReads();
}

// One countdown step of the progress bar, run the same way, with no read to wait for.
void tst_FrmSlideShow::progressTick(frmSlideShow &show)
{
    QMetaObject::invokeMethod(show.slideShow(), "progressStep", Qt::DirectConnection);
}

// Clicks six pixels in from the left, halfway down, so the click lands on the indicator side of a
// radio button whatever its width.
void tst_FrmSlideShow::clickOption(QAbstractButton *option)
{
    QTest::mouseClick(option, Qt::LeftButton, {}, QPoint(6, option->height() / 2));
}

// Sizes and positions are given in twips and converted with twips::, as the form sets them. The
// show starts at index 3, so the total is 10 - 3 = 7 images. The slide timer is armed at 100 ms
// for the first slide while the countdown timer waits for it.
void tst_FrmSlideShow::layout()
{
    auto show = open(10);
    QCOMPARE(show->windowTitle(), QStringLiteral("Fotrina - SlideShow"));
    QCOMPARE(show->size(), twips::size(14700, 10200));
    QCOMPARE(show->windowIcon().pixmap(32).toImage(), appIcon().pixmap(32).toImage());
    QCOMPARE(show->picBoxSlide->geometry(), twips::rect(75, 60, 13515, 9735));
    QCOMPARE(show->fraSlideViewControls->geometry(), twips::rect(13710, 0, 915, 9795));
    QCOMPARE(show->progressbarSlideView->geometry(), twips::rect(270, 315, 315, 3615));
    QCOMPARE(show->progressbarSlideView->orientation(), Qt::Vertical);
    QCOMPARE(show->progressbarSlideView->maximum(), 100);
    QCOMPARE(show->lblSlidesLeftTxt->text(), QStringLiteral("Slides left in show"));
    QCOMPARE(show->lblSlidesLeft->geometry(), twips::rect(90, 1050, 495, 330));
    QCOMPARE(show->lblSlidesLeft->font().pixelSize(), 13);
    QCOMPARE(show->lblSlidesLeft->alignment(), Qt::AlignCenter);
    QVERIFY(show->lblSlidesLeft->text().isEmpty());
    QCOMPARE(show->cmdSlideViewEnd->geometry(), twips::rect(120, 9030, 675, 615));
    QCOMPARE(show->cmdSlideSpeedUp->accessibleName(), QStringLiteral("Speed Up"));
    QCOMPARE(show->cmdSlideShowRestart->accessibleName(), QStringLiteral("Re- Start"));
    // Status bar panel widths in twips, for panels 1 to 5.
    const int widths[5] = {5200, 2000, 3000, 2000, 2000};
    for (int n = 1; n <= 5; ++n)
        QCOMPARE(show->panel(n)->width(), twips::toPixels(widths[n - 1]));
    QCOMPARE(show->sbrSlideShow->geometry(), twips::rect(0, 10200 - 315, 14700, 315));
    // Load wrote panels 1, 3 and 5 and armed the first slide.
    QCOMPARE(show->panel(1)->text(), m_dir->path());
    QCOMPARE(show->panel(3)->text(), QStringLiteral("Total images in show: 7"));
    QCOMPARE(show->panel(5)->text(), QStringLiteral("SlideShow Running"));
    QVERIFY(show->panel(2)->text().isEmpty());
    QVERIFY(show->panel(4)->text().isEmpty());
    QCOMPARE(show->tmrSlideShow->interval(), 100);
    QVERIFY(show->tmrSlideShow->isEnabled());
    QVERIFY(!show->tmrSlideTimeProgressBar->isEnabled());
    QCOMPARE(show->slideShow()->startIndex(), 3);
}

void tst_FrmSlideShow::focusStartsOnStopAndFollowsTheOrder()
{
    auto show = open(10);
    tick(*show); // the next slide is then ten seconds away
    show->show();
    // Made active so that focus and the Tab presses reach this window.
    QApplication::setActiveWindow(show.get());
    QVERIFY(QTest::qWaitForWindowActive(show.get()));
    const QList<QWidget *> order
            = {show->cmdSlideViewEnd,  show->cmdSlidePause, show->cmdSlideSpeedUp,
               show->cmdSlideSlowDown, show->picBoxSlide,   show->cmdSlideShowRestart};
    // Tab moves through the six controls in this order and wraps from Re- Start back to Stop.
    for (QWidget *expected : order) {
        QCOMPARE(show->focusWidget(), expected);
        QTest::keyClick(show->focusWidget(), Qt::Key_Tab);
    }
    QCOMPARE(show->focusWidget(), show->cmdSlideViewEnd);
}

// A show with repeat off, once from the selected picture and once from the first.
void tst_FrmSlideShow::startNoLoop_data()
{
    QTest::addColumn<bool>("fromFirst");
    QTest::addColumn<int>("firstIndex");
    QTest::newRow("at selected") << false << 3;
    QTest::newRow("at first") << true << 0;
}

void tst_FrmSlideShow::startNoLoop()
{
    QFETCH(bool, fromFirst);
    QFETCH(int, firstIndex);
    // Only the first-picture row clicks an option; the selected-picture start is what init leaves
    // the main window with.
    if (fromFirst)
        clickOption(optSlideFirst(*m_main));
    // Repeat starts checked, so this click turns it off.
    QTest::mouseClick(chkSlideRepeat(*m_main), Qt::LeftButton, {}, QPoint(6, 8));
    QVERIFY(!chkSlideRepeat(*m_main)->isChecked());

    auto show = open(10);
    const int total = 10 - firstIndex;
    QCOMPARE(show->panel(3)->text(), QStringLiteral("Total images in show: %1").arg(total));
    // After the slide at index i, 9 - i slides are left: from index 3, pic04 leaves 6 and pic10
    // leaves 0.
    for (int i = firstIndex; i < 10; ++i) {
        QCOMPARE(show->panel(5)->text(), QStringLiteral("SlideShow Running"));
        tick(*show);
        QCOMPARE(show->panel(2)->text(), m_names.at(i));
        QCOMPARE(show->lblSlidesLeft->text(), QString::number(9 - i));
        QCOMPARE(show->panel(4)->text(), QStringLiteral("Delay = 10 sec."));
    }
    // The end is set by the tick that shows the last picture, since panel 5 still read Running
    // just before it.
    QCOMPARE(show->panel(5)->text(), QStringLiteral("SlideShow End"));
    QVERIFY(!show->cmdSlidePause->isEnabled());
    QVERIFY(!show->tmrSlideShow->isEnabled());
    // The last picture stays; the bar runs down once more.
    QVERIFY(show->picBoxSlide->hasPicture());
    QCOMPARE(show->panel(2)->text(), m_names.last());
    QVERIFY(show->tmrSlideTimeProgressBar->isEnabled());
    // The index has run one past the last picture.
    QCOMPARE(show->slideShow()->currentIndex(), 10);
    // The main window's index stays where it was.
    QCOMPARE(m_state->CurrentIndex, 3);
}

// With repeat on, seven ticks show indices 3 to 9. The index then wraps to 0 and slidesLeft to the
// whole list of 10, while the label still shows the 0 left after pic10.
void tst_FrmSlideShow::loopWraps()
{
    QVERIFY(chkSlideRepeat(*m_main)->isChecked());
    auto show = open(10);
    for (int i = 3; i < 10; ++i)
        tick(*show);
    QCOMPARE(show->slideShow()->currentIndex(), 0);
    QCOMPARE(show->slideShow()->slidesLeft(), 10);
    QCOMPARE(show->lblSlidesLeft->text(), QStringLiteral("0"));
    tick(*show);
    QCOMPARE(show->panel(2)->text(), m_names.at(0));
    QCOMPARE(show->lblSlidesLeft->text(), QStringLiteral("9"));
    QCOMPARE(show->panel(5)->text(), QStringLiteral("SlideShow Running"));
    QVERIFY(show->tmrSlideShow->isEnabled());
    // Once slides run, a 10 s delay is a 10000 ms interval.
    QCOMPARE(show->tmrSlideShow->interval(), 10000);
}

// A folder of one picture, which makePictures names pic01.bmp, the same name as m_names.at(0).
// With repeat on, every tick shows it again, the index stays 0 and one slide is left.
void tst_FrmSlideShow::singleFileLoops()
{
    const QString one = QDir(m_dir->path()).filePath(QStringLiteral("one"));
    QVERIFY(QDir().mkdir(one));
    QCOMPARE(makePictures(one, 1).size(), 1);
    QVERIFY(testsupport::openFolder(*m_main, one));
    QCOMPARE(filSelect(*m_main)->count(), 1);
    clickFile(*m_main, 0);
    auto show = open(3);
    for (int i = 0; i < 3; ++i) {
        tick(*show);
        QCOMPARE(show->panel(2)->text(), m_names.at(0));
        QCOMPARE(show->lblSlidesLeft->text(), QStringLiteral("0"));
        QCOMPARE(show->slideShow()->currentIndex(), 0);
        QCOMPARE(show->slideShow()->slidesLeft(), 1);
    }
    QVERIFY(show->tmrSlideShow->isEnabled());
}

// A delay of 0 is raised to 0.1 s: 100 ms a slide, and 100 / 50 = 2 ms per countdown step.
void tst_FrmSlideShow::zeroDelayRunsAtATenth()
{
    auto show = open(0);
    QCOMPARE(show->slideShow()->delay(), 0.1);
    QCOMPARE(show->tmrSlideShow->interval(), 100);
    tick(*show);
    QCOMPARE(show->tmrSlideTimeProgressBar->interval(), 2);
    QVERIFY(show->tmrSlideTimeProgressBar->isEnabled());
    QCOMPARE(show->tmrSlideShow->interval(), 100);
    QCOMPARE(show->panel(4)->text(), QStringLiteral("Delay = 0.1 sec."));
}

// The bar starts at 100 and loses 2 per step, each 10000 / 50 = 200 ms apart. After fifty steps it
// reads 0 but its timer still runs; the fifty-first step finds it empty and stops the timer.
void tst_FrmSlideShow::progressRunsDownInFiftySteps()
{
    auto show = open(10);
    tick(*show);
    QCOMPARE(show->progressValue(), 100.0f);
    QCOMPARE(show->progressbarSlideView->value(), 100);
    QCOMPARE(show->tmrSlideTimeProgressBar->interval(), 200);
    for (int i = 1; i <= 50; ++i) {
        progressTick(*show);
        QCOMPARE(show->progressbarSlideView->value(), 100 - 2 * i);
    }
    QVERIFY(show->tmrSlideTimeProgressBar->isEnabled());
    progressTick(*show);
    QCOMPARE(show->progressValue(), 0.0f);
    QVERIFY(!show->tmrSlideTimeProgressBar->isEnabled());
    // The next slide fills it again.
    tick(*show);
    QCOMPARE(show->progressbarSlideView->value(), 100);
    QVERIFY(show->tmrSlideTimeProgressBar->isEnabled());
}

void tst_FrmSlideShow::pauseAndRestart_data()
{
    // Actions: p Pause/Run, r Re-Start, t the next slide, e slides until the
    // end of a show without loop, k a countdown step.
    QTest::addColumn<QString>("actions");
    // caption and greyFace are the Pause button's text and whether its face is drawn grey.
    // showPaused is an int because it is compared with int(isPaused()).
    QTest::addColumn<QString>("caption");
    QTest::addColumn<bool>("greyFace");
    QTest::addColumn<bool>("pauseEnabled");
    QTest::addColumn<QString>("panel5");
    QTest::addColumn<int>("showPaused");
    QTest::addColumn<bool>("slideTimer");
    QTest::addColumn<bool>("progressTimer");
    QTest::addColumn<bool>("barEnabled");
    QTest::addColumn<int>("barValue");

    const QString running = QStringLiteral("SlideShow Running");
    const QString paused = QStringLiteral("SlideShow Paused");
    const QString end = QStringLiteral("SlideShow End");
    const QString pause = QStringLiteral("Pause");
    const QString run = QStringLiteral("Run");
    // t then k leaves the bar at 100 - 2 = 98. Pausing stops both timers and disables the bar.
    QTest::newRow("pause") << "tkp" << run << true << true << paused << 1 << false << false << false
                           << 98;
    QTest::newRow("pause, resume: the bar goes on")
            << "tkpp" << pause << false << true << running << 0 << true << true << true << 98;
    // Re-Start after a pause runs the show again but leaves the countdown off. In the next row,
    // the following slide restarts the countdown at 100, yet the bar stays disabled.
    QTest::newRow("pause, restart: bar stays off")
            << "tkpr" << pause << false << true << running << 0 << true << false << false << 98;
    QTest::newRow("pause, restart, next slide")
            << "tkprt" << pause << false << true << running << 0 << true << true << false << 100;
    // e with repeat off: at the end Pause is disabled while the last countdown still runs.
    QTest::newRow("end") << "e" << pause << false << false << end << 0 << false << true << true
                         << 100;
    QTest::newRow("end, restart") << "er" << pause << false << true << running << 0 << true << true
                                  << true << 100;
    QTest::newRow("restart while running")
            << "tr" << pause << false << true << running << 0 << true << true << true << 100;
}

void tst_FrmSlideShow::pauseAndRestart()
{
    QFETCH(QString, actions);
    // Repeat is turned off so that e reaches an end.
    QTest::mouseClick(chkSlideRepeat(*m_main), Qt::LeftButton, {}, QPoint(6, 8));
    auto show = open(10);
    // Shown, so that the button is polished as on screen; the handlers are
    // run by hand and the event loop does not run meanwhile.
    show->show();
    for (const QChar action : actions) {
        switch (action.toLatin1()) {
        case 'p':
            QTest::mouseClick(show->cmdSlidePause, Qt::LeftButton);
            break;
        case 'r':
            QTest::mouseClick(show->cmdSlideShowRestart, Qt::LeftButton);
            break;
        case 't':
            tick(*show);
            break;
        case 'k':
            progressTick(*show);
            break;
        case 'e':
            while (show->tmrSlideShow->isEnabled())
                tick(*show);
            break;
        }
    }
    QTEST(show->cmdSlidePause->text(), "caption");
    QFETCH(bool, greyFace);
    // The face as drawn, beside the caption.
    const QImage drawn = show->cmdSlidePause->grab().toImage();
    const QColor face = drawn.pixelColor(4, drawn.height() / 2);
    // 224,224,224 is the grey face expected while paused. Any other face must come with no style
    // sheet on the button.
    if (greyFace) {
        QCOMPARE(face, QColor(224, 224, 224));
    } else {
        QVERIFY(show->cmdSlidePause->styleSheet().isEmpty());
        QVERIFY(face != QColor(224, 224, 224));
    }
    // Its caption keeps the window's font through the change of face.
    QCOMPARE(show->cmdSlidePause->font(), show->cmdSlideShowRestart->font());
    QTEST(show->cmdSlidePause->isEnabled(), "pauseEnabled");
    QTEST(show->panel(5)->text(), "panel5");
    QTEST(int(show->slideShow()->isPaused()), "showPaused");
    QTEST(show->tmrSlideShow->isEnabled(), "slideTimer");
    QTEST(show->tmrSlideTimeProgressBar->isEnabled(), "progressTimer");
    QTEST(show->progressbarSlideView->isEnabled(), "barEnabled");
    QTEST(show->progressbarSlideView->value(), "barValue");
    if (actions.endsWith(QLatin1Char('r'))) {
        // Re-Start goes back to where the show began, a full delay away.
        QCOMPARE(show->slideShow()->currentIndex(), 3);
        QCOMPARE(show->slideShow()->slidesLeft(), 7);
        QCOMPARE(show->tmrSlideShow->interval(), 10000);
        // The first tick after Re-Start shows the start picture, pic04, again and leaves 6.
        tick(*show);
        QCOMPARE(show->panel(2)->text(), m_names.at(3));
        QCOMPARE(show->lblSlidesLeft->text(), QStringLiteral("6"));
    }
}

void tst_FrmSlideShow::speedAndSlow_data()
{
    // Actions: f faster (Speed Up), s slower (Slow Down).
    QTest::addColumn<double>("delay");
    QTest::addColumn<QString>("actions");
    QTest::addColumn<double>("expected");
    QTest::addColumn<bool>("speedEnabled");
    QTest::addColumn<bool>("slowEnabled");
    // Speed Up takes a second off and Slow Down adds one. Speed Up stops at 1 and is then
    // disabled; Slow Down stops at 60 and is then disabled. A delay of 0 opens as 0.1, so Speed Up
    // lifts it to 1 and Slow Down makes it 1.1.
    QTest::newRow("10 faster") << 10.0 << "f" << 9.0 << true << true;
    QTest::newRow("2 faster stops at 1") << 2.0 << "f" << 1.0 << false << true;
    QTest::newRow("2 faster, slower") << 2.0 << "fs" << 2.0 << true << true;
    QTest::newRow("0.1 faster is raised to 1") << 0.0 << "f" << 1.0 << false << true;
    QTest::newRow("0.1 slower") << 0.0 << "s" << 1.1 << true << true;
    QTest::newRow("60 slower stays 60") << 60.0 << "s" << 60.0 << true << false;
    QTest::newRow("59 slower reaches 60") << 59.0 << "s" << 60.0 << true << false;
    QTest::newRow("60 slower, faster") << 60.0 << "sf" << 59.0 << true << true;
    QTest::newRow("1 faster stays 1") << 1.0 << "f" << 1.0 << false << true;
}

void tst_FrmSlideShow::speedAndSlow()
{
    QFETCH(double, delay);
    QFETCH(QString, actions);
    auto show = open(delay);
    // Both start enabled whatever the delay.
    QVERIFY(show->cmdSlideSpeedUp->isEnabled());
    QVERIFY(show->cmdSlideSlowDown->isEnabled());
    for (const QChar action : actions) {
        QPushButton *b
                = action == QLatin1Char('f') ? show->cmdSlideSpeedUp : show->cmdSlideSlowDown;
        // Each click must land on an enabled button, since a disabled one ignores it.
        QVERIFY(b->isEnabled());
        QTest::mouseClick(b, Qt::LeftButton);
    }
    QTEST(show->slideShow()->delay(), "expected");
    QTEST(show->cmdSlideSpeedUp->isEnabled(), "speedEnabled");
    QTEST(show->cmdSlideSlowDown->isEnabled(), "slowEnabled");
}

// Slow Down changes the delay at once, but panel 4 and both intervals follow only at the next
// slide: 1.1 s gives 1100 ms and 1100 / 50 = 22 ms per step.
void tst_FrmSlideShow::newDelayShowsAtTheNextSlide()
{
    auto show = open(0);
    tick(*show);
    QTest::mouseClick(show->cmdSlideSlowDown, Qt::LeftButton);
    QCOMPARE(show->panel(4)->text(), QStringLiteral("Delay = 0.1 sec."));
    QCOMPARE(show->tmrSlideShow->interval(), 100);
    tick(*show);
    QCOMPARE(show->panel(4)->text(), QStringLiteral("Delay = 1.1 sec."));
    QCOMPARE(show->tmrSlideShow->interval(), 1100);
    QCOMPARE(show->tmrSlideTimeProgressBar->interval(), 22);
}

void tst_FrmSlideShow::closingRestoresTheMainWindow_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("Stop") << QStringLiteral("stop");
    QTest::newRow("title bar") << QStringLiteral("close");
    QTest::newRow("Escape") << QStringLiteral("escape");
}

// Each way of closing must hide the window, stop both timers and leave the main window's own index
// at 3.
void tst_FrmSlideShow::closingRestoresTheMainWindow()
{
    QFETCH(QString, how);
    auto show = open(10);
    tick(*show);
    show->show();
    QVERIFY(QTest::qWaitForWindowExposed(show.get()));
    // One tick showed index 3; three more show 4 to 6, so the next index is 7.
    for (int i = 0; i < 3; ++i)
        tick(*show);
    QCOMPARE(show->slideShow()->currentIndex(), 7);
    QCOMPARE(m_state->CurrentIndex, 3);
    if (how == QLatin1String("stop"))
        QTest::mouseClick(show->cmdSlideViewEnd, Qt::LeftButton);
    else if (how == QLatin1String("close"))
        QVERIFY(show->close());
    else
        QTest::keyClick(show.get(), Qt::Key_Escape);
    QVERIFY(!show->isVisible());
    QCOMPARE(m_state->CurrentIndex, 3);
    QVERIFY(!show->tmrSlideShow->isEnabled());
    QVERIFY(!show->tmrSlideTimeProgressBar->isEnabled());
    // The main window steps on from the picture it shows.
    QTest::mouseClick(cmdNext(*m_main), Qt::LeftButton);
    QVERIFY(pictureShown(m_main->mainDisplay()));
    QCOMPARE(m_main->panel(2)->text(), m_names.at(4));
}

// 1500 random draws must each name one of the ten pictures and keep the next index within 0 to 9.
// Between them they must hit all ten, with the show still running.
void tst_FrmSlideShow::randomStaysInsideTheNames()
{
    clickOption(optSlideRandom(*m_main));
    auto show = open(10);
    QSet<QString> seen;
    for (int i = 0; i < 1500; ++i) {
        tick(*show);
        const QString shown = show->panel(2)->text();
        QVERIFY2(m_names.contains(shown), qPrintable(shown));
        seen.insert(shown);
        const qint64 next = show->slideShow()->currentIndex();
        QVERIFY(next >= 0 && next < 10);
    }
    QCOMPARE(seen.size(), 10);
    QVERIFY(show->tmrSlideShow->isEnabled());
}

// Two shows of 30 random slides each must not draw the same sequence of names.
void tst_FrmSlideShow::randomDrawsAFreshSequenceEachShow()
{
    clickOption(optSlideRandom(*m_main));
    QStringList sequences;
    for (int round = 0; round < 2; ++round) {
        auto show = open(10);
        QString drawn;
        for (int i = 0; i < 30; ++i) {
            tick(*show);
            drawn += show->panel(2)->text();
        }
        sequences.append(drawn);
        show->close();
    }
    QVERIFY(sequences.at(0) != sequences.at(1));
}

// pic05.bmp (index 4) is overwritten with text before the show opens. The first tick shows pic04,
// the second fails on pic05 and the third shows pic06.
void tst_FrmSlideShow::brokenPictureLeavesTheSlideBlack()
{
    QFile broken(QDir(m_dir->path()).filePath(m_names.at(4)));
    QVERIFY(broken.open(QIODevice::WriteOnly | QIODevice::Truncate));
    broken.write("not a picture");
    broken.close();
    auto show = open(10);
    tick(*show);
    QVERIFY(show->picBoxSlide->hasPicture());
    tick(*show);
    // The broken slide empties the box and names the file in panel 2, yet it is still counted: 5
    // left after it.
    QVERIFY(!show->picBoxSlide->hasPicture());
    QVERIFY2(show->panel(2)->text().startsWith(QStringLiteral("Cannot show pic05.bmp: ")),
             qPrintable(show->panel(2)->text()));
    QCOMPARE(show->lblSlidesLeft->text(), QStringLiteral("5"));
    tick(*show);
    QVERIFY(show->picBoxSlide->hasPicture());
    QCOMPARE(show->panel(2)->text(), m_names.at(5));
}

// A service of the test's own, whose reads all wait at closed gates, shows what a slide does while
// its picture is not yet read.
void tst_FrmSlideShow::lateSlideKeepsTheSlideBeforeUnderABusyCursor()
{
    GatedDecoder gates;
    PictureService service(nullptr, gates.decoder());
    frmSlideShow show(service, slideShowSetupWith(*m_main, 10), nullptr);
    show.Form_Load();
    show.show();
    QVERIFY(QTest::qWaitForWindowExposed(&show));
    QMetaObject::invokeMethod(show.slideShow(), "nextSlide", Qt::DirectConnection);
    // Not read yet: nothing is counted or shown, the timer waits, and the
    // whole window says it is busy.
    QVERIFY(show.slideShow()->isLate());
    QVERIFY(!show.tmrSlideShow->isEnabled());
    QVERIFY(show.lblSlidesLeft->text().isEmpty());
    QVERIFY(show.panel(2)->text().isEmpty());
    QVERIFY(show.panel(4)->text().isEmpty());
    // QTRY_COMPARE runs the event loop until the cursor changes or the wait runs out.
    QTRY_COMPARE(show.cursor().shape(), Qt::BusyCursor);
    QCOMPARE(show.cmdSlideViewEnd->cursor().shape(), Qt::BusyCursor);
    // Every file's gate is opened, whichever file the service reads, so the late slide and any
    // read after it go through.
    for (const QString &name : std::as_const(m_names))
        gates.open(QDir(m_dir->path()).filePath(name));
    QVERIFY(pictureShown(show.slideDisplay()));
    QCOMPARE(show.cursor().shape(), Qt::ArrowCursor);
    QCOMPARE(show.panel(2)->text(), m_names.at(3));
    QCOMPARE(show.lblSlidesLeft->text(), QStringLiteral("6"));
    QCOMPARE(show.progressbarSlideView->value(), 100);
    QCOMPARE(show.panel(4)->text(), QStringLiteral("Delay = 10 sec."));
    QVERIFY(show.tmrSlideShow->isEnabled());
    // The window is closed and every read is let finish while the service and the gates still
    // exist; locals are destroyed in reverse order of declaration.
    show.close();
    service.finishAllReads();
}

void tst_FrmSlideShow::lateSlideShowsItsFirstPassUntilItsPictureComes()
{
    GatedDecoder gates;
    // pic04's read sends a red first pass before it waits at its gate.
    gates.sendEarly(QDir(m_dir->path()).filePath(m_names.at(3)));
    PictureService service(nullptr, gates.decoder());
    frmSlideShow show(service, slideShowSetupWith(*m_main, 10), nullptr);
    show.Form_Load();
    show.show();
    QVERIFY(QTest::qWaitForWindowExposed(&show));
    // The first pass is waited for before nextSlide runs, so pic04's read has already begun by
    // then.
    QVERIFY(gates.earlySent());
    QMetaObject::invokeMethod(show.slideShow(), "nextSlide", Qt::DirectConnection);
    // Its first pass (red) fills the box; the rest waits for the picture.
    QTRY_VERIFY(show.picBoxSlide->hasPicture());
    // The centre pixel of the drawn box tells the passes apart: red while only the first pass is
    // in, green once the decoder returns.
    const auto centre = [&show] {
        const QImage shown = show.picBoxSlide->renderDrawingArea();
        return shown.pixelColor(shown.rect().center());
    };
    QCOMPARE(centre(), QColor(Qt::red));
    QVERIFY(show.slideShow()->isLate());
    QVERIFY(!show.tmrSlideShow->isEnabled());
    QVERIFY(show.lblSlidesLeft->text().isEmpty());
    QVERIFY(show.panel(2)->text().isEmpty());
    QTRY_COMPARE(show.cursor().shape(), Qt::BusyCursor);

    for (const QString &name : std::as_const(m_names))
        gates.open(QDir(m_dir->path()).filePath(name));
    QVERIFY(pictureShown(show.slideDisplay()));
    QCOMPARE(centre(), QColor(Qt::green));
    QCOMPARE(show.cursor().shape(), Qt::ArrowCursor);
    QCOMPARE(show.panel(2)->text(), m_names.at(3));
    QCOMPARE(show.lblSlidesLeft->text(), QStringLiteral("6"));
    QCOMPARE(show.progressbarSlideView->value(), 100);
    QVERIFY(show.tmrSlideShow->isEnabled());
    show.close();
    service.finishAllReads();
}

void tst_FrmSlideShow::staleCountRunsOverTheCopiedNames()
{
    // Ten BMP and three JPEG files; a click copies all thirteen names.
    const QString more = QDir(m_dir->path()).filePath(QStringLiteral("more"));
    QVERIFY(QDir().mkdir(more));
    QCOMPARE(makePictures(more).size(), 10);
    for (int i = 1; i <= 3; ++i) {
        QImage image(20, 20, QImage::Format_RGB32);
        image.fill(Qt::white);
        QVERIFY(image.save(QDir(more).filePath(QStringLiteral("z%1.jpg").arg(i)), "JPEG"));
    }
    QVERIFY(testsupport::openFolder(*m_main, more));
    clickFile(*m_main, 0);
    // The table holds 14 entries for the thirteen files clicked through.
    QCOMPARE(m_state->ImageNames.size(), 14);
    const QStringList copied = m_state->ImageNames;
    // SET without JPEG counts ten, but the names stay as copied.
    QTest::mouseClick(chkFormatJpgJpeg(*m_main), Qt::LeftButton, {}, QPoint(6, 6));
    QTest::mouseClick(cmdFormatSet(*m_main), Qt::LeftButton);
    QVERIFY(testsupport::waitForFileList(*m_main));
    // The list now counts only the ten BMP files, while the copied names still include the JPEG
    // files.
    QCOMPARE(m_state->ImageCount, 10);
    QVERIFY(cmdSlideShow(*m_main)->isEnabled());

    clickOption(optSlideFirst(*m_main));
    QTest::mouseClick(chkSlideRepeat(*m_main), Qt::LeftButton, {}, QPoint(6, 8));
    // From the first, without repeat, the show counts and runs over all 13 copied names in order,
    // not over the 10 the list now shows.
    auto show = open(10);
    QCOMPARE(show->panel(3)->text(), QStringLiteral("Total images in show: 13"));
    for (int i = 0; i < 13; ++i) {
        tick(*show);
        QCOMPARE(show->panel(2)->text(), copied.at(i));
    }
    QCOMPARE(show->panel(5)->text(), QStringLiteral("SlideShow End"));

    // A count larger than the names: the show still ends with the last name.
    m_state->ImageCount = 40;
    QTest::mouseClick(show->cmdSlideShowRestart, Qt::LeftButton);
    // slidesLeft is held to the 13 names, not the count of 40.
    QCOMPARE(show->slideShow()->slidesLeft(), 13);
    while (show->tmrSlideShow->isEnabled()) {
        tick(*show);
        // No slide reaches past the names to one that is not there.
        QVERIFY(!show->panel(2)->text().startsWith(QStringLiteral("Cannot show")));
    }
    QCOMPARE(show->slideShow()->currentIndex(), 13);
}

// Random order over an empty table. Each tick reports it cannot show, leaves the box empty and
// keeps the index at 0.
void tst_FrmSlideShow::emptyTableNeverReadsOutside()
{
    clickOption(optSlideRandom(*m_main));
    m_state->ImageNames.clear();
    auto show = open(10);
    for (int i = 0; i < 5; ++i) {
        tick(*show);
        QVERIFY(show->panel(2)->text().startsWith(QStringLiteral("Cannot show")));
        QVERIFY(!show->picBoxSlide->hasPicture());
        QCOMPARE(show->slideShow()->currentIndex(), 0);
    }
}

// Here the timers fire on their own. From the first, without repeat, at 0.1 s a slide, the ten
// slides end well inside the 30 s wait.
void tst_FrmSlideShow::realTimersRunTheShowToItsEnd()
{
    clickOption(optSlideFirst(*m_main));
    QTest::mouseClick(chkSlideRepeat(*m_main), Qt::LeftButton, {}, QPoint(6, 8));
    auto show = open(0);
    show->show();
    QTRY_COMPARE_WITH_TIMEOUT(show->panel(5)->text(), QStringLiteral("SlideShow End"), 30000);
    // The last picture's read may still be arriving when panel 5 changes, so it is waited for
    // before panel 2 is checked.
    QVERIFY(pictureShown(show->slideDisplay()));
    QCOMPARE(show->panel(2)->text(), m_names.last());
    QCOMPARE(show->lblSlidesLeft->text(), QStringLiteral("0"));
    // The bar runs down and its timer stops itself.
    QTRY_VERIFY_WITH_TIMEOUT(!show->tmrSlideTimeProgressBar->isEnabled(), 30000);
    QCOMPARE(show->progressbarSlideView->value(), 0);
}

// What a screen reader gets: buttons named by the caption they show now,
// the count of slides left, every status panel; and no maximise button, which
// would do nothing on a window of fixed size.
void tst_FrmSlideShow::screenReadersFollowTheShow()
{
    auto show = open(10);
    QVERIFY(!(show->windowFlags() & Qt::WindowMaximizeButtonHint));
    QVERIFY(show->windowFlags() & Qt::WindowMinimizeButtonHint);
    // The first tick shows pic04 with 6 left; the second shows pic05 with 5.
    tick(*show);
    QAccessibleInterface *pause = QAccessible::queryAccessibleInterface(show->cmdSlidePause);
    QCOMPARE(pause->text(QAccessible::Name), QStringLiteral("Pause"));
    QTest::mouseClick(show->cmdSlidePause, Qt::LeftButton);
    QCOMPARE(show->cmdSlidePause->text(), QStringLiteral("Run"));
    QCOMPARE(pause->text(QAccessible::Name), QStringLiteral("Run"));
    QTest::mouseClick(show->cmdSlidePause, Qt::LeftButton);
    QCOMPARE(pause->text(QAccessible::Name), QStringLiteral("Pause"));

    QAccessibleInterface *left = QAccessible::queryAccessibleInterface(show->lblSlidesLeft);
    QCOMPARE(left->text(QAccessible::Name), QStringLiteral("6"));
    QCOMPARE(left->text(QAccessible::Description), QStringLiteral("Slides left in show"));
    tick(*show);
    QCOMPARE(left->text(QAccessible::Name), QStringLiteral("5"));

    // Panel 1 holds the folder path, so it is read back rather than written out.
    const QStringList panels {show->panel(1)->text(), QStringLiteral("pic05.bmp"),
                              QStringLiteral("Total images in show: 7"),
                              QStringLiteral("Delay = 10 sec."),
                              QStringLiteral("SlideShow Running")};
    for (int n = 1; n <= 5; ++n) {
        QAccessibleInterface *panel = QAccessible::queryAccessibleInterface(show->panel(n));
        QVERIFY(panel);
        QCOMPARE(panel->text(QAccessible::Name), panels.at(n - 1));
        // Each panel must sit in the accessibility tree under a parent.
        QVERIFY(panel->parent());
    }
}

// Creates the QApplication the widgets need and runs every private slot as a test, with init and
// cleanup around each one.
QTEST_MAIN(tst_FrmSlideShow)
#include "tst_frmslideshow.moc"
