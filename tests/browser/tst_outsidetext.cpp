// Names and EXIF values that look like markup, or carry controls that turn
// text around, shown in the real main window: the panels and their tooltips
// (as Qt shows a tooltip, painted), the folder list's tooltips and the file
// list show them as written, and no picture a name points to is opened.

#include "app/statuspanel.h"
#include "app/viewerstate.h"
#include "base/filenames.h"
#include "browser/filelist.h"
#include "browser/folderlist.h"
#include "browser/frmmain.h"
#include "exifbytes.h"
#include "listingwait.h"
#include "maincontrols.h"
#include "picturewait.h"
#include "samplepictures.h"
#include "shownrichtext.h"
#include "testsupport.h"

#include <QApplication>
#include <QHelpEvent>
#include <QLabel>
#include <QListWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolTip>

using namespace testsupport;

namespace {

const QString MarkupName = QStringLiteral(
        "<b>BOLD <font color=red size=6>RED <img src=\"x.png\"> and a name too long to fit.jpg");
const QString MarkupFolder = QStringLiteral("<i>folder <img src=\"x.png\">");
// Reads as "invoicegpj.pdf" where the override is obeyed.
const QString OverrideName = QStringLiteral("invoice\u202Efdp.jpg");

bool reddish(QRgb c)
{
    return qRed(c) > 160 && qGreen(c) < 100 && qBlue(c) < 100;
}

int reddishPixels(const QImage &image)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += reddish(image.pixel(x, y)) ? 1 : 0;
    return count;
}

// The tooltip the user gets when the mouse rests on widget: its text as Qt
// takes it, and the tooltip as it is painted.
struct Hovered
{
    QString tip;
    QImage painted;
};

Hovered hover(QWidget *widget)
{
    const QPoint at(widget->width() / 2, widget->height() / 2);
    QHelpEvent help(QEvent::ToolTip, at, widget->mapToGlobal(at));
    QApplication::sendEvent(widget, &help);
    Hovered hovered;
    if (!QToolTip::isVisible())
        return hovered;
    hovered.tip = QToolTip::text();
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (top->inherits("QTipLabel") && top->isVisible())
            hovered.painted = top->grab().toImage();
    }
    QToolTip::hideText();
    return hovered;
}

} // namespace

class tst_OutsideText : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_folder;
    QString m_oldWorkingFolder;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // A red picture where a tooltip's <img src="x.png"> would find it.
        const QString work = m_dir.filePath(QStringLiteral("work"));
        QVERIFY(QDir().mkpath(work));
        writePicture(work, QStringLiteral("x.png"), QSize(64, 64), Qt::red);
        m_oldWorkingFolder = QDir::currentPath();
        QVERIFY(QDir::setCurrent(work));

        m_folder = m_dir.filePath(MarkupFolder);
        QVERIFY(QDir().mkpath(m_folder));
        using namespace exifbytes;
        const QByteArray exif = Writer(false).block(
                {ascii(0x0131, "<font color=red size=6>SOFTWARE</font>\xE2\x80\xAE exe.jpg"),
                 ascii(0x013B, "<img src=\"x.png\">Ann"), ascii(0x8298, "(c) Ann")},
                {});
        const QByteArray photo = jpegWithExif(
                testpictures::jpegOf(testpictures::pattern(QSize(64, 48)), false), exif);
        writeBytes(m_folder, MarkupName, photo);
        writeBytes(m_folder, OverrideName, photo);
    }
    void cleanupTestCase() { QDir::setCurrent(m_oldWorkingFolder); }

    void markupInNamesAndFactsShowsAsWritten()
    {
        ViewerState state;
        frmMain w(state);
        w.Form_Load();
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QVERIFY(openFolder(w, m_folder));
        const int row = int(filSelect(w)->names().indexOf(MarkupName));
        QVERIFY(row >= 0);
        clickFileEntry(filSelect(w), row);
        QVERIFY(pictureShown(w.mainDisplay()));

        // Panel 2: the name, cut short; its tooltip the whole name, as
        // written, painted without the red of the markup or of x.png.
        auto *name = qobject_cast<StatusPanel *>(w.panel(2));
        QVERIFY(name);
        QCOMPARE(name->text(), MarkupName);
        name->grab();
        QVERIFY2(name->shownText().endsWith(QLatin1String("...")), qPrintable(name->shownText()));
        Hovered hovered = hover(name);
        QVERIFY2(!hovered.painted.isNull(), "no tooltip over panel 2");
        shownrichtext::Shown shown = shownrichtext::shownTip(hovered.tip);
        QCOMPARE(shown.text, MarkupName);
        QCOMPARE(shown.resources, QStringList());
        QVERIFY(!shown.images);
        QVERIFY(!shown.styled);
        QCOMPARE(reddishPixels(hovered.painted), 0);

        // Panel 3: the EXIF texts as written, the override gone, the lines
        // after it as they were.
        auto *facts = qobject_cast<StatusPanel *>(w.panel(3));
        QVERIFY(facts);
        facts->grab();
        hovered = hover(facts);
        QVERIFY2(!hovered.painted.isNull(), "no tooltip over panel 3");
        shown = shownrichtext::shownTip(hovered.tip);
        QVERIFY2(shown.text.endsWith(
                         QStringLiteral("\nSoftware: <font color=red size=6>SOFTWARE</font> exe.jpg"
                                        "\nArtist: <img src=\"x.png\">Ann\nCopyright: (c) Ann")),
                 qPrintable(shown.text));
        QCOMPARE(shown.text, facts->text());
        QCOMPARE(shown.resources, QStringList());
        QVERIFY(!shown.images);
        QVERIFY(!shown.styled);
        QCOMPARE(reddishPixels(hovered.painted), 0);

        // The folder list: each folder's tooltip, its whole path as written.
        QListWidget *folders = dirSelect(w);
        QStringList paths;
        for (int i = 0; i < folders->count(); ++i) {
            const QString tip = folders->item(i)->toolTip();
            if (tip.isEmpty())
                continue;
            shown = shownrichtext::shownTip(tip);
            paths.append(shown.text);
            QVERIFY(!shown.images && !shown.styled && shown.resources.isEmpty());
        }
        QVERIFY2(paths.contains(QDir::cleanPath(m_folder)), qPrintable(paths.join(u'|')));
    }

    // A name that would read as another: the override is written out in the
    // file list and in panel 2, and turns nothing after it around.
    void directionControlInANameIsWrittenOut()
    {
        ViewerState state;
        frmMain w(state);
        w.Form_Load();
        w.show();
        QVERIFY(openFolder(w, m_folder));
        const int row = int(filSelect(w)->names().indexOf(OverrideName));
        QVERIFY(row >= 0);
        const QString written = QStringLiteral("invoice\\u202Efdp.jpg");
        QCOMPARE(filSelect(w)->model()->index(row, 0).data().toString(), written);
        clickFileEntry(filSelect(w), row);
        QVERIFY(pictureShown(w.mainDisplay()));
        QCOMPARE(w.panel(2)->text(), written);
    }
};

QTEST_MAIN(tst_OutsideText)
#include "tst_outsidetext.moc"
