#include "browser/filepattern.h"
#include "browser/naturalsort.h"
#include "browser/navbuttons.h"
#include "browser/volumesource.h"

#include <QTest>

Q_DECLARE_METATYPE(NavButtons)
Q_DECLARE_METATYPE(StepButtons)

class tst_BrowserRules : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void navButtons_data()
    {
        QTest::addColumn<qint64>("index");
        QTest::addColumn<qint64>("count");
        QTest::addColumn<NavButtons>("before");
        QTest::addColumn<NavButtons>("after");
        const NavButtons off {false, false};
        const NavButtons on {true, true};
        QTest::newRow("one file") << qint64(0) << qint64(1) << on << NavButtons {false, false};
        QTest::newRow("ten, first") << qint64(0) << qint64(10) << off << NavButtons {true, false};
        QTest::newRow("ten, fifth") << qint64(4) << qint64(10) << off << on;
        QTest::newRow("ten, last") << qint64(9) << qint64(10) << off << NavButtons {false, true};
        QTest::newRow("two, last") << qint64(1) << qint64(2) << on << NavButtons {false, true};
        // Outside the list no test holds: both keep their state.
        QTest::newRow("past the end keeps on") << qint64(12) << qint64(10) << on << on;
        QTest::newRow("past the end keeps off") << qint64(12) << qint64(10) << off << off;
        QTest::newRow("empty list, index 0")
                << qint64(0) << qint64(0) << off << NavButtons {true, false};
        QTest::newRow("count beyond 16 bits") << qint64(40000) << qint64(70000) << off << on;
    }
    void navButtons()
    {
        QFETCH(qint64, index);
        QFETCH(qint64, count);
        QFETCH(NavButtons, before);
        QTEST(navButtonsFor(index, count, before), "after");
    }

    // The buttons offer no step past the copied names: a table of three
    // names and the empty entry after them.
    void offeredSteps_data()
    {
        QTest::addColumn<qint64>("index");
        QTest::addColumn<qint64>("count");
        QTest::addColumn<StepButtons>("offered");
        const StepButtons all {true, true, true, true};
        QTest::newRow("in the middle") << qint64(1) << qint64(3) << all;
        QTest::newRow("count grew: no Last")
                << qint64(1) << qint64(5) << StepButtons {true, true, true, false};
        QTest::newRow("at the last name: no Next")
                << qint64(2) << qint64(5) << StepButtons {true, true, false, false};
        QTest::newRow("at the first: no Previous")
                << qint64(0) << qint64(3) << StepButtons {true, false, true, true};
        QTest::newRow("count shrank: Last within")
                << qint64(2) << qint64(2) << StepButtons {true, true, false, true};
    }
    void offeredSteps()
    {
        QFETCH(qint64, index);
        QFETCH(qint64, count);
        const QStringList names {"a", "b", "c", ""};
        auto hasName = [&](qint64 i) {
            return i >= 0 && i < names.size() && !names.at(i).isEmpty();
        };
        QTEST(::offeredSteps({true, true, true, true}, index, count, hasName), "offered");
        // What the rules turned off stays off.
        QCOMPARE(::offeredSteps({}, index, count, hasName), StepButtons {});
    }

    void filePattern_data()
    {
        QTest::addColumn<QList<bool>>("checks"); // bmp jpg gif wmf ico cur
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<bool>("autoResize");
        QTest::newRow("start-up") << QList<bool> {1, 1, 1, 0, 0, 0} << "*.bmp;*.jpg;*.jpeg;*.gif"
                                  << true;
        QTest::newRow("all six") << QList<bool> {1, 1, 1, 1, 1, 1}
                                 << "*.bmp;*.jpg;*.jpeg;*.gif;*.wmf;*.emf;*.ico;*.cur" << false;
        QTest::newRow("none") << QList<bool> {0, 0, 0, 0, 0, 0} << "" << true;
        QTest::newRow("only GIF") << QList<bool> {0, 0, 1, 0, 0, 0} << "*.gif" << true;
        QTest::newRow("only ICO") << QList<bool> {0, 0, 0, 0, 1, 0} << "*.ico" << false;
        QTest::newRow("JPEG and CUR")
                << QList<bool> {0, 1, 0, 0, 0, 1} << "*.jpg;*.jpeg;*.cur" << false;
        QTest::newRow("only WMF-EMF") << QList<bool> {0, 0, 0, 1, 0, 0} << "*.wmf;*.emf" << false;
    }
    void filePattern()
    {
        QFETCH(QList<bool>, checks);
        const FormatChoice choice {checks[0], checks[1], checks[2],
                                   checks[3], checks[4], checks[5]};
        QTEST(buildFilePattern(choice), "pattern");
        QTEST(autoResizeSuits(choice), "autoResize");
    }

    void naturalSort()
    {
        QStringList names {"img10.jpg", "IMG2.jpg", "img1.jpg", "b.bmp", "A.gif", "img02b.jpg"};
        sortNaturally(names);
        QCOMPARE(names, (QStringList {"A.gif", "b.bmp", "img1.jpg", "IMG2.jpg", "img02b.jpg",
                                      "img10.jpg"}));
    }

    void volumeOfPath_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("volume");
        QTest::newRow("root") << "/" << 0;
        QTest::newRow("home folder") << "/home/ann/Pictures" << 1;
        QTest::newRow("mount point itself") << "/media/usb" << 2;
        QTest::newRow("prefix is not a parent") << "/media/usb2/x" << 0;
        QTest::newRow("inside the stick") << "/media/usb/DCIM" << 2;
    }
    void volumeOfPath()
    {
        const QList<Volume> volumes {{"/", ""}, {"/home", "data"}, {"/media/usb", "STICK"}};
        QFETCH(QString, path);
        QTEST(volumeIndexOf(volumes, path), "volume");
    }

    void pseudoFileSystems()
    {
        for (const char *type : {"proc", "sysfs", "cgroup2", "devpts", "tmpfs"})
            QVERIFY2(isPseudoFileSystem(type), type);
        for (const char *type : {"ext4", "vfat", "btrfs", "xfs", "overlay", "nfs4", "exfat"})
            QVERIFY2(!isPseudoFileSystem(type), type);
    }
};

QTEST_GUILESS_MAIN(tst_BrowserRules)
#include "tst_browserrules.moc"
