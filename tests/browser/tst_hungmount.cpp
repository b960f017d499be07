// A drive or folder whose mount does not answer: the question is asked off
// the GUI thread, the window goes on answering the user while it waits, and
// the answer, when it comes, does what a quick one does. An answer for a
// drive or folder the user has left meanwhile is dropped.

#include "app/viewerstate.h"
#include "browser/drivelist.h"
#include "browser/filelist.h"
#include "browser/folderlist.h"
#include "browser/folderscan.h"
#include "browser/frmmain.h"
#include "base/handback.h"
#include "browser/listingpool.h"
#include "browser/namematcher.h"
#include "listingwait.h"
#include "maincontrols.h"
#include "testsupport.h"

#include <QApplication>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>

using namespace testsupport;

namespace {

// Holds every question that passes it until the test lets the answers go,
// as a mount that hangs does.
class Gate
{
public:
    void pass()
    {
        std::unique_lock lock(m_mutex);
        ++m_waiting;
        m_opened.wait(lock, [this] { return m_open; });
    }
    void open()
    {
        const std::lock_guard lock(m_mutex);
        m_open = true;
        m_opened.notify_all();
    }
    [[nodiscard]] int waiting()
    {
        const std::lock_guard lock(m_mutex);
        return m_waiting;
    }

private:
    // Standard ones: ThreadSanitizer sees what passes through them.
    std::mutex m_mutex;
    std::condition_variable m_opened;
    bool m_open = false;
    int m_waiting = 0;
};

// Opens the gate when a test ends, passed or not: no listing thread stays held.
struct GateGuard
{
    std::shared_ptr<Gate> gate = std::make_shared<Gate>();
    ~GateGuard() { gate->open(); }
};

// "/" and a drive whose readiness is held at the gate, then answered.
class HungVolumes final : public VolumeSource
{
public:
    HungVolumes(QString hung, std::shared_ptr<Gate> gate, bool ready)
        : m_hung(std::move(hung))
        , m_gate(std::move(gate))
        , m_ready(ready)
    { }
    QList<Volume> volumes() const override
    {
        return {{QStringLiteral("/"), QString()}, {m_hung, QStringLiteral("NETWORK")}};
    }
    bool isReady(const QString &root) const override
    {
        if (root != m_hung)
            return VolumeSource::isReady(root);
        m_gate->pass();
        return m_ready;
    }

private:
    QString m_hung;
    std::shared_ptr<Gate> m_gate;
    bool m_ready;
};

// Accepts the "Drive Error" box whenever one is up, and keeps what it said.
class BoxWatch
{
public:
    BoxWatch()
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                titles.append(box->windowTitle());
                box->accept();
            }
        });
        m_timer.start(5);
    }
    QStringList titles;

private:
    QTimer m_timer;
};

} // namespace

class tst_HungMount : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<ViewerState> m_state;
    std::unique_ptr<frmMain> m_window;

    QString folderWith(const QString &name, const QStringList &files) const
    {
        const QString path = QDir(m_dir.path()).filePath(name);
        QDir().mkpath(path);
        for (const QString &file : files)
            writePicture(path, file, {8, 8});
        return path;
    }

    // The main window on a folder of two pictures, the second one clicked.
    frmMain &windowOn(const QString &folder)
    {
        m_state = std::make_unique<ViewerState>();
        m_window = std::make_unique<frmMain>(*m_state);
        m_window->Form_Load();
        if (!waitForFileList(*m_window) || !openFolder(*m_window, folder))
            qFatal("cannot open %s", qPrintable(folder));
        return *m_window;
    }

    // A click on the file list is handled: the window answers the user.
    void clickIsHandled(frmMain &w, int row)
    {
        clickFileEntry(filSelect(w), row);
        QCOMPARE(m_state->CurrentIndex, row);
    }

private Q_SLOTS:
    void cleanup()
    {
        m_window.reset();
        m_state.reset();
    }

    // A folder asked for on a mount that hangs: the window answers while it
    // waits; the answer then opens the folder. A later folder wins over an
    // earlier one still waiting, and a path that is no folder changes nothing.
    void hungFolder()
    {
        const QString here = folderWith("here", {"a.bmp", "b.bmp"});
        const QString hung = folderWith("hung", {"h.gif"});
        const QString other = folderWith("other", {"o.jpg"});
        frmMain &w = windowOn(here);
        GateGuard guard;
        dirSelect(w)->setFolderProbe([gate = guard.gate, hung](const QString &path) {
            if (path == hung)
                gate->pass();
            return QFileInfo(path).isDir();
        });
        QSignalSpy changes(dirSelect(w), &FolderList::Change);

        dirSelect(w)->setPath(hung);
        QVERIFY(QTest::qWaitFor([&] { return guard.gate->waiting() == 1; }));
        QVERIFY(dirSelect(w)->isChecking());
        clickIsHandled(w, 1);
        QCOMPARE(dirSelect(w)->path(), here);
        QCOMPARE(filSelect(w)->names(), (QStringList {"a.bmp", "b.bmp"}));
        QCOMPARE(changes.count(), 0);

        guard.gate->open();
        QVERIFY(waitForFolderCheck(dirSelect(w)));
        QVERIFY(waitForFileList(w));
        QCOMPARE(dirSelect(w)->path(), hung);
        QCOMPARE(filSelect(w)->names(), QStringList {"h.gif"});
        QCOMPARE(w.panel(1)->text(), QStringLiteral("Total: 1 Images found"));
        QVERIFY(!cmdNext(w)->isEnabled());
        QCOMPARE(changes.count(), 1);

        // Left while its answer is held: the later folder is the one shown.
        GateGuard second;
        dirSelect(w)->setFolderProbe([gate = second.gate, here](const QString &path) {
            if (path == here)
                gate->pass();
            return QFileInfo(path).isDir();
        });
        dirSelect(w)->setPath(here);
        QVERIFY(QTest::qWaitFor([&] { return second.gate->waiting() == 1; }));
        QVERIFY(openFolder(w, other));
        second.gate->open();
        QTRY_COMPARE(dirSelect(w)->findChildren<HandbackPort *>().size(), 0);
        QCOMPARE(dirSelect(w)->path(), other);
        QCOMPARE(filSelect(w)->names(), QStringList {"o.jpg"});
        QCOMPARE(changes.count(), 2);

        // Not a folder: the answer says so, and the lists stay.
        QSignalSpy checked(dirSelect(w), &FolderList::Checked);
        dirSelect(w)->setPath(QDir(other).filePath("o.jpg"));
        QVERIFY(waitForFolderCheck(dirSelect(w)));
        QCOMPARE(checked.count(), 1);
        QCOMPARE(checked.at(0).at(1).toBool(), false);
        QCOMPARE(dirSelect(w)->path(), other);
        QCOMPARE(changes.count(), 2);
    }

    // A drive chosen on a mount that hangs: the window answers while it
    // waits; then the "Drive Error" box, or the drive's root, as the answer
    // says. A drive left before its answer is in shows no box.
    void hungDrive_data()
    {
        QTest::addColumn<bool>("ready");
        QTest::newRow("not ready") << false;
        QTest::newRow("ready") << true;
    }
    void hungDrive()
    {
        QFETCH(bool, ready);
        const QString here = folderWith("drive/pictures", {"a.bmp", "b.bmp"});
        const QString drive = QDir(m_dir.path()).filePath("drive");
        frmMain &w = windowOn(here);
        GateGuard guard;
        drvSelect(w)->setVolumeSource(std::make_unique<HungVolumes>(drive, guard.gate, ready));
        drvSelect(w)->showVolumeOf(QStringLiteral("/"));
        BoxWatch boxes;

        drvSelect(w)->setCurrentIndex(1);
        Q_EMIT drvSelect(w)->activated(1);
        QVERIFY(QTest::qWaitFor([&] { return guard.gate->waiting() == 1; }));
        QVERIFY(drvSelect(w)->isChecking());
        clickIsHandled(w, 1);
        QVERIFY(cmdFirst(w)->isEnabled());
        QVERIFY(boxes.titles.isEmpty());
        QCOMPARE(dirSelect(w)->path(), here);

        guard.gate->open();
        QVERIFY(waitForDrive(w));
        if (!ready) {
            QCOMPARE(boxes.titles, QStringList {QStringLiteral("Drive Error")});
            QCOMPARE(dirSelect(w)->path(), here);
            QCOMPARE(filSelect(w)->names(), (QStringList {"a.bmp", "b.bmp"}));
            QCOMPARE(drvSelect(w)->currentIndex(), 1); // the volume that holds here
            QVERIFY(cmdFirst(w)->isEnabled());
            return;
        }
        QVERIFY(boxes.titles.isEmpty());
        QCOMPARE(dirSelect(w)->path(), drive);
        QVERIFY(!cmdFirst(w)->isEnabled() && !cmdSlideShow(w)->isEnabled());
        QVERIFY(waitForFileList(w));
        QVERIFY(filSelect(w)->names().isEmpty());
    }

    // Folders that never answer, each left for a healthy one: past the
    // bound of listings wanted at once the healthy ones still list, as the
    // hung ones no longer count; panel 2 names the folder that does not
    // answer while it is asked for, and has its text back after. Past the
    // hard cap on threads a folder waits, and panel 2 says why, until the
    // hung ones return.
    void hungListingsNeverStarveTheOthers()
    {
        const QString here = folderWith("starve/here", {"a.bmp"});
        const QString other = folderWith("starve/other", {"b.bmp", "c.bmp"});
        const QString hung = QDir(m_dir.path()).filePath("starve/hung");
        frmMain &w = windowOn(here);
        GateGuard guard;
        filSelect(w)->setLister(
                [gate = guard.gate, hung](const QString &folder, const QString &pattern) {
                    if (folder.startsWith(hung)) {
                        gate->pass();
                        return FolderScan {};
                    }
                    return scanFiles(folder, NameMatcher(pattern));
                });
        filSelect(w)->setNotAnsweringMs(50);
        const int before = listingthreads::running();
        const QString panel2 = w.panel(2)->text();

        for (int i = 0; i < 2 * listingthreads::MaxWanted; ++i) {
            const QString folder = hung + QString::number(i);
            filSelect(w)->setPath(folder);
            QVERIFY(QTest::qWaitFor([&] { return guard.gate->waiting() == i + 1; }));
            QTRY_COMPARE(w.panel(2)->text(), QStringLiteral("%1 is not answering").arg(folder));
            filSelect(w)->setPath(i % 2 ? here : other);
            QVERIFY(waitForFileList(w));
            QCOMPARE(filSelect(w)->names().size(), i % 2 ? 1 : 2);
            QCOMPARE(w.panel(2)->text(), panel2);
        }

        // Every thread taken: the next folder waits for one, and says so.
        int held = 2 * listingthreads::MaxWanted;
        while (held < listingthreads::MaxThreads) {
            filSelect(w)->setPath(hung + QStringLiteral("-cap%1").arg(held));
            ++held;
            QVERIFY(QTest::qWaitFor([&] { return guard.gate->waiting() == held; }));
            filSelect(w)->setPath(QString());
        }
        filSelect(w)->setPath(here);
        QTRY_COMPARE(w.panel(2)->text(),
                     QStringLiteral("%1 is waiting: too many folders are not answering").arg(here));
        QVERIFY(listingthreads::atCap());
        QVERIFY(filSelect(w)->isListing());

        guard.gate->open();
        QVERIFY(waitForFileList(w));
        QCOMPARE(filSelect(w)->names(), QStringList {"a.bmp"});
        QCOMPARE(w.panel(2)->text(), panel2);
        QTRY_COMPARE(listingthreads::running(), before);
    }

    void leftDriveShowsNoBox()
    {
        const QString here = folderWith("left/pictures", {"a.bmp"});
        const QString drive = QDir(m_dir.path()).filePath("left");
        frmMain &w = windowOn(here);
        GateGuard guard;
        drvSelect(w)->setVolumeSource(std::make_unique<HungVolumes>(drive, guard.gate, false));
        drvSelect(w)->showVolumeOf(QStringLiteral("/"));
        BoxWatch boxes;

        drvSelect(w)->setCurrentIndex(1);
        Q_EMIT drvSelect(w)->activated(1);
        QVERIFY(QTest::qWaitFor([&] { return guard.gate->waiting() == 1; }));
        drvSelect(w)->setCurrentIndex(0);
        Q_EMIT drvSelect(w)->activated(0);
        QVERIFY(waitForDrive(w));
        QCOMPARE(dirSelect(w)->path(), QStringLiteral("/"));

        guard.gate->open();
        QTRY_COMPARE(drvSelect(w)->findChildren<HandbackPort *>().size(), 0);
        QVERIFY(boxes.titles.isEmpty());
        QCOMPARE(dirSelect(w)->path(), QStringLiteral("/"));
        QCOMPARE(drvSelect(w)->currentIndex(), 0);
    }
};

QTEST_MAIN(tst_HungMount)
#include "tst_hungmount.moc"
