#include "base/filenames.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

class tst_FileNames : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void roundTrip_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("visible");
        QTest::newRow("ascii") << QByteArray("photo 1.jpg") << QStringLiteral("photo 1.jpg");
        QTest::newRow("utf-8") << QByteArray("caf\xc3\xa9.jpg") << QStringLiteral("caf\u00e9.jpg");
        // Rows whose bytes do not decode expect one upper-case hex escape for each such byte.
        QTest::newRow("latin-1 byte")
                << QByteArray("caf\xe9.jpg") << QStringLiteral("caf\\xE9.jpg");
        QTest::newRow("truncated sequence")
                << QByteArray("a\xe2\x82") << QStringLiteral("a\\xE2\\x82");
        QTest::newRow("overlong slash") << QByteArray("\xc0\xaf") << QStringLiteral("\\xC0\\xAF");
        QTest::newRow("encoded surrogate")
                << QByteArray("\xed\xb3\x80") << QStringLiteral("\\xED\\xB3\\x80");
        QTest::newRow("four bytes")
                << QByteArray("\xf0\x9f\x98\x80.gif") << QStringLiteral("\U0001F600.gif");
        QTest::newRow("past U+10FFFF")
                << QByteArray("\xf4\x90\x80\x80") << QStringLiteral("\\xF4\\x90\\x80\\x80");
        QTest::newRow("newline and semicolon")
                << QByteArray("a;b\nc.bmp") << QStringLiteral("a;b\nc.bmp");
        // Controls that would turn the name and what follows it around are
        // written out; marks and joiners that scripts need stay.
        QTest::newRow("right-to-left override") << QByteArray("invoice\xe2\x80\xae"
                                                              "fdp.jpg")
                                                << QStringLiteral("invoice\\u202Efdp.jpg");
        QTest::newRow("embedding and its end") << QByteArray("a\xe2\x80\xab"
                                                             "b\xe2\x80\xac")
                                               << QStringLiteral("a\\u202Bb\\u202C");
        QTest::newRow("isolates") << QByteArray("\xe2\x81\xa6"
                                                "a\xe2\x81\xa8\xe2\x81\xa9")
                                  << QStringLiteral("\\u2066a\\u2068\\u2069");
        QTest::newRow("override beside an undecodable byte")
                << QByteArray("\xe9\xe2\x80\xae") << QStringLiteral("\\xE9\\u202E");
        QTest::newRow("right-to-left mark stays")
                << QByteArray("a\xe2\x80\x8f.jpg") << QStringLiteral("a\u200F.jpg");
        QTest::newRow("zero-width non-joiner stays")
                << QByteArray("\xd9\x85\xdb\x8c\xe2\x80\x8c\xd8\xae.jpg")
                << QStringLiteral("\u0645\u06CC\u200C\u062E.jpg");
        // No bytes give an empty name, and an empty name gives no bytes back.
        QTest::newRow("empty") << QByteArray() << QString();
    }
    void roundTrip()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, visible);
        const QString name = decodeFileName(bytes);
        // Encoding must restore the bytes exactly, so a name read from a folder reaches the same
        // file even when its bytes are not valid UTF-8.
        QCOMPARE(encodeFileName(name), bytes);
        QCOMPARE(visibleFileName(name), visible);
        QCOMPARE(hasEscapedBytes(name), visible.contains(QStringLiteral("\\x")));
    }

    // A name that is not UTF-8, read from the folder, opens again by its text.
    void opensWhatTheFolderHolds()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // The name is joined as bytes, never through QString, so the undecodable byte reaches the
        // file system as it is.
        const QByteArray raw = QFile::encodeName(dir.path()) + "/caf\xe9.jpg";
        const int fd = ::open(raw.constData(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
        QVERIFY(fd >= 0);
        ::close(fd);

        DIR *d = ::opendir(QFile::encodeName(dir.path()).constData());
        QVERIFY(d);
        QString found;
        // Entries starting with a dot, such as . and .., are passed over; the folder holds one
        // other file, so found ends up as its name.
        while (dirent *e = ::readdir(d))
            if (e->d_name[0] != '.')
                found = decodeFileName(QByteArray(e->d_name));
        ::closedir(d);
        QVERIFY(hasEscapedBytes(found));

        // The folder's path goes through the same decoding, so encoding the joined path must give
        // back raw.
        const QString path
                = decodeFileName(QFile::encodeName(dir.path())) + QLatin1Char('/') + found;
        const int again = ::open(encodeFileName(path).constData(), O_RDONLY | O_CLOEXEC);
        QVERIFY(again >= 0);
        ::close(again);
        ::unlink(raw.constData());
    }
};

QTEST_GUILESS_MAIN(tst_FileNames)
#include "tst_filenames.moc"
