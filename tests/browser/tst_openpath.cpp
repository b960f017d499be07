// The path on the command line, opened on the real main window.

#include "app/startpath.h"
#include "app/viewerstate.h"
#include "base/filenames.h"
#include "browser/filelist.h"
#include "browser/folderlist.h"
#include "browser/folderscan.h"
#include "browser/frmmain.h"
#include "browser/namematcher.h"
#include "display/picturebox.h"
#include "listingwait.h"
#include "maincontrols.h"
#include "picturewait.h"
#include "testgate.h"
#include "testsupport.h"

#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtEndian>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace testsupport;

namespace {

// A one-entry icon holding a PNG image.
QByteArray iconBytes(QSize size)
{
    // The PNG bytes are made first so that their length can be written into the directory entry.
    // The finished file is the icon header and entry followed directly by the PNG data.
    QByteArray png;
    QImage image(size, QImage::Format_ARGB32);
    image.fill(Qt::blue);
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "png");
    // The ICO header is 6 bytes and the one directory entry is 16, so 22 zeroed bytes come before
    // the image. The reserved fields and the colour count stay zero.
    QByteArray ico(6 + 16, '\0');
    // Type 1 at offset 2 marks an icon rather than a cursor.
    qToLittleEndian(quint16(1), ico.data() + 2); // icon
    qToLittleEndian(quint16(1), ico.data() + 4); // one entry
    // Width and height are one byte each. The 32 x 32 used here fits.
    ico[6] = char(size.width());
    ico[7] = char(size.height());
    qToLittleEndian(quint16(1), ico.data() + 10); // planes
    qToLittleEndian(quint16(32), ico.data() + 12); // bits
    // This is the byte count of the embedded PNG, so a reader knows how much follows.
    qToLittleEndian(quint32(png.size()), ico.data() + 14);
    // The image data starts right after the 22-byte header and entry.
    qToLittleEndian(quint32(22), ico.data() + 18);
    return ico + png;
}

} // namespace

// Each test builds a real frmMain on its own ViewerState, loads it and calls openPath. It then
// checks the status panels, the folder and file lists, the format boxes and the step buttons.
class tst_OpenPath : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // This is the "pictures" folder inside the temporary folder, which the "%F" placeholder in the
    // data rows stands for.
    QString m_folder;
    // The working folder at start. Tests that change the current folder set it back to this, and
    // startPathFor resolves against it.
    QString m_startFolder;

private Q_SLOTS:
    // The pictures folder holds three pictures in the formats ticked at start (a.bmp, b.jpg, "c
    // d.gif"), which sort to indexes 0, 1 and 2. It also holds x.png and e.ico in unticked
    // formats, x.psd with only a signature, and a hidden picture.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_startFolder = QDir::currentPath();
        m_folder = QDir(m_dir.path()).filePath(QStringLiteral("pictures"));
        QVERIFY(QDir().mkpath(m_folder));
        writePicture(m_folder, QStringLiteral("a.bmp"), {40, 30});
        writePicture(m_folder, QStringLiteral("b.jpg"), {40, 30});
        writePicture(m_folder, QStringLiteral("c d.gif"), {40, 30});
        writePicture(m_folder, QStringLiteral("x.png"), {40, 30});
        writeBytes(m_folder, QStringLiteral("x.psd"), QByteArrayLiteral("8BPS"));
        writePicture(m_folder, QStringLiteral(".hidden.jpg"), {40, 30});
        // Ticking ICO for this file lists four pictures, with e.ico sorting last at index 3.
        writeBytes(m_folder, QStringLiteral("e.ico"), iconBytes({32, 32}));
        // Readable by nobody, root included: a FIFO is no picture, and
        // opening it must not hang the start.
        QCOMPARE(::mkfifo(encodeFileName(m_dir.filePath(QStringLiteral("pipe.jpg"))).constData(),
                          0644),
                 0);
        // The locked file and the FIFO sit in the temporary folder itself, not in the pictures
        // folder, so they never change its count.
        writePicture(m_dir.path(), QStringLiteral("locked.jpg"), {40, 30});
        // Empty permissions leave the file readable only by root.
        QFile::setPermissions(m_dir.filePath(QStringLiteral("locked.jpg")), {});
    }

    // In the expected panel texts "%F" and "%D" are replaced just as in the path, so the messages
    // can quote absolute paths.
    void opens_data()
    {
        QTest::addColumn<QString>("path"); // %F: the pictures folder, %D above it
        QTest::addColumn<bool>("opensFolder"); // or stays as with no argument
        QTest::addColumn<QString>("panel1");
        QTest::addColumn<QString>("panel2");
        QTest::addColumn<int>("index"); // selected in the file list, -1 none
        QTest::addColumn<QString>("ticked"); // the format box ticked for it: "ico", "more"

        // Only the three pictures in ticked formats are counted. The hidden file and the unticked
        // formats are left out.
        const QString total3 = QStringLiteral("Total: 3 Images found");
        QTest::newRow("folder") << "%F" << true << total3 << "" << -1 << "";
        QTest::newRow("folder with a slash") << "%F/" << true << total3 << "" << -1 << "";
        QTest::newRow("file") << "%F/b.jpg" << true << total3 << "b.jpg" << 1 << "";
        // The path is cleaned before use, so ".." and "." still land on a.bmp in the pictures
        // folder.
        QTest::newRow("file, path not clean")
                << "%F/../pictures/./a.bmp" << true << total3 << "a.bmp" << 0 << "";
        // This path is relative to the temporary folder, which opens sets as the current folder
        // before the call.
        QTest::newRow("relative file")
                << "pictures/c d.gif" << true << total3 << "c d.gif" << 2 << "";
        QTest::newRow("file of an unchecked format")
                << "%F/e.ico" << true << "Total: 4 Images found"
                << "e.ico" << 3 << "ico";
        // "%20" is decoded, so the URL names "c d.gif".
        QTest::newRow("URL of a file")
                << "file://%F/c%20d.gif" << true << total3 << "c d.gif" << 2 << "";
        // A "localhost" host counts as this computer, and the URL's path is the folder itself.
        QTest::newRow("URL with localhost")
                << "file://localhost%F" << true << total3 << "" << -1 << "";
        // Each failure below leaves the folder list on the current folder and puts the reason in
        // panel 1.
        QTest::newRow("missing path")
                << "%F/nothing.jpg" << false << "Cannot open \"%F/nothing.jpg\": it does not exist"
                << "" << -1 << "";
        QTest::newRow("missing folder")
                << "%F/gone/b.jpg" << false << "Cannot open \"%F/gone/b.jpg\": it does not exist"
                << "" << -1 << "";
        QTest::newRow("path through a file")
                << "%F/b.jpg/x.jpg" << false << "Cannot open \"%F/b.jpg/x.jpg\": it does not exist"
                << "" << -1 << "";
        // The FIFO is given relative to the current folder and is rejected without being opened.
        QTest::newRow("unreadable: a FIFO")
                << "pipe.jpg" << false << "Cannot open \"pipe.jpg\": it is not a file or a folder"
                << "" << -1 << "";
        QTest::newRow("unreadable: no permission")
                << "%D/locked.jpg" << false
                << "Cannot open \"%D/locked.jpg\": no permission to read it"
                << "" << -1 << "";
        QTest::newRow("URL of another computer")
                << "file://elsewhere.example%F/b.jpg" << false
                << "Cannot open \"file://elsewhere.example%F/b.jpg\": it is on another computer "
                   "(elsewhere.example)"
                << "" << -1 << "";
        QTest::newRow("file of the more formats") << "%F/x.png" << true << "Total: 4 Images found"
                                                  << "x.png" << 3 << "more";
        // The folder still opens, but the file is refused because its format is not one the viewer
        // shows.
        QTest::newRow("not a picture format")
                << "%F/x.psd" << true
                << "Cannot show \"x.psd\": Fotrina shows BMP, JPEG, GIF, WMF, EMF, ICO, CUR, PNG, "
                   "TIFF, WebP, HEIC, AVIF and JPEG XL pictures"
                << "" << -1 << "";
        QTest::newRow("hidden file") << "%F/.hidden.jpg" << true
                                     << "Cannot show \".hidden.jpg\": hidden files are not listed"
                                     << "" << -1 << "";
    }

    // Each row runs on a fresh window. The expected values come from the fetched row, with
    // placeholders filled in.
    void opens()
    {
        QFETCH(QString, path);
        QFETCH(bool, opensFolder);
        QFETCH(QString, panel1);
        QFETCH(QString, panel2);
        QFETCH(int, index);
        QFETCH(QString, ticked);
        // A process with effective user id 0 can read the locked file, so this row could not fail
        // as expected. The fork-based test covers it instead.
        if (QByteArray(QTest::currentDataTag()).contains("no permission") && ::geteuid() == 0)
            QSKIP("root reads every file: lockedAsAnotherUser covers this row");
        // Only the path and panel 1 can hold placeholders. Panel 2 holds bare names.
        for (QString *text : {&path, &panel1}) {
            text->replace(QLatin1String("%F"), m_folder);
            text->replace(QLatin1String("%D"), m_dir.path());
        }

        // Started in the folder above the pictures, so relative paths work.
        QVERIFY(QDir::setCurrent(m_dir.path()));
        ViewerState state;
        frmMain w(state);
        // Form_Load has to come before openPath, which works on the loaded controls.
        w.Form_Load();
        w.openPath(path);
        // Opening a folder lists it asynchronously, so the test waits for the file list and then
        // for the picture.
        QVERIFY(testsupport::waitForFileList(w));
        QVERIFY(pictureShown(w.mainDisplay()));
        // The folder is restored before the comparisons below, so a failed comparison does not
        // leave later tests in the temporary folder.
        QVERIFY(QDir::setCurrent(m_startFolder));

        QCOMPARE(w.panel(1)->text(), panel1);
        QCOMPARE(w.panel(2)->text(), panel2);
        // When nothing opens, the folder list stays on the current folder, which is the temporary
        // folder.
        QCOMPARE(dirSelect(w)->path(), opensFolder ? m_folder : m_dir.path());
        QCOMPARE(filSelect(w)->path(), dirSelect(w)->path());
        // A listIndex of -1 means no name is selected.
        QCOMPARE(filSelect(w)->listIndex(), qint64(index));
        QCOMPARE(chkFormatIco(w)->isChecked(), ticked == "ico");
        QCOMPARE(chkFormatMore(w)->isChecked(), ticked == "more");
        // SET was pressed for the ticked box, and AutoResize follows it:
        // off for icons, on for the raster pictures of the more formats.
        QVERIFY(!cmdFormatSet(w)->isEnabled());
        QCOMPARE(chkViewScale1(w)->isChecked(), ticked != "ico");
        if (index < 0) {
            // Nothing chosen: nothing to step through, the start-up picture.
            QVERIFY(state.ImageNames.isEmpty());
            for (QPushButton *b : {cmdFirst(w), cmdLast(w), cmdNext(w), cmdPrevious(w),
                                   cmdSlideShow(w), cmdViewReload(w)})
                QVERIFY(!b->isEnabled());
            return;
        }
        // Exactly as a click on the name: the names, the index, the buttons.
        QCOMPARE(state.CurrentIndex, qint64(index));
        // ImageNames holds one more entry than ImageCount, and that last entry is empty. With
        // three pictures there are four names.
        QCOMPARE(state.ImageNames.size(), state.ImageCount + 1);
        QCOMPARE(state.ImageNames.at(index), panel2);
        QVERIFY(state.ImageNames.last().isEmpty());
        QVERIFY(filSelect(w)->selectionModel()->isRowSelected(int(index)));
        // Next is enabled only before the last picture. At index 1 of 3 it is on (1 < 2), and at
        // index 2 it is off.
        QCOMPARE(cmdNext(w)->isEnabled(), index < state.ImageCount - 1);
        QCOMPARE(cmdPrevious(w)->isEnabled(), index > 0);
        for (QPushButton *b : {cmdFirst(w), cmdLast(w), cmdSlideShow(w), cmdViewReload(w)})
            QVERIFY(b->isEnabled());
        QVERIFY(picBoxMain(w)->hasPicture());
        QVERIFY(picBoxMain(w)->pictureRect().width() > 0);
    }

    // Root reads every file: the same path, looked at by a child process that
    // has dropped to an ordinary user.
    void lockedAsAnotherUser()
    {
        // Only root can drop to another user, and the data-driven row already covers non-root
        // runs.
        if (::geteuid() != 0)
            QSKIP("not root: the \"no permission\" row of opens covers it");
        // Owner rwx and others r-x let a process of another user enter the folder and see that
        // locked.jpg exists.
        QVERIFY(QFile::setPermissions(m_dir.path(), QFile::ReadOwner | QFile::WriteOwner
                                                            | QFile::ExeOwner | QFile::ReadOther
                                                            | QFile::ExeOther));
        const QString locked = m_dir.filePath(QStringLiteral("locked.jpg"));
        const QString readable = m_folder + QStringLiteral("/b.jpg");
        const pid_t child = ::fork();
        QVERIFY(child >= 0);
        // The child checks startPathFor directly and reports only through its exit status. It ends
        // with _exit and uses no test macros.
        if (child == 0) {
            constexpr uid_t Nobody = 65534;
            // setgid comes first because once setuid gives up root, changing the group would be
            // refused.
            bool right = ::setgid(Nobody) == 0 && ::setuid(Nobody) == 0;
            const StartPath refused = startPathFor(locked, m_startFolder);
            right = right && refused.kind == StartPath::Kind::Problem
                    && refused.problem
                               == QStringLiteral("Cannot open \"%1\": no permission to read it")
                                          .arg(locked);
            // A readable file in a traversable folder must still be a File for this user. This
            // shows the refusal comes from the lock alone.
            right = right && startPathFor(readable, m_startFolder).kind == StartPath::Kind::File;
            ::_exit(right ? 0 : 1);
        }
        int status = 0;
        // waitpid collects the child. The child passes only if it exited normally with status 0.
        QCOMPARE(::waitpid(child, &status, 0), child);
        QVERIFY(WIFEXITED(status));
        QCOMPARE(WEXITSTATUS(status), 0);
    }

    // A name that is not UTF-8 keeps its bytes, given as it is or in a URL.
    void namesThatAreNotUtf8()
    {
        const QByteArray folder = encodeFileName(m_folder);
        // Byte 0xE9 on its own is not valid UTF-8, so the name cannot round-trip through a UTF-8
        // decode.
        const QByteArray name("caf\xe9.bmp"); // Latin-1
        const int fd = ::open((folder + '/' + name).constData(), O_WRONLY | O_CREAT, 0644);
        QVERIFY(fd >= 0);
        ::close(fd);
        // The test gives the name as a decoded local path and as a URL with the raw byte
        // percent-encoded.
        for (const QString &given :
             {decodeFileName(folder + '/' + name),
              QStringLiteral("file://") + m_folder + QStringLiteral("/caf%E9.bmp")}) {
            const StartPath start = startPathFor(given, m_startFolder);
            QCOMPARE(int(start.kind), int(StartPath::Kind::File));
            QCOMPARE(start.folder, m_folder);
            // Encoding the returned name must yield the very bytes on disk, so the file can be
            // found again.
            QCOMPARE(encodeFileName(start.name), name);
        }
        ::unlink((folder + '/' + name).constData());
    }

    // A file opened is as a name clicked: the list has the keys, and the
    // arrows step from it at once, whether the window was active before the
    // listing came in or became so after.
    void theListHasTheKeys_data()
    {
        QTest::addColumn<bool>("activeFirst");
        QTest::newRow("active before") << true;
        QTest::newRow("active after") << false;
    }

    void theListHasTheKeys()
    {
        QFETCH(bool, activeFirst);
        ViewerState state;
        frmMain w(state);
        w.Form_Load();
        // In this row the window is activated before openPath, and in the other row only after the
        // listing.
        if (activeFirst) {
            QApplication::setActiveWindow(&w);
            QVERIFY(QTest::qWaitForWindowActive(&w));
        }
        w.openPath(m_folder + QStringLiteral("/b.jpg"));
        QVERIFY(testsupport::waitForFileList(w));
        QVERIFY(pictureShown(w.mainDisplay()));
        if (!activeFirst) {
            QApplication::setActiveWindow(&w);
            QVERIFY(QTest::qWaitForWindowActive(&w));
        }
        // In both cases the file list ends up with the keyboard focus.
        QCOMPARE(QApplication::focusWidget(), filSelect(w));
        // To whatever has the focus, as the keyboard sends it.
        QTest::keyClick(static_cast<QWidget *>(nullptr), Qt::Key_Down);
        QVERIFY(pictureShown(w.mainDisplay()));
        // b.jpg was at index 1, so Down moves to "c d.gif" at index 2.
        QCOMPARE(state.CurrentIndex, 2);
        QCOMPARE(w.panel(2)->text(), QStringLiteral("c d.gif"));
        QTest::keyClick(static_cast<QWidget *>(nullptr), Qt::Key_Up);
        QVERIFY(pictureShown(w.mainDisplay()));
        QCOMPARE(w.panel(2)->text(), QStringLiteral("b.jpg"));
    }

    // The folder already shown is listed afresh and counted.
    void startFolderItself()
    {
        // With the pictures folder current, "." names the folder that is already shown.
        QVERIFY(QDir::setCurrent(m_folder));
        ViewerState state;
        frmMain w(state);
        w.Form_Load();
        w.openPath(QStringLiteral("."));
        QVERIFY(testsupport::waitForFileList(w));
        QVERIFY(QDir::setCurrent(m_startFolder));
        QCOMPARE(dirSelect(w)->path(), m_folder);
        QCOMPARE(w.panel(1)->text(), QStringLiteral("Total: 3 Images found"));
        // ImageCount is set even though the folder did not change.
        QCOMPARE(state.ImageCount, 3);
    }

    // The picture of the file named is shown while its folder is still
    // being listed; the click on its name follows once the list holds it.
    // Should the list not hold it after all, the start-up picture is back.
    void fileShownBeforeItsFolderIsListed_data()
    {
        QTest::addColumn<bool>("listed");
        QTest::newRow("listed") << true;
        QTest::newRow("not listed after all") << false;
    }

    void fileShownBeforeItsFolderIsListed()
    {
        QFETCH(bool, listed);
        ViewerState state;
        frmMain w(state);
        w.Form_Load();
        // The test waits for the start-up listing before swapping in the lister, so that listing
        // never blocks on the gate.
        QVERIFY(testsupport::waitForFileList(w));
        // The shared_ptr keeps the gate alive for as long as the lister's copy of it exists.
        auto gate = std::make_shared<TestGate>();
        // Each listing blocks on the gate until it is released. The "not listed" row returns an
        // empty scan, so b.jpg is missing from the list.
        filSelect(w)->setLister([gate, listed](const QString &folder, const QString &pattern) {
            gate->acquire();
            return listed ? scanFiles(folder, NameMatcher(pattern)) : FolderScan {};
        });
        // Whatever fails below, no listing is left waiting at the gate.
        const auto opened = qScopeGuard([gate] { gate->release(100); });
        w.openPath(QDir(m_folder).filePath(QStringLiteral("b.jpg")));
        // The picture is shown while the listing is still held at the gate.
        QVERIFY(pictureShown(w.mainDisplay()));
        QVERIFY(filSelect(w)->isListing());
        QCOMPARE(w.panel(2)->text(), QStringLiteral("b.jpg"));
        QCOMPARE(picBoxMain(w)->pictureSize(), QSize(40, 30));
        // Not chosen yet: nothing to step through.
        QVERIFY(state.ImageNames.isEmpty());
        QVERIFY(!cmdFirst(w)->isEnabled());

        // Enough permits are released for this listing and any that follow.
        gate->release(100);
        QVERIFY(testsupport::waitForFileList(w));
        QVERIFY(pictureShown(w.mainDisplay()));
        if (!listed) {
            QCOMPARE(w.panel(1)->text(),
                     QStringLiteral("Cannot show \"b.jpg\": it is not in the file list"));
            QVERIFY(w.panel(2)->text().isEmpty());
            // Without the name in the list, the 640 x 580 start-up picture is shown again and
            // there is nothing to reload.
            QCOMPARE(picBoxMain(w)->pictureRect(), QRectF(0, 0, 640, 580));
            QVERIFY(!cmdViewReload(w)->isEnabled());
            return;
        }
        QCOMPARE(w.panel(1)->text(), QStringLiteral("Total: 3 Images found"));
        QCOMPARE(w.panel(2)->text(), QStringLiteral("b.jpg"));
        // Once listed, b.jpg sits at index 1 after a.bmp, just as if it had been clicked.
        QCOMPARE(filSelect(w)->listIndex(), 1);
        QCOMPARE(state.CurrentIndex, 1);
        QCOMPARE(picBoxMain(w)->pictureSize(), QSize(40, 30));
        for (QPushButton *b : {cmdFirst(w), cmdLast(w), cmdSlideShow(w), cmdViewReload(w)})
            QVERIFY(b->isEnabled());
    }
};

// QTEST_MAIN creates the QApplication and runs each private slot in turn.
QTEST_MAIN(tst_OpenPath)
#include "tst_openpath.moc"
