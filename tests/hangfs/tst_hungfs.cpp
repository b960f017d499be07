// The main window over a real file system that hangs (hangfs, mounted by
// run_hungfs.sh in a mount namespace of its own): a file whose read never
// returns and a folder whose listing never returns. Healthy files and
// folders clicked afterwards still show and list, however often the hung
// folder is visited or its hung files stepped through, and panel 2 says
// which folder or mount does not answer.

#include "app/viewerstate.h"
#include "browser/filelist.h"
#include "browser/folderlist.h"
#include "browser/frmmain.h"
#include "browser/listingpool.h"
#include "display/picturebox.h"
#include "display/pictureservice.h"
#include "listingwait.h"
#include "maincontrols.h"
#include "picturewait.h"
#include "testsupport.h"

#include <QLabel>
#include <QTest>

#include <csignal>
#include <memory>

#include <sys/types.h>

using namespace testsupport;

class tst_HungFs : public QObject
{
    Q_OBJECT

    QString m_source; // the folder the file system shows
    QString m_mount; // where it shows it
    pid_t m_daemon = 0;
    static constexpr int ManyHung = 40;
    std::unique_ptr<ViewerState> m_state;
    std::unique_ptr<frmMain> m_window;

    [[nodiscard]] QString mounted(const QString &path) const
    {
        return QDir(m_mount).filePath(path);
    }

    // Clicks the file of that name in the list, as the user does.
    void click(frmMain &w, const QString &name)
    {
        const qsizetype row = filSelect(w)->names().indexOf(name);
        QVERIFY2(row >= 0, qPrintable(name));
        clickFileEntry(filSelect(w), int(row));
    }

    // The picture of that name is in the box, of its colour.
    void showsPicture(frmMain &w, const QString &name, QColor colour)
    {
        QTRY_COMPARE_WITH_TIMEOUT(w.panel(2)->text().section(QLatin1Char('\n'), 0, 0), name, 15000);
        QVERIFY(pictureShown(w.mainDisplay()));
        const QImage shown = picBoxMain(w)->renderDrawingArea();
        QVERIFY(similar(shown.pixelColor(shown.rect().center()), colour));
    }

    // The folder opens and lists its pictures.
    void lists(frmMain &w, const QString &folder, const QStringList &names)
    {
        QVERIFY2(openFolder(w, mounted(folder)),
                 qPrintable(QStringLiteral("%1: checking %2, listing %3, folders %4")
                                    .arg(dirSelect(w)->path())
                                    .arg(dirSelect(w)->isChecking())
                                    .arg(filSelect(w)->isListing())
                                    .arg(dirSelect(w)->isListing())));
        QCOMPARE(filSelect(w)->names(), names);
        QVERIFY(filSelect(w)->error().isEmpty());
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_source = qEnvironmentVariable("HANGFS_SOURCE");
        m_mount = qEnvironmentVariable("HANGFS_MOUNT");
        m_daemon = pid_t(qEnvironmentVariableIntValue("HANGFS_PID"));
        if (m_source.isEmpty() || m_mount.isEmpty() || m_daemon <= 0)
            QSKIP("needs the file system that hangs: run through run_hungfs.sh");
        // hangfs hangs reads of "stuck.bmp" and listings of "stuck".
        const QDir source(m_source);
        for (const char *folder : {"pictures/stuck", "pictures/healthy", "pictures/healthy2"})
            QVERIFY(source.mkpath(QString::fromLatin1(folder)));
        writePicture(source.filePath("pictures"), "a.bmp", {32, 32}, Qt::red);
        writePicture(source.filePath("pictures"), "b.bmp", {32, 32}, Qt::green);
        writePicture(source.filePath("pictures"), "stuck.bmp", {32, 32}, Qt::yellow);
        writePicture(source.filePath("pictures/stuck"), "s.bmp", {32, 32}, Qt::gray);
        writePicture(source.filePath("pictures/healthy"), "c.bmp", {32, 32}, Qt::blue);
        writePicture(source.filePath("pictures/healthy2"), "d.bmp", {32, 32}, Qt::cyan);
        // Many files whose reads hang beside one that answers; and a folder
        // off the mount, on the disk under the file system's source.
        QVERIFY(source.mkpath(QStringLiteral("pictures/many")));
        QVERIFY(source.mkpath(QStringLiteral("local")));
        for (int i = 0; i < ManyHung; ++i) {
            writePicture(source.filePath("pictures/many"),
                         QStringLiteral("stuck%1.bmp").arg(i, 2, 10, QLatin1Char('0')), {32, 32},
                         Qt::yellow);
        }
        writePicture(source.filePath("pictures/many"), "fine.bmp", {32, 32}, Qt::darkGreen);
        writePicture(source.filePath("local"), "l.bmp", {32, 32}, Qt::darkBlue);

        m_state = std::make_unique<ViewerState>();
        m_window = std::make_unique<frmMain>(*m_state);
        m_window->show();
        m_window->Form_Load();
        QVERIFY(waitForFileList(*m_window));
    }

    void cleanupTestCase()
    {
        // The hung reads and listings return (with an error) once the file
        // system's process is gone: only then can the window's threads end.
        if (m_daemon > 0)
            ::kill(m_daemon, SIGKILL);
        m_window.reset();
        m_state.reset();
    }

    // A folder whose listing never returns, visited again and again: each
    // visit leaves its listings hung, yet every healthy folder visited next
    // lists, and its pictures show. Panel 2 names the folder that does not
    // answer while it is the one asked for.
    void hungFolderLeavesOthersListing()
    {
        frmMain &w = *m_window;
        const QString stuck = mounted("pictures/stuck");
        for (int visit = 0; visit < 3; ++visit) {
            dirSelect(w)->setPath(stuck);
            QVERIFY(waitForFolderCheck(dirSelect(w)));
            QCOMPARE(dirSelect(w)->path(), stuck);
            QVERIFY(filSelect(w)->isListing());
            QTRY_COMPARE_WITH_TIMEOUT(w.panel(2)->text().section(QLatin1Char('\n'), 0, 0),
                                      QStringLiteral("%1 is not answering").arg(stuck), 10000);
            QVERIFY(filSelect(w)->isListing());

            const QString healthy = visit % 2 ? "pictures/healthy2" : "pictures/healthy";
            const QString name = visit % 2 ? "d.bmp" : "c.bmp";
            lists(w, healthy, {name});
            QVERIFY(waitForFolders(dirSelect(w)));
            click(w, name);
            showsPicture(w, name, visit % 2 ? Qt::cyan : Qt::blue);
        }
        // Two hung listings a visit, none of them counted against the
        // listings wanted now.
        QVERIFY(listingthreads::running() >= 6);

        // Back in the folder above: its subfolders list beside them.
        QVERIFY(openFolder(w, mounted("pictures")));
        QVERIFY(waitForFolders(dirSelect(w)));
        QVERIFY(dirSelect(w)->error().isEmpty());
        QCOMPARE(filSelect(w)->names(), (QStringList {"a.bmp", "b.bmp", "stuck.bmp"}));
    }

    // A file whose read never returns: a picture read before shows again.
    void hungFileLeavesOthersShowing()
    {
        frmMain &w = *m_window;
        lists(w, "pictures", {"a.bmp", "b.bmp", "stuck.bmp"});
        click(w, "a.bmp");
        showsPicture(w, "a.bmp", Qt::red);

        click(w, "stuck.bmp");
        QTest::qWait(500);
        click(w, "a.bmp");
        showsPicture(w, "a.bmp", Qt::red);
    }

    // After a file whose read hangs: the hung file's own reason, another
    // folder lists (its icons are read from the program's resources), and a
    // picture not read before shows.
    void newPictureAfterHungFile()
    {
        frmMain &w = *m_window;
        lists(w, "pictures", {"a.bmp", "b.bmp", "stuck.bmp"});
        click(w, "stuck.bmp");
        QTRY_COMPARE_WITH_TIMEOUT(
                w.panel(2)->text().section(QLatin1Char('\n'), 0, 0),
                QStringLiteral("Cannot show stuck.bmp: %1 is not answering").arg(m_mount), 15000);
        writePicture(QDir(m_source).filePath("pictures/healthy2"), "new.bmp", {32, 32},
                     Qt::magenta);
        lists(w, "pictures/healthy2", {"d.bmp", "new.bmp"});
        click(w, "new.bmp");
        showsPicture(w, "new.bmp", Qt::magenta);
    }

    // Stepping with Next through many files of the mount whose reads hang:
    // then a healthy file of the same mount, and one off it, both show, and
    // the steps have cost a few threads, not one each.
    void manyHungFilesLeaveHealthyOnesShowing()
    {
        frmMain &w = *m_window;
        QVERIFY(openFolder(w, mounted("pictures/many")));
        QCOMPARE(filSelect(w)->names().size(), ManyHung + 1);
        const int before = w.pictures().threadsBusy();
        click(w, "stuck00.bmp");
        for (int i = 1; i < ManyHung; ++i) {
            QTest::qWait(50);
            QTest::mouseClick(cmdNext(w), Qt::LeftButton);
        }
        QTRY_COMPARE(w.panel(2)->text().section(QLatin1Char('\n'), 0, 0),
                     QStringLiteral("stuck%1.bmp").arg(ManyHung - 1));

        click(w, "fine.bmp");
        showsPicture(w, "fine.bmp", Qt::darkGreen);
        qInfo("threads held after the steps: %d", w.pictures().threadsBusy() - before);
        QVERIFY2(w.pictures().threadsBusy() - before <= 2 * PictureService::MaxReads,
                 qPrintable(QString::number(w.pictures().threadsBusy() - before)));

        QVERIFY(openFolder(w, QDir(m_source).filePath("local")));
        click(w, "l.bmp");
        showsPicture(w, "l.bmp", Qt::darkBlue);
    }
};

QTEST_MAIN(tst_HungFs)
#include "tst_hungfs.moc"
