/*
 * Renders EMF+ text records and checks where the ink lands, using inkBounds and colour scans
 * rather than exact pixels, since glyph shapes vary. The records cover DrawString laid out by
 * string formats, font objects in several size units, DrawDriverString with code points or glyph
 * indices, brushes, text rendering hints and dual files. The helpers build a font object with id 1
 * and a format object with id 2, always in the fixed Family, and draw records that name them by
 * default. renderPlus wraps everything after an EMF+ header in one GDI comment of a 400-unit EMF.
 * Malformed rows must render a blank 400x400 page.
 */
#include "metafiletesting.h"
#include "pictures/builtinformats.h"
#include "pictures/metafile/emf/emfrecordtypes.h"
#include "pictures/metafile/emfplus/emfplusconstants.h"
#include "pictures/metafile/gdi/gdiconstants.h"
#include "pictures/metafile/wmf/wmfrecordtypes.h"

#include <QFont>
#include <QRawFont>
#include <QTest>

#include <cmath>

using namespace testmf;
namespace mf = metafile;
namespace ep = metafile::emfplus;
namespace tx = metafile::emfplus::text;

namespace {

constexpr quint32 Black = 0xFF000000, Red = 0xFFFF0000;
// Fixed object slots: the helpers' defaults name these ids, so a draw finds its font and format
// when those objects come earlier in the same records.
constexpr quint8 FontId = 1, FormatId = 2, BrushId = 3;
const QString Family = QStringLiteral("Liberation Sans");
const QRectF Box(100, 100, 200, 100);

// The em size in the given unit; style carries flags such as tx::Underline and tx::Bold.
QByteArray fontObject(quint8 id, float em, quint32 unit = ep::UnitPixel, quint32 style = 0)
{
    return plusRecord(ep::Object, (ep::FontObject << 8) | id, plusFont(em, unit, style, Family));
}

// alignment places text along each line and line places the lines across the box; Near is the
// start of each.
QByteArray formatObject(quint32 flags, quint32 alignment = tx::Near, quint32 line = tx::Near)
{
    return plusRecord(ep::Object, (ep::StringFormatObject << 8) | FormatId,
                      plusStringFormat(flags, alignment, line));
}

// The flags hold ep::ColorBrush and the font id, so color is a literal ARGB value. Without that
// flag it is a brush id, as in brushesAndDualFiles. The data is colour, format id, length in
// UTF-16 units, layout rectangle, then the text.
QByteArray drawString(const QString &s, QRectF r = Box, quint8 font = FontId,
                      quint32 format = FormatId, quint32 color = Black)
{
    return plusRecord(
            ep::DrawString, ep::ColorBrush | font,
            le32s({color, format, s.size()})
                    + floats({float(r.x()), float(r.y()), float(r.width()), float(r.height())})
                    + utf16(s));
}

// Glyphs (or code points) at positions, with an optional matrix.
QByteArray driverString(const QVector<quint16> &glyphs, const QVector<QPointF> &at, quint32 options,
                        const QVector<float> &matrix = {})
{
    // Header: colour, options, 1 if a matrix follows, glyph count. The glyphs follow as 16-bit
    // values, then one x,y float pair per position, then the six matrix floats when given.
    QByteArray data = le32s({Black, options, matrix.isEmpty() ? 0 : 1, glyphs.size()});
    for (quint16 g : glyphs)
        data += le16s({g});
    for (const QPointF &p : at)
        data += floats({float(p.x()), float(p.y())});
    for (float m : matrix)
        data += floats({m});
    return plusRecord(ep::DrawDriverString, ep::ColorBrush | FontId, data);
}

QImage renderPlus(const QByteArray &records, bool dual = false)
{
    EmfWriter w = emf400();
    // dual stays false for every caller in this file, so no GDI records accompany the EMF+ ones.
    w.add(mf::GDICOMMENT, plusComment(plusHeader(dual) + records));
    return render(w.finish());
}

// Where the font draws its glyphs at 40 pixels, for glyph-index records.
QVector<quint16> glyphsOf(const QString &s)
{
    // Asks Qt for the same family at 40 pixels, so a record without tx::CmapLookup can be compared
    // against one that uses code points.
    QFont font(Family);
    font.setPixelSize(40);
    const QRawFont raw = QRawFont::fromFont(font);
    QVector<quint16> out;
    for (quint32 g : raw.glyphIndexesForString(s))
        out.append(quint16(g));
    return out;
}

bool hasGreys(const QImage &img)
{
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (qGray(img.pixel(x, y)) > 40 && qGray(img.pixel(x, y)) < 215)
                return true;
    return false;
}

} // namespace

class TestMetafilePlusText : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { registerBuiltInImageFormats(); }

    void layout_data();
    void layout();
    void fontUnits_data();
    void fontUnits();
    void driverStrings();
    void brushesAndDualFiles();
    void hostile_data();
    void hostile();
};

void TestMetafilePlusText::layout_data()
{
    // inkWithin bounds all the ink; inkIn must catch some of it, which pins which end of the box
    // the text sits at.
    QTest::addColumn<QByteArray>("records");
    QTest::addColumn<QRect>("inkWithin"); // all ink lies here
    QTest::addColumn<QRect>("inkIn"); // and some of it here

    const QByteArray font = fontObject(FontId, 40);
    // Box is 100..300 x 100..200, and "Hello" at 40 pixels is under 110 wide.
    QTest::newRow("near: top left of the box")
            << font + formatObject(0) + drawString(QStringLiteral("Hello"))
            << QRect(100, 100, 110, 50) << QRect(100, 100, 30, 50);
    // Format 77 is never defined, so the draw must fall back to the same layout as a Near format.
    QTest::newRow("without a string format")
            << font + drawString(QStringLiteral("Hello"), Box, FontId, 77)
            << QRect(100, 100, 110, 50) << QRect(100, 100, 30, 50);
    // Centred in the box, the ink lies within 140..260 x 120..180, and the middle column 195..205
    // catches part of it.
    QTest::newRow("centred both ways")
            << font + formatObject(0, tx::Center, tx::Center) + drawString(QStringLiteral("Hello"))
            << QRect(140, 120, 120, 60) << QRect(195, 130, 10, 40);
    QTest::newRow("far: bottom right")
            << font + formatObject(0, tx::Far, tx::Far) + drawString(QStringLiteral("Hello"))
            << QRect(190, 150, 110, 50) << QRect(280, 150, 20, 50);
    // With right-to-left direction, Near is the right edge, so the ink ends at 300.
    QTest::newRow("right to left: near is the right")
            << font + formatObject(tx::DirectionRightToLeft) + drawString(QStringLiteral("Hello"))
            << QRect(190, 100, 110, 50) << QRect(280, 100, 20, 50);
    QTest::newRow("hebrew right to left, first letter at the right")
            << font + formatObject(tx::DirectionRightToLeft)
                       + drawString(QString::fromUtf16(u"\u05D0 Hello"))
            << QRect(100, 100, 200, 50) << QRect(270, 100, 30, 50);
    // Three words do not fit 200 pixels; inkIn at y 190..240 needs a line below the first.
    QTest::newRow("wraps at words")
            << font + formatObject(0)
                       + drawString(QStringLiteral("Hello world again"), QRectF(100, 100, 200, 200))
            << QRect(100, 100, 200, 200) << QRect(100, 190, 200, 50);
    // Without wrapping the line runs past 300, so ink at 250..300 and none beyond shows the clip.
    QTest::newRow("no wrap: one line, clipped")
            << font + formatObject(tx::NoWrap) + drawString(QStringLiteral("Hello world again"))
            << QRect(100, 100, 200, 50) << QRect(250, 100, 50, 50);
    // Both CR LF and LF must break, giving three lines of about 50 pixels each; C reaches past y
    // 200.
    QTest::newRow("line breaks") << font + formatObject(0)
                                            + drawString(QStringLiteral("A\r\nB\nC"),
                                                         QRectF(100, 100, 200, 200))
                                 << QRect(100, 100, 60, 150) << QRect(100, 200, 60, 40);
    // "WWWW" wraps within 40 pixels, and every line is cut at the box's right and bottom edges.
    QTest::newRow("clipped to the box")
            << font + formatObject(0)
                       + drawString(QStringLiteral("WWWW"), QRectF(100, 100, 40, 100))
            << QRect(100, 100, 40, 100) << QRect(100, 100, 40, 50);
    // Unclipped, the lines may run a few pixels past 140 and past the bottom of the box at 200;
    // inkIn at 210..270 needs a line below it.
    QTest::newRow("no clip") << font + formatObject(tx::NoClip)
                                        + drawString(QStringLiteral("WWWW"),
                                                     QRectF(100, 100, 40, 100))
                             << QRect(100, 100, 50, 200) << QRect(100, 210, 50, 60);
    // A zero-size box acts as a point, so centred text spreads about x = 200.
    QTest::newRow("an empty box is a point; centred on it")
            << font + formatObject(0, tx::Center, tx::Near)
                       + drawString(QStringLiteral("Hello"), QRectF(200, 100, 0, 0))
            << QRect(140, 100, 120, 50) << QRect(150, 100, 20, 50);
    // Vertical text runs down a column at the box's right edge, 250..300.
    QTest::newRow("vertical: down the box's right side")
            << font + formatObject(tx::DirectionVertical)
                       + drawString(QStringLiteral("Hello"), QRectF(100, 100, 200, 200))
            << QRect(250, 100, 50, 120) << QRect(250, 100, 50, 40);
}

void TestMetafilePlusText::layout()
{
    QFETCH(QByteArray, records);
    QFETCH(QRect, inkWithin);
    QFETCH(QRect, inkIn);
    const QImage img = renderPlus(records);
    const QRect ink = inkBounds(img);
    // An empty ink rectangle fails too, so a row that draws nothing never passes.
    QVERIFY2(!ink.isNull() && inkWithin.contains(ink),
             qPrintable(QStringLiteral("ink at %1,%2 %3x%4")
                                .arg(ink.x())
                                .arg(ink.y())
                                .arg(ink.width())
                                .arg(ink.height())));
    QVERIFY(!inkBounds(img, inkIn).isNull());
}

void TestMetafilePlusText::fontUnits_data()
{
    QTest::addColumn<QByteArray>("records");
    // At 96 dpi each of these is a 40-pixel em.
    QTest::newRow("point") << fontObject(FontId, 30, ep::UnitPoint);
    // 30 points is 40 pixels at 96 dpi (30 * 96 / 72); the rows below scale 40 pixels into each
    // unit the same way.
    QTest::newRow("inch") << fontObject(FontId, 40.0f / 96, ep::UnitInch);
    QTest::newRow("millimetre") << fontObject(FontId, 40 * 25.4f / 96, ep::UnitMillimeter);
    QTest::newRow("document") << fontObject(FontId, 40 * 300.0f / 96, ep::UnitDocument);
    // A display-unit em of 40 must come out as the 40-pixel reference.
    QTest::newRow("display") << fontObject(FontId, 40, ep::UnitDisplay);
    // A millimetre page unit at scale 2 must leave a pixel-sized font unchanged.
    QTest::newRow("pixels whatever the page unit")
            << plusRecord(ep::SetPageTransform, ep::UnitMillimeter, floats({2}))
                       + fontObject(FontId, 40, ep::UnitPixel);
    // A 20-unit em doubled by the world scale reaches 40.
    QTest::newRow("world units under a world scale")
            << plusRecord(ep::ScaleWorldTransform, 0, floats({2, 2}))
                       + fontObject(FontId, 20, ep::UnitWorld);
    // The world scale doubles a pixel-sized em as well.
    QTest::newRow("pixels under a world scale")
            << plusRecord(ep::ScaleWorldTransform, 0, floats({2, 2}))
                       + fontObject(FontId, 20, ep::UnitPixel);
}

void TestMetafilePlusText::fontUnits()
{
    QFETCH(QByteArray, records);
    // "H" at a zero-size box, so only the em size decides the ink height.
    const QByteArray text = drawString(QStringLiteral("H"), QRectF(10, 10, 0, 0), FontId, 0);
    const QRect reference = inkBounds(renderPlus(fontObject(FontId, 40) + text));
    QVERIFY(reference.height() > 20);
    const QRect ink = inkBounds(renderPlus(records + text));
    // Each unit must match the 40-pixel reference height within a pixel.
    QVERIFY2(std::abs(ink.height() - reference.height()) <= 1,
             qPrintable(QStringLiteral("%1 against %2").arg(ink.height()).arg(reference.height())));
}

void TestMetafilePlusText::driverStrings()
{
    const QByteArray font = fontObject(FontId, 40);
    const QVector<QPointF> at {{100, 200}, {130, 200}};
    // With tx::CmapLookup the values are code points. The positions are baselines at y 200, so the
    // ink sits in 165..201.
    const QImage byCode
            = renderPlus(font + driverString(unitsOf(QStringLiteral("HI")), at, tx::CmapLookup));
    const QRect ink = inkBounds(byCode);
    QVERIFY(QRect(100, 165, 50, 36).contains(ink));
    QVERIFY(ink.width() > 30 && ink.height() > 25);

    // Glyph indices of the font draw the same; so do positions left to
    // the font's own advances.
    const QImage byGlyph = renderPlus(font + driverString(glyphsOf(QStringLiteral("HI")), at, 0));
    // Fewer than 10 differing pixels allows for minor rasterisation differences.
    QVERIFY(inkDifference(byCode, byGlyph, byCode.rect()) < 10);
    // With tx::RealizedAdvance only the first position counts. The second, (0,0), is ignored, and
    // "I" follows at the font's own advance, closer than the 30 given in at.
    const QImage realized
            = renderPlus(font
                         + driverString(unitsOf(QStringLiteral("HI")), {at[0], {0, 0}},
                                        tx::CmapLookup | tx::RealizedAdvance));
    QVERIFY(QRect(100, 165, 50, 36).contains(inkBounds(realized)));
    QVERIFY(inkBounds(realized).width() < ink.width()); // "HI" closer than 30 apart

    // The matrix moves and scales the glyphs with their positions.
    const QImage moved = renderPlus(font
                                    + driverString(unitsOf(QStringLiteral("HI")), at,
                                                   tx::CmapLookup, {1, 0, 0, 1, 100, 50}));
    QCOMPARE(inkBounds(moved), ink.translated(100, 50));
    // Scaling by 2 about the origin doubles every coordinate; the -100 shift makes the left edge 2
    // * left - 100.
    const QImage doubled = renderPlus(font
                                      + driverString(unitsOf(QStringLiteral("HI")), at,
                                                     tx::CmapLookup, {2, 0, 0, 2, -100, -200}));
    QVERIFY(std::abs(inkBounds(doubled).height() - 2 * ink.height()) <= 2);
    QVERIFY(std::abs(inkBounds(doubled).left() - (2 * ink.left() - 100)) <= 2);

    // Underlines run under each glyph where it stands, none elsewhere.
    const QImage underlined
            = renderPlus(fontObject(FontId, 40, ep::UnitPixel, tx::Underline)
                         + driverString(unitsOf(QStringLiteral("HI")), at, tx::CmapLookup));
    // The underline must lie 2 to 7 pixels below the glyphs' lowest ink and stay within a few
    // pixels of their span.
    const QRect lined = inkBounds(underlined);
    QVERIFY(lined.bottom() > ink.bottom() + 1 && lined.bottom() < ink.bottom() + 8);
    QVERIFY(lined.left() >= ink.left() - 4 && lined.right() <= ink.right() + 30);
}

void TestMetafilePlusText::brushesAndDualFiles()
{
    // A brush object colours the text; anti-aliased edges leave greys
    // unless the rendering hint asks for one bit per pixel.
    const QByteArray font = fontObject(FontId, 40, ep::UnitPixel, tx::Bold);
    // Without ep::ColorBrush the first data word, BrushId, names the red solid brush defined just
    // before; 4 is the length of "HHHH".
    const QByteArray text
            = plusRecord(ep::Object, (ep::BrushObject << 8) | BrushId, plusSolidBrush(Red))
              + plusRecord(ep::DrawString, FontId,
                           le32s({BrushId, 0, 4}) + floats({100, 100, 200, 100})
                                   + utf16(QStringLiteral("HHHH")));
    const QImage coloured = renderPlus(font + text);
    const QRect ink = inkBounds(coloured);
    QVERIFY(!ink.isNull());
    bool red = false;
    // Scans the middle row of the ink for a red pixel; anti-aliased edges alone would not be close
    // enough to red.
    for (int x = ink.left(); x <= ink.right() && !red; ++x)
        red = near(coloured.pixel(x, ink.center().y()), Qt::red, 10);
    QVERIFY(red);
    // Format id 0 is never defined here, so the default layout applies.
    const QByteArray black = drawString(QStringLiteral("Hello"), Box, FontId, 0);
    QVERIFY(hasGreys(renderPlus(font + black)));
    // The single-bit hint and a text contrast of 1000 must leave no grey pixels at all.
    const QImage sharp
            = renderPlus(font + plusRecord(ep::SetTextRenderingHint, tx::HintSingleBitPerPixel, {})
                         + plusRecord(ep::SetTextContrast, 1000, {}) + black);
    QVERIFY(!inkBounds(sharp).isNull());
    QVERIFY(!hasGreys(sharp));

    // A dual file with text draws its EMF+ records, not the GDI ones.
    EmfWriter w = emf400();
    // The header says dual, so the GDI rectangle covering the whole frame is skipped; the corner
    // stays white while the text still draws.
    w.add(mf::GDICOMMENT,
          plusComment(plusHeader(true) + font + drawString(QStringLiteral("Hi"), Box, FontId, 0)));
    emfSolidBrush(w, 1, Qt::blue);
    w.add(mf::RECTANGLE, le32s({0, 0, 400, 400}));
    const QImage dual = render(w.finish());
    QVERIFY(near(dual.pixel(20, 20), Qt::white));
    QVERIFY(!inkBounds(dual, Box.toRect()).isNull());

    // GDI records before the EMF+ header are no stand-ins for EMF+ ones: they draw.
    EmfWriter late = emf400();
    // This rectangle precedes the header, so it draws blue at (20,20); the one after the header,
    // at 0..50 x 350..400, is skipped.
    emfSolidBrush(late, 1, Qt::blue);
    late.add(mf::RECTANGLE, le32s({0, 0, 50, 50}));
    late.add(mf::GDICOMMENT, plusComment(plusHeader(true) + font
                                         + drawString(QStringLiteral("Hi"), Box, FontId, 0)));
    late.add(mf::RECTANGLE, le32s({0, 350, 50, 400}));
    const QImage lateHeader = render(late.finish());
    QVERIFY(near(lateHeader.pixel(20, 20), Qt::blue));
    QVERIFY(near(lateHeader.pixel(20, 380), Qt::white));
    QVERIFY(!inkBounds(lateHeader, Box.toRect()).isNull());
}

void TestMetafilePlusText::hostile_data()
{
    // Every row must render a blank 400x400 page.
    QTest::addColumn<QByteArray>("records");
    const QByteArray font = fontObject(FontId, 40);
    // The record claims 1000 characters but holds two.
    QTest::newRow("string longer than its record")
            << font
                       + plusRecord(ep::DrawString, ep::ColorBrush | FontId,
                                    le32s({Black, 0, 1000}) + floats({0, 0, 400, 400})
                                            + utf16(QStringLiteral("Hi")));
    // The length 0xFFFFFFFF has no text behind it at all.
    QTest::newRow("string length of four billion")
            << font
                       + plusRecord(ep::DrawString, ep::ColorBrush | FontId,
                                    le32s({Black, 0, 0xFFFFFFFF}) + floats({0, 0, 400, 400}));
    // No font object exists in this row, so ids 5, 0xFF and 1 all name nothing.
    QTest::newRow("font ids never defined or out of range")
            << drawString(QStringLiteral("Hi"), Box, 5)
                       + drawString(QStringLiteral("Hi"), Box, 0xFF)
                       + driverString(unitsOf(QStringLiteral("Hi")), {{100, 100}, {120, 100}},
                                      tx::CmapLookup);
    // Each draw follows a redefinition of font 1: an unknown unit, then ems of 1e6, 1e-9 and
    // not-a-number.
    QTest::newRow("unknown size unit, and absurd em sizes")
            << fontObject(FontId, 40, 9) + drawString(QStringLiteral("Hi"))
                       + fontObject(FontId, 1e6f) + drawString(QStringLiteral("Hi"))
                       + fontObject(FontId, 1e-9f) + drawString(QStringLiteral("Hi"))
                       + fontObject(FontId, NAN) + drawString(QStringLiteral("Hi"));
    // The font's family name length, 0x7FFFFFFF, runs far past the record's end.
    QTest::newRow("family name past the record")
            << plusRecord(ep::Object, (ep::FontObject << 8) | FontId,
                          le32s({0}) + floats({40}) + le32s({ep::UnitPixel, 0, 0, 0x7FFFFFFF}))
                       + drawString(QStringLiteral("Hi"));
    // A not-a-number x, a box 1e30 away and a negative width.
    QTest::newRow("layout rectangles not finite or far away")
            << font + drawString(QStringLiteral("Hi"), QRectF(NAN, 0, 100, 100))
                       + drawString(QStringLiteral("Hi"), QRectF(1e30, 1e30, 100, 100))
                       + drawString(QStringLiteral("Hi"), QRectF(100, 100, -50, 100));
    // The first record claims 0x7FFFFFFF glyphs but holds one; the second flags a matrix but
    // carries none.
    QTest::newRow("glyphs past the record")
            << font
                       + plusRecord(ep::DrawDriverString, ep::ColorBrush | FontId,
                                    le32s({Black, tx::CmapLookup, 0, 0x7FFFFFFF}) + le16s({72})
                                            + floats({100, 100}))
                       + plusRecord(ep::DrawDriverString, ep::ColorBrush | FontId,
                                    le32s({Black, tx::CmapLookup, 1, 1}) + le16s({72})
                                            + floats({100, 100}));
    // A not-a-number position, a position 1e30 away, and a matrix scaling by 1e30.
    QTest::newRow("glyph positions and matrices not finite")
            << font
                       + driverString(unitsOf(QStringLiteral("Hi")), {{100, 100}, {NAN, 100}},
                                      tx::CmapLookup)
                       + driverString(unitsOf(QStringLiteral("Hi")), {{100, 100}, {1e30, 100}},
                                      tx::CmapLookup)
                       + driverString(unitsOf(QStringLiteral("Hi")), {{100, 100}, {120, 100}},
                                      tx::CmapLookup, {1e30f, 0, 0, 1e30f, 0, 0});
    // A world scale of 1e8 puts even the 40-pixel text far outside the page.
    QTest::newRow("world scaled past any picture")
            << plusRecord(ep::ScaleWorldTransform, 0, floats({1e8f, 1e8f})) + font
                       + drawString(QStringLiteral("Hi"));
}

void TestMetafilePlusText::hostile()
{
    QFETCH(QByteArray, records);
    // Rendering must keep the frame's size and leave no ink anywhere.
    const QImage img = renderPlus(records);
    QCOMPARE(img.size(), QSize(400, 400));
    QVERIFY(inkBounds(img).isNull());
}

QTEST_MAIN(TestMetafilePlusText)
#include "tst_metafileplustext.moc"
