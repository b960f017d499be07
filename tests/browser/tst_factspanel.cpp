// The main window's third status panel: the facts of the picture clicked,
// as much as fits on its line, all of them in its tooltip and for screen
// readers; nothing for a picture that cannot be shown.

#include "app/statuspanel.h"
#include "app/viewerstate.h"
#include "browser/filelist.h"
#include "browser/frmmain.h"
#include "exifbytes.h"
#include "listingwait.h"
#include "maincontrols.h"
#include "pictures/picturefacts.h"
#include "picturewait.h"
#include "samplepictures.h"
#include "shownrichtext.h"
#include "testsupport.h"

#include <QAccessible>
#include <QFileInfo>
#include <QLabel>
#include <QLocale>
#include <QTemporaryDir>
#include <QTest>

using namespace testsupport;

class tst_FactsPanel : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    void click(frmMain &w, const QString &name)
    {
        const int row = int(filSelect(w)->names().indexOf(name));
        QVERIFY2(row >= 0, qPrintable(name));
        clickFileEntry(filSelect(w), row);
        QVERIFY(pictureShown(w.mainDisplay()));
        w.panel(3)->grab(); // painted, as the user sees it: the tooltip follows
    }

private Q_SLOTS:
    void showsTheFactsOfTheClickedPicture()
    {
        using namespace exifbytes;
        const QByteArray exif = Writer(false).block(
                {ascii(0x010F, "Canon"), ascii(0x0110, "Canon EOS 5D")},
                {rational(0x829A, 1, 250), rational(0x829D, 28, 10), shortValue(0x8827, 200),
                 ascii(0x9003, "2024:05:01 14:03:22")});
        const QString photo = writeBytes(
                m_dir.path(), QStringLiteral("photo.jpg"),
                jpegWithExif(testpictures::jpegOf(testpictures::pattern(QSize(640, 480)), false),
                             exif));
        const QString plain
                = writePicture(m_dir.path(), QStringLiteral("plain.bmp"), QSize(320, 200));
        writeBytes(m_dir.path(), QStringLiteral("broken.jpg"), "not a picture");

        ViewerState state;
        frmMain w(state);
        w.Form_Load();
        QVERIFY(openFolder(w, m_dir.path()));
        auto *panel = qobject_cast<StatusPanel *>(w.panel(3));
        QVERIFY(panel);
        QAccessibleInterface *reader = QAccessible::queryAccessibleInterface(panel);
        QVERIFY(reader);

        // A photo: its size, format and file size, then what fits of how it
        // was taken, whole on the panel; every fact in the tooltip.
        click(w, QStringLiteral("photo.jpg"));
        const QString start = QStringLiteral("640 x 480 JPEG, %1, 1/250 s")
                                      .arg(factstext::fileSize(QFileInfo(photo).size()));
        QVERIFY2(panel->line().startsWith(start), qPrintable(panel->line()));
        QCOMPARE(panel->shownText(), panel->line());
        const QString whole = panel->text();
        for (const QString &fact :
             {QStringLiteral("\nCamera: Canon EOS 5D"), QStringLiteral("\nAperture: f/2.8"),
              QStringLiteral("\nSensitivity: ISO 200"),
              QStringLiteral("\nTaken: 2024-05-01 14:03:22")})
            QVERIFY2(whole.contains(fact), qPrintable(whole));
        QCOMPARE(shownrichtext::shownTip(panel->toolTip()).text, whole);
        QCOMPARE(reader->text(QAccessible::Description), whole);
        QCOMPARE(reader->text(QAccessible::Name), panel->line());

        // A picture that cannot be shown clears it.
        click(w, QStringLiteral("broken.jpg"));
        QVERIFY(panel->text().isEmpty());
        QVERIFY(panel->toolTip().isEmpty());
        QCOMPARE(reader->text(QAccessible::Description), QStringLiteral("Status panel 3"));

        // A picture without EXIF: size, format and file size.
        click(w, QStringLiteral("plain.bmp"));
        const qint64 bytes = QFileInfo(plain).size();
        QCOMPARE(panel->text(), QStringLiteral("320 x 200 BMP, %1\nSize: 320 x 200 pixels\n"
                                               "Format: BMP\nFile size: %1 (%2 bytes)")
                                        .arg(factstext::fileSize(bytes))
                                        .arg(QLocale().toString(bytes)));
        QCOMPARE(shownrichtext::shownTip(panel->toolTip()).text, panel->text());
    }
};

QTEST_MAIN(tst_FactsPanel)
#include "tst_factspanel.moc"
