/*
 * Checks the words a Failure turns into. Each data row pairs a failure (its kind, and sometimes a
 * detail, count, seconds or size) with its whole reason and its short panel form. The test
 * compares failureText and failureShortText with them, then for real failures checks that
 * cannotShowText joins the two forms.
 */
#include "pictures/failuretext.h"

#include "base/filenames.h"

#include <QTest>

class tst_FailureText : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Every kind's words: the whole reason and the panel's short form.
    void eachKindHasItsWords_data()
    {
        QTest::addColumn<Failure>("failure");
        QTest::addColumn<QString>("whole");
        QTest::addColumn<QString>("brief");
        // Turns the expected C strings into QString as UTF-8, so each row can be written as plain
        // literals.
        const auto row = [](const char *name, const Failure &failure, const char *whole,
                            const char *brief) {
            QTest::newRow(name) << failure << QString::fromUtf8(whole) << QString::fromUtf8(brief);
        };
        // The seconds, and for the mount case the count, are set after Failure::of and show up
        // only in the whole reason.
        Failure notAnswering = Failure::of(FailureKind::NotAnswering);
        notAnswering.seconds = 10;
        Failure mountNotAnswering
                = Failure::of(FailureKind::MountNotAnswering, QStringLiteral("/mnt/share"));
        mountNotAnswering.seconds = 10;
        // The folder name holds the byte E9. The rows below expect that byte to come back in both
        // texts as the written escape backslash-x-E9.
        Failure noThread = Failure::of(FailureKind::TooManyNotAnswering,
                                       decodeFileName("/mnt/caf\xE9 share"));
        noThread.count = 8;
        noThread.seconds = 10;

        // A default Failure gives two empty texts, and failed() is false for it, so the panel
        // check below is skipped.
        row("none", Failure(), "", "");
        row("missing", Failure::of(FailureKind::FileMissing), "the file is missing",
            "file missing");
        row("empty", Failure::of(FailureKind::EmptyFile), "the file is empty", "empty file");
        row("not a file", Failure::of(FailureKind::NotAFile), "it is not a file", "not a file");
        row("folder", Failure::of(FailureKind::Folder), "it is a folder, not a file", "a folder");
        row("cannot read", Failure::of(FailureKind::CannotRead), "the file cannot be read",
            "cannot read it");
        // A detail goes in parentheses after the whole reason, and the short form is unchanged.
        row("no permission", Failure::of(FailureKind::CannotRead, QStringLiteral("no permission")),
            "the file cannot be read (no permission)", "cannot read it");
        row("not answering", notAnswering,
            "the file is not answering (nothing came from it for 10 s)",
            "the file is not answering");
        row("mount not answering", mountNotAnswering,
            "/mnt/share is not answering (nothing came from the file for 10 s)",
            "/mnt/share is not answering");
        row("too many not answering", noThread,
            "/mnt/caf\\xE9 share is not answering (8 reads of its files held for 10 s)",
            "/mnt/caf\\xE9 share is not answering");
        row("not a picture", Failure::of(FailureKind::NotAPicture),
            "it is not a picture in a format this program shows", "not a picture");
        row("damaged", Failure::of(FailureKind::Damaged), "the picture is damaged or incomplete",
            "damaged picture");
        row("damaged size",
            Failure::of(FailureKind::Damaged, QStringLiteral("its size cannot be read")),
            "the picture is damaged (its size cannot be read)", "damaged picture");
        row("too large", Failure::tooLarge(QSize(70000, 300)),
            "the picture is too large to show (70000 x 300 pixels)", "too large");
        row("scans", Failure::of(FailureKind::TooManyScans),
            "the picture has too many scans to show", "too many scans");
        row("markers", Failure::of(FailureKind::TooManyMarkers),
            "the picture has too many markers to show", "too many markers");
        row("memory", Failure::of(FailureKind::OutOfMemory), "not enough memory to show it",
            "not enough memory");
        row("JPEG", Failure::of(FailureKind::UnsupportedJpeg),
            "a kind of JPEG this program does not show", "unsupported JPEG");
        row("lossless JPEG", Failure::of(FailureKind::UnsupportedJpeg, QStringLiteral("lossless")),
            "a kind of JPEG this program does not show (lossless)", "unsupported JPEG");
        row("unreadable", Failure::of(FailureKind::Unreadable), "the picture could not be read",
            "unreadable");
        // With a detail, Unreadable shows only the reader's own words as the whole reason and has
        // no short form.
        row("reader's words", Failure::of(FailureKind::Unreadable, QStringLiteral("Odd data")),
            "Odd data", "");
        row("no file there", Failure::of(FailureKind::NoFileThere),
            "the file list has no file at that place", "no file there");
        // Stopped has a whole reason but an empty short form, so its panel text takes the one-line
        // shape.
        row("stopped", Failure::of(FailureKind::Stopped), "the read was stopped", "");
    }
    void eachKindHasItsWords()
    {
        QFETCH(Failure, failure);
        QFETCH(QString, whole);
        QFETCH(QString, brief);
        QCOMPARE(failureText(failure), whole);
        QCOMPARE(failureShortText(failure), brief);
        if (!failure.failed())
            return;
        // The panel: the short form first, the whole reason after it; a
        // reason without one whole on its line.
        QString second = whole;
        // Capitalises the first letter of the whole reason for the panel's second line. For
        // example, "the file is missing" becomes "The file is missing". Every failing row here has
        // a non-empty whole text, so index 0 exists.
        second[0] = second.at(0).toUpper();
        // With a short form, the panel reads "Cannot show x.jpg: file missing" and then the
        // capitalised reason on a new line. Without one, the whole reason follows the colon
        // uncapitalised, as in "Cannot show x.jpg: Odd data".
        QCOMPARE(cannotShowText(QStringLiteral("x.jpg"), failure),
                 brief.isEmpty() ? QStringLiteral("Cannot show x.jpg: ") + whole
                                 : QStringLiteral("Cannot show x.jpg: %1\n%2").arg(brief, second));
    }
};

QTEST_GUILESS_MAIN(tst_FailureText)
#include "tst_failuretext.moc"
