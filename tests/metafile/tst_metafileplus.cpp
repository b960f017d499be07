/*
 * Checks how EMF+ records carried in EMF comment records are rendered, by building small 400 by
 * 400 metafiles in memory and testing pixels or image size. The drawing rows pair each file with
 * probes: a point and the colour expected there, with untouched areas white. drawing hands each
 * row to drawingMismatch, which gives an empty string when every probe matches. The rows cover
 * EMF+ only files, dual files whose GDI records are skipped except after GetDC or for a
 * StrokeFillPath, page and world transforms, dashed pens, path objects and a saved clip. The
 * malformed rows feed damaged record streams and only require that a picture of the full size
 * still comes out.
 */
#include "metafiletesting.h"
#include "pictures/builtinformats.h"
#include "pictures/metafile/emf/emfrecordtypes.h"
#include "pictures/metafile/emfplus/emfplusconstants.h"
#include "pictures/metafile/gdi/gdiconstants.h"
#include "pictures/metafile/wmf/wmfrecordtypes.h"

#include <QTest>

using namespace testmf;
namespace mf = metafile;
namespace ep = metafile::emfplus;

namespace {

// Colours as 32-bit ARGB with full alpha in the top byte, the form an EMF+ colour brush field
// takes.
constexpr quint32 Red = 0xFFFF0000, Blue = 0xFF0000FF, Black = 0xFF000000, Green = 0xFF00FF00;

// Builds one FillRects record. With the ColorBrush flag the first field is the ARGB colour itself
// rather than a brush object id. A count of 1 follows, then the rectangle as x, y, width, height
// floats. QRectF(100, 100, 100, 100) covers pixels 100 to 200 on both axes.
QByteArray fillRect(quint32 argb, QRectF r)
{
    return plusRecord(
            ep::FillRects, ep::ColorBrush,
            le32s({argb, 1})
                    + floats({float(r.x()), float(r.y()), float(r.width()), float(r.height())}));
}

// A GDI rectangle filled with a solid colour and no outline.
void gdiRect(EmfWriter &w, int handle, QColor color, QRect r)
{
    emfSolidBrush(w, handle, color);
    // The rectangle record takes left, top, right, bottom, and QRect's right() and bottom() are
    // left + width - 1 and top + height - 1, so QRect(0, 0, 400, 400) goes out as 0, 0, 399, 399.
    w.add(mf::RECTANGLE, le32s({r.left(), r.top(), r.right(), r.bottom()}));
}

// Path object data: the graphics version, the point count and a flags word of 0, so the points
// follow as plain absolute float pairs, then one type byte per point; the caller passes as many
// types as points.
QByteArray pathObject(const QVector<QPointF> &points, const QVector<quint8> &types)
{
    QByteArray out = le32s({ep::GraphicsVersion, points.size(), 0});
    for (const QPointF &p : points)
        out += floats({float(p.x()), float(p.y())});
    for (quint8 t : types)
        out.append(char(t));
    return out;
}

} // namespace

// Lets QVector<Probe> serve as the type of a QTest data column.
Q_DECLARE_METATYPE(QVector<Probe>)

class TestMetafilePlus : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs once before the first row, so the format registration is in place before any metafile
    // is rendered.
    void initTestCase() { registerBuiltInImageFormats(); }

    void drawing_data();
    void drawing();
    void malformed_data();
    void malformed();
};

void TestMetafilePlus::drawing_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QVector<Probe>>("probes");
    {
        EmfWriter w = emf400();
        // The header is EMF+ only (dual false) and one red square spans 100 to 200, so points on
        // either side of it stay white.
        w.add(mf::GDICOMMENT,
              plusComment(plusHeader(false) + fillRect(Red, QRectF(100, 100, 100, 100))));
        QTest::newRow("emf+ only")
                << w.finish()
                << QVector<Probe> {
                           {{150, 150}, Qt::red}, {{50, 50}, Qt::white}, {{250, 250}, Qt::white}};
    }
    {
        // The GDI rendering of a dual file stays out of the way.
        EmfWriter w = emf400();
        w.add(mf::GDICOMMENT,
              plusComment(plusHeader(true) + fillRect(Red, QRectF(100, 100, 100, 100))));
        // This blue rectangle covers the whole picture, so the white probe at 50, 50 shows it was
        // not drawn.
        gdiRect(w, 1, Qt::blue, QRect(0, 0, 400, 400));
        QTest::newRow("dual: emf+ drawn, gdi skipped")
                << w.finish() << QVector<Probe> {{{150, 150}, Qt::red}, {{50, 50}, Qt::white}};
    }
    {
        EmfWriter w = emf400();
        // GetDC ends this comment, so the blue GDI rectangle from 300, 300 is drawn. The next EMF+
        // comment, here just SetAntiAliasMode, takes the device back, so the green rectangle after
        // it is skipped and 50, 350 stays white.
        w.add(mf::GDICOMMENT, plusComment(plusHeader(true) + fillRect(Red, QRectF(0, 0, 100, 100))
                                          + plusRecord(ep::GetDC, 0, {})));
        gdiRect(w, 1, Qt::blue, QRect(300, 300, 400, 400));
        w.add(mf::GDICOMMENT, plusComment(plusRecord(ep::SetAntiAliasMode, 0, {})));
        gdiRect(w, 2, Qt::green, QRect(0, 300, 100, 400));
        QTest::newRow("getdc hands the device to gdi up to the next emf+ records")
                << w.finish()
                << QVector<Probe> {
                           {{50, 50}, Qt::red}, {{350, 350}, Qt::blue}, {{50, 350}, Qt::white}};
    }
    {
        // StrokeFillPath lets the GDI records that build a path and stroke
        // and fill it draw, with the GDI pen, brush and clip; the rest of
        // the GDI rendering stays out of the way and the EMF+ clip holds on.
        EmfWriter w = emf400();
        // The EMF+ clip keeps x below 200, yet the GDI path at x 250 to 350 still appears: green
        // inside, with the 10 wide black pen at 251 and 345. The later red EMF+ band across the
        // bottom is clipped, red at 100, 350 and white at 300, 350.
        w.add(mf::GDICOMMENT, plusComment(plusHeader(true) + fillRect(Red, QRectF(0, 0, 10, 10))
                                          + plusRecord(ep::SetClipRect, ep::CombineReplace << 8,
                                                       floats({0, 0, 200, 400}))
                                          + plusRecord(ep::StrokeFillPath, 0, {})));
        emfSolidBrush(w, 1, Qt::green);
        // CREATEPEN takes the handle, the style, the width as a point with x 10 and y 0, and the
        // colour.
        w.add(mf::CREATEPEN, le32s({2, mf::gdi::pen::Solid, 10, 0, colorRef(Qt::black)}));
        w.add(mf::SELECTOBJECT, le32s({2}));
        w.add(mf::BEGINPATH, {});
        w.add(mf::RECTANGLE, le32s({250, 100, 350, 200}));
        w.add(mf::ENDPATH, {});
        w.add(mf::STROKEANDFILLPATH, le32s({250, 100, 350, 200}));
        // Plain GDI drawing after the path is skipped again: this full blue rectangle leaves 150,
        // 150 and 300, 250 white.
        gdiRect(w, 3, Qt::blue, QRect(0, 0, 400, 400));
        w.add(mf::GDICOMMENT, plusComment(fillRect(Red, QRectF(0, 300, 400, 100))));
        QTest::newRow("dual with StrokeFillPath: the gdi path drawn, emf+ in charge")
                << w.finish() << QVector<Probe> {{{5, 5}, Qt::red},       {{300, 150}, Qt::green},
                                                 {{251, 150}, Qt::black}, {{345, 150}, Qt::black},
                                                 {{150, 150}, Qt::white}, {{300, 250}, Qt::white},
                                                 {{100, 350}, Qt::red},   {{300, 350}, Qt::white}};
    }
    {
        // An inch is 100 device pixels; the world moves one inch on, then
        // turns a quarter before that move.
        EmfWriter w = emf400();
        // Translate moves the origin to 1, 1 inch, pixels 100, 100, so the first unit square fills
        // 100 to 200. The rotate record has flags 0, so it applies before the translation: x, y
        // turns to -y, x and then moves one inch on. That puts the second square at pixels 0 to
        // 100 across and 100 to 200 down, where 50, 150 is blue.
        w.add(mf::GDICOMMENT,
              plusComment(plusHeader(false, 100)
                          + plusRecord(ep::SetPageTransform, ep::UnitInch, floats({1}))
                          + plusRecord(ep::TranslateWorldTransform, 0, floats({1, 1}))
                          + fillRect(Red, QRectF(0, 0, 1, 1))
                          + plusRecord(ep::RotateWorldTransform, 0, floats({90}))
                          + fillRect(Blue, QRectF(0, 0, 1, 1))));
        QTest::newRow("page unit and world transform") << w.finish()
                                                       << QVector<Probe> {{{150, 150}, Qt::red},
                                                                          {{250, 250}, Qt::white},
                                                                          {{50, 50}, Qt::white},
                                                                          {{50, 150}, Qt::blue}};
    }
    {
        // A dashed pen 10 wide: 30 on, 10 off; a closed path filled.
        constexpr int Dash = 1;
        EmfWriter w = emf400();
        const QByteArray path = pathObject(
                {{100, 300}, {300, 300}, {200, 380}},
                {ep::PointStart, ep::PointLine, ep::PointLine | ep::PointCloseSubpath});
        // Pen object 0 and path object 1 are stored first. DrawLines with flags 0 strokes with pen
        // 0 along y 200. FillPath's low flag byte picks path 1, and ColorBrush makes its data the
        // blue colour. Probes at x 15, 35 and 55 fall in the first dash, the first gap and the
        // second dash, and 15, 210 lies outside the 195 to 205 stroke.
        w.add(mf::GDICOMMENT,
              plusComment(plusHeader(false)
                          + plusRecord(ep::Object, ep::PenObject << 8, plusPen(10, Black, Dash))
                          + plusRecord(ep::Object, (ep::PathObject << 8) | 1, path)
                          + plusRecord(ep::DrawLines, 0, le32s({2}) + floats({0, 200, 400, 200}))
                          + plusRecord(ep::FillPath, ep::ColorBrush | 1, le32s({Blue}))));
        QTest::newRow("pen with dashes, path")
                << w.finish() << QVector<Probe> {{{15, 200}, Qt::black}, {{35, 200}, Qt::white},
                                                 {{55, 200}, Qt::black}, {{15, 210}, Qt::white},
                                                 {{200, 330}, Qt::blue}, {{120, 370}, Qt::white}};
    }
    {
        // A clip, saved and restored.
        EmfWriter w = emf400();
        // Save stores state 7 before the clip to x 0 to 200, and Restore 7 brings back the
        // unclipped state. The green band therefore stops short of 300, 100, while the later red
        // band reaches 300, 350.
        w.add(mf::GDICOMMENT, plusComment(plusHeader(false) + plusRecord(ep::Save, 0, le32s({7}))
                                          + plusRecord(ep::SetClipRect, ep::CombineReplace << 8,
                                                       floats({0, 0, 200, 400}))
                                          + fillRect(Green, QRectF(0, 0, 400, 200))
                                          + plusRecord(ep::Restore, 0, le32s({7}))
                                          + fillRect(Red, QRectF(0, 300, 400, 100))));
        QTest::newRow("clip, save and restore")
                << w.finish()
                << QVector<Probe> {
                           {{100, 100}, Qt::green}, {{300, 100}, Qt::white}, {{300, 350}, Qt::red}};
    }
}

void TestMetafilePlus::drawing()
{
    QFETCH(QByteArray, data);
    QFETCH(QVector<Probe>, probes);
    // An empty string counts as success; any other text is printed as the failure message.
    const QString mismatch = drawingMismatch(data, probes);
    QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
}

void TestMetafilePlus::malformed_data()
{
    QTest::addColumn<QByteArray>("records");
    // The record header claims 4000 bytes, 12 of header and 3988 of data, but the comment ends
    // right after it.
    QTest::newRow("record longer than its comment")
            << plusHeader(false) + le16s({ep::FillRects, ep::ColorBrush}) + le32s({4000, 3988});
    // Counts far beyond the bytes present: 0x40000000 points of 8 bytes each is more than 32 bits
    // can hold, and 0xFFFFFFFF reads as -1 if taken as signed.
    QTest::newRow("counts past the data")
            << plusHeader(false)
                       + plusRecord(ep::FillRects, ep::ColorBrush, le32s({Red, 0x7FFFFFFF}))
                       + plusRecord(ep::DrawLines, 0, le32s({0x40000000}) + floats({0, 0}))
                       + plusRecord(ep::FillPolygon, ep::ColorBrush, le32s({Red, 0xFFFFFFFF}));
    // Pen id 0xFF with no data, a path claiming 0x7FFFFFFF points, and a pen whose dashed and
    // compound flags lead to a dash count of 0x7FFFFFFF. Then DrawPath names object 0xFF with pen
    // 77, and DrawLines uses that damaged pen 2.
    QTest::newRow("objects out of range and damaged")
            << plusHeader(false) + plusRecord(ep::Object, (ep::PenObject << 8) | 0xFF, {})
                       + plusRecord(ep::Object, ep::PathObject << 8, le32s({0, 0x7FFFFFFF, 0}))
                       + plusRecord(ep::Object, ep::PenObject << 8 | 2,
                                    le32s({0, 0, ep::pen::DashedLine | ep::pen::CompoundLine, 0})
                                            + floats({1}) + le32s({0x7FFFFFFF}))
                       + plusRecord(ep::DrawPath, 0xFF, le32s({77}))
                       + plusRecord(ep::DrawLines, 2, le32s({2}) + floats({0, 0, 9, 9}));
    // Scales of 1e30 and then 1e20 go past float range. The page unit is 1e5 inches, the pen is
    // 4e9 wide, and Restore asks for state 12345, which was never saved.
    QTest::newRow("absurd transforms and a pen wider than any picture")
            << plusHeader(false)
                       + plusRecord(ep::SetWorldTransform, 0, floats({1e30f, 0, 0, 1e30f, 0, 0}))
                       + plusRecord(ep::ScaleWorldTransform, 0, floats({1e20f, 1e20f}))
                       + plusRecord(ep::SetPageTransform, ep::UnitInch, floats({1e5f}))
                       + plusRecord(ep::Object, ep::PenObject << 8, plusPen(4e9f, Black))
                       + plusRecord(ep::DrawEllipse, 0, floats({0, 0, 100, 100}))
                       + plusRecord(ep::Restore, 0, le32s({12345}));
}

void TestMetafilePlus::malformed()
{
    QFETCH(QByteArray, records);
    EmfWriter w = emf400();
    w.add(mf::GDICOMMENT, plusComment(records));
    // The damaged records sit in one comment of an otherwise ordinary file. Rendering only has to
    // yield the full 400 by 400 image rather than fail.
    const QImage img = render(w.finish());
    QCOMPARE(img.size(), QSize(400, 400));
}

QTEST_MAIN(TestMetafilePlus)
#include "tst_metafileplus.moc"
