#include "app/viewerstate.h"
#include "browser/filelist.h"
#include "browser/folderlist.h"
#include "browser/frmmain.h"
#include "display/picturebox.h"
#include "display/picturecache.h"
#include "display/pictureservice.h"
#include "display/showcurrentimage.h"
#include "listingwait.h"
#include "maincontrols.h"
#include "picturewait.h"
#include "testsupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace testsupport;

class tst_Navigation : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<ViewerState> m_state;
    std::unique_ptr<frmMain> m_window;

    frmMain &openIn(const QString &folder)
    {
        m_state = std::make_unique<ViewerState>();
        m_window = std::make_unique<frmMain>(*m_state);
        m_window->Form_Load();
        if (!openFolder(*m_window, folder))
            qFatal("cannot open %s", qPrintable(folder));
        return *m_window;
    }

    QString folderOf(const QString &name, const QStringList &files, QSize size = {12, 12})
    {
        const QString folder = QDir(m_dir.path()).filePath(name);
        QDir().mkpath(folder);
        for (const QString &file : files)
            writePicture(folder, file, size);
        return folder;
    }

    static QStringList numbered(int n, const QString &suffix = QStringLiteral(".bmp"))
    {
        QStringList names;
        for (int i = 1; i <= n; ++i)
            names.append(QStringLiteral("p%1%2").arg(i, 2, 10, QLatin1Char('0')).arg(suffix));
        return names;
    }

    // A click on a file name; returns when its picture is painted.
    void choose(FileList *list, int row)
    {
        clickFileEntry(list, row);
        settle();
    }

    // SET, and the wait for the list it asks for.
    static void clickSet(frmMain &w)
    {
        QTest::mouseClick(cmdFormatSet(w), Qt::LeftButton);
        QVERIFY(waitForFileList(w));
    }

    // A click on a button; returns when the picture it asked for is painted.
    void press(QPushButton *button)
    {
        QTest::mouseClick(button, Qt::LeftButton);
        settle();
    }

    void settle() { QVERIFY(pictureShown(m_window->mainDisplay())); }

    // A click on the box itself.
    static void tick(QCheckBox *box)
    {
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(7, box->height() / 2));
    }

    // What a shown picture leaves behind: the box with the picture's place
    // in it, the panels, the buttons and the index.
    struct Shown
    {
        QImage area;
        QRectF rect;
        QStringList panels;
        QList<bool> buttons;
        QList<double> layout;
    };
    Shown shown(frmMain &w) const
    {
        Shown out {picBoxMain(w)->renderDrawingArea(), picBoxMain(w)->pictureRect(), {}, {}, {}};
        for (int n = 1; n <= 3; ++n)
            out.panels << w.panel(n)->text();
        for (QPushButton *b :
             {cmdFirst(w), cmdPrevious(w), cmdNext(w), cmdLast(w), cmdViewReload(w)})
            out.buttons << b->isEnabled();
        out.layout = {double(m_state->CurrentIndex)};
        return out;
    }
    // The same picture shown again by the sequence done at once must leave
    // everything as the picture read off the GUI thread did.
    void compareWithTheSequenceDoneAtOnce(frmMain &w)
    {
        const Shown arrived = shown(w);
        picBoxMain(w)->clearPicture();
        QVERIFY(ShowCurrentImageNow(*m_state, w.mainView()));
        const Shown atOnce = shown(w);
        QCOMPARE(arrived.rect, atOnce.rect);
        QCOMPARE(arrived.panels, atOnce.panels);
        QCOMPARE(arrived.buttons, atOnce.buttons);
        QCOMPARE(arrived.layout, atOnce.layout);
        QCOMPARE(arrived.area, atOnce.area);
    }

private Q_SLOTS:
    void shownAsTheSequenceDoneAtOnce_data()
    {
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("autoResize");
        QTest::newRow("photo reduced at decoding") << "jpg" << QSize(1800, 1200) << true;
        QTest::newRow("small, centred") << "bmp" << QSize(100, 80) << true;
        QTest::newRow("natural size, cut off") << "jpg" << QSize(900, 700) << false;
    }
    void shownAsTheSequenceDoneAtOnce()
    {
        QFETCH(QString, suffix);
        QFETCH(QSize, size);
        QFETCH(bool, autoResize);
        const QString folder
                = QDir(m_dir.path()).filePath("same" + suffix + QString::number(size.width()));
        QDir().mkpath(folder);
        for (int i = 0; i < 3; ++i) {
            QImage image(size, QImage::Format_RGB32);
            for (int y = 0; y < size.height(); ++y)
                for (int x = 0; x < size.width(); ++x)
                    image.setPixel(x, y,
                                   qRgb((x * 5 + i * 60) & 0xff, (y * 3) & 0xff, (x ^ y) & 0xff));
            QVERIFY(image.save(QDir(folder).filePath(QStringLiteral("p%1.%2").arg(i).arg(suffix))));
        }
        frmMain &w = openIn(folder);
        chkViewScale1(w)->setChecked(autoResize);
        choose(filSelect(w), 0); // read cold
        compareWithTheSequenceDoneAtOnce(w);

        // Its neighbour is read ahead; the step paints it from the cache.
        w.pictures().finishAllReads();
        QCOMPARE(w.pictures().cache().count(), 2);
        press(cmdNext(w));
        QCOMPARE(w.panel(2)->text(), "p1." + suffix);
        compareWithTheSequenceDoneAtOnce(w);
    }

    void stepping_data()
    {
        QTest::addColumn<int>("files");
        QTest::addColumn<int>("clicked");
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("index");
        QTest::addColumn<bool>("next");
        QTest::addColumn<bool>("previous");
        QTest::newRow("1 file, First") << 1 << 0 << "First" << 0 << false << false;
        QTest::newRow("1 file, Last") << 1 << 0 << "Last" << 0 << false << false;
        QTest::newRow("at 0, Next") << 10 << 0 << "Next" << 1 << true << true;
        QTest::newRow("at 0, Last") << 10 << 0 << "Last" << 9 << false << true;
        QTest::newRow("at 4, Next") << 10 << 4 << "Next" << 5 << true << true;
        QTest::newRow("at 4, Previous") << 10 << 4 << "Previous" << 3 << true << true;
        QTest::newRow("at 4, Last") << 10 << 4 << "Last" << 9 << false << true;
        QTest::newRow("at 4, First") << 10 << 4 << "First" << 0 << true << false;
        QTest::newRow("at 9, Previous") << 10 << 9 << "Previous" << 8 << true << true;
        QTest::newRow("at 9, First") << 10 << 9 << "First" << 0 << true << false;
        QTest::newRow("at 1, Previous") << 10 << 1 << "Previous" << 0 << true << false;
        QTest::newRow("at 8, Next") << 10 << 8 << "Next" << 9 << false << true;
    }
    void stepping()
    {
        QFETCH(int, files);
        QFETCH(int, clicked);
        QFETCH(QString, button);
        QFETCH(int, index);
        frmMain &w = openIn(folderOf(QStringLiteral("step%1").arg(files), numbered(files)));
        choose(filSelect(w), clicked);
        QSignalSpy clicks(filSelect(w), &FileList::Click);

        QPushButton *b = button == "First"      ? cmdFirst(w)
                         : button == "Previous" ? cmdPrevious(w)
                         : button == "Next"     ? cmdNext(w)
                                                : cmdLast(w);
        QVERIFY(b->isEnabled());
        press(b);

        QCOMPARE(m_state->CurrentIndex, index);
        QTEST(cmdNext(w)->isEnabled(), "next");
        QTEST(cmdPrevious(w)->isEnabled(), "previous");
        QVERIFY(cmdFirst(w)->isEnabled() && cmdLast(w)->isEnabled());
        QCOMPARE(w.panel(2)->text(), numbered(files).at(index));
        // The highlight follows, without choosing the file a second time.
        QCOMPARE(filSelect(w)->listIndex(), index);
        QCOMPARE(clicks.count(), 0);
    }

    void accessKeys()
    {
        frmMain &w = openIn(folderOf("keys", numbered(3)));
        choose(filSelect(w), 0);
        QApplication::setActiveWindow(&w);
        QVERIFY(QTest::qWaitForWindowActive(&w));
        // From the file list too: it must not swallow the keys.
        filSelect(w)->setFocus();
        const struct
        {
            Qt::Key key;
            int index;
        } presses[] = {{Qt::Key_N, 1}, {Qt::Key_L, 2}, {Qt::Key_P, 1}, {Qt::Key_F, 0}};
        for (const auto &press : presses) {
            QTest::keyClick(&w, press.key, Qt::AltModifier);
            // A button pressed by its access key clicks a moment later.
            QTRY_COMPARE(m_state->CurrentIndex, press.index);
        }
        QFile::remove(QDir(filSelect(w)->path()).filePath("p01.bmp"));
        QTest::keyClick(&w, Qt::Key_R, Qt::AltModifier);
        QTRY_VERIFY(w.panel(2)->text().startsWith("Cannot show p01.bmp"));
    }

    void reloadHonoursAutoResize()
    {
        const QString folder = QDir(m_dir.path()).filePath("reload");
        QDir().mkpath(folder);
        writePicture(folder, "wide.jpg", QSize(2000, 1000), Qt::blue);
        frmMain &w = openIn(folder);
        choose(filSelect(w), 0);
        QCOMPARE(picBoxMain(w)->pictureRect().width(), 638.0);

        // Natural size: 52917 x 26458 twips, centred, cut off on all sides.
        chkViewScale1(w)->setChecked(false);
        press(cmdViewReload(w));
        const QRectF natural = picBoxMain(w)->pictureRect();
        QCOMPARE(natural.width(), 52917 / 15.0);
        QCOMPARE(natural.left(), (9570 - 52917) / 2.0 / 15.0);
        QCOMPARE(natural.top(), (8655 - 26458) / 2.0 / 15.0);
        const QImage shown = picBoxMain(w)->renderDrawingArea();
        QVERIFY(similar(shown.pixelColor(0, 0), Qt::blue));
        QVERIFY(similar(shown.pixelColor(shown.width() - 1, shown.height() - 1), Qt::blue));
        QCOMPARE(w.panel(2)->text(), QStringLiteral("wide.jpg"));

        chkViewScale1(w)->setChecked(true);
        press(cmdViewReload(w));
        QCOMPARE(picBoxMain(w)->pictureRect().width(), 638.0);
        QCOMPARE(picBoxMain(w)->renderDrawingArea().pixelColor(5, 5), QColor(Qt::black));
        QCOMPARE(m_state->CurrentIndex, 0);
    }

    void formatCheckBoxesAskForSet()
    {
        frmMain &w = openIn(folderOf("ask", numbered(2)));
        tick(chkFormatIco(w));
        QVERIFY(cmdFormatSet(w)->isEnabled());
        QCOMPARE(w.panel(1)->text(), QStringLiteral("Click <SET> to refresh"));
        tick(chkFormatIco(w));
        QVERIFY(!chkFormatIco(w)->isChecked());
        QVERIFY(cmdFormatSet(w)->isEnabled());
        QCOMPARE(w.panel(1)->text(), QStringLiteral("Click <SET> to refresh"));
    }

    void setRelists_data()
    {
        QTest::addColumn<QList<bool>>("checks"); // bmp jpg gif wmf ico cur
        QTest::addColumn<int>("found");
        QTest::addColumn<bool>("autoResize");
        QTest::newRow("all six") << QList<bool> {1, 1, 1, 1, 1, 1} << 16 << false;
        QTest::newRow("none") << QList<bool> {0, 0, 0, 0, 0, 0} << 0 << true;
        QTest::newRow("only GIF") << QList<bool> {0, 0, 1, 0, 0, 0} << 2 << true;
        QTest::newRow("only ICO") << QList<bool> {0, 0, 0, 0, 1, 0} << 2 << false;
        QTest::newRow("JPEG") << QList<bool> {0, 1, 0, 0, 0, 0} << 4 << true;
    }
    void setRelists()
    {
        QFETCH(QList<bool>, checks);
        const QString folder = QDir(m_dir.path()).filePath("every");
        if (!QDir(folder).exists()) {
            QDir().mkpath(folder);
            const QStringList names {"a.bmp", "B.BMP", "c.jpg", "D.JPG", "e.jpeg", "F.JPEG",
                                     "g.gif", "H.GIF", "i.wmf", "J.WMF", "k.emf",  "L.EMF",
                                     "m.ico", "N.ICO", "o.cur", "P.CUR", "q.png",  "none.txt"};
            for (const QString &name : names)
                writeBytes(folder, name, "x");
        }
        frmMain &w = openIn(folder);
        QCheckBox *boxes[] = {chkFormatBmp(w),    chkFormatJpgJpeg(w), chkFormatGif(w),
                              chkFormatWmfEmf(w), chkFormatIco(w),     chkFormatCur(w)};
        for (int i = 0; i < 6; ++i) {
            if (boxes[i]->isChecked() != checks[i])
                tick(boxes[i]);
        }
        clickSet(w);

        QFETCH(int, found);
        QCOMPARE(filSelect(w)->count(), found);
        QCOMPARE(m_state->ImageCount, found);
        QCOMPARE(w.panel(1)->text(), QStringLiteral("Selection: %1 Images found").arg(found));
        QTEST(chkViewScale1(w)->isChecked(), "autoResize");
        QVERIFY(!cmdFormatSet(w)->isEnabled());
    }

    void setLeavesThePictureAlone()
    {
        frmMain &w = openIn(folderOf("keep", {"a.bmp", "b.bmp", "c.gif"}));
        choose(filSelect(w), 1);
        const QStringList names = m_state->ImageNames;
        tick(chkFormatBmp(w));
        clickSet(w);
        QCOMPARE(w.panel(1)->text(), QStringLiteral("Selection: 1 Images found"));
        QCOMPARE(w.panel(2)->text(), QStringLiteral("b.bmp"));
        QVERIFY(picBoxMain(w)->hasPicture());
        QCOMPARE(m_state->ImageNames, names);
        QCOMPARE(m_state->CurrentIndex, 1);
        QVERIFY(cmdNext(w)->isEnabled() && cmdPrevious(w)->isEnabled());
        QVERIFY(cmdFirst(w)->isEnabled() && cmdLast(w)->isEnabled());
    }

    // After SET the count and the copied names disagree until the next click.
    void staleNamesAfterSet()
    {
        frmMain &w = openIn(folderOf("stale", {"a.bmp", "b.bmp", "c.gif", "d.gif", "e.gif"}));
        choose(filSelect(w), 4); // e.gif
        QCOMPARE(m_state->ImageNames.size(), 6);

        // SET removes the GIFs: two files listed, the copied names keep five.
        tick(chkFormatGif(w));
        clickSet(w);
        QCOMPARE(m_state->ImageCount, 2);

        // Previous steps within the copied names: d.gif, still on disk.
        press(cmdPrevious(w));
        QCOMPARE(m_state->CurrentIndex, 3);
        QCOMPARE(w.panel(2)->text(), QStringLiteral("d.gif"));
        // d.gif is not listed any more: no wrong entry is highlighted.
        QCOMPARE(filSelect(w)->listIndex(), -1);
        // Last goes to ImageCount - 1 = 1: b.bmp, highlighted where it is listed.
        press(cmdLast(w));
        QCOMPARE(w.panel(2)->text(), QStringLiteral("b.bmp"));
        QCOMPARE(filSelect(w)->listIndex(), 1);

        // SET brings back more files than the copied names hold: no button
        // offers a step past them. Last would go to index 4 and is off; Next
        // goes on as far as the copied names reach.
        choose(filSelect(w), 0);
        QCOMPARE(m_state->ImageNames.size(), 3);
        tick(chkFormatGif(w));
        clickSet(w);
        QCOMPARE(m_state->ImageCount, 5);
        QVERIFY(!cmdLast(w)->isEnabled());
        QVERIFY(cmdFirst(w)->isEnabled());
        QVERIFY(cmdNext(w)->isEnabled());
        press(cmdNext(w));
        QCOMPARE(m_state->CurrentIndex, 1);
        QCOMPARE(w.panel(2)->text(), QStringLiteral("b.bmp"));
        // Index 2 is the empty last entry: Next is off, Previous on.
        QVERIFY(!cmdNext(w)->isEnabled());
        QVERIFY(cmdPrevious(w)->isEnabled());

        // A step that still comes past the names (by its handler, as a key
        // could) says how to go on; the next step that works gives the count
        // back.
        QVERIFY(QMetaObject::invokeMethod(&w, "cmdLast_Click"));
        QCOMPARE(m_state->CurrentIndex, 1);
        QCOMPARE(w.panel(1)->text(),
                 QStringLiteral("The list has changed: click a file name to go on"));
        press(cmdPrevious(w));
        QCOMPARE(m_state->CurrentIndex, 0);
        QCOMPARE(w.panel(1)->text(), QStringLiteral("Selection: 5 Images found"));
        QCOMPARE(w.panel(2)->text(), QStringLiteral("a.bmp"));
        QVERIFY(!cmdPrevious(w)->isEnabled() && cmdNext(w)->isEnabled());

        // A SET that brings the count back within the names offers Last again.
        tick(chkFormatGif(w));
        clickSet(w);
        QCOMPARE(m_state->ImageCount, 2);
        QVERIFY(cmdLast(w)->isEnabled());
    }

    void reloadAfterFolderChange()
    {
        frmMain &w = openIn(folderOf("first", {"only.bmp"}));
        choose(filSelect(w), 0);
        QVERIFY(openFolder(w, folderOf("second", {"other.bmp"})));
        QVERIFY(cmdViewReload(w)->isEnabled());
        press(cmdViewReload(w));
        // Reload shows the chosen picture again, from the folder it came from.
        QCOMPARE(w.panel(2)->text(), QStringLiteral("only.bmp"));
        QVERIFY(picBoxMain(w)->hasPicture());
    }
};

QTEST_MAIN(tst_Navigation)
#include "tst_navigation.moc"
