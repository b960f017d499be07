/*
 * Checks EMF+ geometry rendering: regions and clip regions, cardinal curves, path and linear
 * gradient brushes, pen units, caps, compound lines and compressed relative points. Each drawing
 * row wraps its records in an EMF+ only file and compares probe pixels through drawingMismatch.
 * relativePointsMatchAbsolute renders one polygon from absolute points, relative points and a
 * relative path object, and requires identical images. The hostile rows send records whose counts,
 * nesting, continuation or sizes do not fit their data; hostile then requires a 400 by 400 image
 * with no pixel away from white.
 */
#include "metafiletesting.h"
#include "pictures/builtinformats.h"
#include "pictures/metafile/emf/emfrecordtypes.h"
#include "pictures/metafile/emfplus/emfplusconstants.h"
#include "pictures/metafile/gdi/gdiconstants.h"
#include "pictures/metafile/wmf/wmfrecordtypes.h"
#include "plusgeomwriter.h"

#include <QTest>

using namespace testmf;
namespace mf = metafile;
namespace ep = metafile::emfplus;

namespace {

constexpr quint32 Red = 0xFFFF0000, Blue = 0xFF0000FF, Black = 0xFF000000, Green = 0xFF00FF00;

// Puts the records after an EMF+ only header in a single comment of a fresh file, for rows that
// need no header settings of their own.
QByteArray plusFile(const QByteArray &records)
{
    EmfWriter w = emf400();
    w.add(mf::GDICOMMENT, plusComment(plusHeader(false) + records));
    return w.finish();
}

// The first field is an ARGB colour when flags include ColorBrush, otherwise the id of a stored
// brush object, as fillRect(3, 0, ...) fills with brush 3.
QByteArray fillRect(quint32 brushField, quint16 flags, QRectF r)
{
    return plusRecord(
            ep::FillRects, flags,
            le32s({brushField, 1})
                    + floats({float(r.x()), float(r.y()), float(r.width()), float(r.height())}));
}

QByteArray object(quint8 type, quint8 id, const QByteArray &data)
{
    // The Object record carries the object type in the high flag byte and the object id in the low
    // one.
    return plusRecord(ep::Object, quint16((type << 8) | id), data);
}

// Two overlapping squares xor'ed.
QByteArray xorRegion()
{
    // The second argument to plusRegion is the count of child nodes: the xor node plus its two
    // rectangle leaves gives 2.
    return plusRegion(regionOp(ep::RegionXor, regionRect(QRectF(50, 50, 200, 200)),
                               regionRect(QRectF(150, 150, 200, 200))),
                      2);
}

// 100, 100 lies only in the first square and 300, 300 only in the second, so both are red. 200,
// 200 lies in both, and xor leaves it white.
const QVector<Probe> xorProbes = {{{100, 100}, Qt::red},
                                  {{200, 200}, Qt::white},
                                  {{300, 300}, Qt::red},
                                  {{300, 100}, Qt::white},
                                  {{20, 20}, Qt::white}};

// Points four floats at a time.
QByteArray pointFloats(const QVector<QPointF> &points)
{
    QByteArray out;
    for (const QPointF &p : points)
        out += floats({float(p.x()), float(p.y())});
    return out;
}

// A solid black pen of a width in a unit, with its start and end caps.
QByteArray unitPen(float width, quint32 unit, quint32 startCap = ep::CapFlat,
                   quint32 endCap = ep::CapFlat)
{
    // The StartCap and EndCap flags make the two cap values follow the width in that order, and
    // the brush that paints the pen comes last.
    return le32s({ep::GraphicsVersion, 0, ep::pen::StartCap | ep::pen::EndCap, unit})
           + floats({width}) + le32s({startCap, endCap}) + plusSolidBrush(Black);
}

// Counts pixels that near() does not accept as white within tolerance 8; hostile requires 0.
int inkPixels(const QImage &img)
{
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            n += !near(img.pixel(x, y), Qt::white, 8);
    return n;
}

} // namespace

Q_DECLARE_METATYPE(QVector<Probe>)

class TestMetafilePlusGeom : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { registerBuiltInImageFormats(); }

    void drawing_data();
    void drawing();
    void relativePointsMatchAbsolute();
    void hostile_data();
    void hostile();
};

void TestMetafilePlusGeom::drawing_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QVector<Probe>>("probes");

    QTest::newRow("region of two rectangles xor'ed, filled")
            << plusFile(object(ep::RegionObject, 5, xorRegion())
                        + plusRecord(ep::FillRegion, ep::ColorBrush | 5, le32s({Red})))
            << xorProbes;
    // The same region split over three Object records flagged as continued; the fill must match
    // the single-record result.
    QTest::newRow("region object continued over three records")
            << plusFile(continuedObject((ep::RegionObject << 8) | 5, xorRegion(), 3)
                        + plusRecord(ep::FillRegion, ep::ColorBrush | 5, le32s({Red})))
            << xorProbes;
    // Split in two, with the continued flag left set on the last part as well.
    QTest::newRow("region object continued, its last part flagged too")
            << plusFile(continuedObject((ep::RegionObject << 8) | 5, xorRegion(), 2, true)
                        + plusRecord(ep::FillRegion, ep::ColorBrush | 5, le32s({Red})))
            << xorProbes;
    {
        // Everything but a triangle, and within a rectangle: the clip.
        const QByteArray region = plusRegion(
                regionOp(ep::RegionExclude, regionLeaf(ep::RegionInfinite),
                         regionPath(plusPolygonPath({{100, 100}, {300, 100}, {200, 300}}))),
                2);
        // Region 1 is everything outside the triangle and region 2 the top 350 rows. Replace and
        // then intersect leave the green fill only outside the triangle and above y 350. So 200,
        // 150 inside the triangle and 200, 380 below the band stay white.
        QTest::newRow("clip by region, combined") << plusFile(
                object(ep::RegionObject, 1, region)
                + object(ep::RegionObject, 2, plusRegion(regionRect(QRectF(0, 0, 400, 350)), 0))
                + plusRecord(ep::SetClipRegion, (ep::CombineReplace << 8) | 1, {})
                + plusRecord(ep::SetClipRegion, (ep::CombineIntersect << 8) | 2, {})
                + fillRect(Green, ep::ColorBrush, QRectF(0, 0, 400, 400)))
                                                  << QVector<Probe> {{{50, 50}, Qt::green},
                                                                     {{200, 150}, Qt::white},
                                                                     {{350, 300}, Qt::green},
                                                                     {{200, 380}, Qt::white}};
    }
    {
        // Through the corners of a diamond: a cardinal spline bulges past
        // its straight edges, yet stays inside the square around it.
        const QByteArray points = pointFloats({{100, 200}, {200, 100}, {300, 200}, {200, 300}});
        // Tension 0.5 and a count of 4 follow the colour. 145, 145 lies outside the straight edge
        // x + y = 300 yet is filled by the bulge, while 125, 125, inside the square, is not.
        QTest::newRow("closed curve filled")
                << plusFile(plusRecord(ep::FillClosedCurve, ep::ColorBrush,
                                       le32s({Blue}) + floats({0.5f}) + le32s({4}) + points))
                << QVector<Probe> {{{200, 200}, Qt::blue},  {{145, 145}, Qt::blue},
                                   {{255, 255}, Qt::blue},  {{200, 110}, Qt::blue},
                                   {{125, 125}, Qt::white}, {{280, 120}, Qt::white}};
        // Drawn and not filled: the outline passes the top corner at 200, 100, and the centre
        // stays white.
        QTest::newRow("closed curve drawn") << plusFile(
                object(ep::PenObject, 0, plusPen(4, Black))
                + plusRecord(ep::DrawClosedCurve, 0, floats({0.5f}) + le32s({4}) + points))
                                            << QVector<Probe> {{{200, 101}, Qt::black},
                                                               {{200, 200}, Qt::white},
                                                               {{150, 150}, Qt::white}};
    }
    // DrawCurve data is tension, offset 1, segment count 1 and point count 4, so only the curve
    // from x 150 to 250 is stroked. 100 and 300 lie on the end segments that are left out.
    QTest::newRow("open curve: only the segments asked for") << plusFile(
            object(ep::PenObject, 0, plusPen(10, Black))
            + plusRecord(ep::DrawCurve, 0,
                         floats({0.5f}) + le32s({1, 1, 4})
                                 + pointFloats({{50, 300}, {150, 300}, {250, 300}, {350, 300}})))
                                                             << QVector<Probe> {
                                                                        {{200, 300}, Qt::black},
                                                                        {{100, 300}, Qt::white},
                                                                        {{300, 300}, Qt::white}};
    // Brush object 3 is used by fillRect with flags 0. The centre point takes the centre colour,
    // and points 3 pixels inside the square boundary come out blue.
    QTest::newRow("path gradient: centre colour in the middle, surround at the edge")
            << plusFile(object(ep::BrushObject, 3,
                               plusPathGradient(Red, {200, 200}, Blue,
                                                {{100, 100}, {300, 100}, {300, 300}, {100, 300}}))
                        + fillRect(3, 0, QRectF(100, 100, 200, 200)))
            << QVector<Probe> {{{200, 200}, Qt::red},
                               {{297, 200}, Qt::blue},
                               {{200, 103}, Qt::blue},
                               {{50, 50}, Qt::white}};
    // The triangle's left edge is at x 190 when y is 120, so 120, 120 is outside, as are 280, 120
    // and 200, 350, although the fill covers the whole picture.
    QTest::newRow("path gradient paints inside its boundary only")
            << plusFile(object(ep::BrushObject, 3,
                               plusPathGradient(Red, {200, 200}, Blue,
                                                {{200, 100}, {300, 300}, {100, 300}}))
                        + fillRect(3, 0, QRectF(0, 0, 400, 400)))
            << QVector<Probe> {{{200, 200}, Qt::red},
                               {{120, 120}, Qt::white},
                               {{280, 120}, Qt::white},
                               {{200, 350}, Qt::white}};
    // Positions 0, 0.5 and 1 across the 400 wide rectangle put red at the left edge, green in the
    // middle and blue at the right.
    QTest::newRow("linear gradient with preset colours") << plusFile(
            object(ep::BrushObject, 3,
                   plusLinearPreset(QRectF(0, 0, 400, 400), {0, 0.5f, 1}, {Red, Green, Blue}))
            + fillRect(3, 0, QRectF(0, 0, 400, 400)))
                                                         << QVector<Probe> {{{2, 200}, Qt::red},
                                                                            {{200, 200}, Qt::green},
                                                                            {{397, 200}, Qt::blue}};
    {
        // World units of an inch (100 pixels): the pen's gradient follows.
        EmfWriter w = emf400();
        // Pen data without optional fields: version, type 0, flags 0 and unit World, the width
        // 0.2, then the gradient brush over 0 to 4 world units. At one inch per world unit and 100
        // pixels per inch, the line from 0, 2 to 4, 2 runs along y 200 across the picture, and the
        // gradient stretches with it.
        const QByteArray pen
                = le32s({ep::GraphicsVersion, 0, 0, ep::UnitWorld}) + floats({0.2f})
                  + plusLinearPreset(QRectF(0, 0, 4, 4), {0, 0.5f, 1}, {Red, Green, Blue});
        w.add(mf::GDICOMMENT,
              plusComment(plusHeader(false, 100)
                          + plusRecord(ep::SetPageTransform, ep::UnitInch, floats({1}))
                          + object(ep::PenObject, 1, pen)
                          + plusRecord(ep::DrawLines, 1, le32s({2}) + floats({0, 2, 4, 2}))));
        QTest::newRow("pen with a gradient in world units")
                << w.finish()
                << QVector<Probe> {
                           {{3, 200}, Qt::red}, {{200, 200}, Qt::green}, {{396, 200}, Qt::blue}};
    }
    // The compound array splits the 60 wide stroke, y 170 to 230, into bands 0 to 0.3 and 0.7 to
    // 1. That is dark from 170 to 188 and from 212 to 230, with the gap through 200 white.
    QTest::newRow("compound pen: two lines with a gap between")
            << plusFile(object(ep::PenObject, 0, plusCompoundPen(60, Black, {0, 0.3f, 0.7f, 1}))
                        + plusRecord(ep::DrawLines, 0, le32s({2}) + floats({50, 200, 350, 200})))
            << QVector<Probe> {{{200, 200}, Qt::white},
                               {{200, 178}, Qt::black},
                               {{200, 222}, Qt::black},
                               {{200, 240}, Qt::white},
                               {{200, 160}, Qt::white}};
    // A pen's width is in its own unit: millimetres whatever the page's
    // unit, pixels whatever the world transform.
    QTest::newRow("pen 5 mm wide")
            << plusFile(object(ep::PenObject, 0, unitPen(5, ep::UnitMillimeter))
                        + plusRecord(ep::DrawLines, 0, le32s({2}) + floats({50, 200, 350, 200})))
            << QVector<Probe> {
                       {{200, 192}, Qt::black}, {{200, 208}, Qt::black}, {{200, 214}, Qt::white}};
    // Scaling by ten turns the line from 5 to 35 along y 20 into 50 to 350 along y 200. The stroke
    // keeps its 2 pixels, so 200, 204 is white where a 20 wide line would be dark.
    QTest::newRow("pen 2 pixels wide in a world enlarged 10x")
            << plusFile(object(ep::PenObject, 0, unitPen(2, ep::UnitPixel))
                        + plusRecord(ep::ScaleWorldTransform, 0, floats({10, 10}))
                        + plusRecord(ep::DrawLines, 0, le32s({2}) + floats({5, 20, 35, 20})))
            << QVector<Probe> {{{200, 200}, Qt::black}, {{200, 204}, Qt::white}};
    // Round at the start, square at the end, 20 wide from x 100 to 300.
    QTest::newRow("start and end caps differ") << plusFile(
            object(ep::PenObject, 0, unitPen(20, ep::UnitWorld, ep::CapRound, ep::CapSquare))
            + plusRecord(ep::DrawLines, 0, le32s({2}) + floats({100, 200, 300, 200})))
                                               << QVector<Probe> {{{94, 200}, Qt::black},
                                                                  {{92, 208}, Qt::white},
                                                                  {{308, 208}, Qt::black},
                                                                  {{313, 200}, Qt::white}};
    // The arrow reaches past the line's half width of 2 at 290, 196 and 290, 204. Meanwhile 100,
    // 206 beside the line and 306, 200 past its end stay white.
    QTest::newRow("arrow end cap wider than the line at its end")
            << plusFile(object(ep::PenObject, 0, plusArrowPen(4, Black, 4, 4))
                        + plusRecord(ep::DrawLines, 0, le32s({2}) + floats({50, 200, 300, 200})))
            << QVector<Probe> {{{100, 200}, Qt::black},
                               {{100, 206}, Qt::white},
                               {{290, 204}, Qt::black},
                               {{290, 196}, Qt::black},
                               {{306, 200}, Qt::white}};
}

void TestMetafilePlusGeom::drawing()
{
    QFETCH(QByteArray, data);
    QFETCH(QVector<Probe>, probes);
    const QString mismatch = drawingMismatch(data, probes);
    QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
}

void TestMetafilePlusGeom::relativePointsMatchAbsolute()
{
    // Steps of both sizes: under 64 in one byte, larger ones in two.
    const QVector<QPoint> points = {{100, 100}, {300, 120}, {330, 140}, {200, 300}, {90, 250}};
    QByteArray absolute;
    for (const QPoint &p : points)
        absolute += floats({float(p.x()), float(p.y())});
    const QImage a = render(plusFile(
            plusRecord(ep::FillPolygon, ep::ColorBrush, le32s({Red, points.size()}) + absolute)));
    const QImage b
            = render(plusFile(plusRecord(ep::FillPolygon, ep::ColorBrush | ep::Relative,
                                         le32s({Red, points.size()}) + relativePoints(points))));
    // A pixel inside the polygon is checked, so the comparisons below cannot pass on two blank
    // images.
    QVERIFY(near(a.pixel(200, 180), Qt::red));
    QCOMPARE(b, a);
    // A path object with relative points.
    QByteArray path = le32s({ep::GraphicsVersion, points.size(), ep::PathRelative})
                      + relativePoints(points);
    // Type bytes: the first point starts the figure, the middle ones are lines, and the last line
    // also closes the subpath.
    for (qsizetype i = 0; i < points.size(); ++i)
        path.append(char(i == 0                  ? ep::PointStart
                         : i + 1 < points.size() ? ep::PointLine
                                                 : ep::PointLine | ep::PointCloseSubpath));
    // The PathRelative flag gives the path points in the same compressed form; filling path 4 must
    // give exactly the pixels of the absolute polygon.
    const QImage c = render(plusFile(object(ep::PathObject, 4, path)
                                     + plusRecord(ep::FillPath, ep::ColorBrush | 4, le32s({Red}))));
    QCOMPARE(c, a);
}

void TestMetafilePlusGeom::hostile_data()
{
    QTest::addColumn<QByteArray>("records");
    // A left-leaning chain of 200 Or nodes over 201 equal rectangles has 400 child nodes, the
    // count passed below.
    QByteArray deep = regionRect(QRectF(0, 0, 400, 400));
    for (int i = 0; i < 200; ++i)
        deep = regionOp(ep::RegionOr, deep, regionRect(QRectF(0, 0, 400, 400)));
    const QByteArray fillRegion = plusRecord(ep::FillRegion, ep::ColorBrush | 1, le32s({Red}));
    QTest::newRow("region nested too deeply")
            << object(ep::RegionObject, 1, plusRegion(deep, 400)) + fillRegion;
    // One rectangle leaf, but a child count of 0x7FFFFFFF.
    QTest::newRow("region node count past the data")
            << object(ep::RegionObject, 1,
                      plusRegion(regionRect(QRectF(0, 0, 400, 400)), 0x7FFFFFFF))
                       + fillRegion;
    // An And node followed only by its left rectangle, while the count promises two children.
    QTest::newRow("region operation missing its right node")
            << object(ep::RegionObject, 1,
                      plusRegion(le32s({ep::RegionAnd}) + regionRect(QRectF(0, 0, 400, 400)), 2))
                       + fillRegion;
    // A path node whose length field claims 0x7FFFFFF0 bytes while 12 are present.
    QTest::newRow("region path longer than the data")
            << object(ep::RegionObject, 1,
                      plusRegion(le32s({ep::RegionPath, 0x7FFFFFF0}) + le32s({0, 0, 0}), 0))
                       + fillRegion;
    // The first polygon promises 5 points but encodes 2. The second ends in 0x81, whose high bit
    // announces a two-byte value with no second byte.
    QTest::newRow("relative points running off the data")
            << plusRecord(ep::FillPolygon, ep::ColorBrush | ep::Relative,
                          le32s({Red, 5}) + relativePoints({{100, 100}, {300, 100}}))
                       + plusRecord(ep::FillPolygon, ep::ColorBrush | ep::Relative,
                                    le32s({Red, 3}) + relativePoints({{10, 10}, {300, 10}})
                                            + QByteArray(1, char(0x81)));
    // DrawCurve asks for 5 segments from offset 2 among 4 points, and FillClosedCurve promises
    // 0x7FFFFFFF points with 2 present.
    QTest::newRow("curve segments past its points")
            << object(ep::PenObject, 0, plusPen(4, Black))
                       + plusRecord(ep::DrawCurve, 0,
                                    floats({0.5f}) + le32s({2, 5, 4})
                                            + floats({0, 0, 100, 100, 200, 0, 300, 100}))
                       + plusRecord(ep::FillClosedCurve, ep::ColorBrush,
                                    le32s({Red}) + floats({0.5f}) + le32s({0x7FFFFFFF})
                                            + floats({0, 0, 100, 100}));
    // Object 1 announces a total of 8 bytes yet sends more, and the whole uncontinued object 1
    // after it must still fill nothing. Object 2 announces 0x7FFFFFFF bytes. Object 3 sends 20 of
    // its 1000 bytes, is interrupted by a pen object, then gets its remainder without the
    // continued flag.
    QTest::newRow("continued object larger than it said, or interrupted")
            << plusRecord(ep::Object, ep::ObjectContinued | (ep::RegionObject << 8) | 1,
                          le32s({8}) + xorRegion())
                       + plusRecord(ep::Object, (ep::RegionObject << 8) | 1, xorRegion())
                       + plusRecord(ep::FillRegion, ep::ColorBrush | 1, le32s({Red}))
                       + plusRecord(ep::Object, ep::ObjectContinued | (ep::RegionObject << 8) | 2,
                                    le32s({0x7FFFFFFF}) + xorRegion())
                       + plusRecord(ep::Object, ep::ObjectContinued | (ep::RegionObject << 8) | 3,
                                    le32s({1000}) + xorRegion().left(20))
                       + object(ep::PenObject, 0, plusPen(1, Black))
                       + plusRecord(ep::Object, (ep::RegionObject << 8) | 3, xorRegion().mid(20))
                       + plusRecord(ep::FillRegion, ep::ColorBrush | 2, le32s({Red}))
                       + plusRecord(ep::FillRegion, ep::ColorBrush | 3, le32s({Red}));
    // Brush 1 has a surround colour count of 0. Brush 2 has one blue surround colour, then a
    // boundary point count of 0x10000000 with no points. Both fill the whole picture, so any
    // painting shows up as ink.
    QTest::newRow("path gradient without colours or with a boundary past the data")
            << object(ep::BrushObject, 1,
                      le32s({ep::GraphicsVersion, ep::PathGradientBrush, 0, 0, Red})
                              + floats({0, 0}) + le32s({0}))
                       + object(ep::BrushObject, 2,
                                le32s({ep::GraphicsVersion, ep::PathGradientBrush, 0, 0, Red})
                                        + floats({0, 0}) + le32s({1, Blue, 0x10000000}))
                       + fillRect(1, 0, QRectF(0, 0, 400, 400))
                       + fillRect(2, 0, QRectF(0, 0, 400, 400));
    // Pen 0 has arrow caps of 1e30, and pen 1 a compound array of three entries. Each draws a
    // zero-length line from 0, 200 to 0, 200.
    QTest::newRow("arrow cap of absurd size")
            << object(ep::PenObject, 0, plusArrowPen(4, Black, 1e30f, 1e30f))
                       + object(ep::PenObject, 1, plusCompoundPen(4, Black, {0, 0.3f, 0.7f}))
                       + plusRecord(ep::DrawLines, 0, le32s({2}) + floats({0, 200, 0, 200}))
                       + plusRecord(ep::DrawLines, 1, le32s({2}) + floats({0, 200, 0, 200}));
}

void TestMetafilePlusGeom::hostile()
{
    QFETCH(QByteArray, records);
    const QImage img = render(plusFile(records));
    QCOMPARE(img.size(), QSize(400, 400));
    // Besides keeping the size, every hostile row must leave all pixels white: none of the damaged
    // objects or records may paint anything.
    QCOMPARE(inkPixels(img), 0);
}

QTEST_MAIN(TestMetafilePlusGeom)
#include "tst_metafileplusgeom.moc"
