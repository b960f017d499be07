/*
 * Tests the textfile functions apart from any dialog. boxText turns a file's bytes into the box's
 * text. CR LF, LF and a lone CR each end one line, and every line gets a CR LF. Bytes are taken as
 * UTF-8 when valid, as UTF-16 after its byte order mark, and otherwise as Windows-1252.
 * breakLongLines splits lines longer than MaxLineChars. read looks for a name in a list of
 * folders, in order, and returns either the text or a message saying why it could not; ok() tells
 * which. Every file is made in a temporary folder.
 */
#include "dialogs/textfile.h"
#include "hostilepictures.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

// The file-to-box rule and the reader's failures.
class tst_TextFile : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void boxText_data();
    void boxText();
    void longLinesAreBroken_data();
    void longLinesAreBroken();
    void readsFirstFolderThatHoldsTheFile();
    void failures_data();
    void failures();
    void unreadableFile();

private:
    static void write(const QString &path, const QByteArray &bytes)
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(bytes), bytes.size());
    }
};

void tst_TextFile::boxText_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("expected");

    const QString abc = QStringLiteral("a\r\nb\r\nc\r\n");
    // An empty file gets no line end at all, unlike any non-empty one.
    QTest::newRow("empty file, empty box") << QByteArray() << QString();
    QTest::newRow("three lines without a final line end") << QByteArray("a\r\nb\r\nc") << abc;
    QTest::newRow("three lines with a final CR LF") << QByteArray("a\r\nb\r\nc\r\n") << abc;
    QTest::newRow("LF line ends") << QByteArray("a\nb\nc\n") << abc;
    QTest::newRow("CR line ends") << QByteArray("a\rb\rc") << abc;
    // Traced: "a" ends with CR LF, a lone LF makes an empty line, "b" ends with CR, a lone CR
    // makes another empty line, and "c" has no end, so one is added.
    QTest::newRow("mixed ends and empty lines")
            << QByteArray("a\r\n\nb\r\rc") << QStringLiteral("a\r\n\r\nb\r\n\r\nc\r\n");
    QTest::newRow("a lone line end is one empty line")
            << QByteArray("\n") << QStringLiteral("\r\n");
    // LF followed by CR is not a pair, so "a\n\rb" becomes "a", an empty line, then "b".
    QTest::newRow("CR LF is one line end, LF CR two")
            << QByteArray("a\n\rb") << QStringLiteral("a\r\n\r\nb\r\n");
    QTest::newRow("Windows-1252 euro and e acute")
            << QByteArray("\x80 caf\xE9") << QStringLiteral("\u20AC caf\u00E9\r\n");
    // 0x81 is undefined in Windows-1252; it becomes U+0081 rather than being dropped.
    QTest::newRow("Windows-1252 quotes, dash, undefined 0x81")
            << QByteArray("\x93Hi\x94 \x96 \x81\x9F")
            << QStringLiteral("\u201CHi\u201D \u2013 \u0081\u0178\r\n");
    QTest::newRow("valid UTF-8") << QByteArray("caf\xC3\xA9 \xE2\x82\xAC")
                                 << QStringLiteral("caf\u00E9 \u20AC\r\n");
    // A UTF-8 lead byte with nothing after it makes the file invalid UTF-8, so 0xC3 is read as the
    // Windows-1252 letter U+00C3.
    QTest::newRow("UTF-8 cut off at the end is Windows-1252")
            << QByteArray("caf\xC3") << QStringLiteral("caf\u00C3\r\n");
    QTest::newRow("UTF-8 byte order mark is dropped")
            << QByteArray("\xEF\xBB\xBFhi\r\n") << QStringLiteral("hi\r\n");
    // The explicit size of 8 keeps the embedded zero bytes. The little-endian byte order mark is
    // dropped and the LF becomes CR LF.
    QTest::newRow("UTF-16 with byte order mark")
            << QByteArray("\xFF\xFEh\0i\0\n\0", 8) << QStringLiteral("hi\r\n");
}

void tst_TextFile::boxText()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, expected);
    QCOMPARE(textfile::boxText(bytes), expected);
}

void tst_TextFile::longLinesAreBroken_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<int>>("lengths"); // of the lines shown

    // letters holds 3 × max − 5 characters with no blank, taken from hostile::longLine.
    const qsizetype max = textfile::MaxLineChars;
    const QString letters = QString::fromLatin1(hostile::longLine(int(max) * 3 - 5));
    QTest::newRow("short lines stay") << QStringLiteral("one\r\ntwo\r\n") << QList<int> {3, 3};
    QTest::newRow("a line of exactly the limit")
            << letters.left(max) + QStringLiteral("\r\n") << QList<int> {int(max)};
    // Cut every max characters, giving two full pieces and a remainder five short.
    QTest::newRow("no blank: cut at the limit")
            << letters + QStringLiteral("\r\n") << QList<int> {int(max), int(max), int(max) - 5};
    QString words = letters.left(max + 10);
    // A blank at index max − 100 lies in the second half, so the first piece ends just after it,
    // at max − 99 characters. The other 109 characters, (max + 10) − (max − 99), form the second
    // line.
    words[max - 100] = u' ';
    QTest::newRow("a blank in the second half: cut after it")
            << words + QStringLiteral("\r\n") << QList<int> {int(max) - 99, 109};
    QString early = letters.left(max + 10);
    // A blank at index 10 lies in the first half, so it is ignored. The line is cut at max,
    // leaving 10 characters.
    early[10] = u' ';
    QTest::newRow("a blank only early on: cut at the limit")
            << early + QStringLiteral("\r\n") << QList<int> {int(max), 10};
}

void tst_TextFile::longLinesAreBroken()
{
    QFETCH(QString, text);
    QFETCH(QList<int>, lengths);
    const QString shown = textfile::breakLongLines(text);
    QStringList lines = shown.split(QStringLiteral("\r\n"));
    // The shown text ends with CR LF, so splitting leaves one empty last piece, which is dropped
    // before the lengths are compared.
    QCOMPARE(lines.takeLast(), QString());
    QList<int> got;
    for (const QString &line : lines)
        got.append(int(line.size()));
    QCOMPARE(got, lengths);
    // Nothing is lost or changed but the breaks.
    QCOMPARE(QString(shown).remove(QStringLiteral("\r\n")),
             QString(text).remove(QStringLiteral("\r\n")));
}

void tst_TextFile::readsFirstFolderThatHoldsTheFile()
{
    QTemporaryDir first;
    QTemporaryDir second;
    QVERIFY(first.isValid() && second.isValid());
    write(second.filePath(QStringLiteral("Help.txt")), "from second\n");

    // Not in the first folder: taken from the second.
    textfile::Result result
            = textfile::read(QStringLiteral("Help.txt"), {first.path(), second.path()});
    QVERIFY(result.ok());
    QCOMPARE(result.text, QStringLiteral("from second\r\n"));
    QCOMPARE(result.path, second.filePath(QStringLiteral("Help.txt")));

    // The working folder comes first when it has the file.
    write(first.filePath(QStringLiteral("Help.txt")), "from first");
    result = textfile::read(QStringLiteral("Help.txt"), {first.path(), second.path()});
    // "from first" has no line end, and read adds one as boxText does.
    QCOMPARE(result.text, QStringLiteral("from first\r\n"));
}

void tst_TextFile::failures_data()
{
    QTest::addColumn<QString>("setUp");
    QTest::addColumn<QString>("reason");

    // setUp names how the file is made: not at all, as a folder, as a named pipe, or as one byte
    // over MaxBytes.
    QTest::newRow("missing") << "none"
                             << "the file was not found";
    QTest::newRow("a folder of that name") << "folder"
                                           << "it is a folder, not a file";
    // A pipe would block a plain open until someone writes to it.
    QTest::newRow("a pipe of that name") << "fifo"
                                         << "it is not a file";
    // The file is MaxBytes + 1 bytes, so MaxBytes itself is accepted, and the message gives the
    // limit as 4 MiB.
    QTest::newRow("too large") << "large"
                               << "it is larger than 4 MiB";
}

void tst_TextFile::failures()
{
    QFETCH(QString, setUp);
    QFETCH(QString, reason);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("ReadMe.txt"));
    if (setUp == QLatin1String("folder"))
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("ReadMe.txt")));
    if (setUp == QLatin1String("fifo"))
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    if (setUp == QLatin1String("large"))
        write(path, QByteArray(textfile::MaxBytes + 1, 'x'));

    const textfile::Result result = textfile::read(QStringLiteral("ReadMe.txt"), {dir.path()});
    QVERIFY(!result.ok());
    // The box names the file and says why, on its own line.
    QVERIFY2(result.text.contains(QStringLiteral("ReadMe.txt")), qPrintable(result.text));
    QVERIFY2(result.text.contains(reason), qPrintable(result.text));
    // The message ends with CR LF, like any box text.
    QVERIFY(result.text.endsWith(QStringLiteral("\r\n")));
    // Only the missing-file message has to name the folder that was searched.
    if (setUp == QLatin1String("none"))
        QVERIFY2(result.text.contains(QDir::toNativeSeparators(dir.path())),
                 qPrintable(result.text));
}

void tst_TextFile::unreadableFile()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("Freeware.txt"));
    write(path, "secret");
    // Only the owner's write permission is left, so opening the file to read should fail with a
    // permission error.
    QVERIFY(QFile::setPermissions(path, QFileDevice::WriteOwner));
    QFile probe(path);
    // If the probe can still open the file, permissions are not enforced for this process and the
    // case is skipped.
    if (probe.open(QIODevice::ReadOnly))
        QSKIP("Running with rights that read any file");

    const textfile::Result result = textfile::read(QStringLiteral("Freeware.txt"), {dir.path()});
    QVERIFY(!result.ok());
    QVERIFY2(result.text.contains(QStringLiteral("Freeware.txt")), qPrintable(result.text));
    QVERIFY2(result.text.contains(QStringLiteral("no permission")), qPrintable(result.text));
}

QTEST_MAIN(tst_TextFile)
#include "tst_textfile.moc"
