#include "pictures/builtinformats.h"
#include "pictures/metafile/bytereader.h"
#include "pictures/metafile/gdi/gdiconstants.h"
#include "pictures/metafile/wmf/wmfbitmaprecord.h"
#include "pictures/metafile/wmf/wmfbounds.h"
#include "pictures/metafile/wmf/wmfrecordtypes.h"
#include "metafiletesting.h"

#include <QTest>

using namespace testmf;
namespace mf = metafile;
namespace wmf = metafile::wmf;
namespace gdi = metafile::gdi;

namespace {

// A bare WMF (no placeable header): its picture area is what the bounds scan
// finds, and the player draws into that area.
QRect scannedArea(const QByteArray &file)
{
    return mf::scanWmfBounds(mf::ByteReader(file), wmf::HeaderSize);
}

// CREATEFONTINDIRECT words: height, width, escapement, orientation, weight,
// the flag and precision bytes, then the face name.
QByteArray logFont(int height, const QByteArray &face)
{
    QByteArray name = face;
    name.append(QByteArray(32 - name.size(), 0));
    return le16s({height, 0, 0, 0, gdi::weight::Normal, 0, 0, 0, 0}) + name;
}

// A string padded to whole words.
QByteArray padded(const QByteArray &text)
{
    return text.size() % 2 ? text + '\0' : text;
}

} // namespace

class TestWmfRecords : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { registerBuiltInImageFormats(); }

    void shapeAreas_data();
    void shapeAreas();
    void textAreas_data();
    void textAreas();
    void bitmapRecordAreas_data();
    void bitmapRecordAreas();
    void bareUnitsPerInch_data();
    void bareUnitsPerInch();
    void bareNaturalSize_data();
    void bareNaturalSize();
};

void TestWmfRecords::shapeAreas_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QRect>("area");

    // Each layout spans x 20 to 120, y 10 to 60 (bottom, right, top, left
    // where it has a box; points x, y in polygons, y, x elsewhere).
    const QRect box(20, 10, 100, 50);
    const std::initializer_list<int> ltrb = {60, 120, 10, 20};
    QTest::newRow("rectangle") << WmfWriter().add(wmf::RECTANGLE, ltrb).finish() << box;
    QTest::newRow("ellipse") << WmfWriter().add(wmf::ELLIPSE, ltrb).finish() << box;
    QTest::newRow("round rectangle")
            << WmfWriter().add(wmf::ROUNDRECT, {8, 8, 60, 120, 10, 20}).finish() << box;
    // The arc runs the whole way round when it starts where it ends.
    for (const auto &[name, function] : {std::pair {"arc", wmf::ARC}, std::pair {"pie", wmf::PIE},
                                         std::pair {"chord", wmf::CHORD}})
        QTest::newRow(name) << WmfWriter().add(function, {35, 120, 35, 120, 60, 120, 10, 20}).finish()
                            << box;
    QTest::newRow("polygon")
            << WmfWriter().add(wmf::POLYGON, {4, 20, 10, 120, 10, 120, 60, 20, 60}).finish()
            << box;
    QTest::newRow("polyline")
            << WmfWriter().add(wmf::POLYLINE, {3, 20, 10, 120, 35, 20, 60}).finish() << box;
    // Two triangles, one in each corner.
    QTest::newRow("polypolygon")
            << WmfWriter()
                       .add(wmf::POLYPOLYGON,
                            {2, 3, 3, 20, 10, 50, 10, 20, 30, 120, 60, 90, 60, 120, 40})
                       .finish()
            << box;
    QTest::newRow("move and line")
            << WmfWriter().add(wmf::MOVETO, {10, 20}).add(wmf::LINETO, {60, 120}).finish() << box;
    // The window wins over what is drawn; the second rectangle fills it.
    QTest::newRow("window")
            << WmfWriter()
                       .add(wmf::SETWINDOWORG, {10, 20})
                       .add(wmf::SETWINDOWEXT, {50, 100})
                       .add(wmf::RECTANGLE, {900, 900, 0, 0})
                       .add(wmf::RECTANGLE, {60, 120, 10, 20})
                       .finish()
            << box;
}

void TestWmfRecords::shapeAreas()
{
    // The bounds scan and the player read the record alike: the picture
    // area is the shape's box, and the player's drawing fills that area.
    QFETCH(QByteArray, file);
    QFETCH(QRect, area);
    QCOMPARE(scannedArea(file), area);
    const QImage img = render(file, area.size());
    QCOMPARE(img.size(), area.size());
    const QRect ink = inkBounds(img);
    QVERIFY2(ink.left() <= 1 && ink.top() <= 1 && ink.right() >= area.width() - 2
                     && ink.bottom() >= area.height() - 2,
             qPrintable(QStringLiteral("ink %1,%2 %3x%4")
                                .arg(ink.x())
                                .arg(ink.y())
                                .arg(ink.width())
                                .arg(ink.height())));
}

void TestWmfRecords::textAreas_data()
{
    QTest::addColumn<QByteArray>("file");

    // A 40-unit font; the text at x 20, y 10, from its top left corner.
    const QByteArray font = logFont(40, "Liberation Sans");
    const QByteArray text = "HHH";
    QTest::newRow("textout")
            << WmfWriter()
                       .addRaw(wmf::CREATEFONTINDIRECT, font)
                       .add(wmf::SELECTOBJECT, {0})
                       .addRaw(wmf::TEXTOUT, le16s({int(text.size())}) + padded(text)
                                                     + le16s({10, 20}))
                       .finish();
    QTest::newRow("exttextout")
            << WmfWriter()
                       .addRaw(wmf::CREATEFONTINDIRECT, font)
                       .add(wmf::SELECTOBJECT, {0})
                       .addRaw(wmf::EXTTEXTOUT,
                               le16s({10, 20, int(text.size()), 0}) + padded(text))
                       .finish();
    // A clipping rectangle before the string, and advances after it.
    QTest::newRow("exttextout, rectangle and advances")
            << WmfWriter()
                       .addRaw(wmf::CREATEFONTINDIRECT, font)
                       .add(wmf::SELECTOBJECT, {0})
                       .addRaw(wmf::EXTTEXTOUT,
                               le16s({10, 20, int(text.size()), gdi::eto::Clipped, 0, 0, 500,
                                      500})
                                       + padded(text) + le16s({30, 30, 30}))
                       .finish();
}

void TestWmfRecords::textAreas()
{
    // The scan reads the reference point, the string and the selected
    // font's height as the player does: the area starts at the reference
    // point, is as high as the font, and the drawn letters fill its width.
    QFETCH(QByteArray, file);
    const QRect area = scannedArea(file);
    QCOMPARE(area.topLeft(), QPoint(20, 10));
    QCOMPARE(area.height(), 40);
    QVERIFY2(area.width() > 40, qPrintable(QString::number(area.width())));
    const QImage img = render(file, area.size());
    const QRect ink = inkBounds(img);
    QVERIFY(!ink.isEmpty());
    QVERIFY2(ink.left() <= 6 && ink.right() >= area.width() * 3 / 4 && ink.top() >= 2
                     && ink.top() <= 12 && ink.bottom() <= area.height() - 2,
             qPrintable(QStringLiteral("ink %1,%2 %3x%4 in %5x%6")
                                .arg(ink.x())
                                .arg(ink.y())
                                .arg(ink.width())
                                .arg(ink.height())
                                .arg(area.width())
                                .arg(area.height())));
}

void TestWmfRecords::bitmapRecordAreas_data()
{
    QTest::addColumn<quint16>("function");
    QTest::addColumn<QByteArray>("params");
    QTest::addColumn<bool>("stretched"); // the bitmap fills the area

    // Each layout places its bitmap at x 20, y 10, 100 wide, 50 high.
    QImage red(2, 2, QImage::Format_RGB32);
    red.fill(Qt::red);
    const QByteArray dib = dib24(red);
    const int rop = int(gdi::rop3::SrcCopy);
    const QByteArray ropWords = le16s({rop & 0xFFFF, rop >> 16});
    // rop, (source y, x), height, width, y, x
    QTest::newRow("dibbitblt") << quint16(wmf::DIBBITBLT)
                               << ropWords + le16s({0, 0, 50, 100, 10, 20}) + dib << false;
    QTest::newRow("bitblt, no bitmap")
            << quint16(wmf::BITBLT) << ropWords + le16s({0, 0, 0, 50, 100, 10, 20}) << false;
    // rop, source height, width, y, x, height, width, y, x
    QTest::newRow("dibstretchblt") << quint16(wmf::DIBSTRETCHBLT)
                                   << ropWords + le16s({2, 2, 0, 0, 50, 100, 10, 20}) + dib << true;
    QTest::newRow("stretchblt, no bitmap")
            << quint16(wmf::STRETCHBLT) << ropWords + le16s({0, 0, 0, 0, 0, 50, 100, 10, 20})
            << false;
    // rop, colour usage, then as DIBSTRETCHBLT
    QTest::newRow("stretchdib") << quint16(wmf::STRETCHDIB)
                                << ropWords + le16s({0, 2, 2, 0, 0, 50, 100, 10, 20}) + dib << true;
    // colour usage, scan count, start scan, source y, x, height, width, y, x
    QTest::newRow("setdibtodev") << quint16(wmf::SETDIBTODEV)
                                 << le16s({0, 2, 0, 0, 0, 50, 100, 10, 20}) + dib << false;
}

void TestWmfRecords::bitmapRecordAreas()
{
    // The player and the bounds scan read the record alike.
    QFETCH(quint16, function);
    QFETCH(QByteArray, params);
    QFETCH(bool, stretched);
    const std::optional<mf::WmfBitmapRecord> record
            = mf::readWmfBitmapRecord(function, mf::ByteReader(params));
    QVERIFY(record);
    QCOMPARE(record->dest, QRectF(20, 10, 100, 50));
    const QByteArray file = WmfWriter().addRaw(function, params).finish();
    QCOMPARE(mf::scanWmfBounds(mf::ByteReader(file), wmf::HeaderSize), QRect(20, 10, 100, 50));
    if (stretched) {
        // The whole picture is the bitmap.
        const QImage img = render(file, QSize(100, 50));
        for (const QPoint at : {QPoint(1, 1), QPoint(98, 1), QPoint(1, 48), QPoint(98, 48)})
            QVERIFY2(near(img.pixel(at), Qt::red),
                     qPrintable(QStringLiteral("at %1,%2").arg(at.x()).arg(at.y())));
    }
}

void TestWmfRecords::bareUnitsPerInch_data()
{
    QTest::addColumn<int>("mapMode");
    QTest::addColumn<QSize>("window");
    QTest::addColumn<int>("textHeight"); // 0: no text
    QTest::addColumn<double>("unitsPerInch");

    const QSize none;
    QTest::newRow("no map mode, text of 20") << 0 << none << 20 << 96.0;
    QTest::newRow("mm_text, no text") << gdi::mapmode::Text << none << 0 << 96.0;
    QTest::newRow("anisotropic window, no text")
            << gdi::mapmode::Anisotropic << QSize(324, 252) << 0 << 96.0;
    QTest::newRow("anisotropic window, small text")
            << gdi::mapmode::Anisotropic << QSize(324, 252) << 13 << 96.0;
    QTest::newRow("isotropic, text just below twips")
            << gdi::mapmode::Isotropic << QSize(2000, 1000) << 119 << 96.0;
    // Equation pictures: a window in twips and fonts of 12 pt and more.
    QTest::newRow("equation, text of 12 pt in twips")
            << gdi::mapmode::Anisotropic << QSize(4800, 600) << 240 << 1440.0;
    QTest::newRow("equation, text of 6 pt in twips")
            << gdi::mapmode::Anisotropic << QSize(1000, 300) << 120 << 1440.0;
    QTest::newRow("large window, no text")
            << gdi::mapmode::Anisotropic << QSize(8192, -2000) << 0 << 1440.0;
    QTest::newRow("window of 4000, no text")
            << gdi::mapmode::Anisotropic << QSize(4000, 100) << 0 << 96.0;
    // Small text wins over a large window: it says the units are pixels.
    QTest::newRow("large window, small text")
            << gdi::mapmode::Anisotropic << QSize(8192, 4000) << 16 << 96.0;
    QTest::newRow("lometric") << gdi::mapmode::LoMetric << none << 20 << 254.0;
    QTest::newRow("himetric") << gdi::mapmode::HiMetric << none << 0 << 2540.0;
    QTest::newRow("loenglish") << gdi::mapmode::LoEnglish << none << 0 << 100.0;
    QTest::newRow("hienglish") << gdi::mapmode::HiEnglish << none << 300 << 1000.0;
    QTest::newRow("twips, small text") << gdi::mapmode::Twips << none << 20 << 1440.0;
}

void TestWmfRecords::bareUnitsPerInch()
{
    QFETCH(int, mapMode);
    QFETCH(QSize, window);
    QFETCH(int, textHeight);
    QFETCH(double, unitsPerInch);
    const std::optional<int> text = textHeight ? std::optional<int>(textHeight) : std::nullopt;
    QCOMPARE(mf::bareWmfUnitsPerInch(mapMode, window, text), unitsPerInch);
}

void TestWmfRecords::bareNaturalSize_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QSize>("size");  // width -1: as wide as the text
    QTest::addColumn<QPoint>("inkAt"); // a pixel the drawing must cover

    // The standard header only, no map mode, no window: one unit is one
    // pixel. Two lines of text in a 20-unit font, 320 units apart.
    const QByteArray line = "Line";
    const auto textOut = [&](int y) {
        return le16s({int(line.size())}) + padded(line) + le16s({y, 0});
    };
    QTest::newRow("mm_text, two lines of text")
            << WmfWriter()
                       .addRaw(wmf::CREATEFONTINDIRECT, logFont(20, "Liberation Sans"))
                       .add(wmf::SELECTOBJECT, {0})
                       .addRaw(wmf::TEXTOUT, textOut(0))
                       .addRaw(wmf::TEXTOUT, textOut(320))
                       .finish()
            << QSize(-1, 340) << QPoint(2, 330);
    // An anisotropic window and no viewport: the window's units are pixels.
    QTest::newRow("anisotropic window, one rectangle")
            << WmfWriter()
                       .add(wmf::SETMAPMODE, {gdi::mapmode::Anisotropic})
                       .add(wmf::SETWINDOWORG, {0, 0})
                       .add(wmf::SETWINDOWEXT, {252, 324})
                       .add(wmf::RECTANGLE, {200, 300, 100, 100})
                       .finish()
            << QSize(324, 252) << QPoint(290, 190);
    // An equation picture: its window and its 16 pt text are in twips.
    const QByteArray formula = "x=1";
    QTest::newRow("equation in twips")
            << WmfWriter()
                       .add(wmf::SETMAPMODE, {gdi::mapmode::Anisotropic})
                       .add(wmf::SETWINDOWORG, {0, 0})
                       .add(wmf::SETWINDOWEXT, {960, 4800})
                       .addRaw(wmf::CREATEFONTINDIRECT, logFont(-320, "Liberation Serif"))
                       .add(wmf::SELECTOBJECT, {0})
                       .add(wmf::RECTANGLE, {900, 4800, 600, 3000})
                       .addRaw(wmf::TEXTOUT, le16s({int(formula.size())}) + padded(formula)
                                                     + le16s({100, 100}))
                       .finish()
            << QSize(320, 64) << QPoint(300, 58);
}

void TestWmfRecords::bareNaturalSize()
{
    QFETCH(QByteArray, file);
    QFETCH(QSize, size);
    QFETCH(QPoint, inkAt);
    const QImage img = render(file, QSize());
    QCOMPARE(img.height(), size.height());
    if (size.width() >= 0)
        QCOMPARE(img.width(), size.width());
    else
        QVERIFY2(img.width() >= 30 && img.width() <= 60, qPrintable(QString::number(img.width())));
    const QRect ink = inkBounds(img);
    QVERIFY2(ink.contains(inkAt),
             qPrintable(QStringLiteral("ink %1,%2 %3x%4")
                                .arg(ink.x())
                                .arg(ink.y())
                                .arg(ink.width())
                                .arg(ink.height())));
}

QTEST_MAIN(TestWmfRecords)
#include "tst_wmfrecords.moc"
