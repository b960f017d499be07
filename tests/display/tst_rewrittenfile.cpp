// A file rewritten with the same size and the same modification time (copying
// tools set the old time back; an uncompressed BMP never changes size) is
// shown as it is now: by Reload, and by a step away and back.

#include "app/viewerstate.h"
#include "browser/filelist.h"
#include "browser/frmmain.h"
#include "display/picturebox.h"
#include "display/picturecache.h"
#include "listingwait.h"
#include "maincontrols.h"
#include "samplepictures.h"
#include "testsupport.h"

#include <QDeadlineTimer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>

using namespace testsupport;

namespace {

QByteArray bmpOfColour(QColor colour)
{
    QImage image(QSize(320, 240), QImage::Format_RGB32);
    image.fill(colour);
    return testpictures::bmpOf(image);
}

// Writes bytes over the file in place (the same inode, as `cat new > old`
// does) and sets its modification time back to what it was; waits until the
// change time, which cannot be set back, has moved on.
bool rewriteKeepingTime(const QString &path, const QByteArray &bytes)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat before = {};
    if (::stat(name.constData(), &before) != 0)
        return false;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        return false;
    file.close();
    const timespec times[2] = {before.st_atim, before.st_mtim};
    QDeadlineTimer deadline(5000);
    while (!deadline.hasExpired()) {
        if (::utimensat(AT_FDCWD, name.constData(), times, 0) != 0)
            return false;
        struct stat after = {};
        if (::stat(name.constData(), &after) != 0)
            return false;
        if (after.st_ctim.tv_sec != before.st_ctim.tv_sec
            || after.st_ctim.tv_nsec != before.st_ctim.tv_nsec)
            return after.st_size == before.st_size;
    }
    return false;
}

// Writes bytes to a new file and renames it over path, the time set back.
bool replaceKeepingTime(const QString &path, const QByteArray &bytes)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat before = {};
    if (::stat(name.constData(), &before) != 0)
        return false;
    const QString other = path + QStringLiteral(".new");
    writeBytes(QFileInfo(other).path(), QFileInfo(other).fileName(), bytes);
    const timespec times[2] = {before.st_atim, before.st_mtim};
    return ::utimensat(AT_FDCWD, QFile::encodeName(other).constData(), times, 0) == 0
           && ::rename(QFile::encodeName(other).constData(), name.constData()) == 0;
}

} // namespace

class tst_RewrittenFile : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    QColor shownColour(frmMain &window)
    {
        const QImage area = picBoxMain(window)->renderDrawingArea();
        return area.pixelColor(picBoxMain(window)->pictureRect().center().toPoint());
    }

private Q_SLOTS:
    void stampTellsVersionsApart_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("same");
        QTest::newRow("left alone") << "none" << true;
        QTest::newRow("rewritten in place, the time set back") << "rewrite" << false;
        QTest::newRow("replaced by another file, the time set back") << "replace" << false;
    }
    void stampTellsVersionsApart()
    {
        QFETCH(QString, change);
        const QString path = writeBytes(m_dir.path(), change + ".bmp", bmpOfColour(Qt::green));
        const FileStamp before = fileStamp(path);
        QVERIFY(before.isValid());
        if (change == QLatin1String("rewrite"))
            QVERIFY(rewriteKeepingTime(path, bmpOfColour(Qt::red)));
        else if (change == QLatin1String("replace"))
            QVERIFY(replaceKeepingTime(path, bmpOfColour(Qt::red)));
        const FileStamp after = fileStamp(path);
        QCOMPARE(after.size, before.size);
        QCOMPARE(after.modifiedNs, before.modifiedNs);
        QTEST(after == before, "same");
    }

    void reloadAndStepsShowTheFileAsItIsNow()
    {
        const QString folder = QDir(m_dir.path()).filePath(QStringLiteral("shown"));
        QVERIFY(QDir().mkpath(folder));
        const QString b = writeBytes(folder, "b.bmp", bmpOfColour(Qt::green));
        writeBytes(folder, "c.bmp", bmpOfColour(Qt::blue));
        ViewerState state;
        frmMain window(state);
        window.Form_Load();
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(openFolder(window, folder));
        clickFileEntry(filSelect(window), 0);
        QTRY_VERIFY(similar(shownColour(window), Qt::green));

        QVERIFY(rewriteKeepingTime(b, bmpOfColour(Qt::red)));
        QTest::mouseClick(cmdViewReload(window), Qt::LeftButton);
        QTRY_VERIFY(similar(shownColour(window), Qt::red));

        // A step away and back, the neighbours read ahead meanwhile.
        QVERIFY(rewriteKeepingTime(b, bmpOfColour(Qt::green)));
        QTest::mouseClick(cmdNext(window), Qt::LeftButton);
        QTRY_VERIFY(similar(shownColour(window), Qt::blue));
        QTest::mouseClick(cmdPrevious(window), Qt::LeftButton);
        QTRY_VERIFY(similar(shownColour(window), Qt::green));
    }
};

QTEST_MAIN(tst_RewrittenFile)
#include "tst_rewrittenfile.moc"
