/*
 * Drives the main window's slideshow options with real mouse, keyboard and clipboard input, and
 * checks that the delay box, the delay slider and the window's stored delay stay in agreement. For
 * each test function, init builds a fresh temporary folder of ten pictures and a loaded main
 * window opened on it, and cleanup destroys them in reverse order. The data-driven pairs push
 * code-set texts and typed keys through the same delay box, and pastedFraction does the same with
 * pasted text. The last test starts the modal show and ends it from a zero-delay timer queued
 * before the blocking click.
 */
#include "slideshowfixture.h"

#include "app/viewerstate.h"
#include "browser/folderlist.h"
#include "maincontrols.h"
#include "slideshow/frmslideshow.h"
#include "slideshow/slideshow.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>

// The "SlideShow Options" frame of the main window and Start SlideShow.
class tst_SlideOptions : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void randomLocksTheLoop();
    void delayText_data();
    void delayText();
    void typedDelay_data();
    void typedDelay();
    void pastedFraction();
    void sliderKeysAndMouseSetTheText();
    void startTakesTheSliderAndReturnsAfterStop();

private:
    void clickOption(QAbstractButton *option)
    {
        // Clicks six pixels in from the left at half the height, near the option's left end, so
        // the point stays on the widget whatever its width.
        QTest::mouseClick(option, Qt::LeftButton, {}, QPoint(6, option->height() / 2));
    }

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<ViewerState> m_state;
    std::unique_ptr<frmMain> m_main;
};

void tst_SlideOptions::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // Ten pictures are required; the last test picks index 3 and expects pic04.bmp back in the
    // status panel.
    QCOMPARE(makePictures(m_dir->path()).size(), 10);
    m_state = std::make_unique<ViewerState>();
    m_main = std::make_unique<frmMain>(*m_state);
    m_main->Form_Load();
    QVERIFY(QTest::qWaitForWindowExposed(m_main.get()));
    QVERIFY(testsupport::openFolder(*m_main, m_dir->path()));
}

void tst_SlideOptions::cleanup()
{
    // The window was built on *m_state, so it must go before the state; the folder goes last, once
    // nothing reads its pictures.
    m_main.reset();
    m_state.reset();
    m_dir.reset();
}

void tst_SlideOptions::randomLocksTheLoop()
{
    // Repeat is unchecked first so that choosing Random visibly forces it back on and locks it;
    // leaving Random re-enables it but keeps it checked.
    QTest::mouseClick(chkSlideRepeat(*m_main), Qt::LeftButton, {}, QPoint(6, 8));
    QVERIFY(!chkSlideRepeat(*m_main)->isChecked());
    clickOption(optSlideRandom(*m_main));
    QVERIFY(optSlideRandom(*m_main)->isChecked());
    QVERIFY(chkSlideRepeat(*m_main)->isChecked());
    QVERIFY(!chkSlideRepeat(*m_main)->isEnabled());
    clickOption(optSlideFirst(*m_main));
    QVERIFY(chkSlideRepeat(*m_main)->isEnabled());
    QVERIFY(chkSlideRepeat(*m_main)->isChecked());
    clickOption(optSlideRandom(*m_main));
    clickOption(optSlideSelected(*m_main));
    QVERIFY(chkSlideRepeat(*m_main)->isEnabled());
    QVERIFY(chkSlideRepeat(*m_main)->isChecked());
}

void tst_SlideOptions::delayText_data()
{
    // Texts set by the program: any text goes through the same Change.
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<double>("delay");
    QTest::addColumn<int>("slider");
    QTest::newRow("45") << "45"
                        << "45" << 45.0 << 45;
    // Text above the top is clamped to 60, the slider's maximum.
    QTest::newRow("99") << "99"
                        << "60" << 60.0 << 60;
    QTest::newRow("05") << "05"
                        << "5" << 5.0 << 5;
    QTest::newRow("empty") << ""
                           << "0" << 0.0 << 0;
    QTest::newRow(".") << "."
                       << "0" << 0.0 << 0;
    // The slider takes the delay rounded half to even, so 0.5 gives 0.
    QTest::newRow(".5") << ".5"
                        << "0.5" << 0.5 << 0;
    // The negative value survives in the text and the delay; only the slider clamps it to its
    // minimum of 0.
    QTest::newRow("-5 puts the slider at 0") << "-5"
                                             << "-5" << -5.0 << 0;
    // Trailing non-digits are dropped, and 1.5 rounds half to even up to 2.
    QTest::newRow("1.5x") << "1.5x"
                          << "1.5" << 1.5 << 2;
    QTest::newRow("2.5 rounds to even") << "2.5"
                                        << "2.5" << 2.5 << 2;
    QTest::newRow(" 7") << " 7"
                        << "7" << 7.0 << 7;
    QTest::newRow("abc") << "abc"
                         << "0" << 0.0 << 0;
}

void tst_SlideOptions::delayText()
{
    QFETCH(QString, input);
    // Setting the text from code goes through the same change handling as typing.
    txtSlideDelay(*m_main)->setText(input);
    QTEST(txtSlideDelay(*m_main)->text(), "shown");
    QTEST(m_main->slideDelay(), "delay");
    QTEST(sliderSlideDelay(*m_main)->value(), "slider");
}

void tst_SlideOptions::typedDelay_data()
{
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<int>("slider");
    QTest::newRow("45") << "45"
                        << "45" << 45;
    QTest::newRow("99") << "99"
                        << "60" << 60;
    // The box takes at most two characters, so the third key press is ignored.
    QTest::newRow("no third character") << "123"
                                        << "12" << 12;
    QTest::newRow("05") << "05"
                        << "5" << 5;
    QTest::newRow("point first") << "."
                                 << "0" << 0;
    // A typed sign alone reads as 0 at once, so "-5" can only be pasted.
    QTest::newRow("-5 typed") << "-5"
                              << "5" << 5;
}

void tst_SlideOptions::typedDelay()
{
    QFETCH(QString, keys);
    QLineEdit *box = txtSlideDelay(*m_main);
    box->setFocus();
    box->selectAll();
    // Deleting the whole selection leaves an empty box, which the handler rewrites as "0".
    QTest::keyClick(box, Qt::Key_Delete);
    QCOMPARE(box->text(), QStringLiteral("0"));
    QCOMPARE(m_main->slideDelay(), 0.0);
    // Selecting again makes the typed keys replace that "0" instead of adding to it.
    box->selectAll();
    QTest::keyClicks(box, keys);
    QTEST(box->text(), "shown");
    QTEST(sliderSlideDelay(*m_main)->value(), "slider");
    // The delay follows the slider's whole value in every row here.
    QCOMPARE(m_main->slideDelay(), double(sliderSlideDelay(*m_main)->value()));
}

void tst_SlideOptions::pastedFraction()
{
    QLineEdit *box = txtSlideDelay(*m_main);
    QApplication::clipboard()->setText(QStringLiteral(".5"));
    // A platform without a working clipboard cannot run this test.
    if (QApplication::clipboard()->text() != QLatin1String(".5"))
        QSKIP("no clipboard on this platform");
    box->setFocus();
    box->selectAll();
    box->paste();
    QCOMPARE(box->text(), QStringLiteral("0.5"));
    QCOMPARE(m_main->slideDelay(), 0.5);
    QCOMPARE(sliderSlideDelay(*m_main)->value(), 0);
    // Of a long paste the first two characters are kept, as a box with a
    // length limit keeps them; where nothing fits, the paste is refused.
    QApplication::clipboard()->setText(QStringLiteral("345"));
    box->selectAll();
    box->paste();
    QCOMPARE(box->text(), QStringLiteral("34"));
    QCOMPARE(m_main->slideDelay(), 34.0);
    // With the cursor after "34", no pasted character fits, so the paste changes nothing.
    box->end(false);
    box->paste();
    QCOMPARE(box->text(), QStringLiteral("34"));
    // Backspace at position 1 leaves "4"; pasting "345" at position 0 fits one character, giving
    // "3" + "4" = "34".
    box->setCursorPosition(1);
    box->backspace();
    box->paste();
    QCOMPARE(box->text(), QStringLiteral("34"));
}

void tst_SlideOptions::sliderKeysAndMouseSetTheText()
{
    QSlider *slider = sliderSlideDelay(*m_main);
    // The slider starts at 10; Right adds 1 (10 to 11) and PageUp adds 5 (11 to 16).
    QCOMPARE(slider->value(), 10);
    slider->setFocus();
    QTest::keyClick(slider, Qt::Key_Right);
    QCOMPARE(slider->value(), 11);
    QCOMPARE(txtSlideDelay(*m_main)->text(), QStringLiteral("11"));
    QCOMPARE(m_main->slideDelay(), 11.0);
    QTest::keyClick(slider, Qt::Key_PageUp);
    QCOMPARE(txtSlideDelay(*m_main)->text(), QStringLiteral("16"));
    QTest::keyClick(slider, Qt::Key_End);
    QCOMPARE(txtSlideDelay(*m_main)->text(), QStringLiteral("60"));
    QCOMPARE(m_main->slideDelay(), 60.0);
    // A click on the groove left of the handle pages down; where the groove
    // lies across the slider is the style's business, so try along its left end.
    for (int y = 0; y < slider->height() && slider->value() == 60; ++y)
        QTest::mouseClick(slider, Qt::LeftButton, {}, QPoint(8, y));
    QCOMPARE(slider->value(), 55);
    QCOMPARE(txtSlideDelay(*m_main)->text(), QString::number(slider->value()));
    QCOMPARE(m_main->slideDelay(), double(slider->value()));
}

void tst_SlideOptions::startTakesTheSliderAndReturnsAfterStop()
{
    // Start stays disabled until a file is selected.
    QVERIFY(!cmdSlideShow(*m_main)->isEnabled());
    clickFile(*m_main, 3);
    QVERIFY(cmdSlideShow(*m_main)->isEnabled());
    // ".5" leaves the slider at 0: the show takes 0 and runs at a tenth.
    txtSlideDelay(*m_main)->setText(QStringLiteral(".5"));
    QCOMPARE(m_main->slideDelay(), 0.5);

    bool sawShow = false;
    // The click on Start does not return while the modal show runs its own event loop, so the
    // checks run from a zero-delay timer that fires inside that loop.
    QTimer::singleShot(0, this, [&] {
        auto *show = qobject_cast<frmSlideShow *>(QApplication::activeModalWidget());
        QVERIFY(show);
        QVERIFY(show->isModal());
        QCOMPARE(show->slideShow()->delay(), 0.1);
        // The real timers show slides meanwhile.
        QTRY_COMPARE_WITH_TIMEOUT(show->panel(4)->text(), QStringLiteral("Delay = 0.1 sec."),
                                  10000);
        const QString first = show->panel(2)->text();
        // A change in the file-name panel shows that at least one slide has advanced.
        QTRY_VERIFY_WITH_TIMEOUT(show->panel(2)->text() != first, 10000);
        sawShow = true;
        // Ending the show closes the dialog, which lets the click on Start return.
        QTest::mouseClick(show->cmdSlideViewEnd, Qt::LeftButton);
    });
    QTest::mouseClick(cmdSlideShow(*m_main), Qt::LeftButton);
    // A failed check inside the lambda returns only from the lambda, leaving sawShow false, so it
    // is caught here.
    QVERIFY(sawShow);
    QVERIFY(!QApplication::activeModalWidget());
    // After the show, the main window is back on the file chosen before it.
    QCOMPARE(m_state->CurrentIndex, 3);
    QCOMPARE(m_main->panel(2)->text(), QStringLiteral("pic04.bmp"));
}

QTEST_MAIN(tst_SlideOptions)
#include "tst_slideoptions.moc"
