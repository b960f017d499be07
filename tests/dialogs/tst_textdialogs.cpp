/*
 * Builds each Help dialog on its own, without the main window, and checks what it shows. This
 * covers the texts it reads from files in the working folder, its caption, size, border and focus,
 * the oval and title drawn on the about box, and its stored pictures. init makes a fresh temporary
 * folder current for each test and cleanup restores the previous one, so write can place Help.txt,
 * ReadMe.txt, Freeware.txt and Disclaimer.txt where the dialogs look for them. make maps a row
 * name to a new dialog, building the hidden one on the test's own ViewerState. Sizes and positions
 * are given in twips and converted by the twips helpers.
 */
#include "app/appicon.h"
#include "app/viewerstate.h"
#include "base/twips.h"
#include "dialogs/frmabout.h"
#include "dialogs/frmabouteasteregg.h"
#include "dialogs/frmcontents.h"
#include "dialogs/frmreadme.h"
#include "dialogs/ovalshape.h"
#include "dialogs/textbox.h"
#include "dialogs/textfile.h"
#include "hostilepictures.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

// The Help menu's dialogs, each run in a fresh working folder holding its
// texts.
class tst_TextDialogs : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void contentsShowsHelpText();
    void readMeReadsTheFileAfresh();
    void helpOfOneLongLineOpens();
    void editingNeverWritesTheFile();
    void aboutShowsFreewareThenDisclaimer();
    void missingFileStillOpens();

    void dialogs_data();
    void dialogs();
    void enterPressesDone();
    void aboutOvalAndTitle();
    void pictures();

private:
    // Writes the bytes to a file in the temporary folder. A failed open or a short write fails the
    // current test.
    void write(const QString &name, const QByteArray &bytes)
    {
        QFile file(m_dir->filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(bytes), bytes.size());
    }
    std::unique_ptr<QDialog> make(const QString &which);

    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_previous;
    // One test object runs every test, so this state is shared by every hidden dialog made during
    // the run.
    ViewerState m_state;
};

void tst_TextDialogs::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_previous = QDir::currentPath();
    QVERIFY(QDir::setCurrent(m_dir->path()));
}

void tst_TextDialogs::cleanup()
{
    QDir::setCurrent(m_previous);
    m_dir.reset();
}

std::unique_ptr<QDialog> tst_TextDialogs::make(const QString &which)
{
    if (which == QLatin1String("contents"))
        return std::make_unique<frmContents>();
    if (which == QLatin1String("readme"))
        return std::make_unique<frmReadMe>();
    if (which == QLatin1String("about"))
        return std::make_unique<frmAbout>();
    // Any name other than the first three, "hidden" included, gives the hidden dialog.
    return std::make_unique<frmAboutEasterEgg>(m_state);
}

void tst_TextDialogs::contentsShowsHelpText()
{
    write(QStringLiteral("Help.txt"), "How to\r\nstep one\r\nstep two");
    frmContents dialog;
    // Three lines without a final line end: three lines and an empty one.
    QCOMPARE(dialog.txtHelp->toPlainText(), QStringLiteral("How to\nstep one\nstep two\n"));
    // blockCount includes the empty block after the last line end, hence 4 for three lines.
    QCOMPARE(dialog.txtHelp->blockCount(), 4);
}

// A Help text of one line of 4 MiB without a blank once froze the dialog
// for minutes while the box laid it out.
void tst_TextDialogs::helpOfOneLongLineOpens()
{
    // The line is exactly MaxBytes long, the largest size the reader accepts, since MaxBytes + 1
    // fails in the file-reader tests.
    const QByteArray line = hostile::longLine(int(textfile::MaxBytes));
    write(QStringLiteral("Help.txt"), line);
    frmContents dialog;
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // Ctrl+End moves the cursor to the end of the text, which makes the box scroll to, and lay
    // out, the far end of the line.
    QTest::keyClick(dialog.txtHelp, Qt::Key_End, Qt::ControlModifier);
    const QString shown = dialog.txtHelp->toPlainText();
    // With no blank, each run of MaxLineChars letters is followed by one line end. For example, a
    // line of 4 × MaxLineChars letters shows as four lines with four line ends, adding four
    // characters.
    QCOMPARE(shown.size(), line.size() + line.size() / textfile::MaxLineChars);
    // Once the breaks are removed, the original bytes come back, so nothing was dropped or
    // changed.
    QCOMPARE(QString(shown).remove(u'\n').toLatin1(), line);
}

void tst_TextDialogs::readMeReadsTheFileAfresh()
{
    write(QStringLiteral("ReadMe.txt"), "first\n");
    {
        frmReadMe dialog;
        QCOMPARE(dialog.txtReadMe->toPlainText(), QStringLiteral("first\n"));
    }
    // The dialog reads the file when it is constructed, so a second dialog made after the file
    // changes shows the new content.
    write(QStringLiteral("ReadMe.txt"), "second\nand more\n");
    frmReadMe dialog;
    QCOMPARE(dialog.txtReadMe->toPlainText(), QStringLiteral("second\nand more\n"));
}

void tst_TextDialogs::editingNeverWritesTheFile()
{
    const QByteArray original("keep me\n");
    write(QStringLiteral("ReadMe.txt"), original);
    {
        frmReadMe dialog;
        dialog.show();
        // The box accepts typing, but closing with Done must leave the file's bytes untouched.
        QTest::keyClicks(dialog.txtReadMe, QStringLiteral("typed"));
        QVERIFY(dialog.txtReadMe->toPlainText().contains(QStringLiteral("typed")));
        QTest::mouseClick(dialog.cmdReadMeDone, Qt::LeftButton);
        QVERIFY(!dialog.isVisible());
    }
    QFile file(m_dir->filePath(QStringLiteral("ReadMe.txt")));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), original);
    // And the next opening shows the file, not the edit.
    frmReadMe again;
    QCOMPARE(again.txtReadMe->toPlainText(), QStringLiteral("keep me\n"));
}

void tst_TextDialogs::aboutShowsFreewareThenDisclaimer()
{
    // 0x96 is the Windows-1252 en dash, which the box shows as U+2013, followed by the added final
    // line end.
    write(QStringLiteral("Freeware.txt"), "Free \x96 for all.");
    write(QStringLiteral("Disclaimer.txt"), "As is.\n\nNo warranty.\n");
    frmAbout dialog;
    QCOMPARE(dialog.txtAboutFreeware->toPlainText(), QStringLiteral("Free \u2013 for all.\n"));
    // The blank line in the disclaimer is kept, and because the text already ends with a line end,
    // none is added.
    QCOMPARE(dialog.txtAboutDisclaimer->toPlainText(), QStringLiteral("As is.\n\nNo warranty.\n"));
}

void tst_TextDialogs::missingFileStillOpens()
{
    // Only Freeware.txt exists, so the disclaimer box must name the missing file in quotes and say
    // it was not found, while the dialog still opens.
    write(QStringLiteral("Freeware.txt"), "Free.");
    frmAbout about;
    QCOMPARE(about.txtAboutFreeware->toPlainText(), QStringLiteral("Free.\n"));
    const QString said = about.txtAboutDisclaimer->toPlainText();
    QVERIFY2(said.contains(QStringLiteral("\"Disclaimer.txt\""))
                     && said.contains(QStringLiteral("not found")),
             qPrintable(said));

    frmContents contents;
    contents.show();
    QVERIFY(QTest::qWaitForWindowExposed(&contents));
    QVERIFY(contents.txtHelp->toPlainText().contains(QStringLiteral("\"Help.txt\"")));
    // The Help message names the folder that was searched, in native separators; here that is the
    // temporary working folder.
    QVERIFY(contents.txtHelp->toPlainText().contains(QDir::toNativeSeparators(m_dir->path())));
}

void tst_TextDialogs::dialogs_data()
{
    QTest::addColumn<QString>("which");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QSize>("client");
    QTest::addColumn<bool>("fixed");
    QTest::addColumn<QString>("focus");

    // Columns: the dialog, its caption, its size in twips, whether the size is fixed (which also
    // means a close button), and the focused widget, given as a button's text or as a class name.
    QTest::newRow("contents") << "contents"
                              << "Fotrina - Contents" << twips::size(6030, 5010) << true
                              << "TextBox";
    QTest::newRow("readme") << "readme"
                            << "Fotrina - ReadMe" << twips::size(5715, 5160) << true << "TextBox";
    QTest::newRow("about") << "about"
                           << "About" << twips::size(6150, 5805) << true << "Done";
    // The hidden dialog is resizable and has no close button in its title bar.
    QTest::newRow("hidden") << "hidden"
                            << "Easter Egg... for Selvira" << twips::size(6030, 2775) << false
                            << "Close";
}

// Caption, size, border, focus, and every caption shown whole on this
// desktop's fonts.
void tst_TextDialogs::dialogs()
{
    QFETCH(QString, which);
    QFETCH(QString, caption);
    QFETCH(QSize, client);
    QFETCH(bool, fixed);
    QFETCH(QString, focus);

    const std::unique_ptr<QDialog> dialog = make(which);
    dialog->show();
    QVERIFY(QTest::qWaitForWindowActive(dialog.get()));
    QCOMPARE(dialog->windowTitle(), caption);
    // size() excludes the window frame, so it must equal the twips size exactly.
    QCOMPARE(dialog->size(), client);
    // A fixed dialog has equal minimum and maximum sizes.
    QCOMPARE(dialog->minimumSize() == dialog->maximumSize(), fixed);
    const Qt::WindowFlags flags = dialog->windowFlags();
    QVERIFY(!(flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
    // The close-button hint follows the fixed column: the three fixed dialogs have it and the
    // hidden one does not.
    QCOMPARE(flags.testFlag(Qt::WindowCloseButtonHint), fixed);
    if (which == QLatin1String("hidden")) // a place of its own, not centred
        QCOMPARE(dialog->pos(), twips::point(2985, 2025));

    QWidget *focused = QApplication::focusWidget();
    QVERIFY(focused);
    // When a button holds the focus it is identified by its text; otherwise it is identified by
    // class, as with "TextBox".
    if (auto *button = qobject_cast<QPushButton *>(focused))
        QCOMPARE(button->text(), focus);
    else
        QCOMPARE(focused->metaObject()->className(), focus);

    // Every label with text must lie inside its parent and be large enough for its text in the
    // current font. Word-wrapped labels are checked by the height their width needs.
    const auto labels = dialog->findChildren<QLabel *>();
    for (const QLabel *label : labels) {
        if (label->text().isEmpty())
            continue;
        const QString name = label->text();
        QVERIFY2(label->parentWidget()->rect().contains(label->geometry()), qPrintable(name));
        if (label->wordWrap()) {
            QVERIFY2(label->heightForWidth(label->width()) <= label->height(), qPrintable(name));
        } else {
            QVERIFY2(label->sizeHint().width() <= label->width(), qPrintable(name));
            QVERIFY2(label->fontMetrics().height() <= label->height(), qPrintable(name));
        }
    }
}

void tst_TextDialogs::enterPressesDone()
{
    write(QStringLiteral("Help.txt"), "one\n");
    frmContents dialog;
    dialog.show();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    // Ctrl+Enter starts a line; a plain Enter is the Done button's.
    QTest::keyClick(dialog.txtHelp, Qt::Key_Return, Qt::ControlModifier);
    // "one\n" shows as one line plus an empty block, and Ctrl+Enter inserts one more line end,
    // giving three blocks.
    QCOMPARE(dialog.txtHelp->blockCount(), 3);
    QVERIFY(dialog.isVisible());
    QTest::keyClick(dialog.txtHelp, Qt::Key_Return);
    QVERIFY(!dialog.isVisible());
    // The dialog closes with Accepted as its result.
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
}

void tst_TextDialogs::aboutOvalAndTitle()
{
    frmAbout dialog;
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    const QImage shot = dialog.grab().toImage();
    // The oval's top-left corner in dialog coordinates, used to index the grabbed image.
    const QPoint oval = dialog.shpAboutOval->mapTo(&dialog, QPoint(0, 0));
    const QSize size = dialog.shpAboutOval->size();

    // Border dark blue on the left edge, light grey inside, the frame's
    // background at the corners, outside the ellipse.
    QCOMPARE(QColor(shot.pixel(oval + QPoint(1, size.height() / 2))), QColor(0, 0, 64));
    QCOMPARE(QColor(shot.pixel(oval + QPoint(size.width() / 8, size.height() / 2))),
             QColor(224, 224, 224));
    // The corner of the oval's bounding box lies outside the ellipse, so its pixel must match one
    // two pixels left of the box, on the frame's background.
    QCOMPARE(QColor(shot.pixel(oval + QPoint(1, 1))), QColor(shot.pixel(oval - QPoint(2, 0))));

    // The title is drawn over the oval in dark blue, and the oval shows
    // around its letters.
    const QRect title(dialog.lblAboutTitle->mapTo(&dialog, QPoint(0, 0)),
                      dialog.lblAboutTitle->size());
    // These count exact dark-blue (0,0,128) and light-grey pixels inside the title label's
    // rectangle. At least 51 must be blue, and over a third of the area must be grey, so the label
    // cannot paint an opaque background of its own.
    int blue = 0;
    int grey = 0;
    for (int y = title.top(); y <= title.bottom(); ++y) {
        for (int x = title.left(); x <= title.right(); ++x) {
            const QColor c(shot.pixel(x, y));
            blue += c == QColor(0, 0, 128);
            grey += c == QColor(224, 224, 224);
        }
    }
    QVERIFY2(blue > 50, qPrintable(QString::number(blue)));
    QVERIFY2(grey > title.width() * title.height() / 3, qPrintable(QString::number(grey)));
}

// The pictures stored with the dialogs load: the about box's at its natural
// size, the dedication's stretched over its place.
void tst_TextDialogs::pictures()
{
    frmAbout about;
    // Both the picture and the label's content area are 33 by 33, so the picture is shown
    // unscaled.
    QCOMPARE(about.imgAbout->pixmap().size(), QSize(33, 33));
    QCOMPARE(about.imgAbout->contentsRect().size(), QSize(33, 33));

    frmAboutEasterEgg egg(m_state);
    QCOMPARE(egg.Image1->pixmap().size(), QSize(127, 117));
    // The 127 by 117 dedication picture is stretched to fit the label's twips rectangle.
    QVERIFY(egg.Image1->hasScaledContents());
    QCOMPARE(egg.Image1->geometry(), twips::rect(240, 360, 1695, 1935));
    // No icon of its own, and not the program's in its stead: a blank one.
    QApplication::setWindowIcon(appIcon());
    const QImage icon = egg.windowIcon().pixmap(16).toImage();
    QVERIFY(!icon.isNull());
    for (int y = 0; y < icon.height(); ++y)
        for (int x = 0; x < icon.width(); ++x)
            QCOMPARE(qAlpha(icon.pixel(x, y)), 0);
}

QTEST_MAIN(tst_TextDialogs)
#include "tst_textdialogs.moc"
