/*
 * Checks the file browser's rules one table at a time, without building a window: which stepping
 * buttons an index and count turn on, how the seven format boxes become a file pattern and an
 * AutoResize choice, which box a file name belongs to, natural sorting, name matching, and how a
 * mount table becomes the list of volumes. Each slot passes plain values to a free function or a
 * small class and compares the result with its data row. The natural sort slot sorts generated
 * names by the fast path and by the collator under several default locales, and demands the same
 * order from both.
 */
#include "base/filenames.h"
#include "browser/filepattern.h"
#include "browser/namematcher.h"
#include "browser/naturalsort.h"
#include "browser/navbuttons.h"
#include "browser/volumesource.h"

#include <QLocale>
#include <QRandomGenerator>
#include <QTest>

// Registers the two button-state types with the meta-type system so they can be QTest data columns
// and be compared by QTEST and QCOMPARE.
Q_DECLARE_METATYPE(NavButtons)
Q_DECLARE_METATYPE(StepButtons)

class tst_BrowserRules : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // From the rows, the first flag is on when a later entry exists and the second when an earlier
    // one does: index 0 of 10 gives {true, false} and index 9 gives {false, true}. The 40000 of
    // 70000 row checks that neither value is cut to 16 bits.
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
    // navButtonsFor gets the current state as well, because rows outside the list expect that
    // state back unchanged.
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
        // Read from the rows, the four flags are First, Previous, Next and Last. Next is judged at
        // index + 1 and Last at count - 1, and each is dropped where hasName is false. For
        // example, count 5 puts Last at index 4, past the three names, and index 2 puts Next on
        // the empty entry.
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
        // The empty fourth entry stands for the empty entry after the names; hasName treats it, a
        // negative index and an index past the end alike as no name.
        const QStringList names {"a", "b", "c", ""};
        auto hasName = [&](qint64 i) {
            return i >= 0 && i < names.size() && !names.at(i).isEmpty();
        };
        // The leading :: picks the free function, not this slot of the same name.
        QTEST(::offeredSteps({true, true, true, true}, index, count, hasName), "offered");
        // What the rules turned off stays off.
        QCOMPARE(::offeredSteps({}, index, count, hasName), StepButtons {});
    }

    void filePattern_data()
    {
        QTest::addColumn<QList<bool>>("checks"); // bmp jpg gif wmf ico cur more
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<bool>("autoResize");
        // The pattern the seventh box adds, joined after the others as one piece.
        const QString more = QStringLiteral(
                "*.png;*.apng;*.tif;*.tiff;*.webp;*.avif;*.heic;*.heif;*.hif;*.jxl");
        // Patterns follow the order of the boxes, are joined by ';' with none at the end, and the
        // JPEG box adds two suffixes.
        QTest::newRow("start-up") << QList<bool> {1, 1, 1, 0, 0, 0, 0} << "*.bmp;*.jpg;*.jpeg;*.gif"
                                  << true;
        // AutoResize is off in every row where the WMF, ICO or CUR box is checked, and on
        // otherwise, even with no box checked.
        QTest::newRow("all six") << QList<bool> {1, 1, 1, 1, 1, 1, 0}
                                 << "*.bmp;*.jpg;*.jpeg;*.gif;*.wmf;*.emf;*.ico;*.cur" << false;
        QTest::newRow("all seven")
                << QList<bool> {1, 1, 1, 1, 1, 1, 1}
                << "*.bmp;*.jpg;*.jpeg;*.gif;*.wmf;*.emf;*.ico;*.cur;" + more << false;
        QTest::newRow("none") << QList<bool> {0, 0, 0, 0, 0, 0, 0} << "" << true;
        QTest::newRow("only GIF") << QList<bool> {0, 0, 1, 0, 0, 0, 0} << "*.gif" << true;
        QTest::newRow("only ICO") << QList<bool> {0, 0, 0, 0, 1, 0, 0} << "*.ico" << false;
        QTest::newRow("JPEG and CUR")
                << QList<bool> {0, 1, 0, 0, 0, 1, 0} << "*.jpg;*.jpeg;*.cur" << false;
        QTest::newRow("only WMF-EMF")
                << QList<bool> {0, 0, 0, 1, 0, 0, 0} << "*.wmf;*.emf" << false;
        // The more formats are raster pictures: AutoResize stays on.
        QTest::newRow("only more") << QList<bool> {0, 0, 0, 0, 0, 0, 1} << more << true;
        QTest::newRow("JPEG and more")
                << QList<bool> {0, 1, 0, 0, 0, 0, 1} << "*.jpg;*.jpeg;" + more << true;
    }
    void filePattern()
    {
        QFETCH(QList<bool>, checks);
        // The seven checks go into FormatChoice by position, in the order named in the column's
        // comment.
        const FormatChoice choice {checks[0], checks[1], checks[2], checks[3],
                                   checks[4], checks[5], checks[6]};
        QTEST(buildFilePattern(choice), "pattern");
        QTEST(autoResizeSuits(choice), "autoResize");
    }

    void formatOfName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("box");
        // The box number counts in the same order as the checks column. Case does not matter, and
        // every suffix of the more formats maps to box 6.
        QTest::newRow("jpeg") << "a.JPEG" << 1;
        QTest::newRow("emf") << "b.emf" << 3;
        QTest::newRow("png") << "IMG_0001.PNG" << 6;
        QTest::newRow("heic") << "IMG_0412.HEIC" << 6;
        QTest::newRow("tif") << "scan.tif" << 6;
        QTest::newRow("jxl") << "x.jxl" << 6;
        QTest::newRow("none") << "x.psd" << -1;
        // A name without a dot has no suffix, so a name that only equals a suffix gets -1.
        QTest::newRow("suffix alone counts") << "png" << -1;
    }
    void formatOfName()
    {
        QFETCH(QString, name);
        QTEST(formatIndexOf(name), "box");
    }

    void naturalSort()
    {
        // Case is ignored ("A.gif" before "b.bmp") and digit runs compare by value, so 2 sorts
        // before 10 and "img10.jpg" ends the list.
        QStringList names {"img10.jpg", "IMG2.jpg", "img1.jpg", "b.bmp", "A.gif", "img02b.jpg"};
        sortNaturally(names);
        QCOMPARE(names, (QStringList {"A.gif", "b.bmp", "img1.jpg", "IMG2.jpg", "img02b.jpg",
                                      "img10.jpg"}));
    }

    void nameMatcher_data()
    {
        QTest::addColumn<QString>("patterns");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("matches");
        const QString designed = QStringLiteral("*.bmp;*.jpg;*.jpeg;*.gif");
        // Suffix patterns match the whole name, ignoring case, so "x.jpg.txt" fails while ".gif"
        // alone matches.
        QTest::newRow("suffix") << designed << "a.bmp" << true;
        QTest::newRow("suffix, other case") << designed << "A.JpEg" << true;
        QTest::newRow("second suffix") << designed << "x.jpg" << true;
        QTest::newRow("suffix inside") << designed << "x.jpg.txt" << false;
        QTest::newRow("no suffix") << designed << "jpg" << false;
        QTest::newRow("the suffix alone") << designed << ".gif" << true;
        // A name whose bytes are not valid UTF-8 still matches by its decoded suffix.
        QTest::newRow("bytes not UTF-8") << designed << decodeFileName("caf\xe9.GIF") << true;
        QTest::newRow("letters not ASCII")
                << designed << QString::fromUtf8("\xc3\xa9t\xc3\xa9.bmp") << true;
        QTest::newRow("Kelvin sign folds to k")
                << "*.k" << QString::fromUtf8("x.\xe2\x84\xaa") << true;
        // A pattern without wildcards matches only the name itself, in any case.
        QTest::newRow("none") << "none"
                              << "NONE" << true;
        QTest::newRow("none, longer") << "none"
                                      << "none.jpg" << false;
        // '?' stands for exactly one character and '*' for any run, so "img12.jpeg" fails.
        QTest::newRow("wildcard") << "img?.jp*"
                                  << "IMG1.jpeg" << true;
        QTest::newRow("wildcard, two letters") << "img?.jp*"
                                               << "img12.jpeg" << false;
        // An empty pattern lists every name, and empty entries between ';' are skipped.
        QTest::newRow("no pattern lists all") << ""
                                              << "anything" << true;
        QTest::newRow("empty entries skipped") << ";*.cur;"
                                               << "a.cur" << true;
    }
    void nameMatcher()
    {
        QFETCH(QString, patterns);
        QFETCH(QString, name);
        // mayMatch is a quick test on the encoded bytes. Only names that match are checked with
        // it, so it may say yes to names that do not.
        const NameMatcher matcher(patterns);
        QTEST(matcher.matches(name), "matches");
        // The quick test on the bytes never turns away a name that matches.
        const QByteArray bytes = encodeFileName(name);
        if (matcher.matches(name))
            QVERIFY(matcher.mayMatch(bytes.constData(), size_t(bytes.size())));
    }

    // Names of plain ASCII are keyed without the collator, and the others
    // put in their places among them: the order must be the collator's, in
    // every language that takes that road, however many the others are.
    void naturalSortAgreesWithTheCollator_data()
    {
        // Each language gets one row with ASCII names only and rows where 1 name in 200, 20 or 2
        // carries another letter.
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<int>("oneInOthers"); // one name in so many has other letters; 0: none
        for (const auto &[language, name] :
             {std::pair {QLocale::English, "English"}, std::pair {QLocale::German, "German"},
              std::pair {QLocale::French, "French"}}) {
            QTest::addRow("%s, ASCII only", name) << QLocale(language) << 0;
            for (const int share : {200, 20, 2})
                QTest::addRow("%s, others 1 in %d", name, share) << QLocale(language) << share;
        }
        // Danish gets one row with 1 name in 5 carrying another letter.
        QTest::newRow("Danish (the collator's own)") << QLocale(QLocale::Danish) << 5;
    }
    void naturalSortAgreesWithTheCollator()
    {
        QFETCH(QLocale, locale);
        QFETCH(int, oneInOthers);
        // The default locale is saved here and restored before the comparison, so a failing check
        // leaves it as it was for later slots.
        const QLocale before;
        QLocale::setDefault(locale);
        const QString alphabet = QStringLiteral("aAbBcCxXyYzZ0123456789007 _-.,;:!?'\"()[]{}@*/"
                                                "\\&#%`^+<=>|~$\t");
        const QString otherLetters = QStringLiteral(
                "\u00e9\u00c9\u00e8\u00df\u00e6\u00f8\u00e5\u00c5\u00f1\u00fc\u00dc\u00f6"
                "\u0153\u0152\u4e2d\ufb01\u0660\u0669\u00a0");
        // A fixed seed gives the same 4000 names on every run, so a failing order can be repeated.
        QRandomGenerator random(20241213);
        QStringList names;
        for (int i = 0; i < 4000; ++i) {
            QString name;
            // Each name has 1 to 12 characters drawn from the alphabet.
            const int length = 1 + int(random.bounded(12));
            for (int k = 0; k < length; ++k)
                name += alphabet.at(int(random.bounded(int(alphabet.size()))));
            // Names 0, oneInOthers, 2·oneInOthers and so on get one other letter at a random
            // place, the end included; for a share of 2 that is every second name.
            if (oneInOthers > 0 && i % oneInOthers == 0)
                name.insert(int(random.bounded(int(name.size()) + 1)),
                            otherLetters.at(int(random.bounded(int(otherLetters.size())))));
            names.append(name);
        }
        // Fixed names for leading zeros, a missing number and separators, which random names
        // seldom hit.
        names << "img10.jpg"
              << "IMG2.jpg"
              << "img02.jpg"
              << "img2.jpg"
              << "img0.jpg"
              << "img.jpg"
              << "img000.jpg"
              << "a1b"
              << "a01c"
              << "a b"
              << "a-b"
              << "ab";
        // These pairs differ only by accent, case or spelling, and are added only to rows that
        // have other letters.
        if (oneInOthers > 0)
            names << QStringLiteral("\u00e9clair.jpg") << "eclair.jpg"
                  << "Eclair.jpg" << QStringLiteral("\u00c9clair.jpg")
                  << QStringLiteral("img\u00e910.jpg") << "img9.jpg"
                  << QStringLiteral("\u00c4rger.gif") << "Arger.gif"
                  << "Zebra.bmp" << QStringLiteral("\u00e6ble.bmp")
                  << QStringLiteral("stra\u00dfe.jpg") << "strasse.jpg";
        // Both copies start from the same order, so any difference comes from the two sort paths.
        QStringList fast = names;
        QStringList byCollator = names;
        sortNaturally(fast);
        sortNaturallyByCollator(byCollator);
        QLocale::setDefault(before);
        // Each position is compared, and the message names the first one that differs.
        for (qsizetype i = 0; i < fast.size(); ++i)
            QVERIFY2(fast.at(i) == byCollator.at(i),
                     qPrintable(QStringLiteral("at %1: \"%2\", the collator has \"%3\"")
                                        .arg(i)
                                        .arg(fast.at(i), byCollator.at(i))));
    }

    // A root holds a path only by whole components, so "/media/usb2/x" falls back to "/". Where
    // "/" and "/home" both hold the path, the row expects 1, the more specific one.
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

    // Of the 11 lines, the blank one and "garbage" are dropped. The pseudo file systems and both
    // mounts on one place are kept, giving 9 entries.
    void mountTable()
    {
        const QByteArray table = "/dev/sda1 / ext4 rw,relatime 0 0\n"
                                 "proc /proc proc rw 0 0\n"
                                 "cgroup2 /sys/fs/cgroup cgroup2 rw 0 0\n"
                                 "/dev/sdb1 /media/ann/MY\\040STICK vfat rw 0 0\n"
                                 "/dev/sdc1 /media/caf\\351 ext4 rw 0 0\n"
                                 "tmpfs /run tmpfs rw 0 0\n"
                                 "tmpfs /scratch tmpfs rw 0 0\n"
                                 "server:/export /net/photos nfs4 rw 0 0\n"
                                 "/dev/sdd1 /media/ann/MY\\040STICK ext4 rw 0 0\n"
                                 "\n"
                                 "garbage\n";
        const QList<MountEntry> mounts = parseMountTable(table);
        QCOMPARE(mounts.size(), 9);
        // The octal escape in the mount point is turned back into a space.
        QCOMPARE(mounts.at(3).root, QStringLiteral("/media/ann/MY STICK"));
        // Escaped bytes are decoded as a file name, the same way decodeFileName decodes them.
        QCOMPARE(mounts.at(4).root, decodeFileName("/media/caf\xe9"));

        const QHash<QByteArray, QString> labels {{"/dev/sdd1", QStringLiteral("HOLIDAY")}};
        // The working folder's volume is offered even when it is a tmpfs.
        const QList<Volume> volumes = volumesFromMounts(mounts, labels, "/scratch/pictures");
        QStringList roots;
        for (const Volume &volume : volumes)
            roots.append(volume.root);
        // Roots keep the table order, and the twice-mounted place keeps the position of its first
        // mount.
        QCOMPARE(roots, (QStringList {"/", "/media/ann/MY STICK", decodeFileName("/media/caf\xe9"),
                                      "/net/photos", "/scratch"}));
        // Mounted twice on one place: the later mount is the one seen.
        QCOMPARE(volumes.at(1).label, QStringLiteral("HOLIDAY"));
        // The display text is the root, two spaces and the label in brackets.
        QCOMPARE(volumes.at(1).displayText(), QStringLiteral("/media/ann/MY STICK  [HOLIDAY]"));
        // Without a label only the root shows, with the byte that does not decode written as a
        // backslash-x escape.
        QCOMPARE(volumes.at(2).displayText(), QStringLiteral("/media/caf\\xE9"));
    }

    // A thousand mounts: the table is read once, not once a volume.
    void manyMountsReadOnce()
    {
        // One root line plus 1000 loop mounts, 1001 volumes in all.
        QByteArray table = "/dev/sda1 / ext4 rw 0 0\n";
        for (int i = 0; i < 1000; ++i)
            table += "/dev/loop" + QByteArray::number(i) + " /mnt/disk" + QByteArray::number(i)
                     + " ext4 rw 0 0\n";
        int reads = 0;
        // The source takes a function that returns the table, and counting its calls shows how
        // often the table is read.
        const SystemVolumeSource source([&] {
            ++reads;
            return table;
        });
        const QList<Volume> volumes = source.volumes();
        QCOMPARE(reads, 1);
        QCOMPARE(volumes.size(), 1001);
        // The last disk is at index 1000, after the root at 0.
        QCOMPARE(volumeIndexOf(volumes, "/mnt/disk999/x"), 1000);
    }

    // tmpfs counts as pseudo, which is why /scratch above needed the working folder to stay; nfs4
    // and overlay are real volumes.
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
