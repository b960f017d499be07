/*
 * Drives the main window as a user does and checks what it shows. Each test builds a frmMain on a
 * ViewerState, calls Form_Load, opens a folder and then clicks entries, presses keys, drops paths
 * or picks a drive. The helpers pictureShown, waitForDrive, waitForFileList and waitForFolders
 * wait for work the window finishes later, and only then do the checks on panels, button states,
 * ViewerState fields and the painted drawing area run. m_dir is shared by every slot of the one
 * test object, so each test makes its own subfolder in it.
 */
#include "app/viewerstate.h"
#include "browser/drivelist.h"
#include "browser/filelist.h"
#include "browser/folderlist.h"
#include "browser/frmmain.h"
#include "display/picturebox.h"
#include "display/picturedisplay.h"
#include "display/pictureservice.h"
#include "listingwait.h"
#include "maincontrols.h"
#include "picturewait.h"
#include "slideshow/gateddecoder.h"
#include "testsupport.h"

#include <QAbstractButton>
#include <QAbstractItemModel>
#include <QApplication>
#include <QCheckBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLabel>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>

using namespace testsupport;

namespace {

// Volumes offered to the drive list by a test: "/" and one that is gone.
class FakeVolumes final : public VolumeSource
{
public:
    // The second root does not exist on this machine, so choosing it runs the window's not-ready
    // path.
    QList<Volume> volumes() const override
    {
        return {{QStringLiteral("/"), QString()},
                {QStringLiteral("/no-such-volume-here"), QStringLiteral("CDROM")}};
    }
};

// A click on the file list entry, as a user makes it; returns when the
// picture it asked for is painted.
void clickEntry(frmMain &window, int row)
{
    // The picture is shown only after it is decoded, so the wait comes before any check of the
    // panels.
    clickFileEntry(filSelect(window), row);
    QVERIFY(pictureShown(window.mainDisplay()));
}

} // namespace

class tst_FrmMain : public QObject
{
    Q_OBJECT

    std::unique_ptr<ViewerState> m_state;
    std::unique_ptr<frmMain> m_window;
    QTemporaryDir m_dir;

    // Each call makes a new state and window, so no test sees another's selection. qFatal stops
    // the run because nothing after can be checked without the folder.
    frmMain &openIn(const QString &folder)
    {
        m_state = std::make_unique<ViewerState>();
        m_window = std::make_unique<frmMain>(*m_state);
        m_window->Form_Load();
        if (!openFolder(*m_window, folder))
            qFatal("cannot open %s", qPrintable(folder));
        return *m_window;
    }

    // mkpath does nothing for a folder that already exists, so data rows reusing a name write the
    // same files again.
    QString folderWith(const QString &name, const QList<QPair<QString, QSize>> &pictures)
    {
        const QString folder = QDir(m_dir.path()).filePath(name);
        QDir().mkpath(folder);
        for (const auto &[file, size] : pictures)
            writePicture(folder, file, size);
        return folder;
    }

private Q_SLOTS:
    void startsAsDesigned()
    {
        ViewerState state;
        frmMain window(state);
        window.Form_Load();
        QCOMPARE(window.windowTitle(), QStringLiteral("Fotrina"));
        // The designed client area: 980 x 661 pixels.
        QCOMPARE(window.centralWidget()->size(), QSize(980, 661));
        QCOMPARE(window.panel(1)->text(), QStringLiteral("Select Location and Image Format"));
        QVERIFY(window.panel(2)->text().isEmpty());
        QCOMPARE(state.ImageCount, 0);
        QVERIFY(state.ImageNames.isEmpty());
        QCOMPARE(window.slideDelay(), 0.0);
        // The start-up pattern holds the first three format boxes, as in the filePattern rules.
        QCOMPARE(filSelect(window)->pattern(), QStringLiteral("*.bmp;*.jpg;*.jpeg;*.gif"));
        QCOMPARE(dirSelect(window)->path(), QDir::currentPath());
        for (QPushButton *b :
             {cmdFirst(window), cmdPrevious(window), cmdNext(window), cmdLast(window),
              cmdViewReload(window), cmdSlideShow(window), cmdFormatSet(window)})
            QVERIFY2(!b->isEnabled(), qPrintable(b->text()));
        // Places in twips: the box at 2610, 105 is 174, 7 in pixels.
        QCOMPARE(picBoxMain(window)->geometry(), QRect(174, 7, 638, 577));
        // At 15 twips a pixel, like the box above.
        QCOMPARE(cmdNext(window)->geometry(), QRect(490, 595, 81, 25));
        // The box for the more formats: under CUR, off, next in Tab order.
        QCOMPARE(chkFormatMore(window)->geometry(),
                 chkFormatCur(window)->geometry().translated(0, 240 / 15));
        QVERIFY(!chkFormatMore(window)->isChecked());
        QVERIFY(chkFormatMore(window)->toolTip().contains(QLatin1String("JPEG XL")));
        // Tab order runs CUR, then the more box, then the button that sets the formats.
        QCOMPARE(chkFormatCur(window)->nextInFocusChain(), chkFormatMore(window));
        QCOMPARE(chkFormatMore(window)->nextInFocusChain(), cmdFormatSet(window));
        // The start-up picture, unscaled from the top-left corner.
        QCOMPARE(picBoxMain(window)->pictureRect(), QRectF(0, 0, 640, 580));
    }

    // Every caption shows whole with this desktop's fonts.
    void captionsAreNotClipped()
    {
        ViewerState state;
        frmMain window(state);
        window.Form_Load();
        const auto widgets = window.findChildren<QWidget *>();
        for (QWidget *widget : widgets) {
            // Buttons and labels carry captions; labels in the status bar are the panels and are
            // left out.
            const bool captioned = qobject_cast<QAbstractButton *>(widget)
                                   || (qobject_cast<QLabel *>(widget)
                                       && !qobject_cast<QStatusBar *>(widget->parentWidget()));
            // Hidden widgets are skipped; their size is not what the user sees.
            if (!captioned || !widget->isVisible())
                continue;
            const QString name = widget->property("text").toString();
            // Check boxes and option buttons keep their designed x and may
            // give up the room their size hint keeps around the caption for
            // the focus frame, but never the caption's own.
            if (qobject_cast<QCheckBox *>(widget) || qobject_cast<QRadioButton *>(widget)) {
                // The option is filled as the widget fills it for painting, so the style returns
                // the same contents rectangle.
                QStyleOptionButton option;
                option.initFrom(widget);
                option.text = name;
                const QRect text = widget->style()->subElementRect(
                        qobject_cast<QCheckBox *>(widget) ? QStyle::SE_CheckBoxContents
                                                          : QStyle::SE_RadioButtonContents,
                        &option, widget);
                QVERIFY2(widget->fontMetrics().horizontalAdvance(name) <= text.width(),
                         qPrintable(name));
                QVERIFY2(widget->geometry().right() < widget->parentWidget()->width(),
                         qPrintable(name));
                continue;
            }
            // Other widgets must be at least as wide as their size hint and end inside their
            // parent.
            QVERIFY2(widget->sizeHint().width() <= widget->width(),
                     qPrintable(QStringLiteral("%1: needs %2, has %3")
                                        .arg(name)
                                        .arg(widget->sizeHint().width())
                                        .arg(widget->width())));
            QVERIFY2(widget->geometry().right() < widget->parentWidget()->width(),
                     qPrintable(name));
        }
    }

    void folderChangeCounts()
    {
        // With the start-up pattern "d.png" is not counted, and "c.JPEG" counts because case is
        // ignored.
        frmMain &w = openIn(folderWith("count", {{"a.bmp", {10, 10}},
                                                 {"b.jpg", {10, 10}},
                                                 {"c.JPEG", {10, 10}},
                                                 {"d.png", {10, 10}}}));
        QCOMPARE(w.panel(1)->text(), QStringLiteral("Total: 3 Images found"));
        QCOMPARE(m_state->ImageCount, 3);

        // A folder without pictures: 0, and nothing to step or show.
        QVERIFY(openFolder(w, folderWith("empty", {})));
        QCOMPARE(w.panel(1)->text(), QStringLiteral("Total: 0 Images found"));
        for (QPushButton *b :
             {cmdFirst(w), cmdPrevious(w), cmdNext(w), cmdLast(w), cmdSlideShow(w)})
            QVERIFY(!b->isEnabled());
    }

    void listsAsAFileManager()
    {
        // The hidden file is left out, and "notes.txt.png" does not match the start-up pattern.
        frmMain &w = openIn(folderWith("sorted", {{"img10.jpg", {4, 4}},
                                                  {"IMG2.JPG", {4, 4}},
                                                  {".hidden.jpg", {4, 4}},
                                                  {"Photo.JPEG", {4, 4}},
                                                  {"notes.txt.png", {4, 4}}}));
        // The subfolders are made after the listing, so the folder list shows them only once the
        // folder is opened again.
        QDir(dirSelect(w)->path()).mkdir(QStringLiteral(".secret"));
        QDir(dirSelect(w)->path()).mkdir(QStringLiteral("sub10"));
        QDir(dirSelect(w)->path()).mkdir(QStringLiteral("Sub9"));
        // Natural order that ignores case: IMG2 before img10, then Photo.
        QCOMPARE(filSelect(w)->names(), (QStringList {"IMG2.JPG", "img10.jpg", "Photo.JPEG"}));
        QVERIFY(openFolder(w, m_dir.path()));
        QVERIFY(openFolder(w, QDir(m_dir.path()).filePath("sorted")));
        // The folder list fills in later, so its rows are read only after this wait.
        QVERIFY(waitForFolders(dirSelect(w)));
        // The ancestors, then the subfolders without the hidden one.
        const int n = dirSelect(w)->count();
        // Sub9 comes before sub10 because digit runs compare by value and case is ignored.
        QCOMPARE(dirSelect(w)->item(n - 2)->text().trimmed(), QStringLiteral("Sub9"));
        QCOMPARE(dirSelect(w)->item(n - 1)->text().trimmed(), QStringLiteral("sub10"));
        QCOMPARE(dirSelect(w)->item(0)->text(), QStringLiteral("/"));
    }

    void fileClickShowsAndEnables_data()
    {
        QTest::addColumn<int>("files");
        QTest::addColumn<int>("row");
        QTest::addColumn<bool>("next");
        QTest::addColumn<bool>("previous");
        // The same four cases as the navButtons rules, seen through the buttons.
        QTest::newRow("one file") << 1 << 0 << false << false;
        QTest::newRow("ten, first") << 10 << 0 << true << false;
        QTest::newRow("ten, fifth") << 10 << 4 << true << true;
        QTest::newRow("ten, last") << 10 << 9 << false << true;
    }
    void fileClickShowsAndEnables()
    {
        QFETCH(int, files);
        QFETCH(int, row);
        QList<QPair<QString, QSize>> pictures;
        for (int i = 1; i <= files; ++i)
            pictures.append({QStringLiteral("pic%1.bmp").arg(i), QSize(20, 10)});
        frmMain &w = openIn(folderWith(QStringLiteral("files%1").arg(files), pictures));
        clickEntry(w, row);

        QCOMPARE(w.panel(1)->text(), QStringLiteral("Total: %1 Images found").arg(files));
        QCOMPARE(w.panel(2)->text(), QStringLiteral("pic%1.bmp").arg(row + 1));
        QCOMPARE(m_state->CurrentIndex, row);
        // ImageNames has one entry more than the files, an empty one after the names, as the
        // offeredSteps rules expect.
        QCOMPARE(m_state->ImageNames.size(), files + 1);
        QVERIFY(m_state->ImageNames.last().isEmpty());
        QTEST(cmdNext(w)->isEnabled(), "next");
        QTEST(cmdPrevious(w)->isEnabled(), "previous");
        for (QPushButton *b : {cmdFirst(w), cmdLast(w), cmdSlideShow(w), cmdViewReload(w)})
            QVERIFY(b->isEnabled());
        QVERIFY(picBoxMain(w)->hasPicture());

        // A folder change disables the stepping but keeps Reload.
        QVERIFY(openFolder(w, m_dir.path()));
        for (QPushButton *b :
             {cmdFirst(w), cmdLast(w), cmdNext(w), cmdPrevious(w), cmdSlideShow(w)})
            QVERIFY(!b->isEnabled());
        QVERIFY(cmdViewReload(w)->isEnabled());
    }

    void keyboardMoveChoosesTheFile()
    {
        frmMain &w = openIn(
                folderWith("keys", {{"a.bmp", {8, 8}}, {"b.bmp", {8, 8}}, {"c.bmp", {8, 8}}}));
        clickEntry(w, 0);
        filSelect(w)->setFocus();
        // A key that moves the selection shows the picture as a click would.
        QTest::keyClick(filSelect(w), Qt::Key_Down);
        QVERIFY(pictureShown(w.mainDisplay()));
        QCOMPARE(m_state->CurrentIndex, 1);
        QCOMPARE(w.panel(2)->text(), QStringLiteral("b.bmp"));
        // End jumps to the last name, where Next has nowhere to go.
        QTest::keyClick(filSelect(w), Qt::Key_End);
        QCOMPARE(m_state->CurrentIndex, 2);
        QVERIFY(!cmdNext(w)->isEnabled());
    }

    // Where the picture lands in the box, checked on the painted pixels.
    void paintedRectangle_data()
    {
        // The expected values are twips divided by 15. For the small picture the offsets are (9570
        // - 2646) / 2 = 3462 and (8655 - 2117) / 2 = 3269.
        QTest::addColumn<QSize>("pixels");
        QTest::addColumn<QRectF>("rect"); // in pixels of the drawing area
        // 100 x 80 px is 2646 x 2117 HIMETRIC, used as twips: 176.4 x 141.1 px,
        // centred in the 9570 x 8655 box.
        QTest::newRow("small") << QSize(100, 80)
                               << QRectF(3462 / 15.0, 3269 / 15.0, 2646 / 15.0, 2117 / 15.0);
        // 362 x 327 px is 9578 x 8652: the width limits, and it is reduced to
        // the box's width: 9570 x 8644 at 0, 5.5.
        QTest::newRow("just over the box")
                << QSize(362, 327) << QRectF(0, 5.5 / 15, 9570 / 15.0, 8644 / 15.0);
        // 2000 x 1000 px is 52917 x 26458: reduced to 9570 x 4784 (rounded
        // down) and centred vertically.
        QTest::newRow("large") << QSize(2000, 1000)
                               << QRectF(0, 1935.5 / 15, 9570 / 15.0, 4784 / 15.0);
    }
    void paintedRectangle()
    {
        QFETCH(QSize, pixels);
        QFETCH(QRectF, rect);
        // A folder per width keeps the rows' pictures apart.
        const QString folder
                = QDir(m_dir.path()).filePath(QStringLiteral("paint%1").arg(pixels.width()));
        QDir().mkpath(folder);
        writePicture(folder, "p.bmp", pixels, Qt::green);
        frmMain &w = openIn(folder);
        clickEntry(w, 0);

        const QRectF painted = picBoxMain(w)->pictureRect();
        // A hundredth of a pixel absorbs the rounding of the division by 15.
        QVERIFY2(qAbs(painted.x() - rect.x()) < 0.01 && qAbs(painted.y() - rect.y()) < 0.01
                         && qAbs(painted.width() - rect.width()) < 0.01
                         && qAbs(painted.height() - rect.height()) < 0.01,
                 qPrintable(QStringLiteral("painted at %1,%2 %3x%4")
                                    .arg(painted.x())
                                    .arg(painted.y())
                                    .arg(painted.width())
                                    .arg(painted.height())));
        const QImage shown = picBoxMain(w)->renderDrawingArea();
        // Two pixels in from each edge keep clear of the blended border, and the result is clipped
        // to the image.
        const QRect inner = rect.toAlignedRect().adjusted(2, 2, -2, -2) & shown.rect();
        QCOMPARE(shown.pixelColor(inner.center()), QColor(Qt::green));
        QCOMPARE(shown.pixelColor(inner.topLeft()), QColor(Qt::green));
        // Around it the box is black (the start-up picture is gone).
        if (rect.top() > 3)
            QCOMPARE(shown.pixelColor(int(rect.center().x()), int(rect.top()) - 3),
                     QColor(Qt::black));
        if (rect.left() > 3)
            QCOMPARE(shown.pixelColor(int(rect.left()) - 3, int(rect.center().y())),
                     QColor(Qt::black));
    }

    void pictureThatCannotBeShown()
    {
        const QString folder = folderWith("bad", {{"a.bmp", {50, 50}}});
        writeBytes(folder, "b.jpg", "not a picture at all");
        frmMain &w = openIn(folder);
        clickEntry(w, 0);
        // A picture is shown first, so the next check sees the failing file clear it.
        QVERIFY(picBoxMain(w)->hasPicture());
        clickEntry(w, 1);
        // A short line in the panel, the whole reason after it for the tooltip.
        QCOMPARE(w.panel(2)->text(),
                 QStringLiteral("Cannot show b.jpg: not a picture\n"
                                "It is not a picture in a format this program shows"));
        QVERIFY(!picBoxMain(w)->hasPicture());
        // This point lies inside the box, where the earlier green picture would have been.
        QCOMPARE(picBoxMain(w)->renderDrawingArea().pixelColor(300, 280), QColor(Qt::black));
        // The program goes on: the next file shows again.
        QFile::remove(QDir(folder).filePath("b.jpg"));
        QTest::mouseClick(cmdFirst(w), Qt::LeftButton);
        QVERIFY(pictureShown(w.mainDisplay()));
        QCOMPARE(w.panel(2)->text(), QStringLiteral("a.bmp"));
    }

    void driveNotReady()
    {
        frmMain &w = openIn(folderWith("drive", {{"a.bmp", {8, 8}}}));
        const QString folder = dirSelect(w)->path();
        // The fake replaces the system's volumes before the list shows the folder's volume, which
        // is "/" at index 0.
        drvSelect(w)->setVolumeSource(std::make_unique<FakeVolumes>());
        drvSelect(w)->showVolumeOf(folder);
        QCOMPARE(drvSelect(w)->currentIndex(), 0);

        // The box comes when the volume has answered, off the GUI thread.
        QString title;
        QString text;
        QTimer watch;
        // The box is modal and comes later, so a timer polls every 5 ms and accepts it once it
        // shows, keeping its title and text.
        connect(&watch, &QTimer::timeout, this, [&] {
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                title = box->windowTitle();
                text = box->text();
                box->accept();
            }
        });
        watch.start(5);
        // setCurrentIndex does not emit activated, so the test emits it as the user's choice
        // would.
        drvSelect(w)->setCurrentIndex(1);
        Q_EMIT drvSelect(w)->activated(1);
        QVERIFY(waitForDrive(w));
        watch.stop();

        QCOMPARE(title, QStringLiteral("Drive Error"));
        QCOMPARE(text, QStringLiteral("Selected drive not ready\n\nPlease check disk or cd-rom"));
        // The lists keep what they showed, and the drive list shows their volume.
        QCOMPARE(dirSelect(w)->path(), folder);
        // After the error the list goes back to the volume of the folder shown.
        QCOMPARE(drvSelect(w)->currentIndex(), 0);
        QCOMPARE(filSelect(w)->names(), QStringList {"a.bmp"});
    }

    void countBeyondSixteenBits()
    {
        const QString folder = QDir(m_dir.path()).filePath("many");
        QDir().mkpath(folder);
        // 40000 is past the signed 16-bit range; the files are empty because the test only lists
        // them and never waits for a picture.
        for (int i = 0; i < 40000; ++i) {
            QFile f(QDir(folder).filePath(QStringLiteral("p%1.gif").arg(i)));
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        // Files that do not match the pattern, which the count must leave out.
        for (int i = 0; i < 100; ++i) {
            QFile f(QDir(folder).filePath(QStringLiteral("note%1.txt").arg(i)));
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        frmMain &w = openIn(folder);
        QCOMPARE(w.panel(1)->text(), QStringLiteral("Total: 40000 Images found"));
        // Through the list's model, every row in natural order.
        const QAbstractItemModel *model = filSelect(w)->model();
        QCOMPARE(model->rowCount(), 40000);
        for (int row = 0; row < 40000; ++row) {
            // Natural order puts p2 before p10, so row n must show "p<n>.gif".
            if (model->data(model->index(row, 0)).toString() != QStringLiteral("p%1.gif").arg(row))
                QFAIL(qPrintable(QStringLiteral("row %1 shows %2")
                                         .arg(row)
                                         .arg(model->data(model->index(row, 0)).toString())));
        }
        // Setting the index and emitting Click makes a click without scrolling the last row into
        // view.
        filSelect(w)->setListIndex(39999);
        Q_EMIT filSelect(w)->Click();
        QCOMPARE(m_state->CurrentIndex, 39999);
        QCOMPARE(m_state->ImageCount, 40000);
        QVERIFY(cmdPrevious(w)->isEnabled());
        QVERIFY(!cmdNext(w)->isEnabled());
    }

    // A file dropped on the window is shown as a click on its name shows
    // it; a folder is chosen; what is not a local path is refused.
    void droppedPathOpens_data()
    {
        QTest::addColumn<QString>("dropped");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("shown");
        QTest::newRow("file") << "dropped/b.bmp" << true << "dropped"
                              << "b.bmp";
        QTest::newRow("folder") << "dropped" << true << "dropped"
                                << "";
        // A name with a scheme is not a local file and must be refused.
        QTest::newRow("not local") << "http://example.org/b.bmp" << false << ""
                                   << "";
    }
    void droppedPathOpens()
    {
        QFETCH(QString, dropped);
        QFETCH(bool, accepted);
        QFETCH(QString, folder);
        QFETCH(QString, shown);
        folderWith("dropped", {{"a.bmp", QSize(40, 30)}, {"b.bmp", QSize(50, 30)}});
        frmMain &w = openIn(m_dir.path());
        // Only the URL row contains ':'; the others become local file URLs under m_dir.
        const QUrl url = dropped.contains(QLatin1Char(':'))
                                 ? QUrl(dropped)
                                 : QUrl::fromLocalFile(QDir(m_dir.path()).filePath(dropped));
        QMimeData data;
        data.setUrls({url});
        const QPoint at = picBoxMain(w)->geometry().center();
        // The drag-enter event alone decides acceptance, and a refused drag leaves the folder
        // unchanged.
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&w, &enter);
        QCOMPARE(enter.isAccepted(), accepted);
        if (!accepted) {
            QCOMPARE(dirSelect(w)->path(), m_dir.path());
            return;
        }
        QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&w, &drop);
        QVERIFY(drop.isAccepted());
        QVERIFY(waitForFileList(w));
        QVERIFY(pictureShown(w.mainDisplay()));
        const QString opened = QDir(m_dir.path()).filePath(folder);
        QCOMPARE(dirSelect(w)->path(), opened);
        QCOMPARE(filSelect(w)->path(), opened);
        QCOMPARE(w.panel(2)->text(), shown);
        // A dropped folder shows no name in panel 2, only the count.
        if (shown.isEmpty()) {
            QCOMPARE(w.panel(1)->text(), QStringLiteral("Total: 2 Images found"));
        } else {
            // A dropped file is selected at its place, 1 for b.bmp, and the slide show becomes
            // possible.
            QCOMPARE(filSelect(w)->listIndex(), 1);
            QCOMPARE(m_state->CurrentIndex, 1);
            QVERIFY(cmdSlideShow(w)->isEnabled());
        }
    }

    // While a picture asked for is late, the busy cursor shows over the
    // whole window, the buttons and lists too, not only over the box.
    void busyCursorCoversTheWholeWindow()
    {
        frmMain &w = openIn(m_dir.path());
        const QString path = writeBytes(m_dir.path(), "late.bmp", "not read yet");
        // The gated decoder holds each read until open is called for its path, so the request
        // stays late.
        GatedDecoder gates;
        // A separate service and display draw into the window's own box, so the window's cursor
        // reacts to this request.
        PictureService service(nullptr, gates.decoder());
        PictureDisplay display(service, picBoxMain(w), nullptr);
        display.request(PictureRequest {path, picBoxMain(w)->paintTarget(MainFitBox, true)},
                        [](const DecodedPicture &) {});
        // The busy cursor comes only once the request counts as late, so QTRY_COMPARE polls for
        // it.
        QTRY_COMPARE(w.cursor().shape(), Qt::BusyCursor);
        for (QWidget *under :
             {static_cast<QWidget *>(cmdNext(w)), static_cast<QWidget *>(filSelect(w)->viewport()),
              static_cast<QWidget *>(picBoxMain(w))})
            QCOMPARE(under->cursor().shape(), Qt::BusyCursor);
        // Opening the gate and finishing all reads ends the request, and the arrow cursor must be
        // back everywhere.
        gates.open(path);
        service.finishAllReads();
        QVERIFY(!display.isPending());
        QCOMPARE(w.cursor().shape(), Qt::ArrowCursor);
        QCOMPARE(cmdNext(w)->cursor().shape(), Qt::ArrowCursor);
    }
};

// QTEST_MAIN, not the GUI-less form, because the tests build widgets and send them events.
QTEST_MAIN(tst_FrmMain)
#include "tst_frmmain.moc"
