// A picture's facts: the EXIF reader on blocks built byte by byte (both byte
// orders, and blocks made to trip it up), the numbers as a user reads them,
// and the facts coming back with the decoded picture.

#include "exifbytes.h"
#include "pictures/decodedpicture.h"
#include "pictures/exif.h"
#include "pictures/painttarget.h"
#include "pictures/picturefacts.h"
#include "samplepictures.h"

#include <QBuffer>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <QTest>

using namespace exifbytes;

namespace {

// TIFF and EXIF tag numbers, placed into the blocks by hand through the Writer helpers.
constexpr quint16 Make = 0x010F;
constexpr quint16 Model = 0x0110;
constexpr quint16 Software = 0x0131;
constexpr quint16 Artist = 0x013B;
constexpr quint16 Copyright = 0x8298;
constexpr quint16 ExposureTime = 0x829A;
constexpr quint16 FNumber = 0x829D;
constexpr quint16 Iso = 0x8827;
constexpr quint16 DateTimeOriginal = 0x9003;
constexpr quint16 FocalLength = 0x920A;
constexpr quint16 ExposureBias = 0x9204;

QList<Field> cameraFields()
{
    return {ascii(Make, "Canon"), ascii(Model, "Canon EOS 5D")};
}

QList<Field> shotFields()
{
    // 1/250 s, f/2.8, ISO 200, 35 mm, a date taken, and a signed -2/3 exposure bias that the
    // reader shows as -0.7 EV.
    return {rational(ExposureTime, 1, 250), rational(FNumber, 28, 10),
            shortValue(Iso, 200),           ascii(DateTimeOriginal, "2024:05:01 14:03:22"),
            rational(FocalLength, 35, 1),   rational(ExposureBias, -2, 3, true)};
}

// Gives an empty string when the block had no usable exposure time, so table rows can expect ""
// for a missing fact.
QString exposureOf(const exif::Facts &f)
{
    return f.exposureTime ? factstext::exposureTime(*f.exposureTime) : QString();
}

QString fNumberOf(const exif::Facts &f)
{
    return f.fNumber ? factstext::fNumber(f.fNumber->value()) : QString();
}

// A 6000 x 4000 JPEG of the given byte count carrying the camera and shot fields in a
// little-endian block; the summary and details tests build their lines from it.
PictureFacts photoFacts(qint64 bytes)
{
    PictureFacts facts;
    facts.pixelSize = QSize(6000, 4000);
    facts.format = "jpeg";
    facts.fileBytes = bytes;
    facts.exif = exif::readExif(Writer(false).block(cameraFields(), shotFields()));
    return facts;
}

} // namespace

class tst_PictureFacts : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void readsBlocks_data()
    {
        // A missing string fact is expected as empty and a missing ISO as -1; problem says whether
        // the reader reported any trouble.
        QTest::addColumn<QByteArray>("block");
        QTest::addColumn<QString>("model");
        QTest::addColumn<QString>("exposure");
        QTest::addColumn<QString>("fNumber");
        QTest::addColumn<int>("iso");
        QTest::addColumn<QString>("dateTaken");
        QTest::addColumn<bool>("problem");

        const Writer le(false);
        const Writer be(true);
        const QString date = QStringLiteral("2024:05:01 14:03:22");
        QTest::newRow("little-endian") << le.block(cameraFields(), shotFields()) << "Canon EOS 5D"
                                       << "1/250 s"
                                       << "f/2.8" << 200 << date << false;
        QTest::newRow("big-endian") << be.block(cameraFields(), shotFields()) << "Canon EOS 5D"
                                    << "1/250 s"
                                    << "f/2.8" << 200 << date << false;
        // The EXIF directory points back to the main one, which points to it.
        QTest::newRow("directories in a loop")
                << be.block(cameraFields(), shotFields() << raw(ExifPointerTag, Long, 1, 8))
                << "Canon EOS 5D"
                << "1/250 s"
                << "f/2.8" << 200 << date << true;
        // The EXIF pointer names offset 8, the main directory itself. The camera fields still come
        // through, no shot field does, and a problem is reported.
        QTest::newRow("EXIF directory is the main one")
                << le.block(cameraFields(), {}, 8) << "Canon EOS 5D"
                << ""
                << "" << -1 << "" << true;
        // An EXIF offset near 2^32 lies far past the block; only the main directory's facts
        // survive.
        QTest::newRow("EXIF directory outside")
                << le.block(cameraFields(), {}, 0xFFFFFFF0) << "Canon EOS 5D"
                << ""
                << "" << -1 << "" << true;
        // The f-number's offset lies past the end, so it is dropped, while the ISO after it is
        // still read.
        QTest::newRow("entry points outside") << le.block(
                cameraFields(), {raw(FNumber, Rational, 1, 0xFFFFFFF8), shortValue(Iso, 400)})
                                              << "Canon EOS 5D"
                                              << ""
                                              << "" << 400 << "" << true;
        // 2^32 - 1 rationals: a size that overflows 32 bits.
        QTest::newRow("entry larger than anything")
                << be.block({raw(Model, Rational, 0xFFFFFFFF, 8)}, {shortValue(Iso, 800)}) << ""
                << ""
                << "" << 800 << "" << true;
        // Zero denominators give no exposure time and no f-number, yet they count as no problem.
        QTest::newRow("zero denominators")
                << le.block({}, {rational(ExposureTime, 1, 0), rational(FNumber, 28, 0)}) << ""
                << ""
                << "" << -1 << "" << false;
        // A tag stored with a type other than the expected one is ignored without reporting a
        // problem.
        QTest::newRow("wrong types")
                << le.block({}, {ascii(Iso, "200"), shortValue(FNumber, 4)}) << ""
                << ""
                << "" << -1 << "" << false;
        // The largest denominator: a value that rounds to nothing says nothing.
        QTest::newRow("f-number over 4294967295")
                << le.block({}, {rational(FNumber, 1, 0xFFFFFFFF), shortValue(Iso, 100)}) << ""
                << ""
                << "" << 100 << "" << false;

        // Cut to 70 bytes, the block ends inside the EXIF directory; not even the model is kept.
        QByteArray cut = be.block(cameraFields(), shotFields());
        QTest::newRow("cut in the EXIF directory") << cut.left(70) << ""
                                                   << ""
                                                   << "" << -1 << "" << true;
        // Overwrites the main directory's entry count, which bytes 8 and 9 hold when the directory
        // starts at offset 8.
        QByteArray tooMany = le.block(cameraFields(), {});
        tooMany[8] = char(0xFF); // 65535 entries claimed
        tooMany[9] = char(0xFF);
        QTest::newRow("more entries than the block holds") << tooMany << "Canon EOS 5D"
                                                           << ""
                                                           << "" << -1 << "" << true;
        // The header sends the main directory to offset 65535 in an 8-byte block.
        QTest::newRow("main directory outside") << QByteArray("II*\0\xFF\xFF\x00\x00", 8) << ""
                                                << ""
                                                << "" << -1 << "" << true;
        // XX is neither II nor MM, so no byte order can be chosen.
        QTest::newRow("no byte order") << QByteArray("XX*\0\x08\0\0\0\0\0", 10) << ""
                                       << ""
                                       << "" << -1 << "" << true;
        // Four bytes hold the byte order and magic number but no directory offset.
        QTest::newRow("too short") << QByteArray("MM\0*", 4) << ""
                                   << ""
                                   << "" << -1 << "" << true;
        QTest::newRow("empty") << QByteArray() << ""
                               << ""
                               << "" << -1 << "" << true;
    }

    void readsBlocks()
    {
        QFETCH(QByteArray, block);
        const exif::Facts facts = exif::readExif(block);
        QTEST(facts.model, "model");
        QTEST(exposureOf(facts), "exposure");
        QTEST(fNumberOf(facts), "fNumber");
        QTEST(facts.iso.value_or(-1), "iso");
        QTEST(facts.dateTaken, "dateTaken");
        QTEST(!facts.problem.isEmpty(), "problem");
    }

    // Texts stay on one line and within their bound; a signed rational
    // keeps its sign.
    void textsAndSigns()
    {
        // The 1000-byte artist is cut to exif::MaxTextBytes. The make's newline and tab become
        // spaces and its ends are trimmed, as the expected "Odd Maker" shows.
        const QByteArray longName(1000, 'a');
        const exif::Facts facts = exif::readExif(Writer(true).block(
                {ascii(Make, "  Odd\nMaker\t "), ascii(Artist, longName)}, shotFields()));
        QCOMPARE(facts.make, QStringLiteral("Odd Maker"));
        QCOMPARE(facts.artist.size(), exif::MaxTextBytes);
        QVERIFY(facts.exposureBias);
        // -2/3 is about -0.667, shown to one decimal with its sign.
        QCOMPARE(factstext::exposureBias(facts.exposureBias->value()), QStringLiteral("-0.7 EV"));
        QCOMPARE(factstext::focalLength(facts.focalLength->value()), QStringLiteral("35 mm"));
    }

    // Invisible format characters in a text are dropped: none can turn its
    // value, or the values after it, around. Markup stays as written, and
    // letters of every script stay.
    void textsDropFormatCharacters_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("value");
        QTest::newRow("right-to-left override")
                << QByteArray("Fotrina \xE2\x80\xAEgpj.exe") << QStringLiteral("Fotrina gpj.exe");
        QTest::newRow("embedding left open") << QByteArray("\xE2\x80\xAB"
                                                           "abc")
                                             << QStringLiteral("abc");
        QTest::newRow("isolate left open, a stray end") << QByteArray("\xE2\x81\xA8"
                                                                      "a\xE2\x81\xA9\xE2\x81\xA9"
                                                                      "b")
                                                        << QStringLiteral("ab");
        QTest::newRow("direction marks") << QByteArray("a\xE2\x80\x8F"
                                                       "b\xE2\x80\x8E"
                                                       "c")
                                         << QStringLiteral("abc");
        QTest::newRow("joiners, soft hyphen, byte order mark") << QByteArray("a\xE2\x80\x8D"
                                                                             "b\xC2\xAD"
                                                                             "c\xEF\xBB\xBF")
                                                               << QStringLiteral("abc");
        QTest::newRow("tag character past the first plane") << QByteArray("a\xF3\xA0\x81\x81"
                                                                          "b")
                                                            << QStringLiteral("ab");
        // A text made only of a format character comes back empty.
        QTest::newRow("only format characters") << QByteArray("\xE2\x80\xAE") << QString();
        // Markup is kept character for character.
        QTest::newRow("markup is text") << QByteArray("<b>x</b> &amp; <img src=\"x.png\">")
                                        << QStringLiteral("<b>x</b> &amp; <img src=\"x.png\">");
        QTest::newRow("right-to-left letters") << QByteArray("\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D 1")
                                               << QStringLiteral("\u05E9\u05DC\u05D5\u05DD 1");
    }
    void textsDropFormatCharacters()
    {
        QFETCH(QByteArray, text);
        // Each text goes in as Software, with a plain Artist after it that must come back
        // unchanged whatever the software text held.
        const exif::Facts facts = exif::readExif(
                Writer(false).block({ascii(Software, text), ascii(Artist, "Ann")}, {}));
        QTEST(facts.software, "value");
        QCOMPARE(facts.artist, QStringLiteral("Ann"));
    }

    // An override in one value leaves the lines after it as they are.
    void detailsAfterAnOverrideStayAsWritten()
    {
        PictureFacts facts;
        facts.pixelSize = QSize(40, 30);
        facts.format = "jpeg";
        facts.exif = exif::readExif(
                Writer(true).block({ascii(Software, "SOFTWARE\xE2\x80\xAE exe.jpg"),
                                    ascii(Artist, "Ann"), ascii(Copyright, "(c) Ann")},
                                   {}));
        const QStringList lines = factstext::details(facts);
        // The last three lines are compared exactly, then no character of any line may be in the
        // Other_Format category.
        QCOMPARE(lines.mid(lines.size() - 3),
                 (QStringList {"Software: SOFTWARE exe.jpg", "Artist: Ann", "Copyright: (c) Ann"}));
        for (const QString &line : lines) {
            for (const QChar c : line)
                QVERIFY2(c.category() != QChar::Other_Format, qPrintable(line));
        }
    }

    void numbers_data()
    {
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("expected");
        using namespace factstext;
        // 10/2500 is shown reduced, as 1/250 s.
        QTest::newRow("1/250 s") << exposureTime({10, 2500}) << "1/250 s";
        QTest::newRow("1/8000 s") << exposureTime({1, 8000}) << "1/8000 s";
        QTest::newRow("1/4 s") << exposureTime({1, 4}) << "1/4 s";
        // 1/3 is not shown as a fraction but as 0.3 s, while 1/4 keeps the fraction form.
        QTest::newRow("1/3 s") << exposureTime({1, 3}) << "0.3 s";
        QTest::newRow("0.5 s") << exposureTime({5, 10}) << "0.5 s";
        QTest::newRow("30 s") << exposureTime({30, 1}) << "30 s";
        QTest::newRow("2.5 s") << exposureTime({25, 10}) << "2.5 s";
        // Zero and negative times give no text.
        QTest::newRow("no time") << exposureTime({0, 1}) << "";
        QTest::newRow("negative time") << exposureTime({-1, 100}) << "";
        QTest::newRow("f/2.8") << fNumber(2.8) << "f/2.8";
        QTest::newRow("f/8") << fNumber(8.0) << "f/8";
        QTest::newRow("f/1.4 rounded") << fNumber(1.4142) << "f/1.4";
        QTest::newRow("no aperture") << fNumber(0) << "";
        // 1/4294967295 and 0.049 both round to f/0.0 at one decimal and give nothing, while 0.05
        // rounds up to f/0.1.
        QTest::newRow("f/0 after rounding") << fNumber(1.0 / 4294967295.0) << "";
        QTest::newRow("just under f/0.05") << fNumber(0.049) << "";
        QTest::newRow("f/0.1") << fNumber(0.05) << "f/0.1";
        QTest::newRow("f-number past any number") << fNumber(qInf()) << "";
        QTest::newRow("ISO") << iso(200) << "ISO 200";
        QTest::newRow("no ISO") << iso(0) << "";
        QTest::newRow("35 mm") << focalLength(35) << "35 mm";
        QTest::newRow("4.3 mm") << focalLength(4.25) << "4.3 mm";
        QTest::newRow("0 mm after rounding") << focalLength(1.0 / 4294967295.0) << "";
        QTest::newRow("0.1 mm") << focalLength(0.06) << "0.1 mm";
        QTest::newRow("no focal length") << focalLength(0) << "";
        QTest::newRow("+1/3 EV") << exposureBias(1.0 / 3) << "+0.3 EV";
        // -0.01 rounds to zero and is shown without a sign.
        QTest::newRow("0 EV") << exposureBias(-0.01) << "0 EV";
        QTest::newRow("bytes") << fileSize(812) << "812 bytes";
        QTest::newRow("one byte") << fileSize(1) << "1 byte";
        // 12345 bytes are 12.3 kB, so units step by 1000; 812400 shows no decimal once three
        // digits are before the point.
        QTest::newRow("kB") << fileSize(12'345) << "12.3 kB";
        QTest::newRow("hundreds of kB") << fileSize(812'400) << "812 kB";
        QTest::newRow("MB") << fileSize(4'600'000) << "4.6 MB";
        QTest::newRow("whole MB") << fileSize(12'000'000) << "12 MB";
        // 999960 bytes are 999.96 kB, which rounds to 1000 kB, so the unit moves up to 1 MB.
        QTest::newRow("up to the next unit") << fileSize(999'960) << "1 MB";
        QTest::newRow("GB") << fileSize(2'500'000'000) << "2.5 GB";
        // A negative byte count gives no text.
        QTest::newRow("no size") << fileSize(-1) << "";
        // The colons of the EXIF date become dashes. Seconds appear only when asked for, and a
        // date written without them gets :00.
        QTest::newRow("date") << dateTaken("2024:05:01 14:03:22", false) << "2024-05-01 14:03";
        QTest::newRow("date and seconds")
                << dateTaken("2024:05:01 14:03:22", true) << "2024-05-01 14:03:22";
        QTest::newRow("date with dashes")
                << dateTaken("2024-05-01 14:03", true) << "2024-05-01 14:03:00";
        // An all-zero date, one of spaces, or month 13 gives no text.
        QTest::newRow("blank date") << dateTaken("0000:00:00 00:00:00", false) << "";
        QTest::newRow("spaces for a date") << dateTaken("    :  :     :  :  ", false) << "";
        QTest::newRow("month 13") << dateTaken("2024:13:01 14:03:22", false) << "";
    }

    void numbers()
    {
        QFETCH(QString, shown);
        QTEST(shown, "expected");
    }

    // The line takes the essentials in order while they fit, leaving out
    // one that does not and trying the next.
    void summaryTakesWhatFits_data()
    {
        QTest::addColumn<int>("room");
        QTest::addColumn<QString>("line");
        // The full line is 74 characters.
        QTest::newRow("room for all")
                << 200
                << "6000 x 4000 JPEG, 4.6 MB, 1/250 s, f/2.8, ISO 200, 35 mm, 2024-05-01 14:03";
        // Adding the date would make 56 + 18 = 74 > 60, so it is left out.
        QTest::newRow("no room for the date")
                << 60 << "6000 x 4000 JPEG, 4.6 MB, 1/250 s, f/2.8, ISO 200, 35 mm";
        // ISO would bring the line from 40 to 49 > 47, so it is skipped. 35 mm then fits at
        // exactly 47, and the date at 65 does not.
        QTest::newRow("no room for the ISO, room for the focal length")
                << 47 << "6000 x 4000 JPEG, 4.6 MB, 1/250 s, f/2.8, 35 mm";
        // The 24-character size, format and file size stay even when they do not fit.
        QTest::newRow("no room at all") << 10 << "6000 x 4000 JPEG, 4.6 MB";
    }

    void summaryTakesWhatFits()
    {
        QFETCH(int, room);
        // summary hands each candidate line to fits, which here measures it in characters against
        // room.
        const auto fits = [room](const QString &line) {
            return line.size() <= room;
        };
        QTEST(factstext::summary(photoFacts(4'600'000), fits), "line");
    }

    void detailsListEveryFact()
    {
        PictureFacts facts = photoFacts(4'600'000);
        const QStringList lines = factstext::details(facts);
        // The byte count in parentheses uses the current locale, so the expectation builds it the
        // same way.
        QCOMPARE(lines,
                 (QStringList {"Size: 6000 x 4000 pixels", "Format: JPEG",
                               "File size: 4.6 MB (" + QLocale().toString(4'600'000) + " bytes)",
                               "Camera: Canon EOS 5D", "Taken: 2024-05-01 14:03:22",
                               "Exposure time: 1/250 s", "Aperture: f/2.8", "Sensitivity: ISO 200",
                               "Focal length: 35 mm", "Exposure bias: -0.7 EV"}));
        // With a fits that refuses every line, the panel starts with the size, format and file
        // size, followed by each detail on its own line.
        const QString text = factstext::panelText(facts, [](const QString &) { return false; });
        QCOMPARE(text,
                 QStringLiteral("6000 x 4000 JPEG, 4.6 MB\n") + lines.join(QLatin1Char('\n')));
        // Empty facts give empty panel text even when every line would fit.
        QVERIFY(factstext::panelText(PictureFacts {}, [](const QString &) {
                    return true;
                }).isEmpty());
    }

    // The block is found after other segments and handed back whole; a
    // segment that claims more than the file holds gives nothing.
    void findsTheBlockInAJpeg()
    {
        const QByteArray jpeg = testpictures::jpegOf(testpictures::pattern(QSize(40, 30)), false);
        const QByteArray block = Writer(false).block(cameraFields(), shotFields());
        // An APP1 segment that is not EXIF, of length 14: two length bytes and twelve bytes of
        // data. It is put right after the start marker so the EXIF segment comes second.
        QByteArray xmp("\xFF\xE1\x00\x0Ehttp://ns\0\0\0", 16);
        const QByteArray withExif = exifbytes::jpegWithExif(jpeg, block);
        const QByteArray behindXmp = withExif.left(2) + xmp + withExif.mid(2);
        // Forty bytes keep the start of the EXIF segment but not all the length it claims.
        QByteArray cut = withExif.left(40);

        // A plain JPEG, the cut file and a bare block without a JPEG around it each give an empty
        // result.
        const QList<QPair<QByteArray, QByteArray>> cases {
                {withExif, block}, {behindXmp, block}, {jpeg, {}}, {cut, {}}, {block, {}}};
        for (const auto &[file, expected] : cases) {
            QBuffer buffer;
            buffer.setData(file);
            QVERIFY(buffer.open(QIODevice::ReadOnly));
            // The position is set to 3 first, yet the block is still found, so the search does not
            // start at the current position; afterwards the position must be 3 again.
            buffer.seek(3);
            QCOMPARE(exif::jpegExifBlock(buffer), expected);
            QCOMPARE(buffer.pos(), 3);
        }
    }

    // The facts come with the picture, read from the file it was decoded
    // from; a picture that cannot be shown has none.
    void comeWithThePicture()
    {
        QTemporaryDir dir;
        const QByteArray jpeg = exifbytes::jpegWithExif(
                testpictures::jpegOf(testpictures::pattern(QSize(64, 48)), false),
                Writer(true).block(cameraFields(), shotFields()));
        const QString photo = dir.filePath(QStringLiteral("photo.jpg"));
        const QString broken = dir.filePath(QStringLiteral("broken.jpg"));
        const std::pair<QString, QByteArray> files[]
                = {{photo, jpeg}, {broken, QByteArray("not a picture at all")}};
        for (const auto &[path, bytes] : files) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(bytes);
        }
        const PaintTarget target;
        const DecodedPicture shown = decodePicture(photo, target);
        QVERIFY(shown.ok());
        QCOMPARE(shown.facts.pixelSize, QSize(64, 48));
        QCOMPARE(shown.facts.format, QByteArray("jpeg"));
        // fileBytes is the size on disk, the whole JPEG with its EXIF segment.
        QCOMPARE(shown.facts.fileBytes, qint64(jpeg.size()));
        QCOMPARE(shown.facts.exif.model, QStringLiteral("Canon EOS 5D"));
        QCOMPARE(shown.facts.exif.iso, 200);

        // A file that does not decode comes back not ok, with facts that report empty.
        const DecodedPicture failed = decodePicture(broken, target);
        QVERIFY(!failed.ok());
        QVERIFY(failed.facts.isEmpty());
    }
};

QTEST_GUILESS_MAIN(tst_PictureFacts)
#include "tst_picturefacts.moc"
