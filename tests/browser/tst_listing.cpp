// Reading folders: names the file system holds as bytes, links, pipes and
// folders that cannot be read; listing off the GUI thread, slow and stale
// listings; and the lists' answers to the user (focus, re-choosing a drive).

#include "app/viewerstate.h"
#include "base/filenames.h"
#include "browser/drivelist.h"
#include "browser/filelist.h"
#include "browser/folderlist.h"
#include "browser/folderscan.h"
#include "browser/frmmain.h"
#include "base/handback.h"
#include "browser/listingpool.h"
#include "browser/namematcher.h"
#include "browser/naturalsort.h"
#include "display/picturebox.h"
#include "listingwait.h"
#include "maincontrols.h"
#include "picturewait.h"
#include "testgate.h"
#include "testsupport.h"

#include <QAbstractItemModel>
#include <QAccessible>
#include <QLabel>
#include <QListWidgetItem>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>

using namespace testsupport;

namespace {

// Makes a file by its raw bytes, as any program may name one.
void touch(const QByteArray &path, const QByteArray &content = "x")
{
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0 || ::write(fd, content.constData(), size_t(content.size())) != content.size())
        qFatal("cannot write %s", path.constData());
    ::close(fd);
}

// Two volumes: "/" and the test's own folder.
class TwoVolumes final : public VolumeSource
{
public:
    explicit TwoVolumes(QString second)
        : m_second(std::move(second))
    { }
    QList<Volume> volumes() const override
    {
        return {{QStringLiteral("/"), QString()}, {m_second, QStringLiteral("PICTURES")}};
    }

private:
    QString m_second;
};

constexpr uid_t Nobody = 65534;

} // namespace

class tst_Listing : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<ViewerState> m_state;
    std::unique_ptr<frmMain> m_window;

    QString folder(const QString &name) const
    {
        const QString path = QDir(m_dir->path()).filePath(name);
        QDir().mkpath(path);
        return path;
    }

    frmMain &window()
    {
        m_state = std::make_unique<ViewerState>();
        m_window = std::make_unique<frmMain>(*m_state);
        m_window->Form_Load();
        if (!waitForFileList(*m_window))
            qFatal("the start-up listing did not arrive");
        return *m_window;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Root reads every folder: the tests run as a user without special
        // rights, so that a folder without permission is one.
        // Where that is refused, unreadableFolder says so and skips.
        if (::geteuid() == 0
            && (::setgroups(0, nullptr) != 0 || ::setresgid(Nobody, Nobody, Nobody) != 0
                || ::setresuid(Nobody, Nobody, Nobody) != 0))
            qWarning("cannot give up root's rights: %s", std::strerror(errno));
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
    }

    void cleanup()
    {
        m_window.reset();
        m_state.reset();
    }

    void cleanupTestCase()
    {
        // Qt cannot name these files to remove them.
        const QByteArray top = encodeFileName(m_dir->path());
        for (const char *name :
             {"/names/caf\xe9.jpg", "/bytes/caf\xe9.bmp", "/bytes/d\xe9j\xe0/inside.gif"})
            ::unlink((top + name).constData());
        ::rmdir((top + "/bytes/d\xe9j\xe0").constData());
    }

    // Every name the file system holds is listed, bytes that are not UTF-8
    // too; what is not a file (or a link to one) is not.
    void scanListsEveryName()
    {
        const QByteArray here = encodeFileName(folder("names"));
        touch(here + "/caf\xe9.jpg");
        touch(here + "/b.jpg");
        touch(here + "/C.JPG");
        touch(here + "/with space;semi.gif");
        touch(here + "/new\nline.bmp");
        touch(here + "/.hidden.jpg");
        touch(here + "/notes.txt");
        QVERIFY(::mkdir((here + "/folder.jpg").constData(), 0755) == 0);
        QVERIFY(::mkdir((here + "/sub").constData(), 0755) == 0);
        QVERIFY(::symlink("b.jpg", (here + "/link.jpg").constData()) == 0);
        QVERIFY(::symlink("nowhere.jpg", (here + "/broken.jpg").constData()) == 0);
        QVERIFY(::symlink("sub", (here + "/linked folder").constData()) == 0);
        QVERIFY(::symlink(".", (here + "/loop").constData()) == 0);
        QVERIFY(::mkfifo((here + "/pipe.jpg").constData(), 0644) == 0);

        const QString name = decodeFileName(here);
        const FolderScan files = scanFiles(name, NameMatcher("*.bmp;*.jpg;*.jpeg;*.gif"));
        QVERIFY(files.error.isEmpty());
        const QString cafe = decodeFileName("caf\xe9.jpg");
        QCOMPARE(files.names, (QStringList {"b.jpg", "C.JPG", cafe, "link.jpg", "new\nline.bmp",
                                            "with space;semi.gif"}));
        // The listed name opens again: its bytes come back whole.
        const int fd = ::open(encodeFileName(name + QLatin1Char('/') + cafe).constData(), O_RDONLY);
        QVERIFY(fd >= 0);
        ::close(fd);

        const FolderScan folders = scanSubfolders(name);
        QCOMPARE(folders.names, (QStringList {"folder.jpg", "linked folder", "loop", "sub"}));
    }

    // Entries whose type the directory does not give (links here) are
    // looked at several at once: more of them than look at once, every one
    // sorted into its kind, only those the pattern takes looked at.
    void untypedEntriesAllLookedAt()
    {
        const QByteArray here = encodeFileName(folder("links"));
        QStringList files;
        QStringList folders;
        QVERIFY(::mkdir((here + "/target").constData(), 0755) == 0);
        touch(here + "/target.jpg");
        for (int i = 0; i < 60; ++i) {
            const QByteArray name = "link" + QByteArray::number(i);
            const char *to = i % 3 == 0 ? "target.jpg" : i % 3 == 1 ? "target" : "nowhere";
            QVERIFY(::symlink(to, (here + '/' + name + ".jpg").constData()) == 0);
            if (i % 3 == 0)
                files.append(QString::fromLatin1(name + ".jpg"));
            else if (i % 3 == 1)
                folders.append(QString::fromLatin1(name + ".jpg"));
        }
        files.append(QStringLiteral("target.jpg"));
        folders.append(QStringLiteral("target"));
        sortNaturally(files);
        sortNaturally(folders);

        const QString name = decodeFileName(here);
        QCOMPARE(scanFiles(name, NameMatcher("*.jpg")).names, files);
        QCOMPARE(scanFiles(name, NameMatcher("*.gif")).names, QStringList());
        QCOMPARE(scanSubfolders(name).names, folders);
    }

    // The file list shows the undecodable byte visibly, to the eye and to a
    // screen reader, and keeps the name that opens the file.
    void namesNotUtf8InTheWindow()
    {
        const QByteArray here = encodeFileName(folder("bytes"));
        touch(here + "/a.bmp");
        touch(here + "/caf\xe9.bmp");
        frmMain &w = window();
        QVERIFY(openFolder(w, decodeFileName(here)));
        QCOMPARE(w.panel(1)->text(), QStringLiteral("Total: 2 Images found"));
        const QAbstractItemModel *model = filSelect(w)->model();
        const QModelIndex row = model->index(1, 0);
        QCOMPARE(model->data(row).toString(), QStringLiteral("caf\\xE9.bmp"));
        QCOMPARE(model->data(row, Qt::AccessibleTextRole).toString(),
                 QStringLiteral("caf\\xE9.bmp"));
        QAccessibleInterface *list = QAccessible::queryAccessibleInterface(filSelect(w));
        QVERIFY(list);
        QCOMPARE(list->text(QAccessible::Name), QStringLiteral("Files"));
        bool spoken = false;
        for (int i = 0; i < list->childCount(); ++i)
            spoken = spoken || list->child(i)->text(QAccessible::Name) == "caf\\xE9.bmp";
        QVERIFY(spoken);

        clickFileEntry(filSelect(w), 1);
        QCOMPARE(m_state->CurrentIndex, 1);
        QCOMPARE(m_state->ImageNames.at(1), decodeFileName("caf\xe9.bmp"));
        QCOMPARE(encodeFileName(m_state->ImageNames.at(1)), QByteArray("caf\xe9.bmp"));

        // A folder so named opens from the folder list, and lists its files.
        QVERIFY(::mkdir((here + "/d\xe9j\xe0").constData(), 0755) == 0);
        touch(here + "/d\xe9j\xe0/inside.gif");
        QVERIFY(openFolder(w, m_dir->path()));
        QVERIFY(openFolder(w, decodeFileName(here)));
        QVERIFY(waitForFolders(dirSelect(w)));
        const QList<QListWidgetItem *> found
                = dirSelect(w)->findItems(QStringLiteral("d\\xE9j\\xE0"), Qt::MatchEndsWith);
        QCOMPARE(found.size(), 1);
        Q_EMIT dirSelect(w)->itemActivated(found.first());
        QVERIFY(waitForFolderCheck(dirSelect(w)));
        QVERIFY(waitForFileList(w));
        QCOMPARE(dirSelect(w)->path(), decodeFileName(here + "/d\xe9j\xe0"));
        QCOMPARE(filSelect(w)->names(), QStringList {"inside.gif"});
        QCOMPARE(w.panel(1)->text(), QStringLiteral("Total: 1 Images found"));
    }

    // A folder the user may not read: said in panel 1, nothing listed, and
    // the program goes on.
    void unreadableFolder()
    {
        const QString locked = folder("locked");
        writePicture(locked, "a.bmp", {8, 8});
        QVERIFY(QFile::setPermissions(locked, QFileDevice::Permissions()));
        if (::access(encodeFileName(locked).constData(), R_OK) == 0) {
            QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                  | QFileDevice::ExeOwner);
            QSKIP("This user reads folders without permission (a capability such as "
                  "CAP_DAC_OVERRIDE), and could not give it up: no unreadable folder to test");
        }
        const QString reason
                = QStringLiteral("Cannot list the folder %1: no permission").arg(locked);
        QCOMPARE(scanFiles(locked, NameMatcher("*.bmp")).error, reason);
        QCOMPARE(scanSubfolders(locked).error, reason);

        frmMain &w = window();
        QVERIFY(openFolder(w, folder("readable")));
        QVERIFY(openFolder(w, locked));
        QCOMPARE(w.panel(1)->text(), reason);
        QCOMPARE(m_state->ImageCount, 0);
        QCOMPARE(filSelect(w)->listCount(), 0);
        QVERIFY(waitForFolders(dirSelect(w)));
        QCOMPARE(dirSelect(w)->error(), reason);
        // The folder list still offers the way back up.
        QVERIFY(dirSelect(w)->count() >= 2);
        QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                              | QFileDevice::ExeOwner);
    }

    // A listing that takes long says so in panel 1; the folder-change steps
    // end when it arrives. A listing for a folder left meanwhile is dropped.
    void slowAndStaleListings()
    {
        const QString slow = folder("slow");
        const QString quick = folder("quick");
        for (const char *name : {"1.bmp", "2.bmp", "3.bmp"})
            writePicture(slow, name, {4, 4});
        writePicture(quick, "q.bmp", {4, 4});
        frmMain &w = window();
        auto gate = std::make_shared<TestGate>();
        filSelect(w)->setLister([gate, slow](const QString &folder, const QString &pattern) {
            if (folder == slow)
                gate->acquire();
            return scanFiles(folder, NameMatcher(pattern));
        });
        QSignalSpy ready(&w, &frmMain::fileListReady);

        dirSelect(w)->setPath(slow);
        QVERIFY(waitForFolderCheck(dirSelect(w)));
        QVERIFY(filSelect(w)->isListing());
        QTRY_COMPARE(w.panel(1)->text(), QStringLiteral("Listing %1...").arg(slow));
        QCOMPARE(ready.count(), 0);
        gate->release();
        QVERIFY(waitForFileList(w));
        QCOMPARE(ready.count(), 1);
        QCOMPARE(w.panel(1)->text(), QStringLiteral("Total: 3 Images found"));
        QCOMPARE(m_state->ImageCount, 3);

        // Leave the slow folder before its listing is in.
        dirSelect(w)->setPath(slow);
        QVERIFY(waitForFolderCheck(dirSelect(w)));
        dirSelect(w)->setPath(quick);
        QVERIFY(waitForFolderCheck(dirSelect(w)));
        QVERIFY(waitForFileList(w));
        QCOMPARE(filSelect(w)->names(), QStringList {"q.bmp"});
        gate->release();
        // Every listing has come back (its reply is gone); the stale one
        // changed nothing.
        QTRY_COMPARE(filSelect(w)->findChildren<HandbackPort *>().size(), 0);
        QCOMPARE(filSelect(w)->names(), QStringList {"q.bmp"});
        QCOMPARE(w.panel(1)->text(), QStringLiteral("Total: 1 Images found"));
        QCOMPARE(ready.count(), 2);
    }

    // Tabbing into the file list shows nothing; the first key press
    // highlights the first file and shows it.
    void focusAloneShowsNothing()
    {
        const QString here = folder("focus");
        for (const char *name : {"a.bmp", "b.bmp", "c.bmp"})
            writePicture(here, name, {16, 16}, Qt::blue);
        frmMain &w = window();
        QVERIFY(openFolder(w, here));
        w.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        dirSelect(w)->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(dirSelect(w), Qt::Key_Tab);
        QVERIFY(filSelect(w)->hasFocus());
        QCOMPARE(filSelect(w)->listIndex(), -1);
        QVERIFY(w.panel(2)->text().isEmpty());
        QCOMPARE(picBoxMain(w)->pictureRect(), QRectF(0, 0, 640, 580)); // the start-up picture
        QVERIFY(m_state->ImageNames.isEmpty());
        QVERIFY(!cmdFirst(w)->isEnabled());

        QTest::keyClick(filSelect(w), Qt::Key_Down);
        QCOMPARE(filSelect(w)->listIndex(), 0);
        QCOMPARE(m_state->CurrentIndex, 0);
        QVERIFY(pictureShown(w.mainDisplay()));
        QCOMPARE(w.panel(2)->text(), QStringLiteral("a.bmp"));
        QTest::keyClick(filSelect(w), Qt::Key_Down);
        QCOMPARE(filSelect(w)->listIndex(), 1);
        QVERIFY(pictureShown(w.mainDisplay()));
        QCOMPARE(w.panel(2)->text(), QStringLiteral("b.bmp"));

        // Leaving and coming back keeps the highlight and shows nothing new.
        QTest::keyClick(filSelect(w), Qt::Key_Tab);
        QVERIFY(!filSelect(w)->hasFocus());
        filSelect(w)->setFocus(Qt::BacktabFocusReason);
        QCOMPARE(filSelect(w)->listIndex(), 1);
        QCOMPARE(m_state->CurrentIndex, 1);
        // A Ctrl-click on the highlighted entry does not take the highlight
        // from the picture shown.
        QTest::mouseClick(filSelect(w)->viewport(), Qt::LeftButton, Qt::ControlModifier,
                          filSelect(w)->rowRect(1).center());
        QCOMPARE(filSelect(w)->listIndex(), 1);
        QCOMPARE(m_state->CurrentIndex, 1);
    }

    // Confirming the drive already chosen changes nothing; another drive
    // moves the lists to its root and turns the stepping off.
    void rechoosingTheDrive()
    {
        const QString here = folder("drive/pictures");
        writePicture(here, "a.bmp", {8, 8});
        writePicture(here, "b.bmp", {8, 8});
        frmMain &w = window();
        drvSelect(w)->setVolumeSource(std::make_unique<TwoVolumes>(folder("drive")));
        QVERIFY(openFolder(w, here));
        drvSelect(w)->showVolumeOf(here);
        QCOMPARE(drvSelect(w)->currentIndex(), 1);
        clickFileEntry(filSelect(w), 0);
        QVERIFY(cmdNext(w)->isEnabled() && cmdFirst(w)->isEnabled());
        QSignalSpy changes(drvSelect(w), &DriveList::Change);

        // The user opens the list and confirms the same entry.
        drvSelect(w)->showPopup();
        QTest::keyClick(drvSelect(w)->view(), Qt::Key_Return);
        QCOMPARE(changes.count(), 0);
        QCOMPARE(dirSelect(w)->path(), here);
        QVERIFY(!filSelect(w)->isListing());
        QVERIFY(cmdNext(w)->isEnabled() && cmdFirst(w)->isEnabled()
                && cmdSlideShow(w)->isEnabled());
        QCOMPARE(w.panel(1)->text(), QStringLiteral("Total: 2 Images found"));

        // Another drive is a change.
        drvSelect(w)->showPopup();
        QTest::keyClick(drvSelect(w)->view(), Qt::Key_Up);
        QTest::keyClick(drvSelect(w)->view(), Qt::Key_Return);
        QCOMPARE(changes.count(), 1);
        QVERIFY(waitForDrive(w));
        QCOMPARE(dirSelect(w)->path(), QStringLiteral("/"));
        QVERIFY(!cmdNext(w)->isEnabled() && !cmdFirst(w)->isEnabled());
        QVERIFY(waitForFileList(w));
    }
};

QTEST_MAIN(tst_Listing)
#include "tst_listing.moc"
