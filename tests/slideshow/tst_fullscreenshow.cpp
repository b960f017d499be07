// The slideshow on the whole screen and back, on a screen of 1600 x 1000,
// larger than the window: F11, a double-click, Escape, the controls out of
// sight and back, the slides fitted and read for the larger box, and the
// show going on all the while.

#include "slideshowfixture.h"
#include "testsupport.h"

#include "app/viewerstate.h"
#include "base/twips.h"
#include "display/picturebox.h"
#include "display/picturedisplay.h"
#include "display/pictureservice.h"
#include "maincontrols.h"
#include "slideshow/frmslideshow.h"
#include "slideshow/showtimer.h"
#include "slideshow/slideshow.h"

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStatusBar>
#include <QStyleFactory>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

const QRect Screen(0, 0, 1600, 1000);

// What the window shows at a point, as painted.
QColor colourAt(QWidget *window, QPoint at)
{
    return window->grab(QRect(at, QSize(1, 1))).toImage().pixelColor(0, 0);
}

void sendKey(Qt::Key key)
{
    // To the widget with the focus, as the keyboard does.
    QTest::keyClick(QApplication::focusWidget(), key);
}

} // namespace

class tst_FullScreenShow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void f11FillsTheScreenAndEscapeComesBack();
    void doubleClickGoesInAndOut();
    void controlsComeWithTheMouseAndGoAfterAWhile();
    void theShowGoesOnInFullScreen();
    void stopAndKeysWorkWhileTheControlsAreOutOfSight();
    void realTimersRunTheShowToItsEndInFullScreen();

private:
    std::unique_ptr<frmSlideShow> openShown(double delay);
    static void tick(frmSlideShow &show);
    static void waitForFullScreen(frmSlideShow &show, bool on);

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<ViewerState> m_state;
    std::unique_ptr<frmMain> m_main;
};

void tst_FullScreenShow::initTestCase()
{
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QCOMPARE(QGuiApplication::primaryScreen()->geometry(), Screen);
}

void tst_FullScreenShow::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // Reduced in the window and on the screen; small enough for both; wide.
    // Reduced while read (more pixels than the screen paints), so that what
    // is read for the window and for the screen differ.
    testsupport::writePicture(m_dir->path(), QStringLiteral("p1.jpg"), {1800, 1200}, Qt::red);
    testsupport::writePicture(m_dir->path(), QStringLiteral("p2.bmp"), {300, 200}, Qt::green);
    testsupport::writePicture(m_dir->path(), QStringLiteral("p3.jpg"), {2400, 480}, Qt::blue);
    m_state = std::make_unique<ViewerState>();
    m_main = std::make_unique<frmMain>(*m_state);
    m_main->Form_Load();
    QVERIFY(QTest::qWaitForWindowExposed(m_main.get()));
    QVERIFY(testsupport::openFolder(*m_main, m_dir->path()));
    clickFile(*m_main, 0);
}

void tst_FullScreenShow::cleanup()
{
    m_main.reset();
    m_state.reset();
    m_dir.reset();
}

std::unique_ptr<frmSlideShow> tst_FullScreenShow::openShown(double delay)
{
    // As Start SlideShow does, without the modal loop.
    auto show = std::make_unique<frmSlideShow>(m_main->pictures(),
                                               slideShowSetupWith(*m_main, delay), m_main.get());
    show->Form_Load();
    // A show ticked by hand: the first slide's real tick a tenth of a
    // second on would come before the test's own on a busy machine.
    if (delay >= 1)
        show->tmrSlideShow->setEnabled(false);
    show->show();
    QApplication::setActiveWindow(show.get());
    if (!QTest::qWaitForWindowActive(show.get()))
        qFatal("the slideshow window is not active");
    return show;
}

void tst_FullScreenShow::tick(frmSlideShow &show)
{
    QMetaObject::invokeMethod(show.slideShow(), "nextSlide", Qt::DirectConnection);
    show.slideDisplay()->service().finishAllReads();
}

void tst_FullScreenShow::waitForFullScreen(frmSlideShow &show, bool on)
{
    const QSize wanted = on ? Screen.size() : frmSlideShow::WindowSize;
    QVERIFY(QTest::qWaitFor([&] { return show.size() == wanted; }));
    // The slide read again for the box it is in now.
    show.slideDisplay()->service().finishAllReads();
    QCoreApplication::processEvents();
}

void tst_FullScreenShow::f11FillsTheScreenAndEscapeComesBack()
{
    auto show = openShown(10);
    tick(*show);
    PictureBox *box = show->picBoxSlide;
    const QRectF inWindow = box->pictureRect();
    const QSize readForWindow = box->pictureSize();
    QCOMPARE(show->panel(2)->text(), QStringLiteral("p1.jpg"));
    QCOMPARE(QApplication::focusWidget(), show->cmdSlideViewEnd);

    sendKey(Qt::Key_F11);
    QVERIFY(show->isFullScreenShow());
    waitForFullScreen(*show, true);
    QCOMPARE(show->geometry(), Screen);
    QCOMPARE(box->geometry(), Screen);
    QCOMPARE(box->contentsRect(), Screen); // no border
    // Reduce only, centred: the 3:2 picture is as high as the screen, black
    // on both sides, and keeps its shape.
    const QRectF full = box->pictureRect();
    QVERIFY2(qAbs(full.height() - 1000) <= 1, qPrintable(QString::number(full.height())));
    QVERIFY(qAbs(full.left() - (1600 - full.right())) <= 1);
    QVERIFY(qAbs(full.width() / full.height() - inWindow.width() / inWindow.height()) < 0.01);
    // Read for the larger box, not stretched from the window's slide.
    QVERIFY(qAbs(box->pictureSize().height() - 1000) <= 1);
    QVERIFY(qAbs(box->pictureSize().width() - full.width()) <= 1);
    const int y = 500;
    QCOMPARE(colourAt(show.get(), QPoint(int(full.left()) - 20, y)), QColor(Qt::black));
    QVERIFY(testsupport::similar(colourAt(show.get(), QPoint(800, y)), Qt::red, 24));
    // The controls are in sight for now, over the slide on the right, and
    // the status bar along the bottom.
    QVERIFY(show->controlsInSight());
    QCOMPARE(show->fraSlideViewControls->geometry().topRight(), QPoint(1599, 0));
    QCOMPARE(show->sbrSlideShow->geometry(), QRect(0, 1000 - 21, 1600, 21));
    QCOMPARE(show->childAt(show->cmdSlideViewEnd->mapTo(show.get(), QPoint(5, 5))),
             show->cmdSlideViewEnd);
    // The show is not touched.
    QCOMPARE(show->panel(5)->text(), QStringLiteral("SlideShow Running"));
    QVERIFY(show->tmrSlideShow->isEnabled());

    // Escape: back to the window as it was, the show still running.
    sendKey(Qt::Key_Escape);
    QVERIFY(!show->isFullScreenShow());
    waitForFullScreen(*show, false);
    QVERIFY(show->isVisible());
    QCOMPARE(show->size(), frmSlideShow::WindowSize);
    QCOMPARE(box->geometry(), twips::rect(75, 60, 13515, 9735));
    QCOMPARE(box->contentsRect(), box->rect().adjusted(2, 2, -2, -2));
    QCOMPARE(show->fraSlideViewControls->geometry(), twips::rect(13710, 0, 915, 9795));
    QCOMPARE(show->sbrSlideShow->geometry(), twips::rect(0, 10200 - 315, 14700, 315));
    QCOMPARE(box->pictureRect(), inWindow);
    QCOMPARE(box->pictureSize(), readForWindow);
    QCOMPARE(show->minimumSize(), frmSlideShow::WindowSize);
    QCOMPARE(show->maximumSize(), frmSlideShow::WindowSize);
    QCOMPARE(show->panel(5)->text(), QStringLiteral("SlideShow Running"));
    QVERIFY(show->tmrSlideShow->isEnabled());
    QCOMPARE(show->cursor().shape(), Qt::ArrowCursor);

    // F11 again goes in and out; in the window Escape ends the show.
    sendKey(Qt::Key_F11);
    waitForFullScreen(*show, true);
    sendKey(Qt::Key_F11);
    waitForFullScreen(*show, false);
    QVERIFY(show->isVisible());
    sendKey(Qt::Key_Escape);
    QVERIFY(!show->isVisible());
    QVERIFY(!show->tmrSlideShow->isEnabled());
}

void tst_FullScreenShow::doubleClickGoesInAndOut()
{
    auto show = openShown(10);
    tick(*show);
    QTest::mouseDClick(show->picBoxSlide, Qt::LeftButton, {}, QPoint(100, 100));
    QVERIFY(show->isFullScreenShow());
    waitForFullScreen(*show, true);
    QCOMPARE(show->picBoxSlide->geometry(), Screen);
    QTest::mouseDClick(show->picBoxSlide, Qt::LeftButton, {}, QPoint(800, 500));
    QVERIFY(!show->isFullScreenShow());
    waitForFullScreen(*show, false);
    QCOMPARE(show->picBoxSlide->geometry(), twips::rect(75, 60, 13515, 9735));
    // A double-click on a button is no way in.
    QTest::mouseDClick(show->cmdSlideSpeedUp, Qt::LeftButton);
    QVERIFY(!show->isFullScreenShow());
}

void tst_FullScreenShow::controlsComeWithTheMouseAndGoAfterAWhile()
{
    auto show = openShown(10);
    tick(*show);
    sendKey(Qt::Key_F11);
    waitForFullScreen(*show, true);
    const QPoint stop = show->cmdSlideViewEnd->mapTo(show.get(), QPoint(10, 10));
    const QPoint status = QPoint(20, 990);
    QVERIFY(colourAt(show.get(), stop) != QColor(Qt::black));
    QVERIFY(colourAt(show.get(), status) != QColor(Qt::black));

    // Two seconds later they are gone, and so is the mouse's arrow: all black.
    QTRY_VERIFY_WITH_TIMEOUT(!show->controlsInSight(), 5000);
    QCOMPARE(colourAt(show.get(), stop), QColor(Qt::black));
    QCOMPARE(colourAt(show.get(), status), QColor(Qt::black));
    QCOMPARE(show->childAt(stop), show->picBoxSlide);
    QCOMPARE(show->cursor().shape(), Qt::BlankCursor);

    // The mouse moves over the slide: back for two seconds.
    // (To the show's own window: the main window lies under it.)
    QTest::mouseMove(show->windowHandle(), QPoint(700, 400));
    QTest::mouseMove(show->windowHandle(), QPoint(710, 410));
    QVERIFY(show->controlsInSight());
    QVERIFY(colourAt(show.get(), stop) != QColor(Qt::black));
    QCOMPARE(show->childAt(stop), show->cmdSlideViewEnd);
    QCOMPARE(show->cursor().shape(), Qt::ArrowCursor);
    QTRY_VERIFY_WITH_TIMEOUT(!show->controlsInSight(), 5000);

    // A key brings them back too.
    sendKey(Qt::Key_Tab);
    QVERIFY(show->controlsInSight());
    QCOMPARE(QApplication::focusWidget(), show->cmdSlidePause);
}

void tst_FullScreenShow::theShowGoesOnInFullScreen()
{
    auto show = openShown(10);
    sendKey(Qt::Key_F11);
    waitForFullScreen(*show, true);
    // The first slide comes on the full screen, read for it.
    tick(*show);
    PictureBox *box = show->picBoxSlide;
    QCOMPARE(show->panel(2)->text(), QStringLiteral("p1.jpg"));
    QVERIFY(qAbs(box->pictureSize().height() - 1000) <= 1);
    QCOMPARE(show->lblSlidesLeft->text(), QStringLiteral("2"));
    QCOMPARE(show->progressbarSlideView->value(), 100);
    QCOMPARE(show->tmrSlideShow->interval(), 10000);
    QVERIFY(show->tmrSlideTimeProgressBar->isEnabled());

    // A small picture keeps its size, centred on the screen.
    tick(*show);
    QCOMPARE(show->panel(2)->text(), QStringLiteral("p2.bmp"));
    const QRectF small = box->pictureRect();
    QVERIFY(small.width() < 600 && small.height() < 400);
    QVERIFY(qAbs(small.center().x() - 800) <= 1 && qAbs(small.center().y() - 500) <= 1);
    QVERIFY(testsupport::similar(colourAt(show.get(), small.center().toPoint()), Qt::green, 24));
    QCOMPARE(colourAt(show.get(), QPoint(int(small.left()) - 5, 500)), QColor(Qt::black));

    // A wide one is as wide as the screen.
    tick(*show);
    QCOMPARE(show->panel(2)->text(), QStringLiteral("p3.jpg"));
    QVERIFY(qAbs(box->pictureRect().width() - 1600) <= 1);
    QVERIFY(qAbs(box->pictureSize().width() - 1600) <= 1);
    QCOMPARE(colourAt(show.get(), QPoint(800, 100)), QColor(Qt::black));

    // Pause and the countdown bar as in the window.
    QTest::mouseClick(show->cmdSlidePause, Qt::LeftButton);
    QCOMPARE(show->panel(5)->text(), QStringLiteral("SlideShow Paused"));
    QVERIFY(!show->tmrSlideShow->isEnabled());
    QTest::mouseClick(show->cmdSlidePause, Qt::LeftButton);
    QVERIFY(show->tmrSlideShow->isEnabled());
    // Back in the window the slide on screen is fitted and read for it.
    sendKey(Qt::Key_F11);
    waitForFullScreen(*show, false);
    QVERIFY(box->pictureRect().width() <= 902);
    QVERIFY(qAbs(box->pictureSize().width() - box->pictureRect().width()) <= 1);
    QCOMPARE(show->panel(2)->text(), QStringLiteral("p3.jpg"));
}

void tst_FullScreenShow::stopAndKeysWorkWhileTheControlsAreOutOfSight()
{
    auto show = openShown(10);
    tick(*show);
    sendKey(Qt::Key_F11);
    waitForFullScreen(*show, true);
    QTRY_VERIFY_WITH_TIMEOUT(!show->controlsInSight(), 5000);
    // The focus stayed on Stop; Escape left the show running, Space stops it.
    QCOMPARE(QApplication::focusWidget(), show->cmdSlideViewEnd);
    sendKey(Qt::Key_Space);
    QVERIFY(!show->isVisible());
    QVERIFY(!show->tmrSlideShow->isEnabled());
    QVERIFY(!show->tmrSlideTimeProgressBar->isEnabled());
    QCOMPARE(m_state->CurrentIndex, 0);
}

void tst_FullScreenShow::realTimersRunTheShowToItsEndInFullScreen()
{
    QTest::mouseClick(chkSlideRepeat(*m_main), Qt::LeftButton, {}, QPoint(6, 8));
    auto show = openShown(0);
    sendKey(Qt::Key_F11);
    QTRY_COMPARE_WITH_TIMEOUT(show->panel(5)->text(), QStringLiteral("SlideShow End"), 30000);
    QVERIFY(pictureShown(show->slideDisplay()));
    QVERIFY(show->isFullScreenShow());
    QCOMPARE(show->size(), Screen.size());
    QCOMPARE(show->panel(2)->text(), QStringLiteral("p3.jpg"));
    QCOMPARE(show->lblSlidesLeft->text(), QStringLiteral("0"));
    QTRY_VERIFY_WITH_TIMEOUT(!show->tmrSlideTimeProgressBar->isEnabled(), 30000);
    QVERIFY(qAbs(show->picBoxSlide->pictureRect().width() - 1600) <= 1);
}

int main(int argc, char *argv[])
{
    // The offscreen platform with one screen larger than the window.
    QTemporaryDir config;
    const QString path = config.filePath(QStringLiteral("screens.json"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)
        || file.write(R"({"screens": [{"name": "big", "x": 0, "y": 0, "width": 1600,
                          "height": 1000, "logicalDpi": 96, "logicalBaseDpi": 96,
                          "dpr": 1}]})")
                   < 0)
        qFatal("cannot write %s", qPrintable(path));
    file.close();
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(path));
    QApplication app(argc, argv);
    tst_FullScreenShow test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_fullscreenshow.moc"
