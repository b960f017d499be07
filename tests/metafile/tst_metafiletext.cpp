/*
 * Qt tests for how the metafile player draws text. They cover glyph-index output, right-to-left
 * ordering, justification, symbol fonts, the size of a text-only WMF and escapement under flipped
 * axes. Most cases build a small EMF or WMF with the writer helpers, render it, and compare its
 * ink bounds or pixel difference against a reference picture drawn from plain Unicode text. The
 * picture-based cases lean on textPicture, so the font, alignment and background mode match
 * between a case and its reference.
 */
#include "metafiletesting.h"
#include "pictures/builtinformats.h"
#include "pictures/metafile/emf/emfrecordtypes.h"
#include "pictures/metafile/gdi/gdiconstants.h"
#include "pictures/metafile/wmf/wmfrecordtypes.h"

#include <QBuffer>
#include <QFont>
#include <QImageReader>
#include <QRawFont>
#include <QTest>

using namespace testmf;
namespace mf = metafile;
namespace eto = metafile::gdi::eto;

namespace {

// textPicture and glyphsOf must share this face, or the glyph indices from glyphsOf would name
// glyphs of a different font than the picture selects.
const QString Face = QStringLiteral("Liberation Sans");
// Negative in the GDI sense, a character height rather than a cell height; glyphsOf negates it to
// get the 40-pixel size for QFont.
constexpr int FontHeight = -40; // em size in logical units = picture pixels

// A picture with one line of text in Liberation Sans, baseline aligned.
QImage textPicture(const QVector<quint16> &units, quint32 options = 0, const QVector<int> &dx = {},
                   QPoint at = QPoint(100, 200), const QString &face = Face, int charset = 0)
{
    EmfWriter w = emf400();
    // Font object 1 carries the charset, which symbolFonts sets to the symbol charset.
    emfFont(w, 1, FontHeight, face, charset);
    // Baseline alignment makes `at` the baseline point, and a transparent background keeps the
    // background from adding ink, so inkBounds sees only glyphs.
    w.add(mf::SETTEXTALIGN, le32s({mf::gdi::ta::Baseline}))
            .add(mf::SETBKMODE, le32s({mf::gdi::bkmode::Transparent}));
    // options carries eto flags such as GlyphIndex or RtlReading; an empty dx leaves the advances
    // to the font.
    emfTextOut(w, at, units, options, dx);
    return render(w.finish());
}

// Looks up glyph indices at the same pixel size the picture uses and narrows them from 32 to 16
// bits, the unit width the EMF text record holds.
QVector<quint16> glyphsOf(const QString &text)
{
    QFont font(Face);
    font.setPixelSize(-FontHeight);
    const QVector<quint32> glyphs = QRawFont::fromFont(font).glyphIndexesForString(text);
    return QVector<quint16>(glyphs.begin(), glyphs.end());
}

} // namespace

class TestMetafileText : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Registration must come first, because textOnlyWmfTakesItsSizeFromTheText finds the WMF
    // reader through QImageReader.
    void initTestCase() { registerBuiltInImageFormats(); }

    void glyphIndices_data();
    void glyphIndices();
    void rightToLeftInReadingOrder();
    void justification_data();
    void justification();
    void symbolFonts_data();
    void symbolFonts();
    void textOnlyWmfTakesItsSizeFromTheText();
    void escapementUnderFlippedAxes_data();
    void escapementUnderFlippedAxes();
};

void TestMetafileText::glyphIndices_data()
{
    QTest::addColumn<QVector<int>>("dx");
    QTest::newRow("the font's advances") << QVector<int>();
    // Four letters at 50 units each: origins at x 100, 150, 200 and 250.
    QTest::newRow("advances from the record") << QVector<int> {50, 50, 50, 50};
}

void TestMetafileText::glyphIndices()
{
    // Glyphs of the font by index show the same as the text they stand for.
    QFETCH(QVector<int>, dx);
    const QString text = QStringLiteral("Hxgy");
    const QVector<quint16> glyphs = glyphsOf(text);
    // Glyph 0 is the font's missing glyph; if any letter mapped to it, the comparison would test
    // nothing.
    QVERIFY(!glyphs.contains(0));
    const QImage byGlyph = textPicture(glyphs, eto::GlyphIndex, dx);
    const QImage byText = textPicture(unitsOf(text), 0, dx);
    const QRect ink = inkBounds(byGlyph);
    QVERIFY(!ink.isEmpty());
    // Allows 2 pixels of drift in the top-left corner and in the width for rasterising
    // differences.
    QVERIFY2(
            (ink.topLeft() - inkBounds(byText).topLeft()).manhattanLength() <= 2
                    && qAbs(ink.width() - inkBounds(byText).width()) <= 2,
            qPrintable(QStringLiteral("%1 vs %2").arg(ink.width()).arg(inkBounds(byText).width())));
    // The threshold scales with the ink, e.g. ink 120 wide allows fewer than 240 differing pixels.
    QVERIFY(inkDifference(byGlyph, byText, QRect(0, 0, 400, 400)) < ink.width() * 2);
    // The last origin is 150 past the first, so ink wider than 150 shows the record's advances
    // were used rather than the font's.
    if (!dx.isEmpty())
        QVERIFY(ink.width() > 3 * 50);
}

void TestMetafileText::rightToLeftInReadingOrder()
{
    // Hebrew alef then bet, stored in reading order with 60-unit cells from
    // x 100: bet shows in the left cell, alef in the right one.
    const quint16 alef = 0x05D0, bet = 0x05D1;
    const QVector<int> cells {60, 60};
    // The reading-order pair is drawn from x 100; the two single-letter pictures serve as
    // references, one for each 60-unit cell.
    const QImage pair = textPicture({alef, bet}, 0, cells);
    const QImage alefRight = textPicture({alef}, 0, {60}, QPoint(160, 200));
    const QImage betLeft = textPicture({bet}, 0, {60}, QPoint(100, 200));
    // Each cell spans 80 rows from y 150, around the baseline at 200 with the 40-pixel font.
    const QRect left(100, 150, 60, 80), right(160, 150, 60, 80);
    // Guards against passing by comparing two empty regions.
    QVERIFY(!inkBounds(alefRight, right).isEmpty() && !inkBounds(betLeft, left).isEmpty());
    QVERIFY2(inkDifference(pair, alefRight, right) < 20,
             qPrintable(QString::number(inkDifference(pair, alefRight, right))));
    QVERIFY(inkDifference(pair, betLeft, left) < 20);
    // Right-to-left reading without advances still draws the text.
    QVERIFY(!inkBounds(textPicture({alef, bet}, eto::RtlReading)).isEmpty());
}

void TestMetafileText::justification_data()
{
    QTest::addColumn<bool>("wmf");
    QTest::newRow("emf") << false;
    QTest::newRow("wmf") << true;
}

void TestMetafileText::justification()
{
    // 120 extra units over the two spaces of "H H H" widen it by 120.
    QFETCH(bool, wmf);
    // EMF stores the extra space before the break count, and WMF stores the break count first, as
    // the two records below show.
    constexpr int Extra = 120, Breaks = 2;
    auto picture = [&](bool justified) {
        if (wmf) {
            namespace meta = mf::wmf;
            WmfWriter w(QRect(0, 0, 400, 400), 96);
            // Font words then the face name padded with zeros to 32 bytes.
            w.addRaw(meta::CREATEFONTINDIRECT,
                     le16s({FontHeight, 0, 0, 0, mf::gdi::weight::Normal, 0, 0, 0})
                             + QByteArray("Liberation Sans").leftJustified(32, 0));
            w.add(meta::SELECTOBJECT, {0}).add(meta::SETTEXTALIGN, {mf::gdi::ta::Baseline});
            if (justified)
                w.add(meta::SETTEXTJUSTIFICATION, {Breaks, Extra});
            // Five characters padded to six bytes, then y 200 and x 50, the same point the EMF
            // branch uses.
            w.addRaw(meta::TEXTOUT, le16s({5}) + QByteArray("H H H\0", 6) + le16s({200, 50}));
            return render(w.finish());
        }
        EmfWriter w = emf400();
        emfFont(w, 1, FontHeight, Face);
        w.add(mf::SETTEXTALIGN, le32s({mf::gdi::ta::Baseline}));
        if (justified)
            w.add(mf::SETTEXTJUSTIFICATION, le32s({Extra, Breaks}));
        emfTextOut(w, QPoint(50, 200), unitsOf(QStringLiteral("H H H")));
        return render(w.finish());
    };
    const int plain = inkBounds(picture(false)).width();
    const int justified = inkBounds(picture(true)).width();
    // The justified line must be wider by Extra within 3 pixels.
    QVERIFY2(qAbs(justified - plain - Extra) <= 3,
             qPrintable(QStringLiteral("%1 -> %2").arg(plain).arg(justified)));
}

void TestMetafileText::symbolFonts_data()
{
    QTest::addColumn<QString>("face");
    QTest::addColumn<quint16>("code");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("shownFace");
    QTest::newRow("wingdings check mark")
            << "Wingdings" << quint16(0xFC) << QStringLiteral("\u2714") << "DejaVu Sans";
    // The private-use form of the code must resolve to the same symbol as its plain form.
    QTest::newRow("wingdings, private-use code")
            << "Wingdings" << quint16(0xF06E) << QStringLiteral("\u25A0") << "DejaVu Sans";
    QTest::newRow("symbol alpha") << "Symbol" << quint16(0x61) << QStringLiteral("\u03B1")
                                  << "Liberation Sans";
    QTest::newRow("wingdings 2 circled one")
            << "Wingdings 2" << quint16(0x6A) << QStringLiteral("\u2460") << "DejaVu Sans";
    QTest::newRow("wingdings 3 up triangle, private-use code")
            << "Wingdings 3" << quint16(0xF070) << QStringLiteral("\u25B2") << "DejaVu Sans";
}

void TestMetafileText::symbolFonts()
{
    QFETCH(QString, face);
    QFETCH(quint16, code);
    QFETCH(QString, shown);
    QFETCH(QString, shownFace);
    // 2 is the GDI symbol charset, which makes the code a position in the symbol font rather than
    // a Unicode character.
    constexpr int SymbolCharset = 2;
    const QImage symbol = textPicture({code}, 0, {}, QPoint(100, 200), face, SymbolCharset);
    const QImage unicode = textPicture(unitsOf(shown), 0, {}, QPoint(100, 200), shownFace);
    const QRect ink = inkBounds(symbol);
    QVERIFY(!ink.isEmpty());
    // The bounds must match exactly, so the symbol must land in the Unicode face at the same place
    // and size.
    QCOMPARE(ink, inkBounds(unicode));
    QVERIFY(inkDifference(symbol, unicode, symbol.rect()) < 10);
}

void TestMetafileText::textOnlyWmfTakesItsSizeFromTheText()
{
    // No window and no placeable header: the picture is as large as its two
    // lines of text, the longer one centred on x 0 and 600 units wide or so.
    namespace meta = mf::wmf;
    // A default writer emits only the standard header, so the size must come from the records.
    WmfWriter w;
    w.addRaw(meta::CREATEFONTINDIRECT,
             le16s({-100, 0, 0, 0, mf::gdi::weight::Normal, 0, 0, 0})
                     + QByteArray("Liberation Sans").leftJustified(32, 0));
    w.add(meta::SELECTOBJECT, {0}).add(meta::SETTEXTALIGN, {mf::gdi::ta::Center});
    // "Hello world" at y 0, x 0, centred, its 11 bytes padded to 12.
    w.addRaw(meta::TEXTOUT, le16s({11}) + QByteArray("Hello world\0", 12) + le16s({0, 0}));
    // "Hi" 300 units lower, so with a 100-unit font the page is 400 to 500 tall.
    w.addRaw(meta::TEXTOUT, le16s({2}) + QByteArray("Hi", 2) + le16s({300, 0}));
    QByteArray data = w.finish();
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // The size is read before read(), so it must come from the header and scan alone.
    const QSize size = reader.size();
    // Text 100 units tall: one unit is one pixel.
    QVERIFY2(size.width() > 400 && size.width() < 800,
             qPrintable(QStringLiteral("%1x%2").arg(size.width()).arg(size.height())));
    QVERIFY2(size.height() >= 400 && size.height() < 500,
             qPrintable(QStringLiteral("%1x%2").arg(size.width()).arg(size.height())));
    const QImage image = reader.read();
    QVERIFY2(!image.isNull(), qPrintable(reader.errorString()));
    // Both lines show, inside the page.
    const QRect ink = inkBounds(image);
    // Ink reaching both the top and bottom quarters shows both lines were drawn and not clipped.
    QVERIFY(ink.top() < image.height() / 4 && ink.bottom() > image.height() * 3 / 4);
    // Ink reaching both outer eighths shows the longer line spans the page width.
    QVERIFY(ink.left() < image.width() / 8 && ink.right() > image.width() * 7 / 8);
}

void TestMetafileText::escapementUnderFlippedAxes_data()
{
    // The signs of the window's extents (the viewport's are positive), the
    // graphics mode, then which way text at an escapement of 90 degrees
    // runs from its reference point and on which side its letters stand.
    QTest::addColumn<int>("signX");
    QTest::addColumn<int>("signY");
    QTest::addColumn<bool>("advanced");
    QTest::addColumn<bool>("runsUp");
    QTest::addColumn<bool>("lettersLeft");

    // GM_COMPATIBLE: the angle is taken on the device, and a flip of one
    // axis leaves the text upright. Both axes reversed is a half turn of the
    // plane, not a flip, and the text turns with it.
    QTest::newRow("compatible, x right, y down") << 1 << 1 << false << true << true;
    QTest::newRow("compatible, x left, y down") << -1 << 1 << false << true << true;
    QTest::newRow("compatible, x right, y up") << 1 << -1 << false << true << true;
    // A half turn reverses both results: the text runs down and its letters stand to the right.
    QTest::newRow("compatible, x left, y up") << -1 << -1 << false << false << false;
    // GM_ADVANCED: the text follows the transform, flips included.
    QTest::newRow("advanced, x right, y down") << 1 << 1 << true << true << true;
    // Mirroring x moves the letters to the other side of the baseline but keeps the upward run.
    QTest::newRow("advanced, x left, y down") << -1 << 1 << true << true << false;
    // Mirroring y reverses the run direction but keeps the letters on the left.
    QTest::newRow("advanced, x right, y up") << 1 << -1 << true << false << true;
    QTest::newRow("advanced, x left, y up") << -1 << -1 << true << false << false;
}

void TestMetafileText::escapementUnderFlippedAxes()
{
    QFETCH(int, signX);
    QFETCH(int, signY);
    QFETCH(bool, advanced);
    QFETCH(bool, runsUp);
    QFETCH(bool, lettersLeft);
    // Logical (0, 0) is the picture's centre, 200 x 200.
    EmfWriter w = emf400();
    // Window extents of ±400 over a 400 viewport at origin 200,200 keep one unit per pixel, with
    // each sign choosing the axis direction.
    w.add(mf::SETMAPMODE, le32s({mf::gdi::mapmode::Anisotropic}))
            .add(mf::SETWINDOWORGEX, le32s({0, 0}))
            .add(mf::SETWINDOWEXTEX, le32s({400 * signX, 400 * signY}))
            .add(mf::SETVIEWPORTORGEX, le32s({200, 200}))
            .add(mf::SETVIEWPORTEXTEX, le32s({400, 400}));
    // Tenths of a degree: 900 is 90 degrees, set as both escapement and orientation.
    constexpr int Escapement = 900;
    QByteArray name = utf16(Face);
    // 64 bytes hold 32 UTF-16 units of face name.
    name.append(QByteArray(64 - name.size(), 0));
    w.add(mf::EXTCREATEFONTINDIRECTW,
          le32s({1, FontHeight, 0, Escapement, Escapement, mf::gdi::weight::Normal})
                  + QByteArray(8, 0) + name);
    w.add(mf::SELECTOBJECT, le32s({1}));
    w.add(mf::SETTEXTALIGN, le32s({mf::gdi::ta::Baseline}))
            .add(mf::SETBKMODE, le32s({mf::gdi::bkmode::Transparent}));
    emfTextOut(w, QPoint(0, 0), unitsOf(QStringLiteral("HHHHH")), 0, {},
               advanced ? mf::gdi::graphicsmode::Advanced : mf::gdi::graphicsmode::Compatible);
    const QRect ink = inkBounds(render(w.finish()));
    const QString where = QStringLiteral("ink %1,%2 to %3,%4")
                                  .arg(ink.left())
                                  .arg(ink.top())
                                  .arg(ink.right())
                                  .arg(ink.bottom());
    // Five 40-pixel letters stacked vertically exceed 100 pixels in height and stay under 60 in
    // width.
    QVERIFY2(ink.height() > 100 && ink.width() < 60, qPrintable(where));
    // Upward text ends at the reference point, y 200 within 5, and reaches above y 100.
    if (runsUp)
        QVERIFY2(ink.bottom() <= 205 && ink.top() < 100, qPrintable(where));
    else
        QVERIFY2(ink.top() >= 195 && ink.bottom() > 300, qPrintable(where));
    // The letters stay left of the reference x of 200, within 5 pixels.
    if (lettersLeft)
        QVERIFY2(ink.right() <= 205, qPrintable(where));
    else
        QVERIFY2(ink.left() >= 195, qPrintable(where));
}

QTEST_MAIN(TestMetafileText)
#include "tst_metafiletext.moc"
