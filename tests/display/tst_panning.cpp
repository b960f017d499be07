// Moving a picture shown at its natural size (AutoResize off) that is larger
// than the main box: the rule alone, then the real window dragged and keyed.

#include "app/viewerstate.h"
#include "browser/filelist.h"
#include "browser/frmmain.h"
#include "display/panning.h"
#include "display/picturebox.h"
#include "listingwait.h"
#include "maincontrols.h"
#include "picturewait.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// Four quadrants, red, green / blue, yellow: where the picture lies shows in
// the box's pixels.
QString writeQuadrants(const QString &folder, const QString &name, QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    const int w = size.width() / 2;
    const int h = size.height() / 2;
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            image.setPixel(x, y, y < h ? (x < w ? qRgb(255, 0, 0) : qRgb(0, 255, 0))
                                       : (x < w ? qRgb(0, 0, 255) : qRgb(255, 255, 0)));
    const QString path = QDir(folder).filePath(name);
    if (!image.save(path, "BMP"))
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

// The box as it is painted on screen, its drawing area only.
QImage drawn(PictureBox *box)
{
    return box->grab().toImage().convertToFormat(QImage::Format_RGB32).copy(box->contentsRect());
}

} // namespace

class tst_Panning : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<ViewerState> m_state;
    std::unique_ptr<frmMain> m_main;

    // The main window on the folder, AutoResize as given, entry row shown.
    frmMain &open(bool autoResize, int row);
    void clickRow(int row);
    static void drag(QWidget *w, QPoint from, QPoint to);
    static void key(Qt::Key k) { QTest::keyClick(static_cast<QWidget *>(nullptr), k); }

private Q_SLOTS:
    void initTestCase();
    void cleanup();

    void rule_data();
    void rule();
    void dragStopsAtTheEdges();
    void arrowKeysStepWhileTheBoxHasTheFocus();
    void theListKeepsItsArrowKeys();
    void newPictureAndReloadStartWhereTheFittingPutsIt();
    void reducedPictureStaysPut();
};

void tst_Panning::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // 500 x 400 pixels: 882 x 705 logical pixels at its natural size, in a
    // box of 638 x 577 (drawing area 634 x 573).
    writeQuadrants(m_dir.path(), QStringLiteral("a big.bmp"), QSize(500, 400));
    writeQuadrants(m_dir.path(), QStringLiteral("b small.bmp"), QSize(200, 150));
    writeQuadrants(m_dir.path(), QStringLiteral("c wide.bmp"), QSize(600, 100));
}

void tst_Panning::cleanup()
{
    m_main.reset();
    m_state.reset();
}

frmMain &tst_Panning::open(bool autoResize, int row)
{
    m_state = std::make_unique<ViewerState>();
    m_main = std::make_unique<frmMain>(*m_state);
    m_main->Form_Load();
    QApplication::setActiveWindow(m_main.get());
    if (!QTest::qWaitForWindowActive(m_main.get()))
        qFatal("the main window is not active");
    if (!testsupport::openFolder(*m_main, m_dir.path()))
        qFatal("cannot open the folder");
    if (chkViewScale1(*m_main)->isChecked() != autoResize)
        QTest::mouseClick(chkViewScale1(*m_main), Qt::LeftButton, {},
                          QPoint(6, chkViewScale1(*m_main)->height() / 2));
    clickRow(row);
    return *m_main;
}

void tst_Panning::clickRow(int row)
{
    testsupport::clickFileEntry(filSelect(*m_main), row);
    if (!pictureShown(m_main->mainDisplay()))
        qFatal("the picture did not come");
}

void tst_Panning::drag(QWidget *w, QPoint from, QPoint to)
{
    QTest::mousePress(w, Qt::LeftButton, {}, from);
    QTest::mouseMove(w, (from + to) / 2);
    QTest::mouseMove(w, to);
    QTest::mouseRelease(w, Qt::LeftButton, {}, to);
}

void tst_Panning::rule_data()
{
    QTest::addColumn<double>("position");
    QTest::addColumn<double>("delta");
    QTest::addColumn<double>("picture");
    QTest::addColumn<double>("expected");
    // A box of 638 with a drawing area of 634.
    QTest::newRow("smaller than the box") << 10.0 << 50.0 << 600.0 << 10.0;
    QTest::newRow("exactly the box: a reduced picture") << -2.0 << 50.0 << 638.0 << -2.0;
    QTest::newRow("between area and box: not moved") << 1.0 << -5.0 << 636.0 << 1.0;
    QTest::newRow("larger, moved") << -100.0 << 30.0 << 900.0 << -70.0;
    QTest::newRow("stops at its left edge") << -100.0 << 500.0 << 900.0 << 0.0;
    QTest::newRow("stops at its right edge") << -100.0 << -500.0 << 900.0 << -266.0;
    QTest::newRow("at the edge, pushed on") << -266.0 << -1.0 << 900.0 << -266.0;
    QTest::newRow("centred, half a pixel kept") << -131.5 << 10.0 << 900.0 << -121.5;
    QTest::newRow("one pixel larger than the box") << -0.5 << -10.0 << 639.0 << -5.0;
}

void tst_Panning::rule()
{
    QFETCH(double, position);
    QFETCH(double, delta);
    QFETCH(double, picture);
    QTEST(pannedPosition(position, delta, picture, 638.0, 634.0), "expected");
    // Both axes go by the same rule, each on its own.
    const QPointF corner = pannedCorner(QPointF(position, 5.0), QPointF(delta, 7.0),
                                        QSizeF(picture, 100.0), QSizeF(638, 577), QSizeF(634, 573));
    QFETCH(double, expected);
    QCOMPARE(corner, QPointF(expected, 5.0));
}

void tst_Panning::dragStopsAtTheEdges()
{
    frmMain &w = open(false, 0);
    PictureBox *box = picBoxMain(w);
    const QSizeF area(box->contentsRect().size());
    // Where the fitting puts it: centred on the box, cut off on all sides.
    const QRectF start = box->pictureRect();
    QVERIFY(start.width() > 880 && start.height() > 700);
    QCOMPARE(start.left(), (638 - start.width()) / 2);
    QCOMPARE(box->cursor().shape(), Qt::OpenHandCursor);

    // A small drag moves it by as much; the quadrants' border moves with it.
    const QPoint middle = box->rect().center();
    QTest::mousePress(box, Qt::LeftButton, {}, middle);
    QCOMPARE(box->cursor().shape(), Qt::ClosedHandCursor);
    QTest::mouseMove(box, middle + QPoint(40, 30));
    QTest::mouseRelease(box, Qt::LeftButton, {}, middle + QPoint(40, 30));
    QCOMPARE(box->cursor().shape(), Qt::OpenHandCursor);
    QCOMPARE(box->pictureRect(), start.translated(40, 30));
    QImage shot = drawn(box);
    const int border = int(box->pictureRect().center().x());
    QCOMPARE(shot.pixelColor(border - 2, 10), QColor(Qt::red));
    QCOMPARE(shot.pixelColor(border + 2, 10), QColor(Qt::green));

    // Far down and right: its top-left corner stops at the area's.
    drag(box, middle, middle + QPoint(2000, 2000));
    QCOMPARE(box->pictureRect().topLeft(), QPointF(0, 0));
    shot = drawn(box);
    QCOMPARE(shot.pixelColor(0, 0), QColor(Qt::red));

    // Far up and left: its bottom-right corner stops at the area's.
    drag(box, middle, middle - QPoint(3000, 3000));
    QCOMPARE(box->pictureRect().bottomRight(), QPointF(area.width(), area.height()));
    shot = drawn(box);
    QCOMPARE(shot.pixelColor(shot.width() - 1, shot.height() - 1), QColor(Qt::yellow));
    QCOMPARE(shot.pixelColor(0, 0), QColor(Qt::red)); // still more than half of it across

    // Past the edge and back within one drag: it follows the mouse back.
    QTest::mousePress(box, Qt::LeftButton, {}, middle);
    QTest::mouseMove(box, middle - QPoint(500, 0));
    QTest::mouseMove(box, middle + QPoint(20, 0));
    QTest::mouseRelease(box, Qt::LeftButton, {}, middle + QPoint(20, 0));
    QCOMPARE(box->pictureRect().left(), area.width() - start.width() + 20);
}

void tst_Panning::arrowKeysStepWhileTheBoxHasTheFocus()
{
    frmMain &w = open(false, 0);
    PictureBox *box = picBoxMain(w);
    const QSizeF area(box->contentsRect().size());
    const QRectF start = box->pictureRect();
    // A click on the picture gives the box the keys.
    QTest::mouseClick(box, Qt::LeftButton, {}, box->rect().center());
    QCOMPARE(QApplication::focusWidget(), box);
    QCOMPARE(box->pictureRect(), start);

    // An arrow shows more of the picture on its side: a tenth of the box.
    key(Qt::Key_Left);
    QCOMPARE(box->pictureRect().left(), start.left() + area.width() / 10);
    key(Qt::Key_Down);
    QCOMPARE(box->pictureRect().top(), start.top() - area.height() / 10);
    for (int i = 0; i < 20; ++i) {
        key(Qt::Key_Left);
        key(Qt::Key_Up);
    }
    QCOMPARE(box->pictureRect().topLeft(), QPointF(0, 0));
    QCOMPARE(drawn(box).pixelColor(0, 0), QColor(Qt::red));
    for (int i = 0; i < 20; ++i) {
        key(Qt::Key_Right);
        key(Qt::Key_Down);
    }
    QCOMPARE(box->pictureRect().bottomRight(), QPointF(area.width(), area.height()));
    const QImage shot = drawn(box);
    QCOMPARE(shot.pixelColor(shot.width() - 1, shot.height() - 1), QColor(Qt::yellow));
    // The list was not stepped meanwhile.
    QCOMPARE(filSelect(w)->listIndex(), 0);
    QCOMPARE(w.panel(2)->text(), QStringLiteral("a big.bmp"));

    // A picture wider than the box but not taller moves across only.
    clickRow(2);
    QCOMPARE(w.panel(2)->text(), QStringLiteral("c wide.bmp"));
    const QRectF wide = box->pictureRect();
    QTest::mouseClick(box, Qt::LeftButton, {}, box->rect().center());
    key(Qt::Key_Up);
    key(Qt::Key_Right);
    QCOMPARE(box->pictureRect().top(), wide.top());
    QCOMPARE(box->pictureRect().left(), wide.left() - area.width() / 10);
}

void tst_Panning::theListKeepsItsArrowKeys()
{
    frmMain &w = open(false, 0);
    PictureBox *box = picBoxMain(w);
    QCOMPARE(QApplication::focusWidget(), filSelect(w));
    // The box had the keys; a click on a name gives them back to the list.
    QTest::mouseClick(box, Qt::LeftButton, {}, box->rect().center());
    QCOMPARE(QApplication::focusWidget(), box);
    clickRow(1);
    QCOMPARE(QApplication::focusWidget(), filSelect(w));
    key(Qt::Key_Down);
    QVERIFY(pictureShown(w.mainDisplay()));
    QCOMPARE(w.panel(2)->text(), QStringLiteral("c wide.bmp"));
    // Over a picture that fits the box a click leaves the keys where they are.
    clickRow(1);
    QCOMPARE(w.panel(2)->text(), QStringLiteral("b small.bmp"));
    QVERIFY(!box->canMovePicture());
    QCOMPARE(box->cursor().shape(), Qt::ArrowCursor);
    QTest::mouseClick(box, Qt::LeftButton, {}, box->rect().center());
    QCOMPARE(QApplication::focusWidget(), filSelect(w));
    key(Qt::Key_Up);
    QVERIFY(pictureShown(w.mainDisplay()));
    QCOMPARE(w.panel(2)->text(), QStringLiteral("a big.bmp"));
}

void tst_Panning::newPictureAndReloadStartWhereTheFittingPutsIt()
{
    frmMain &w = open(false, 0);
    PictureBox *box = picBoxMain(w);
    const QRectF start = box->pictureRect();
    const QPoint middle = box->rect().center();
    drag(box, middle, middle + QPoint(50, 50));
    QVERIFY(box->pictureRect() != start);
    QTest::mouseClick(cmdViewReload(w), Qt::LeftButton);
    QVERIFY(pictureShown(w.mainDisplay()));
    QCOMPARE(box->pictureRect(), start);

    drag(box, middle, middle + QPoint(50, 50));
    QTest::mouseClick(cmdNext(w), Qt::LeftButton);
    QVERIFY(pictureShown(w.mainDisplay()));
    QTest::mouseClick(cmdPrevious(w), Qt::LeftButton);
    QVERIFY(pictureShown(w.mainDisplay()));
    QCOMPARE(w.panel(2)->text(), QStringLiteral("a big.bmp"));
    QCOMPARE(box->pictureRect(), start);
    // No part of the moved picture is left around the next one.
    QTest::mouseClick(cmdNext(w), Qt::LeftButton);
    QVERIFY(pictureShown(w.mainDisplay()));
    const QImage shot = drawn(box);
    QCOMPARE(shot.pixelColor(2, 2), QColor(Qt::black));
}

void tst_Panning::reducedPictureStaysPut()
{
    // AutoResize on: the big picture is reduced into the box, and stays.
    frmMain &w = open(true, 0);
    PictureBox *box = picBoxMain(w);
    const QRectF start = box->pictureRect();
    QVERIFY(start.width() <= 638 && start.height() <= 577);
    QVERIFY(!box->canMovePicture());
    QCOMPARE(box->cursor().shape(), Qt::ArrowCursor);
    const QPoint middle = box->rect().center();
    drag(box, middle, middle + QPoint(-60, -60));
    QCOMPARE(box->pictureRect(), start);
    QCOMPARE(QApplication::focusWidget(), filSelect(w));
    // The start-up picture is no picture to move either.
    frmMain fresh(*m_state);
    fresh.Form_Load();
    QVERIFY(picBoxMain(fresh)->hasPicture());
    QVERIFY(!picBoxMain(fresh)->canMovePicture());
}

QTEST_MAIN(tst_Panning)
#include "tst_panning.moc"
