// A folder as a hostile user could fill it, built at run time: every file
// is listed, clicked, stepped through and shown in a slideshow at a tenth of
// a second. The program stays up, says in plain words what went wrong, and
// shows the next good picture; its peak memory stays under 1 GiB.

#include "app/viewerstate.h"
#include "base/filenames.h"
#include "browser/filelist.h"
#include "browser/folderlist.h"
#include "browser/frmmain.h"
#include "display/picturebox.h"
#include "hostilepictures.h"
#include "listingwait.h"
#include "maincontrols.h"
#include "pictures/failuretext.h"
#include "samplepictures.h"
#include "slideshow/frmslideshow.h"
#include "testsupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>

#include <climits>
#include <fcntl.h>
#include <memory>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace testsupport;

namespace {

constexpr qint64 MaxPeakBytes = qint64(1) << 30;
// The largest pictures here take seconds on a busy machine (a PNG icon of
// 8000 x 8000 is inflated whole before it is reduced).
constexpr int PictureWaitMs = 30000;
const Failure Shown; // an expectation: the picture shows

struct Entry
{
    QString name;
    QByteArray bytes;
    Failure reason; // what panel 2 says after "Cannot show NAME: ", or Shown
};

// The files, and why each one cannot be shown, if it cannot.
QList<Entry> hostileEntries()
{
    const QByteArray jpeg = testpictures::jpegOf(testpictures::pattern(QSize(60, 40)), false);
    const QByteArray good = testpictures::bmpOf(testpictures::pattern(QSize(40, 30)));
    const auto tooLarge = [](int side) {
        return Failure::tooLarge(QSize(side, side));
    };
    return {
            {"good.bmp", good, Shown},
            {"zero.bmp", QByteArray(), Failure::of(FailureKind::EmptyFile)},
            {"truncated.jpg", jpeg.left(200), Failure::of(FailureKind::Damaged)},
            {"a-picture.bmp", hostile::wmfZeroBitBitmap(), Shown},
            {"frame emf.bmp", hostile::emfHugeFrame(),
             Failure::of(FailureKind::Damaged, QStringLiteral("its size cannot be read"))},
            {"bomb.jpg", hostile::progressiveJpegDeclaring(20000), tooLarge(20000)},
            {"bigger bomb.jpg", hostile::progressiveJpegDeclaring(40000), tooLarge(40000)},
            {"scans.jpg", hostile::progressiveJpegWithScans(2000),
             Failure::of(FailureKind::TooManyScans)},
            {"icon named.bmp", hostile::iconHoldingPng(hostile::pngOfZeros(8000, 8000)), Shown},
            {"dense.bmp", hostile::bmpHugeDensity(), Shown},
            {"large.gif", hostile::gifLarge(6000), Shown},
            {"large rle.bmp", hostile::bmpRle8Large(5700), Shown},
            {"larger.gif", hostile::gifLarge(9000), tooLarge(9000)},
            {"polylines wmf.bmp", hostile::wmfThickPolyline(8000, 400, 5), Shown},
            {"ellipses wmf.bmp", hostile::wmfHatchedEllipses(2000), Shown},
            {"many cur.bmp", hostile::cursorClaimingManyEntries(),
             Failure::of(FailureKind::Damaged)},
            {"photo named.bmp", jpeg, Shown},
            {"name with spaces.bmp", good, Shown},
            {"semi;colon.bmp", good, Shown},
            {"new\nline.bmp", good, Shown},
            {"vanishes.bmp", good, Failure::of(FailureKind::FileMissing)},
            {"becomes a pipe.bmp", good, Failure::of(FailureKind::NotAFile)},
            {"loop.bmp", QByteArray(),
             Failure::of(FailureKind::CannotRead, QStringLiteral("a link that leads in a circle"))},
    };
}

// Names that are not UTF-8, as the file system holds them: listed, opened
// and shown with each undecodable byte written visibly.
struct RawEntry
{
    QByteArray name;
    QByteArray bytes;
    Failure reason;
};

QList<RawEntry> rawNameEntries()
{
    const QByteArray good = testpictures::bmpOf(testpictures::pattern(QSize(40, 30)));
    return {
            {"caf\xe9.bmp", good, Shown},
            {"d\xe9j\xe0 vu.bmp", QByteArray("not a picture"),
             Failure::of(FailureKind::NotAPicture)},
    };
}

qint64 peakResidentBytes()
{
    rusage usage = {};
    getrusage(RUSAGE_SELF, &usage);
    return qint64(usage.ru_maxrss) * 1024;
}

} // namespace

class tst_HostileFolder : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_folder;
    QHash<QString, Failure> m_expected;
    std::unique_ptr<ViewerState> m_state;
    std::unique_ptr<frmMain> m_main;

    void click(const QString &name)
    {
        const qint64 row = filSelect(*m_main)->names().indexOf(name);
        QVERIFY2(row >= 0, qPrintable(QStringLiteral("not listed: ") + name));
        filSelect(*m_main)->setListIndex(row);
        clickFileEntry(filSelect(*m_main), int(row));
    }

    static QString panelFor(const QString &name, const Failure &reason)
    {
        const QString shown = visibleFileName(name);
        return reason.failed() ? cannotShowText(shown, reason) : shown;
    }

    void runSlideshow(int slides)
    {
        QTest::mouseClick(optSlideFirst(*m_main), Qt::LeftButton, {},
                          QPoint(6, optSlideFirst(*m_main)->height() / 2));
        if (chkSlideRepeat(*m_main)->isChecked())
            QTest::mouseClick(chkSlideRepeat(*m_main), Qt::LeftButton, {}, QPoint(6, 8));
        // A delay of 0: a tenth of a second a slide.
        frmSlideShow show(m_main->pictures(), slideShowSetupWith(*m_main, 0), m_main.get());
        show.Form_Load();
        show.show();
        QTRY_COMPARE_WITH_TIMEOUT(show.panel(5)->text(), QStringLiteral("SlideShow End"),
                                  slides * 2000 + 30000);
        QVERIFY(!show.panel(2)->text().isEmpty());
        show.close();
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_folder = QDir(m_dir.path()).filePath(QStringLiteral("hostile"));
        QVERIFY(QDir().mkpath(m_folder));
        for (const Entry &entry : hostileEntries()) {
            if (entry.name == QLatin1String("loop.bmp")) {
                const QString path = QDir(m_folder).filePath(entry.name);
                QVERIFY(QFile::link(path, path));
            } else {
                writeBytes(m_folder, entry.name, entry.bytes);
            }
            m_expected.insert(entry.name, entry.reason);
        }
        for (const RawEntry &entry : rawNameEntries()) {
            const QByteArray path = encodeFileName(m_folder) + '/' + entry.name;
            const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
            QVERIFY(fd >= 0);
            QCOMPARE(::write(fd, entry.bytes.constData(), size_t(entry.bytes.size())),
                     ssize_t(entry.bytes.size()));
            ::close(fd);
            m_expected.insert(decodeFileName(entry.name), entry.reason);
        }
        m_state = std::make_unique<ViewerState>();
        m_main = std::make_unique<frmMain>(*m_state);
        m_main->Form_Load();
        m_main->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_main.get()));
        QVERIFY(openFolder(*m_main, m_folder));

        // Between listing and clicking, one file goes and one becomes a pipe.
        QVERIFY(QFile::remove(QDir(m_folder).filePath("vanishes.bmp")));
        const QString pipe = QDir(m_folder).filePath("becomes a pipe.bmp");
        QVERIFY(QFile::remove(pipe));
        QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    }

    void everyFileIsListed()
    {
        const QStringList listed = filSelect(*m_main)->names();
        for (auto it = m_expected.cbegin(); it != m_expected.cend(); ++it) {
            // A link that leads nowhere may be left out of the list.
            if (it.key() == QLatin1String("loop.bmp"))
                continue;
            QVERIFY2(listed.contains(it.key()),
                     qPrintable(QStringLiteral("not listed: ") + it.key()));
        }
    }

    void eachClickSaysWhatHappened()
    {
        const QStringList listed = filSelect(*m_main)->names();
        for (auto it = m_expected.cbegin(); it != m_expected.cend(); ++it) {
            if (!listed.contains(it.key()))
                continue; // reported by everyFileIsListed
            click(it.key());
            QTRY_COMPARE_WITH_TIMEOUT(m_main->panel(2)->text(), panelFor(it.key(), it.value()),
                                      PictureWaitMs);
            QCOMPARE(picBoxMain(*m_main)->hasPicture(), !it.value().failed());
            // The program goes on: the next good picture shows.
            click(QStringLiteral("good.bmp"));
            QTRY_COMPARE(m_main->panel(2)->text(), QStringLiteral("good.bmp"));
            QVERIFY(picBoxMain(*m_main)->hasPicture());
        }
    }

    void steppingVisitsEveryFile()
    {
        const QStringList listed = filSelect(*m_main)->names();
        QTest::mouseClick(cmdFirst(*m_main), Qt::LeftButton);
        QStringList visited;
        for (qsizetype i = 0; i < listed.size(); ++i) {
            const QString name = listed.at(i);
            QTRY_COMPARE_WITH_TIMEOUT(m_main->panel(2)->text(),
                                      panelFor(name, m_expected.value(name)), PictureWaitMs);
            visited.append(name);
            if (!cmdNext(*m_main)->isEnabled())
                break;
            QTest::mouseClick(cmdNext(*m_main), Qt::LeftButton);
        }
        QCOMPARE(visited, listed);
        QTest::mouseClick(cmdLast(*m_main), Qt::LeftButton);
        QTest::mouseClick(cmdPrevious(*m_main), Qt::LeftButton);
        const QString previous = listed.at(listed.size() - 2);
        QTRY_COMPARE(m_main->panel(2)->text(), panelFor(previous, m_expected.value(previous)));
    }

    void slideshowAtATenthRunsToTheEnd()
    {
        click(QStringLiteral("good.bmp"));
        runSlideshow(int(filSelect(*m_main)->names().size()));
        QVERIFY(m_main->isVisible());
    }

    // Forty thousand files: listed, the last one clicked, stepped from, and a
    // show started over them that the program still answers during.
    void fortyThousandFiles()
    {
        const QString many = QDir(m_dir.path()).filePath(QStringLiteral("many"));
        QVERIFY(QDir().mkpath(many));
        const QByteArray good = testpictures::bmpOf(testpictures::pattern(QSize(8, 8)));
        for (int i = 0; i < 40000; ++i) {
            QFile file(
                    QDir(many).filePath(QStringLiteral("p%1.bmp").arg(i, 5, 10, QLatin1Char('0'))));
            QVERIFY(file.open(QIODevice::WriteOnly));
            if (i % 1000 == 0)
                file.write(good);
        }
        QVERIFY(openFolder(*m_main, many));
        QCOMPARE(m_main->panel(1)->text(), QStringLiteral("Total: 40000 Images found"));
        click(QStringLiteral("p39999.bmp"));
        QTRY_COMPARE(m_main->panel(2)->text(),
                     panelFor("p39999.bmp", Failure::of(FailureKind::EmptyFile)));
        QTest::mouseClick(cmdFirst(*m_main), Qt::LeftButton);
        QTRY_COMPARE(m_main->panel(2)->text(), QStringLiteral("p00000.bmp"));
        QTest::mouseClick(cmdNext(*m_main), Qt::LeftButton);
        QTRY_COMPARE(m_main->panel(2)->text(),
                     panelFor("p00001.bmp", Failure::of(FailureKind::EmptyFile)));

        // Started at the entry 39990, the show's ten last slides run to the end.
        click(QStringLiteral("p39990.bmp"));
        QTest::mouseClick(optSlideSelected(*m_main), Qt::LeftButton, {},
                          QPoint(6, optSlideSelected(*m_main)->height() / 2));
        if (chkSlideRepeat(*m_main)->isChecked())
            QTest::mouseClick(chkSlideRepeat(*m_main), Qt::LeftButton, {}, QPoint(6, 8));
        frmSlideShow show(m_main->pictures(), slideShowSetupWith(*m_main, 0), m_main.get());
        show.Form_Load();
        show.show();
        QTRY_COMPARE_WITH_TIMEOUT(show.panel(5)->text(), QStringLiteral("SlideShow End"), 60000);
        // The last slide may still be on its way when the show ends.
        QTRY_COMPARE(show.panel(2)->text(),
                     panelFor("p39999.bmp", Failure::of(FailureKind::EmptyFile)));
        show.close();
    }

    // Started in a working folder deeper than the limit on a path: the lists
    // open there, and a name relative to it is shown.
    void workingFolderDeeperThanPathMax()
    {
        const QByteArray before = QFile::encodeName(QDir::currentPath());
        QVERIFY(::chdir(QFile::encodeName(m_dir.path()).constData()) == 0);
        const QByteArray part(200, 'd');
        QString deep = m_dir.path();
        int levels = 0;
        while (encodeFileName(deep).size() <= PATH_MAX) {
            QVERIFY(::mkdir(part.constData(), 0755) == 0);
            QVERIFY(::chdir(part.constData()) == 0);
            deep += QLatin1Char('/') + QString::fromLatin1(part);
            ++levels;
        }
        const QByteArray bmp = testpictures::bmpOf(testpictures::pattern(QSize(40, 30)));
        const int fd = ::open("h.bmp", O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        QVERIFY(fd >= 0);
        QCOMPARE(::write(fd, bmp.constData(), size_t(bmp.size())), ssize_t(bmp.size()));
        ::close(fd);

        ViewerState state;
        frmMain window(state);
        window.Form_Load();
        window.show();
        QVERIFY(waitForFileList(window));
        window.openPath(QStringLiteral("h.bmp"));
        QTRY_COMPARE_WITH_TIMEOUT(window.panel(2)->text(), QStringLiteral("h.bmp"), PictureWaitMs);
        QVERIFY(picBoxMain(window)->hasPicture());
        QCOMPARE(dirSelect(window)->path(), deep);
        QCOMPARE(window.panel(1)->text(), QStringLiteral("Total: 1 Images found"));

        // Taken down the way it was built: the temporary folder's own removal
        // stops at the limit.
        QVERIFY(::unlink("h.bmp") == 0);
        for (int level = 0; level < levels; ++level)
            QVERIFY(::chdir("..") == 0 && ::rmdir(part.constData()) == 0);
        QVERIFY(::chdir(before.constData()) == 0);
    }

    void peakMemoryStaysUnderOneGiB()
    {
        if (underSanitizer())
            QSKIP("The sanitizer's own memory would be counted");
        const qint64 peak = peakResidentBytes();
        qInfo("peak resident memory: %lld MiB", peak >> 20);
        QVERIFY2(peak < MaxPeakBytes, qPrintable(QString::number(peak >> 20) + " MiB"));
    }
};

QTEST_MAIN(tst_HostileFolder)
#include "tst_hostilefolder.moc"
