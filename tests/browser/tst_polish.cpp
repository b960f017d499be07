// What a first-time user meets in the main window: check boxes and option
// buttons that take a click anywhere in their place, status panels that
// never cut a text off unseen, frame captions clear of the boxes under them,
// and controls where they were designed.

#include "app/captionframe.h"
#include "app/statuspanel.h"
#include "app/viewerstate.h"
#include "base/twips.h"
#include "browser/filelist.h"
#include "browser/folderlist.h"
#include "browser/frmmain.h"
#include "display/picturebox.h"
#include "listingwait.h"
#include "maincontrols.h"
#include "pictures/failuretext.h"
#include "shownrichtext.h"
#include "testsupport.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>

using namespace testsupport;

class tst_Polish : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<ViewerState> m_state;
    std::unique_ptr<frmMain> m_window;

    frmMain &open()
    {
        m_state = std::make_unique<ViewerState>();
        m_window = std::make_unique<frmMain>(*m_state);
        m_window->Form_Load();
        if (!openFolder(*m_window, m_dir.path()))
            qFatal("cannot open %s", qPrintable(m_dir.path()));
        return *m_window;
    }

    // Where a control lies in the window's client area.
    static QPoint inWindow(const QWidget *control)
    {
        return control->mapTo(control->window(), QPoint(0, 0));
    }

private Q_SLOTS:
    // A click near the right end of the control's place, well clear of the
    // box and of a short caption, toggles it.
    void clickAnywhereToggles()
    {
        frmMain &w = open();
        const QList<QCheckBox *> boxes {chkFormatBmp(w),    chkFormatJpgJpeg(w), chkFormatGif(w),
                                        chkFormatWmfEmf(w), chkFormatIco(w),     chkFormatCur(w),
                                        chkFormatMore(w),   chkViewScale1(w),    chkSlideRepeat(w)};
        for (QCheckBox *box : boxes) {
            const QPoint farRight(box->width() - 2, box->height() / 2);
            const bool before = box->isChecked();
            QTest::mouseClick(box, Qt::LeftButton, {}, farRight);
            QVERIFY2(box->isChecked() != before, qPrintable(box->text()));
            QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(box->width() - 2, 1));
            QVERIFY2(box->isChecked() == before, qPrintable(box->text()));
        }
        // "GIF" is short: the point clicked lies far right of its caption.
        QVERIFY(chkFormatGif(w)->width() - 2 > 2 * chkFormatGif(w)->sizeHint().width());
        // A format box clicked that way runs its handler.
        QVERIFY(cmdFormatSet(w)->isEnabled());

        for (QRadioButton *option : {optSlideRandom(w), optSlideFirst(w), optSlideSelected(w)}) {
            QTest::mouseClick(option, Qt::LeftButton, {},
                              QPoint(option->width() - 2, option->height() / 2));
            QVERIFY2(option->isChecked(), qPrintable(option->text()));
        }
        // The handlers ran: Random locked the loop box, the others freed it.
        QVERIFY(chkSlideRepeat(w)->isEnabled());
    }

    void layoutAsDesigned()
    {
        frmMain &w = open();
        // The three start options line up on one x, 45 twips into their
        // borderless frame, and the loop box sits at its own 30.
        const QPoint startAt = inWindow(fraSlideOptions(w)) + twips::point(60, 210);
        for (QRadioButton *option : {optSlideSelected(w), optSlideFirst(w), optSlideRandom(w)})
            QCOMPARE(inWindow(option).x(), startAt.x() + twips::toPixels(45));
        QCOMPARE(inWindow(chkSlideRepeat(w)).x(), startAt.x() + twips::toPixels(30));
        // Each caption still has room for its text.
        for (QWidget *c :
             {static_cast<QWidget *>(optSlideSelected(w)), static_cast<QWidget *>(optSlideFirst(w)),
              static_cast<QWidget *>(chkSlideRepeat(w))}) {
            const auto *button = static_cast<QAbstractButton *>(c);
            const int text = c->fontMetrics().horizontalAdvance(button->text());
            QVERIFY2(c->width() >= text + 13 + 4, qPrintable(button->text()));
        }

        // Frame captions sit on the frame's top line, clear of the first box.
        for (auto [frame, first] :
             {std::pair<QGroupBox *, QWidget *> {fraFormats(w), chkFormatBmp(w)},
              std::pair<QGroupBox *, QWidget *> {fraSlideOptions(w), fraSlideStartAt(w)},
              std::pair<QGroupBox *, QWidget *> {fraViewOptions(w), chkViewScale1(w)}}) {
            auto *captioned = qobject_cast<CaptionFrame *>(frame);
            QVERIFY(captioned);
            const QRect caption = captioned->captionRect();
            QVERIFY(caption.contains(caption.center().x(), captioned->borderTop()));
            const int firstText
                    = first->geometry().center().y() - first->fontMetrics().height() / 2;
            QVERIFY2(caption.bottom() < firstText, qPrintable(frame->title()));
        }
        // On screen: the line is drawn at that height beside the caption, and
        // not through the BMP box's caption.
        auto *formats = static_cast<CaptionFrame *>(fraFormats(w));
        const QImage frame = formats->grab().toImage();
        // The face, right of the boxes and inside the frame's line.
        const QColor face = frame.pixelColor(formats->width() - 4, formats->height() / 2);
        const int lineX = formats->captionRect().right() + 10;
        QVERIFY(frame.pixelColor(lineX, formats->borderTop()) != face);
        const int bmpMiddle = chkFormatBmp(w)->geometry().center().y();
        QCOMPARE(frame.pixelColor(lineX, bmpMiddle), face);
    }

    // The start-up picture: its size, and the sun kept clear of the name and
    // the subtitle under it, inside the part of the picture the box shows.
    void startupPicture()
    {
        const QImage picture(QStringLiteral(":/fotrina/startup.jpg"));
        QCOMPARE(picture.size(), QSize(640, 580));
        frmMain &w = open();
        const QSize seen = picBoxMain(w)->contentsRect().size();
        QRect sun;
        for (int y = 0; y < picture.height(); ++y) {
            for (int x = 0; x < picture.width(); ++x) {
                const QColor c = picture.pixelColor(x, y);
                if (c.red() > 200 && c.green() > 150 && c.blue() < 120)
                    sun |= QRect(x, y, 1, 1);
            }
        }
        QVERIFY(!sun.isEmpty());
        QVERIFY(QRect(QPoint(0, 0), seen).contains(sun));
        // The words are light on the dark sky: find their rows.
        int textTop = picture.height();
        int textBottom = 0;
        for (int y = 0; y < 300; ++y) {
            for (int x = 0; x < picture.width(); ++x) {
                if (sun.contains(x, y))
                    continue;
                if (qGray(picture.pixel(x, y)) > 200) {
                    textTop = std::min(textTop, y);
                    textBottom = std::max(textBottom, y);
                }
            }
        }
        QVERIFY(textTop < textBottom);
        QVERIFY2(sun.bottom() < textTop, "the sun reaches down into the words");
    }

    void panelsElideAndExplain()
    {
        frmMain &w = open();
        QLabel *panel = w.panel(2);
        auto *status = qobject_cast<StatusPanel *>(panel);
        QVERIFY(status);
        const QString longText = QStringLiteral("Cannot show a picture with a rather long name "
                                                "that does not fit.jpg: not a picture");
        panel->setText(longText);
        panel->grab();
        const QString shown = status->shownText();
        QVERIFY(shown.endsWith(QLatin1String("...")));
        QVERIFY(longText.startsWith(shown.chopped(3)));
        QVERIFY(panel->fontMetrics().horizontalAdvance(shown) <= panel->contentsRect().width());
        QCOMPARE(shownrichtext::shownTip(panel->toolTip()).text, longText);
        QAccessibleInterface *reader = QAccessible::queryAccessibleInterface(panel);
        QVERIFY(reader);
        QCOMPARE(reader->text(QAccessible::Description), longText);
        QCOMPARE(reader->text(QAccessible::Name), longText);

        // A short line with the long reason after it: the panel shows the
        // line whole, the tooltip and the description the whole text.
        const QString twoLines
                = cannotShowText(QStringLiteral("b.jpg"), Failure::of(FailureKind::NotAPicture));
        panel->setText(twoLines);
        panel->grab();
        QCOMPARE(status->shownText(), QStringLiteral("Cannot show b.jpg: not a picture"));
        QCOMPARE(shownrichtext::shownTip(panel->toolTip()).text, twoLines);
        QCOMPARE(reader->text(QAccessible::Name),
                 QStringLiteral("Cannot show b.jpg: not a picture"));
        QCOMPARE(reader->text(QAccessible::Description), twoLines);

        // A text that fits has no tooltip; an empty panel still says which
        // panel it is.
        panel->setText(QStringLiteral("a.bmp"));
        panel->grab();
        QCOMPARE(status->shownText(), QStringLiteral("a.bmp"));
        QVERIFY(panel->toolTip().isEmpty());
        QCOMPARE(reader->text(QAccessible::Description), QStringLiteral("a.bmp"));
        QCOMPARE(QAccessible::queryAccessibleInterface(w.panel(3))->text(QAccessible::Description),
                 QStringLiteral("Status panel 3"));
    }

    // The panel as it is painted: a long failure ends in dots inside the
    // panel, not cut at the border.
    void panelPaintsTheDots()
    {
        frmMain &w = open();
        QLabel *panel = w.panel(2);
        panel->setText(QString(200, QLatin1Char('W')));
        const QImage shot = panel->grab().toImage();
        // Right of the last character there is blank panel before the border.
        const auto *status = static_cast<StatusPanel *>(panel);
        const int textEnd = panel->contentsRect().left()
                            + panel->fontMetrics().horizontalAdvance(QLatin1Char('x')) / 2
                            + panel->fontMetrics().horizontalAdvance(status->shownText());
        QVERIFY(textEnd < panel->contentsRect().right());
        const QColor face = shot.pixelColor(panel->contentsRect().right() - 1, panel->height() / 2);
        for (int x = textEnd + 1; x < panel->contentsRect().right(); ++x)
            QCOMPARE(shot.pixelColor(x, panel->height() / 2), face);
    }

    void elision_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<int>("room");
        QTest::addColumn<QString>("shown");
        QTest::newRow("fits") << "abc" << 1000 << "abc";
        QTest::newRow("empty") << "" << 0 << "";
        QTest::newRow("no room") << "abcdef" << 0 << "...";
        QTest::newRow("blank before the dots") << "ab cdefghij" << -1 << "ab...";
    }
    void elision()
    {
        QFETCH(QString, line);
        QFETCH(int, room);
        QFETCH(QString, shown);
        const QFontMetrics metrics(QApplication::font());
        // -1: room for exactly "ab c..." less one pixel.
        if (room < 0)
            room = metrics.horizontalAdvance(QStringLiteral("ab c...")) - 1;
        QCOMPARE(statustext::elided(line, metrics, room), shown);
    }

    void failureTexts_data()
    {
        QTest::addColumn<Failure>("reason");
        QTest::addColumn<QString>("text");
        QTest::newRow("not a picture")
                << Failure::of(FailureKind::NotAPicture)
                << "Cannot show x.jpg: not a picture\nIt is not a picture in a format this program "
                   "shows";
        QTest::newRow("too large") << Failure::tooLarge(QSize(90000, 90000))
                                   << "Cannot show x.jpg: too large\nThe picture is too large to "
                                      "show (90000 x 90000 pixels)";
        QTest::newRow("missing") << Failure::of(FailureKind::FileMissing)
                                 << "Cannot show x.jpg: file missing\nThe file is missing";
        QTest::newRow("empty") << Failure::of(FailureKind::EmptyFile)
                               << "Cannot show x.jpg: empty file\nThe file is empty";
        QTest::newRow("kind of JPEG")
                << Failure::of(FailureKind::UnsupportedJpeg, QStringLiteral("12-bit"))
                << "Cannot show x.jpg: unsupported JPEG\nA kind of JPEG this program does not "
                   "show (12-bit)";
        QTest::newRow("no short form")
                << Failure::of(FailureKind::Unreadable, QStringLiteral("odd"))
                << "Cannot show x.jpg: odd";
    }
    void failureTexts()
    {
        QFETCH(Failure, reason);
        QFETCH(QString, text);
        QCOMPARE(cannotShowText(QStringLiteral("x.jpg"), reason), text);
    }
};

QTEST_MAIN(tst_Polish)
#include "tst_polish.moc"
