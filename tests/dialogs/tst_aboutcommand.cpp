/*
 * Drives the real main window through its Help commands and checks which modal dialog each one
 * opens, counting clicks on the window's bare surface in the shared ViewerState. Each test gets a
 * fresh temporary working folder, a new ViewerState and a main window built on that state and
 * loaded. cleanup takes these down in reverse order. run arms a zero-delay timer before triggering
 * a command, so the timer fires inside the dialog's modal loop, records the dialog's class and
 * closes it. clickBare clicks spots that must hold no child widget, and the tests compare
 * FormClickCount with the dialog that run names.
 */
#include "app/viewerstate.h"
#include "browser/frmmain.h"
#include "dialogs/frmabout.h"
#include "dialogs/frmabouteasteregg.h"
#include "dialogs/frmcontents.h"
#include "dialogs/frmreadme.h"
#include "display/picturebox.h"
#include "maincontrols.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>

// "About Fotrina" on the real main window: the about box, or after three
// clicks on the bare window the hidden dedication, whose closing resets the
// count.
class tst_AboutCommand : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void threeBareClicksOpenTheHiddenDialog();
    void escapeClosesTheHiddenDialogAndResets();
    void clicksOnControlsDoNotCount_data();
    void clicksOnControlsDoNotCount();

private:
    // How run closes the dialog: with that dialog's own done or close button, or with an Escape
    // key press sent to the dialog.
    enum class Closing { Button, Escape };
    // Runs a Help command and reports the class of the modal dialog it
    // opened, closing it as asked.
    QString run(QAction *command, Closing closing = Closing::Button);
    void clickBare(int times);

    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_previous;
    std::unique_ptr<ViewerState> m_state;
    std::unique_ptr<frmMain> m_main;
};

void tst_AboutCommand::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_previous = QDir::currentPath();
    // The working folder is switched before the window is built, so whatever it reads relative to
    // the current folder comes from the fresh, empty folder.
    QVERIFY(QDir::setCurrent(m_dir->path()));
    m_state = std::make_unique<ViewerState>();
    m_main = std::make_unique<frmMain>(*m_state);
    m_main->Form_Load();
    // The wait makes later synthetic clicks land on laid-out widgets, and gives childAt in
    // clickBare the final geometry.
    QVERIFY(QTest::qWaitForWindowExposed(m_main.get()));
}

void tst_AboutCommand::cleanup()
{
    // The window is destroyed before the ViewerState it was constructed from, and the previous
    // working folder is restored before the temporary folder is removed.
    m_main.reset();
    m_state.reset();
    QDir::setCurrent(m_previous);
    m_dir.reset();
}

QString tst_AboutCommand::run(QAction *command, Closing closing)
{
    QString opened;
    bool wasModal = false;
    // A zero-delay timer fires only once an event loop runs. trigger() opens a modal dialog whose
    // own loop processes the timer, so the lambda sees that dialog as the active modal widget. If
    // nothing modal is up, it records nothing.
    QTimer::singleShot(0, this, [&] {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal)
            return;
        opened = QString::fromLatin1(modal->metaObject()->className());
        // Recorded so that run can prefix the class name with "not modal: " when the widget is not
        // flagged modal.
        wasModal = modal->isModal();
        if (closing == Closing::Escape) {
            QTest::keyClick(modal, Qt::Key_Escape);
        } else if (auto *egg = qobject_cast<frmAboutEasterEgg *>(modal)) {
            QTest::mouseClick(egg->cmdCloseEasterEgg, Qt::LeftButton);
        } else if (auto *about = qobject_cast<frmAbout *>(modal)) {
            QTest::mouseClick(about->cmdAboutOk, Qt::LeftButton);
        } else if (auto *contents = qobject_cast<frmContents *>(modal)) {
            QTest::mouseClick(contents->cmdHelpDone, Qt::LeftButton);
        } else if (auto *readMe = qobject_cast<frmReadMe *>(modal)) {
            QTest::mouseClick(readMe->cmdReadMeDone, Qt::LeftButton);
        }
    });
    command->trigger();
    // trigger() returns only once the dialog is closed; it is gone by then.
    if (QApplication::activeModalWidget())
        return QStringLiteral("still open");
    // Example: the about box closed by its OK button yields "frmAbout". Had nothing modal opened,
    // opened stays empty and the result is just "not modal: ".
    return wasModal ? opened : QStringLiteral("not modal: ") + opened;
}

void tst_AboutCommand::clickBare(int times)
{
    // Clicks go to the central widget, and childAt must return null at each spot, so every click
    // falls on the bare window rather than on a control.
    QWidget *surface = m_main->centralWidget();
    // Spots between the frames: left of the left column, between it and the
    // display box, under the display box.
    const QPoint spots[] = {QPoint(3, 100), QPoint(170, 100), QPoint(400, 630)};
    for (int i = 0; i < times; ++i) {
        // The spots cycle, so five clicks use the three spots and then the first two again.
        const QPoint spot = spots[i % 3];
        QVERIFY2(!surface->childAt(spot), "the spot is not bare");
        QTest::mouseClick(surface, Qt::LeftButton, {}, spot);
    }
}

void tst_AboutCommand::threeBareClicksOpenTheHiddenDialog()
{
    clickBare(2);
    // Two counted clicks fall one short of three, so About still shows the ordinary box.
    QCOMPARE(m_state->FormClickCount, 2);
    QCOMPARE(run(mnuItemAbout(*m_main)), QStringLiteral("frmAbout"));
    // The about box does not reset the count.
    QCOMPARE(m_state->FormClickCount, 2);

    clickBare(1);
    QCOMPARE(run(mnuItemAbout(*m_main)), QStringLiteral("frmAboutEasterEgg"));
    // Closing the hidden dialog with its button sets the count back to zero, so the next About is
    // the plain box again.
    QCOMPARE(m_state->FormClickCount, 0);
    QCOMPARE(run(mnuItemAbout(*m_main)), QStringLiteral("frmAbout"));

    // More than three clicks open it too, every time until it is closed by
    // its button.
    clickBare(5);
    // Five counted clicks also open it, so three is a minimum rather than an exact number.
    QCOMPARE(m_state->FormClickCount, 5);
    QCOMPARE(run(mnuItemAbout(*m_main)), QStringLiteral("frmAboutEasterEgg"));
    QCOMPARE(run(mnuItemAbout(*m_main)), QStringLiteral("frmAbout"));
}

void tst_AboutCommand::escapeClosesTheHiddenDialogAndResets()
{
    clickBare(3);
    // Escape is sent to the dialog itself, and the count still drops to 0, so the reset does not
    // depend on the close button.
    QCOMPARE(run(mnuItemAbout(*m_main), Closing::Escape), QStringLiteral("frmAboutEasterEgg"));
    QCOMPARE(m_state->FormClickCount, 0);
    QCOMPARE(run(mnuItemAbout(*m_main)), QStringLiteral("frmAbout"));
}

void tst_AboutCommand::clicksOnControlsDoNotCount_data()
{
    // Each row names one control. "Help commands" has no widget; it stands for running the other
    // Help dialogs instead.
    QTest::addColumn<QString>("control");
    for (const char *control :
         {"display box", "disabled First button", "left frame", "format frame", "label",
          "check box", "status panel", "menu bar", "Help commands"})
        QTest::newRow(control) << QString::fromLatin1(control);
}

void tst_AboutCommand::clicksOnControlsDoNotCount()
{
    QFETCH(QString, control);
    frmMain &w = *m_main;
    QWidget *target = nullptr;
    QPoint spot;
    if (control == QLatin1String("display box")) {
        target = picBoxMain(w);
    } else if (control == QLatin1String("disabled First button")) {
        target = cmdFirst(w);
    } else if (control == QLatin1String("left frame")) {
        target = fraSelect(w);
        // A frame's centre may be covered by its child controls, so frames are clicked a few
        // pixels inside an edge of their own area.
        spot = QPoint(fraSelect(w)->width() / 2, fraSelect(w)->height() - 4);
    } else if (control == QLatin1String("format frame")) {
        target = fraFormats(w);
        spot = QPoint(fraFormats(w)->width() - 6, fraFormats(w)->height() - 6);
    } else if (control == QLatin1String("label")) {
        target = lblAutoResizeInfo(w);
    } else if (control == QLatin1String("check box")) {
        target = chkViewScale1(w);
    } else if (control == QLatin1String("status panel")) {
        target = w.panel(3);
    } else if (control == QLatin1String("menu bar")) {
        target = w.menuBar();
        // The menu bar is clicked near its right end rather than at its centre.
        spot = QPoint(w.menuBar()->width() - 10, w.menuBar()->height() / 2);
    }

    // Three clicks, the number that opens the hidden dialog from the bare window. With no target
    // (the "Help commands" row) the loop runs Contents, ReadMe and Contents instead, each closed
    // by its Done button.
    for (int i = 0; i < 3; ++i) {
        if (target)
            QTest::mouseClick(target, Qt::LeftButton, {},
                              spot.isNull() ? target->rect().center() : spot);
        else if (i == 1)
            QCOMPARE(run(mnuItemReadMe(w)), QStringLiteral("frmReadMe"));
        else
            QCOMPARE(run(mnuItemContents(w)), QStringLiteral("frmContents"));
    }
    // None of these clicks reached the bare surface, so the count stays 0 and About opens the
    // ordinary box.
    QCOMPARE(m_state->FormClickCount, 0);
    QCOMPARE(run(mnuItemAbout(w)), QStringLiteral("frmAbout"));
}

QTEST_MAIN(tst_AboutCommand)
#include "tst_aboutcommand.moc"
