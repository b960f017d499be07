/*
 * Qt tests that build small EMF and WMF metafiles record by record, render them and check the
 * colour at chosen pixels. records_data assembles each row as the metafile bytes plus a list of
 * probes, and records hands every row to drawingMismatch, failing with its message whenever that
 * is non-empty. brushOrigin renders a tiled pattern brush at two origins and checks that the
 * tiling moves with the origin. The helpers in the anonymous namespace build record payloads
 * shared by several rows.
 */
#include "metafiletesting.h"
#include "pictures/builtinformats.h"
#include "pictures/metafile/emf/emfrecordtypes.h"
#include "pictures/metafile/gdi/gdiconstants.h"
#include "pictures/metafile/wmf/wmfrecordtypes.h"

#include <QTest>

using namespace testmf;
namespace mf = metafile;
namespace wmf = metafile::wmf;
namespace gdi = metafile::gdi;

namespace {

// Stock handles: the stock flag is OR-ed with the stock index, so SELECTOBJECT picks a stock
// object instead of one created by handle.
constexpr qint64 NullBrush = gdi::stock::Flag | gdi::stock::NullBrush;
constexpr qint64 NullPen = gdi::stock::Flag | gdi::stock::NullPen;

// A 3-unit black outline round 100..300 with no fill.
void emfSquareOutline(EmfWriter &w)
{
    // Pen handle 1, solid style, width 3, coloured black.
    w.add(mf::CREATEPEN, le32s({1, gdi::pen::Solid, 3, 0, colorRef(Qt::black)}));
    // The stock null brush leaves the rectangle unfilled, so only its outline is drawn.
    w.add(mf::SELECTOBJECT, le32s({1})).add(mf::SELECTOBJECT, le32s({NullBrush}));
    w.add(mf::RECTANGLE, le32s({100, 100, 300, 300}));
}

// One colour per pixel (red top-left, green top-right, blue bottom-left, black bottom-right), so a
// turn shows up as which colour lands in which quadrant.
QImage quadrants()
{
    QImage img(2, 2, QImage::Format_RGB32);
    img.setPixel(0, 0, qRgb(255, 0, 0));
    img.setPixel(1, 0, qRgb(0, 255, 0));
    img.setPixel(0, 1, qRgb(0, 0, 255));
    img.setPixel(1, 1, qRgb(0, 0, 0));
    return img;
}

// EMR_PLGBLT of the quadrants turned a quarter clockwise onto 100..300:
// the source's top-left corner goes to (300, 100), its top-right one to
// (300, 300) and its bottom-left one to (100, 100).
// source: the source rectangle (x, y, width, height); maskX: the mask's
// left edge.
QByteArray plgBlt(bool withMask, std::initializer_list<qint64> source = {0, 0, 2, 2},
                  qint64 maskX = 0)
{
    // The three points follow the order given above; the six floats are an identity transform, and
    // maskX sits seventh among the trailing words.
    const QByteArray fixed = le32s({0, 0, 0, 0, 300, 100, 300, 300, 100, 100})
                             + le32s(source) + floats({1, 0, 0, 1, 0, 0})
                             + le32s({0, 0, 0, 0, 0, 0, maskX, 0, 0, 0, 0, 0, 0});
    // Positions in the fixed part that withBitmaps is given for the source bitmap and for the
    // mask.
    constexpr int SourceFields = 96, MaskFields = 124;
    if (!withMask)
        return withBitmaps(fixed, {SourceFields}, {dib24(quadrants())});
    // Only the mask's top-left pixel is set, so only the red source pixel should reach the
    // picture.
    return withBitmaps(fixed, {SourceFields, MaskFields},
                       {dib24(quadrants()), dib1({{true, false}, {false, false}})});
}

// EMR_MASKBLT of a red 100x100 square to (100, 100) through a mask whose
// left half is set.
QByteArray maskBlt(quint32 rop4)
{
    QImage red(100, 100, QImage::Format_RGB32);
    red.fill(Qt::red);
    // Each row sets its first 50 of 100 entries, which is the left half of the mask.
    QVector<QVector<bool>> mask(100, QVector<bool>(100, false));
    for (auto &row : mask)
        std::fill(row.begin(), row.begin() + 50, true);
    // Destination at (100, 100), 100 wide and 100 high, with rop4 as the ninth word.
    const QByteArray fixed = le32s({0, 0, 0, 0, 100, 100, 100, 100, rop4, 0, 0})
                             + floats({1, 0, 0, 1, 0, 0})
                             + le32s({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    constexpr int SourceFields = 84, MaskFields = 112;
    return withBitmaps(fixed, {SourceFields, MaskFields}, {dib24(red), dib1(mask)});
}

QByteArray triVertex(int x, int y, QColor c)
{
    // Colour channels are 16-bit here, so each 8-bit value goes into the high byte: 255 becomes
    // 0xFF00. The last word is 0.
    return le32s({x, y}) + le16s({c.red() << 8, c.green() << 8, c.blue() << 8, 0});
}

} // namespace

// Lets QVector<Probe> serve as a QTest data column.
Q_DECLARE_METATYPE(QVector<Probe>)

class TestMetafileGdi : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs once before the other slots, so the formats are registered before anything is rendered.
    void initTestCase() { registerBuiltInImageFormats(); }

    void records_data();
    void records();
    void brushOrigin();
};

void TestMetafileGdi::records_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QVector<Probe>>("probes");
    {
        EmfWriter w = emf400();
        emfSquareOutline(w);
        w.add(mf::CREATEBRUSHINDIRECT, le32s({2, gdi::brush::Solid, colorRef(Qt::red), 0}));
        w.add(mf::SELECTOBJECT, le32s({2}));
        // Fills from the square's centre until the black border: the inside turns red and the
        // outline stays black.
        w.add(mf::EXTFLOODFILL, le32s({200, 200, colorRef(Qt::black), gdi::floodfill::Border}));
        QTest::newRow("flood fill up to a border") << w.finish()
                                                   << QVector<Probe> {{{200, 200}, Qt::red},
                                                                      {{105, 105}, Qt::red},
                                                                      {{100, 200}, Qt::black},
                                                                      {{50, 50}, Qt::white},
                                                                      {{350, 200}, Qt::white}};
        // The writer still holds the first row's records, so this row draws the red-filled square
        // again and adds to it; handle 3 keeps it apart from handles 1 and 2.
        w.add(mf::CREATEBRUSHINDIRECT, le32s({3, gdi::brush::Solid, colorRef(Qt::blue), 0}));
        w.add(mf::SELECTOBJECT, le32s({3}));
        // Surface mode fills the white area joined to (20, 20), the outside of the square, with
        // blue; the red inside and black outline are not white and stay as they are.
        w.add(mf::EXTFLOODFILL, le32s({20, 20, colorRef(Qt::white), gdi::floodfill::Surface}));
        QTest::newRow("flood fill of a surface") << w.finish()
                                                 << QVector<Probe> {{{200, 200}, Qt::red},
                                                                    {{50, 50}, Qt::blue},
                                                                    {{350, 390}, Qt::blue},
                                                                    {{100, 200}, Qt::black}};
    }
    // Colour, y, x; or, as a widely used writer has it, a mode word first.
    for (const bool modeFirst : {false, true}) {
        WmfWriter w(QRect(0, 0, 400, 400), 96);
        // WMF objects are selected by index, here 0, 1 and 2 in the order they are created.
        w.add(wmf::CREATEPENINDIRECT, {gdi::pen::Solid, 3, 0, 0, 0}).add(wmf::SELECTOBJECT, {0});
        w.add(wmf::CREATEBRUSHINDIRECT, {gdi::brush::Null, 0, 0, 0}).add(wmf::SELECTOBJECT, {1});
        w.add(wmf::RECTANGLE, {300, 300, 100, 100});
        // The colour is split over two 16-bit words; a low word of 0x00FF gives pure red.
        w.add(wmf::CREATEBRUSHINDIRECT, {gdi::brush::Solid, 0x00FF, 0, 0})
                .add(wmf::SELECTOBJECT, {2});
        // Both forms carry black as two words, then 200 and 200; each should fill the square's
        // inside red.
        if (modeFirst)
            w.add(wmf::FLOODFILL, {gdi::floodfill::Border, 0, 0, 200, 200});
        else
            w.add(wmf::FLOODFILL, {0, 0, 200, 200});
        QTest::newRow(modeFirst ? "wmf flood fill, mode word first" : "wmf flood fill")
                << w.finish() << QVector<Probe> {{{200, 200}, Qt::red}, {{50, 50}, Qt::white}};
    }
    {
        // Found by fuzzing: a start point far outside the picture.
        EmfWriter w = emf400();
        // The far start point must leave the picture untouched: the centre probe stays white.
        emfSolidBrush(w, 1, Qt::red);
        w.add(mf::EXTFLOODFILL,
              le32s({2000000000, -2000000000, colorRef(Qt::black), gdi::floodfill::Border}));
        // All three vertices lie about two billion units to the right, so nothing of the triangle
        // falls inside the picture.
        w.add(mf::GRADIENTFILL, le32s({0, 0, 0, 0, 3, 1, gdi::gradient::Triangle})
                                        + triVertex(2000000000, 0, Qt::red)
                                        + triVertex(2100000000, 0, Qt::green)
                                        + triVertex(2000000000, 400, Qt::blue) + le32s({0, 1, 2}));
        QTest::newRow("flood fill and triangle far outside the picture")
                << w.finish() << QVector<Probe> {{{200, 200}, Qt::white}};
    }
    // Tracing the turn: red at source (0, 0) lands in the corner at (300, 100), so the quadrant
    // around (250, 150); green moves along the source's x axis towards (300, 300), blue along its
    // y axis towards (100, 100).
    QTest::newRow("plgblt turns the bitmap") << emf400().add(mf::PLGBLT, plgBlt(false)).finish()
                                             << QVector<Probe> {{{250, 150}, Qt::red},
                                                                {{250, 250}, Qt::green},
                                                                {{150, 150}, Qt::blue},
                                                                {{150, 250}, Qt::black},
                                                                {{50, 50}, Qt::white}};
    // With the mask set only at top-left, the other three quadrants keep the white background.
    QTest::newRow("plgblt through its mask") << emf400().add(mf::PLGBLT, plgBlt(true)).finish()
                                             << QVector<Probe> {{{250, 150}, Qt::red},
                                                                {{250, 250}, Qt::white},
                                                                {{150, 150}, Qt::white},
                                                                {{150, 250}, Qt::white}};
    // Found by fuzzing: a source rectangle whose far corner lies past what
    // an int holds, off the bitmap or over it with a mask far away.
    QTest::newRow("plgblt from far off the bitmap")
            << emf400().add(mf::PLGBLT, plgBlt(false, {2000000000, 0, 2000000000, 2})).finish()
            << QVector<Probe> {{{200, 200}, Qt::white}};
    // The source's far edge is -2000000000 + 2000000002 = 2, so the rectangle does cover the
    // bitmap, while the mask is offset two billion units away.
    QTest::newRow("plgblt over the bitmap, its mask far away")
            << emf400().add(mf::PLGBLT,
                            plgBlt(true, {-2000000000, 0, 2000000002, 2}, 2000000000))
                       .finish()
            << QVector<Probe> {{{50, 50}, Qt::white}};
    // The foreground code SrcCopy applies where the mask is set, the left half (x 100..150), and
    // Dest leaves the right half white.
    QTest::newRow("maskblt: source where the mask is set")
            << emf400().add(mf::MASKBLT,
                            maskBlt(gdi::rop3::rop4(gdi::rop3::SrcCopy, gdi::rop3::Dest)))
                       .finish()
            << QVector<Probe> {{{120, 150}, Qt::red}, {{180, 150}, Qt::white}};
    // The two codes are swapped, so the red shows only in the right half.
    QTest::newRow("maskblt: source where the mask is clear")
            << emf400().add(mf::MASKBLT,
                            maskBlt(gdi::rop3::rop4(gdi::rop3::Dest, gdi::rop3::SrcCopy)))
                       .finish()
            << QVector<Probe> {{{120, 150}, Qt::white}, {{180, 150}, Qt::red}};
    {
        // Red, green and blue corners: each colour fades across the triangle.
        EmfWriter w = emf400();
        // Three vertices and one triangle over indices 0, 1 and 2, covering the picture's top-left
        // half.
        w.add(mf::GRADIENTFILL, le32s({0, 0, 0, 0, 3, 1, gdi::gradient::Triangle})
                                        + triVertex(0, 0, Qt::red) + triVertex(400, 0, Qt::green)
                                        + triVertex(0, 400, Qt::blue) + le32s({0, 1, 2}));
        // Midway along an edge, each end weighs about half: red and green give (128, 128, 0); near
        // the centroid (133, 133), each corner weighs a third: 255 / 3 = 85.
        QTest::newRow("gradient triangle") << w.finish()
                                           << QVector<Probe> {{{5, 5}, Qt::red},
                                                              {{390, 4}, Qt::green},
                                                              {{4, 390}, Qt::blue},
                                                              {{200, 4}, QColor(128, 128, 0)},
                                                              {{4, 200}, QColor(128, 0, 128)},
                                                              {{133, 133}, QColor(85, 85, 85)},
                                                              {{300, 300}, Qt::white}};
    }
}

void TestMetafileGdi::records()
{
    QFETCH(QByteArray, data);
    QFETCH(QVector<Probe>, probes);
    // An empty string means every probe matched its colour.
    const QString mismatch = drawingMismatch(data, probes);
    QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
}

// The origin is set before the brush is created, and a null-pen rectangle then covers the whole
// 400x400 picture with the pattern.
void TestMetafileGdi::brushOrigin()
{
    // An 8x8 pattern with one black pixel, tiled from the brush origin.
    QImage tile(8, 8, QImage::Format_RGB32);
    tile.fill(Qt::white);
    tile.setPixel(0, 0, qRgb(0, 0, 0));
    // With origin (2, 5) the black pixels move to x = 8k + 2, y = 8k + 5.
    for (const QPoint origin : {QPoint(0, 0), QPoint(2, 5)}) {
        EmfWriter w = emf400();
        w.add(mf::SETBRUSHORGEX, le32s({origin.x(), origin.y()}));
        constexpr int PatternFields = 16;
        // Pattern brush handle 1, its bitmap placed by withBitmaps at PatternFields.
        w.add(mf::CREATEDIBPATTERNBRUSHPT,
              withBitmaps(le32s({1, 0, 0, 0, 0, 0}), {PatternFields}, {dib24(tile)}));
        w.add(mf::SELECTOBJECT, le32s({1})).add(mf::SELECTOBJECT, le32s({NullPen}));
        w.add(mf::RECTANGLE, le32s({0, 0, 400, 400}));
        const QImage img = render(w.finish());
        // Both points are multiples of 8, so shifted by the origin each lands on a black tile
        // pixel, and the diagonal neighbour must stay white; 60 is the allowed colour tolerance.
        for (const QPoint at : {QPoint(80, 80), QPoint(160, 240)}) {
            QVERIFY2(near(img.pixel(at + origin), Qt::black, 60),
                     qPrintable(QStringLiteral("origin %1,%2").arg(origin.x()).arg(origin.y())));
            QVERIFY(near(img.pixel(at + origin + QPoint(1, 1)), Qt::white, 60));
        }
    }
}

// Generates main, which runs every private slot of TestMetafileGdi.
QTEST_MAIN(TestMetafileGdi)
#include "tst_metafilegdi.moc"
