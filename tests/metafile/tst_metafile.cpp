/*
 * Renders hand-built WMF and EMF byte streams through QImageReader and checks the result: which
 * format is found from content alone, the natural size and HimetricSize text, pixel colours at
 * chosen points for map modes, fills, pens, bitmaps, clipping, raster operations and embedded
 * pictures, where text ink lands for each alignment, and that damaged or oversized input ends in a
 * null image, a sane one, or painting stopped by its work budget. EmfWriter and WmfWriter build
 * the records, render() decodes them, and near() and inkBounds() judge the pixels. initTestCase
 * registers the built-in formats before any reader is made. The last test goes through
 * decodePicture with a file instead.
 */
#include "hostilepictures.h"
#include "metafilewriter.h"
#include "pictures/builtinformats.h"
#include "pictures/decodedpicture.h"
#include "pictures/metafile/emf/emfrecordtypes.h"
#include "pictures/metafile/gdi/gdiconstants.h"
#include "pictures/metafile/wmf/wmfrecordtypes.h"
#include "pictures/painttarget.h"

#include <QBuffer>
#include <QImageReader>
#include <QTemporaryDir>
#include <QTest>

using namespace testmf;
namespace mf = metafile;
namespace wmf = metafile::wmf;
namespace gdi = metafile::gdi;

namespace {

// EMF test pictures: 400x400 device pixels (4 per mm) in a 100 mm frame,
// rendered at 400x400 so one device pixel is one picture pixel.
EmfWriter emf400()
{
    // The frame's second corner is inclusive: 9999 hundredths of a millimetre give a 10000-unit,
    // 100 mm frame, as the naturalSize rows with 2539 -> 2540 also expect.
    return EmfWriter(QRect(0, 0, 400, 400), QRect(QPoint(0, 0), QPoint(9999, 9999)));
}

// No file name is given, so QImageReader must pick the handler from the bytes alone. The format is
// read before read(), and a failed read gives a null QImage, which callers test for.
QImage render(const QByteArray &data, QSize scaled = QSize(), QByteArray *format = nullptr)
{
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    if (scaled.isValid())
        reader.setScaledSize(scaled);
    if (format)
        *format = reader.format();
    return reader.read();
}

// Solid brush and no pen: shapes come out as exact filled areas.
void emfSolidBrush(EmfWriter &w, int handle, QColor color)
{
    // Selecting the stock null pen, marked by the stock flag bit, keeps an outline from adding
    // pixels around each shape.
    w.add(mf::CREATEBRUSHINDIRECT, le32s({handle, gdi::brush::Solid, colorRef(color), 0}));
    w.add(mf::SELECTOBJECT, le32s({handle}));
    w.add(mf::SELECTOBJECT, le32s({gdi::stock::Flag | gdi::stock::NullPen}));
}

QByteArray utf16(const QString &s)
{
    QByteArray out;
    for (QChar c : s)
        out += le16s({c.unicode()});
    return out;
}

void emfFont(EmfWriter &w, int handle, int height, const QString &face)
{
    // The face field is padded with zeros to 64 bytes, 32 UTF-16 units, so the face must fit in
    // that.
    QByteArray name = utf16(face);
    name.append(QByteArray(64 - name.size(), 0));
    w.add(mf::EXTCREATEFONTINDIRECTW,
          le32s({handle, height, 0, 0, 0, gdi::weight::Normal}) + QByteArray(8, 0) + name);
    w.add(mf::SELECTOBJECT, le32s({handle}));
}

void emfTextOut(EmfWriter &w, QPoint at, const QString &text, const QVector<int> &dx = {})
{
    // The string is padded to a multiple of 4 bytes: "HHHH" (n = 4) takes 8 bytes, and 3
    // characters would take 6 rounded up to 8. The string starts at offset 76 of the body, and the
    // dx array follows it at 76 + stringBytes (84 for "HHHH"); an offset of 0 says there is no dx
    // array.
    const int n = int(text.size());
    const int stringBytes = (2 * n + 3) & ~3;
    QByteArray body = le32s({0, 0, -1, -1, 1}) + floats({1, 1})
                      + le32s({at.x(), at.y(), n, 76, 0, 0, 0, -1, -1})
                      + le32s({dx.isEmpty() ? 0 : 76 + stringBytes});
    QByteArray str = utf16(text);
    str.append(QByteArray(stringBytes - str.size(), 0));
    body += str;
    for (int d : dx)
        body += le32s({d});
    w.add(mf::EXTTEXTOUTW, body);
}

// Only red, green and blue are compared; alpha is ignored. The default tolerance of 40 per channel
// absorbs anti-aliasing at shape edges.
bool near(QRgb a, QColor b, int tolerance = 40)
{
    return qAbs(qRed(a) - b.red()) <= tolerance && qAbs(qGreen(a) - b.green()) <= tolerance
           && qAbs(qBlue(a) - b.blue()) <= tolerance;
}

// Dark means a grey level below 128, so the anti-aliased fringe of glyphs is mostly left out. An
// image with no dark pixel gives an empty QRect, which callers check.
QRect inkBounds(const QImage &img)
{
    QRect r;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (qGray(img.pixel(x, y)) < 128)
                r |= QRect(x, y, 1, 1);
    return r;
}

// One pixel to sample and the colour it must be near.
struct Probe
{
    QPoint at;
    QColor color;
};

} // namespace

// Registered so that a list of probes can be a QTest column.
Q_DECLARE_METATYPE(QVector<Probe>)

class TestMetafile : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Registers the EMF and WMF handlers once, before any QImageReader in the slots below is
    // created.
    void initTestCase() { registerBuiltInImageFormats(); }

    void detectsByContent_data();
    void detectsByContent();
    void naturalSize_data();
    void naturalSize();
    void scaledRenderingStaysSharp();
    void penWidthAtScale_data();
    void penWidthAtScale();
    void drawing_data();
    void drawing();
    void textAlignment_data();
    void textAlignment();
    void rotatedText();
    void malformedFiles_data();
    void malformedFiles();
    void paintingWorkIsBudgeted_data();
    void paintingWorkIsBudgeted();
    void hugePageShownAtNaturalSize();
};

void TestMetafile::detectsByContent_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QByteArray>("format");
    // Rows with an empty format expect no handler at all. The placeable row with a broken header
    // behind its key is still detected as WMF, but drawing.detectsByContent then demands a null
    // image because its tag contains "damaged".
    QTest::newRow("emf") << emf400().finish() << QByteArray("emf");
    QTest::newRow("placeable wmf")
            << WmfWriter(QRect(0, 0, 100, 100), 96).finish() << QByteArray("wmf");
    QTest::newRow("bare wmf") << WmfWriter().add(wmf::SETWINDOWEXT, {100, 100}).finish()
                              << QByteArray("wmf");
    QTest::newRow("placeable key, damaged header behind it")
            << WmfWriter(QRect(0, 0, 100, 100), 96).finish().replace(24, 2, "\x07\x00")
            << QByteArray("wmf");
    QTest::newRow("emf without signature")
            << emf400().finish().replace(40, 4, "XXXX") << QByteArray();
    QTest::newRow("wmf with wrong header size")
            << WmfWriter().finish().replace(2, 1, "\x0A") << QByteArray();
}

void TestMetafile::detectsByContent()
{
    QFETCH(QByteArray, data);
    QFETCH(QByteArray, format);
    QByteArray detected;
    const QImage img = render(data, QSize(), &detected);
    QCOMPARE(detected, format);
    // The check is keyed on the row tag, so renaming a "damaged" row drops the null-image check.
    if (format.isEmpty() || QByteArray(QTest::currentDataTag()).contains("damaged"))
        QVERIFY(img.isNull());
}

void TestMetafile::naturalSize_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QSize>("pixels");
    QTest::addColumn<QString>("himetric");

    // Frame 0..2539 inclusive is 2540 hundredths of a millimetre, one inch, so 96 pixels at 96 per
    // inch; 0..1904 is 1905, three quarters of an inch, 72 pixels. The corners may come in either
    // order or round a negative origin.
    QTest::newRow("emf frame, inclusive")
            << EmfWriter(QRect(0, 0, 100, 100), QRect(QPoint(0, 0), QPoint(2539, 1904))).finish()
            << QSize(96, 72) << "2540x1905";
    QTest::newRow("emf frame upside down")
            << EmfWriter(QRect(0, 0, 100, 100), QRect(QPoint(2539, 1904), QPoint(0, 0))).finish()
            << QSize(96, 72) << "2540x1905";
    QTest::newRow("emf frame with negative origin")
            << EmfWriter(QRect(0, 0, 100, 100), QRect(QPoint(-1270, -1270), QPoint(1269, 1269)))
                       .finish()
            << QSize(96, 96) << "2540x2540";
    // Empty frame: bounds of 100 device pixels at 4 pixels per mm = 25 mm.
    QTest::newRow("emf empty frame uses bounds")
            << EmfWriter(QRect(0, 0, 100, 200), QRect(QPoint(0, 0), QPoint(0, 0))).finish()
            << QSize(94, 189) << "2500x5000";
    QTest::newRow("emf absurd frame uses bounds")
            << EmfWriter(QRect(0, 0, 100, 100), QRect(QPoint(0, 0), QPoint(2000000000, 10)))
                       .finish()
            << QSize(94, 94) << "2500x2500";

    // Placeable sizes are the box in units divided by units per inch: 1440 x 720 at 1440 per inch
    // is 1 x 0.5 inch, 96 x 48 pixels. The box's offset does not count, only its size, so 2540 x
    // 5080 at 2540 per inch gives 96 x 192.
    QTest::newRow("placeable, 1440 per inch")
            << WmfWriter(QRect(0, 0, 1440, 720), 1440).finish() << QSize(96, 48) << "2540x1270";
    QTest::newRow("placeable, 1000 per inch")
            << WmfWriter(QRect(0, 0, 1000, 500), 1000).finish() << QSize(96, 48) << "2540x1270";
    QTest::newRow("placeable, 2540 per inch, offset box")
            << WmfWriter(QRect(100, 200, 2540, 5080), 2540).finish() << QSize(96, 192)
            << "2540x5080";
    QTest::newRow("placeable, 72 per inch")
            << WmfWriter(QRect(0, 0, 72, 36), 72).finish() << QSize(96, 48) << "2540x1270";
    // An inch value of 0 is expected to give the same 96 x 96 as 1440 per inch would.
    QTest::newRow("placeable, inch 0 means 1440")
            << WmfWriter(QRect(0, 0, 1440, 1440), 0).finish() << QSize(96, 96) << "2540x2540";
    // GDI+ pads the placeable header with a zero word before the standard one.
    QTest::newRow("placeable, padded to 24 bytes")
            << WmfWriter(QRect(0, 0, 1440, 720), 1440).finish().insert(22, 2, '\0') << QSize(96, 48)
            << "2540x1270";

    // Without a placeable header one unit is one pixel (but for equation
    // pictures in twips, which the bounds scan's tests cover).
    QTest::newRow("bare wmf with window extent") << WmfWriter()
                                                            .add(wmf::SETWINDOWORG, {10, 20})
                                                            .add(wmf::SETWINDOWEXT, {144, 288})
                                                            .finish()
                                                 << QSize(288, 144) << "7620x3810";
    QTest::newRow("bare wmf with negative window extent")
            << WmfWriter().add(wmf::SETWINDOWEXT, {-144, 288}).finish() << QSize(288, 144)
            << "7620x3810";
    // With no window extent the size comes from what is drawn: the rectangle's far corner, written
    // bottom first, reaches x 72 and y 144.
    QTest::newRow("bare wmf without window: drawing bounds")
            << WmfWriter().add(wmf::RECTANGLE, {144, 72, 0, 0}).add(wmf::LINETO, {144, 72}).finish()
            << QSize(72, 144) << "1905x3810";
}

void TestMetafile::naturalSize()
{
    QFETCH(QByteArray, data);
    QFETCH(QSize, pixels);
    QFETCH(QString, himetric);
    // The reader is asked for size() and the HimetricSize text before read(), and the decoded
    // image must then have the same size.
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    QCOMPARE(reader.size(), pixels);
    QCOMPARE(reader.text(QStringLiteral("HimetricSize")), himetric);
    const QImage image = reader.read();
    QCOMPARE(image.size(), pixels);
}

void TestMetafile::scaledRenderingStaysSharp()
{
    // A one-unit black stripe in a 1000-unit picture, drawn at 2000 pixels:
    // two pixels wide and solid, not a blurred enlargement.
    WmfWriter w(QRect(0, 0, 1000, 1000), 1000);
    w.add(wmf::CREATEBRUSHINDIRECT, {gdi::brush::Solid, 0, 0, 0})
            .add(wmf::SELECTOBJECT, {0}); // black brush
    w.add(wmf::CREATEPENINDIRECT, {gdi::pen::Null, 0, 0, 0, 0})
            .add(wmf::SELECTOBJECT, {1}); // null pen
    // At 2 pixels a unit the stripe covers x 1000 and 1001; pixels 997 and 1004 lie 3 away on
    // either side and must be white, so there is no blur around it.
    w.add(wmf::RECTANGLE, {1000, 501, 0, 500}); // x 500..501
    const QImage img = render(w.finish(), QSize(2000, 2000));
    QCOMPARE(img.size(), QSize(2000, 2000));
    QVERIFY(near(img.pixel(1000, 500), Qt::black, 10));
    QVERIFY(near(img.pixel(1001, 500), Qt::black, 10));
    QVERIFY(near(img.pixel(997, 500), Qt::white, 10));
    QVERIFY(near(img.pixel(1004, 500), Qt::white, 10));
}

void TestMetafile::penWidthAtScale_data()
{
    QTest::addColumn<int>("penWidth"); // logical units
    QTest::addColumn<int>("scale");
    QTest::addColumn<int>("pixels"); // rows or columns the line covers, solid

    // Width 0 is one pixel at every scale; wider pens scale with the picture.
    QTest::newRow("width 0, 1x") << 0 << 1 << 1;
    QTest::newRow("width 0, 3x") << 0 << 3 << 1;
    QTest::newRow("width 1, 1x") << 1 << 1 << 1;
    QTest::newRow("width 1, 3x") << 1 << 3 << 3;
    QTest::newRow("width 2, 3x") << 2 << 3 << 6;
}

void TestMetafile::penWidthAtScale()
{
    QFETCH(int, penWidth);
    QFETCH(int, scale);
    QFETCH(int, pixels);
    // One unit is one pixel at 1x: a horizontal line at y 50, a vertical
    // one at x 30.
    WmfWriter w(QRect(0, 0, 100, 100), 96);
    // MOVETO and LINETO take y before x here, so {50, 10} to {50, 90} is the horizontal line at y
    // 50.
    w.add(wmf::CREATEPENINDIRECT, {gdi::pen::Solid, penWidth, 0, 0, 0}).add(wmf::SELECTOBJECT, {0});
    w.add(wmf::MOVETO, {50, 10}).add(wmf::LINETO, {50, 90});
    w.add(wmf::MOVETO, {10, 30}).add(wmf::LINETO, {90, 30});
    const QImage img = render(w.finish(), QSize(100, 100) * scale);
    QCOMPARE(img.size(), QSize(100, 100) * scale);
    // Pixels the line touches at all, and those it covers in full.
    const auto across = [&](bool rows) {
        int touched = 0, solid = 0;
        for (int i = 0; i < 100 * scale; ++i) {
            const int gray = qGray(rows ? img.pixel(70 * scale, i) : img.pixel(i, 70 * scale));
            touched += gray < 250;
            solid += gray < 40;
        }
        return QPair<int, int>(touched, solid);
    };
    QCOMPARE(across(true), qMakePair(pixels, pixels));
    QCOMPARE(across(false), qMakePair(pixels, pixels));
}

void TestMetafile::drawing_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QVector<Probe>>("probes");
    const QSize s400(400, 400);

    {
        // The window 1000..1200 fills the 100-unit placeable box.
        WmfWriter w(QRect(0, 0, 100, 100), 96);
        w.add(wmf::SETMAPMODE, {gdi::mapmode::Anisotropic})
                .add(wmf::SETWINDOWORG, {1000, 1000})
                .add(wmf::SETWINDOWEXT, {200, 200});
        w.add(wmf::CREATEBRUSHINDIRECT, {gdi::brush::Solid, 0, 0, 0})
                .add(wmf::SELECTOBJECT, {0})
                .add(wmf::CREATEPENINDIRECT, {gdi::pen::Null, 0, 0, 0, 0})
                .add(wmf::SELECTOBJECT, {1});
        // Window units 1000..1100 are half of the 200-unit window, so the rectangle maps to 0..50
        // of the 100-pixel box, the top-left quarter.
        w.add(wmf::RECTANGLE, {1100, 1100, 1000, 1000});
        QTest::newRow("wmf window maps onto the box")
                << w.finish() << QSize(100, 100)
                << QVector<Probe> {
                           {{25, 25}, Qt::black}, {{75, 75}, Qt::white}, {{75, 25}, Qt::white}};
    }
    {
        // Window 0..100 y-up onto a viewport of the whole picture.
        EmfWriter w = emf400();
        w.add(mf::SETMAPMODE, le32s({gdi::mapmode::Anisotropic}))
                .add(mf::SETWINDOWEXTEX, le32s({100, -100}))
                .add(mf::SETWINDOWORGEX, le32s({0, 100}));
        w.add(mf::SETVIEWPORTEXTEX, le32s({400, 400})).add(mf::SETVIEWPORTORGEX, le32s({0, 0}));
        emfSolidBrush(w, 1, Qt::black);
        // With window extent -100 and origin 100 on y, logical y 0 lands on device y 400 and y 50
        // on 200, so the rectangle covers x 0..200, y 200..400.
        w.add(mf::RECTANGLE, le32s({0, 0, 50, 50})); // bottom-left quarter once y goes up
        QTest::newRow("emf anisotropic, y up")
                << w.finish() << s400
                << QVector<Probe> {{{100, 300}, Qt::black}, {{100, 100}, Qt::white}};
    }
    {
        // MM_LOMETRIC: 0.1 mm units, y up; 4 device pixels per mm.
        EmfWriter w = emf400();
        w.add(mf::SETMAPMODE, le32s({gdi::mapmode::LoMetric}))
                .add(mf::SETVIEWPORTORGEX, le32s({0, 400}));
        emfSolidBrush(w, 1, Qt::black);
        // The viewport origin at device y 400 puts logical y 0 at the bottom, and 250 units of 0.1
        // mm at 4 pixels per mm is 100 pixels.
        w.add(mf::RECTANGLE, le32s({0, 0, 250, 250})); // 25 mm = 100 px, up from the bottom
        QTest::newRow("emf lometric")
                << w.finish() << s400
                << QVector<Probe> {
                           {{50, 350}, Qt::black}, {{150, 350}, Qt::white}, {{50, 250}, Qt::white}};
    }
    {
        WmfWriter w(QRect(0, 0, 400, 400), 96);
        // WMF parameters are 16 bits, so the COLORREF is written as its low word then its high
        // word.
        w.add(wmf::CREATEBRUSHINDIRECT,
              {gdi::brush::Solid, int(colorRef(Qt::red) & 0xFFFF), int(colorRef(Qt::red) >> 16), 0})
                .add(wmf::SELECTOBJECT, {0});
        w.add(wmf::CREATEPENINDIRECT, {gdi::pen::Null, 0, 0, 0, 0}).add(wmf::SELECTOBJECT, {1});
        // Polygon points go x then y: a triangle with its apex at (200, 20) and base along y 380.
        // Probe (200, 300) is inside, (30, 30) and (370, 100) outside its slanted sides.
        w.add(wmf::POLYGON, {3, 200, 20, 380, 380, 20, 380});
        QTest::newRow("filled polygon")
                << w.finish() << s400
                << QVector<Probe> {
                           {{200, 300}, Qt::red}, {{30, 30}, Qt::white}, {{370, 100}, Qt::white}};
    }
    {
        // Alternate fill leaves the inner square of a poly-polygon empty.
        WmfWriter w(QRect(0, 0, 400, 400), 96);
        w.add(wmf::CREATEBRUSHINDIRECT, {gdi::brush::Solid, 0, 0xFF, 0})
                .add(wmf::SELECTOBJECT, {0})
                .add(wmf::CREATEPENINDIRECT, {gdi::pen::Null, 0, 0, 0, 0})
                .add(wmf::SELECTOBJECT, {1});
        // Two polygons of 4 points each: the outer 0..400 square and an inner 100..300 square.
        w.add(wmf::POLYPOLYGON,
              {2, 4, 4, 0, 0, 400, 0, 400, 400, 0, 400, 100, 100, 300, 100, 300, 300, 100, 300});
        QTest::newRow("poly-polygon, alternate")
                << w.finish() << s400
                << QVector<Probe> {{{50, 50}, Qt::blue}, {{200, 200}, Qt::white}};
        // The writer is reused, so this row's picture holds the alternate fill and then the same
        // shapes filled again with winding over it, which turns the inner square blue.
        w.add(wmf::SETPOLYFILLMODE, {gdi::polyfill::Winding});
        w.add(wmf::POLYPOLYGON,
              {2, 4, 4, 0, 0, 400, 0, 400, 400, 0, 400, 100, 100, 300, 100, 300, 300, 100, 300});
        QTest::newRow("poly-polygon, winding")
                << w.finish() << s400
                << QVector<Probe> {{{50, 50}, Qt::blue}, {{200, 200}, Qt::blue}};
    }
    {
        // Geometric pen, 10 units wide, PS_DASH with flat ends: 30 on, 10 off.
        EmfWriter w = emf400();
        w.add(mf::EXTCREATEPEN,
              le32s({1, 0, 0, 0, 0, gdi::pen::Geometric | gdi::pen::EndCapFlat | gdi::pen::Dash, 10,
                     0, colorRef(Qt::black), 0, 0}));
        w.add(mf::SELECTOBJECT, le32s({1}));
        // Dashes of 30 on and 10 off from x 0 put ink at 0..30 and 40..70 and gaps at 30..40 and
        // 70..80, matching the probes at 15, 35, 55 and 75. A 10-unit pen centred on y 100 covers
        // about 95..105, so (15, 108) must be white.
        w.add(mf::MOVETOEX, le32s({0, 100})).add(mf::LINETO, le32s({400, 100}));
        QTest::newRow("dashed extended pen") << w.finish() << s400
                                             << QVector<Probe> {{{15, 100}, Qt::black},
                                                                {{35, 100}, Qt::white},
                                                                {{55, 100}, Qt::black},
                                                                {{15, 108}, Qt::white},
                                                                {{75, 100}, Qt::white}};
    }
    {
        // A 2x2 bitmap stretched over the picture: the first stored row is
        // the bottom one.
        QImage tiny(2, 2, QImage::Format_RGB32);
        tiny.setPixel(0, 0, qRgb(255, 0, 0));
        tiny.setPixel(1, 0, qRgb(0, 255, 0));
        tiny.setPixel(0, 1, qRgb(0, 0, 255));
        tiny.setPixel(1, 1, qRgb(0, 0, 0));
        WmfWriter w(QRect(0, 0, 400, 400), 96);
        // The DIB is stretched over the whole 400 x 400 picture, one source pixel to each 200 x
        // 200 quarter, which the four probes sample at their centres.
        w.addRaw(wmf::STRETCHDIB, le32s({gdi::rop3::SrcCopy})
                                          + le16s({0, 2, 2, 0, 0, 400, 400, 0, 0}) + dib24(tiny));
        QTest::newRow("stretched dib") << w.finish() << s400
                                       << QVector<Probe> {{{100, 100}, Qt::red},
                                                          {{300, 100}, Qt::green},
                                                          {{100, 300}, Qt::blue},
                                                          {{300, 300}, Qt::black}};
    }
    {
        EmfWriter w = emf400();
        emfSolidBrush(w, 1, Qt::blue);
        w.add(mf::BEGINPATH, {}).add(mf::MOVETOEX, le32s({100, 100}));
        // After the move to (100, 100) the three points close a square 100..300, filled and not
        // stroked by FILLPATH.
        w.add(mf::POLYLINETO16, le32s({0, 0, 0, 0, 3}) + le16s({300, 100, 300, 300, 100, 300}));
        w.add(mf::CLOSEFIGURE, {}).add(mf::ENDPATH, {}).add(mf::FILLPATH, le32s({0, 0, 400, 400}));
        QTest::newRow("path fill") << w.finish() << s400
                                   << QVector<Probe> {{{200, 200}, Qt::blue},
                                                      {{110, 290}, Qt::blue},
                                                      {{50, 50}, Qt::white},
                                                      {{350, 200}, Qt::white}};
    }
    {
        EmfWriter w = emf400();
        // Scale 2 and offset (100, 50) put the first rectangle at x 100..200, y 50..150, which
        // probe (150, 100) samples.
        w.add(mf::SETWORLDTRANSFORM, floats({2, 0, 0, 2, 100, 50}));
        emfSolidBrush(w, 1, Qt::red);
        w.add(mf::RECTANGLE, le32s({0, 0, 50, 50}));
        // Left-multiplied: a further 100 units right in the scaled space.
        w.add(mf::MODIFYWORLDTRANSFORM,
              floats({1, 0, 0, 1, 50, 0}) + le32s({gdi::mwt::LeftMultiply}));
        // Translating by 50 before the existing scale gives x' = 2 * (x + 50) + 100 = 2x + 200, so
        // x 0..10, y 60..70 maps to x 200..220, y 170..190, where probe (210, 180) is red and
        // (150, 180) stays white.
        w.add(mf::RECTANGLE, le32s({0, 60, 10, 70}));
        QTest::newRow("world transform") << w.finish() << s400
                                         << QVector<Probe> {{{150, 100}, Qt::red},
                                                            {{50, 25}, Qt::white},
                                                            {{210, 100}, Qt::white},
                                                            {{210, 180}, Qt::red},
                                                            {{150, 180}, Qt::white}};
    }
    {
        EmfWriter w = emf400();
        emfSolidBrush(w, 1, Qt::black);
        // The clip becomes the 100..300 square minus the 150..250 square, so the full-picture
        // rectangle only shows between the two.
        w.add(mf::INTERSECTCLIPRECT, le32s({100, 100, 300, 300}))
                .add(mf::EXCLUDECLIPRECT, le32s({150, 150, 250, 250}));
        w.add(mf::RECTANGLE, le32s({0, 0, 400, 400}));
        QTest::newRow("intersect and exclude clip") << w.finish() << s400
                                                    << QVector<Probe> {{{50, 50}, Qt::white},
                                                                       {{120, 120}, Qt::black},
                                                                       {{200, 200}, Qt::white},
                                                                       {{350, 350}, Qt::white}};
    }
    {
        // Region clip in device units, then a saved and restored clip.
        EmfWriter w = emf400();
        emfSolidBrush(w, 1, Qt::black);
        // A region of one rectangle covering the left half, 0..200 by 0..400, copied in as the
        // clip.
        w.add(mf::EXTSELECTCLIPRGN, le32s({48, gdi::rgn::Copy})
                                            + le32s({32, 1, 1, 16, 0, 0, 200, 400})
                                            + le32s({0, 0, 200, 400}));
        w.add(mf::SAVEDC, {});
        w.add(mf::INTERSECTCLIPRECT, le32s({0, 0, 100, 100}));
        // Restoring to the previous save must undo the 0..100 intersection, so (50, 50) is black
        // while (300, 300), outside the region, stays white.
        w.add(mf::RESTOREDC, le32s({-1}));
        w.add(mf::RECTANGLE, le32s({0, 0, 400, 400}));
        QTest::newRow("region clip, restored after save")
                << w.finish() << s400
                << QVector<Probe> {
                           {{150, 300}, Qt::black}, {{300, 300}, Qt::white}, {{50, 50}, Qt::black}};
    }
    {
        // R2_XORPEN: white over black gives white, white over white black.
        WmfWriter w(QRect(0, 0, 400, 400), 96);
        w.add(wmf::CREATEBRUSHINDIRECT, {gdi::brush::Solid, 0, 0, 0})
                .add(wmf::SELECTOBJECT, {0})
                .add(wmf::CREATEPENINDIRECT, {gdi::pen::Null, 0, 0, 0, 0})
                .add(wmf::SELECTOBJECT, {1});
        // With parameters written bottom, right, top, left, this black rectangle is the left half.
        w.add(wmf::RECTANGLE, {400, 200, 0, 0});
        // White is drawn with XOR over the top half: over black it gives white at (100, 100), over
        // white black at (300, 100), and the bottom half keeps its first colours.
        w.add(wmf::CREATEBRUSHINDIRECT, {gdi::brush::Solid, 0xFFFF, 0xFF, 0})
                .add(wmf::SELECTOBJECT, {2})
                .add(wmf::SETROP2, {gdi::rop2::XorPen});
        w.add(wmf::RECTANGLE, {200, 400, 0, 0});
        QTest::newRow("xor raster operation") << w.finish() << s400
                                              << QVector<Probe> {{{100, 100}, Qt::white},
                                                                 {{300, 100}, Qt::black},
                                                                 {{100, 300}, Qt::black},
                                                                 {{300, 300}, Qt::white}};
    }
    {
        // PALETTEINDEX(1) through a selected palette of blue and red.
        WmfWriter w(QRect(0, 0, 400, 400), 96);
        w.add(wmf::CREATEPALETTE, {gdi::palette::Version, 2, 0x0000, 0x00FF, 0x00FF, 0x0000})
                .add(wmf::SELECTPALETTE, {0});
        // The two colour words form 0x01000001: the high byte marks a palette index, and the low
        // word picks entry 1.
        w.add(wmf::CREATEBRUSHINDIRECT, {gdi::brush::Solid, 0x0001, 0x0100, 0})
                .add(wmf::SELECTOBJECT, {1})
                .add(wmf::CREATEPENINDIRECT, {gdi::pen::Null, 0, 0, 0, 0})
                .add(wmf::SELECTOBJECT, {2});
        w.add(wmf::RECTANGLE, {400, 400, 0, 0});
        QTest::newRow("palette index colour")
                << w.finish() << s400 << QVector<Probe> {{{200, 200}, Qt::red}};
    }
    {
        // A converter's EMF with no drawing of its own but the original
        // WMF in a comment: the WMF fills the frame.
        WmfWriter inner;
        inner.add(wmf::SETWINDOWEXT, {100, 100});
        inner.add(wmf::CREATEBRUSHINDIRECT,
                  {gdi::brush::Solid, int(colorRef(Qt::red) & 0xFFFF), 0, 0})
                .add(wmf::SELECTOBJECT, {0});
        inner.add(wmf::CREATEPENINDIRECT, {gdi::pen::Null, 0, 0, 0, 0}).add(wmf::SELECTOBJECT, {1});
        inner.add(wmf::RECTANGLE, {50, 100, 0, 0});
        const QByteArray embedded = inner.finish();
        EmfWriter w = emf400();
        // The EMF has no drawing records of its own, only this comment wrapping the WMF bytes, so
        // any red must come from the embedded picture.
        w.add(mf::GDICOMMENT,
              le32s({embedded.size() + 24, mf::emf::CommentPublic, mf::emf::CommentWindowsMetafile,
                     wmf::Version300, 0, 0, embedded.size()})
                      + embedded);
        QTest::newRow("wmf inside an emf comment")
                << w.finish() << s400
                << QVector<Probe> {{{200, 100}, Qt::red}, {{200, 300}, Qt::white}};
    }
    {
        WmfWriter w(QRect(0, 0, 400, 400), 96);
        w.add(wmf::CREATEBRUSHINDIRECT, {gdi::brush::Solid, 0, 0, 0})
                .add(wmf::SELECTOBJECT, {0})
                .add(wmf::CREATEPENINDIRECT, {gdi::pen::Null, 0, 0, 0, 0})
                .add(wmf::SELECTOBJECT, {1});
        // Written bottom, right, top, left: the clip is the 100..300 square, so only its inside
        // turns black.
        w.add(wmf::INTERSECTCLIPRECT, {300, 300, 100, 100});
        w.add(wmf::RECTANGLE, {400, 400, 0, 0});
        QTest::newRow("wmf intersect clip")
                << w.finish() << s400
                << QVector<Probe> {{{50, 50}, Qt::white}, {{200, 200}, Qt::black}};
    }
}

void TestMetafile::drawing()
{
    QFETCH(QByteArray, data);
    QFETCH(QSize, size);
    QFETCH(QVector<Probe>, probes);
    const QImage img = render(data, size);
    // The first probe outside tolerance fails the row, printing its position, the colour found as
    // six hex digits and the colour expected.
    QCOMPARE(img.size(), size);
    for (const Probe &p : probes) {
        const QRgb got = img.pixel(p.at);
        if (!near(got, p.color))
            QFAIL(qPrintable(QStringLiteral("pixel (%1,%2) is #%3, expected %4")
                                     .arg(p.at.x())
                                     .arg(p.at.y())
                                     .arg(got & 0xFFFFFF, 6, 16, QLatin1Char('0'))
                                     .arg(p.color.name())));
    }
}

void TestMetafile::textAlignment_data()
{
    QTest::addColumn<int>("align");
    QTest::addColumn<QVector<int>>("dx");
    namespace ta = gdi::ta;
    QTest::newRow("left top") << int(ta::Left | ta::Top) << QVector<int>();
    QTest::newRow("centre baseline") << int(ta::Center | ta::Baseline) << QVector<int>();
    QTest::newRow("right bottom") << int(ta::Right | ta::Bottom) << QVector<int>();
    // Each character is advanced 60 pixels instead of its natural width.
    QTest::newRow("left baseline, wide dx")
            << int(ta::Left | ta::Baseline) << QVector<int> {60, 60, 60, 60};
}

void TestMetafile::rotatedText()
{
    // Escapement 900: the text runs upwards from the reference point.
    EmfWriter w = emf400();
    QByteArray name;
    for (QChar c : QStringLiteral("Liberation Sans"))
        name += le16s({c.unicode()});
    name.append(QByteArray(64 - name.size(), 0));
    w.add(mf::EXTCREATEFONTINDIRECTW,
          le32s({1, -40, 0, 900, 900, gdi::weight::Normal}) + QByteArray(8, 0) + name)
            .add(mf::SELECTOBJECT, le32s({1}));
    w.add(mf::SETTEXTALIGN, le32s({gdi::ta::Baseline}))
            .add(mf::SETBKMODE, le32s({gdi::bkmode::Transparent}));
    emfTextOut(w, QPoint(200, 300), QStringLiteral("HHHH"));
    // Running upwards, the four letters make ink much taller than wide. The baseline stands along
    // x 200, so the ink must end within a couple of pixels to the left of it and start within
    // about one capital height of it, while its bottom stays just above y 300.
    const QRect ink = inkBounds(render(w.finish(), QSize(400, 400)));
    QVERIFY2(ink.height() > 2 * ink.width(),
             qPrintable(QStringLiteral("%1x%2").arg(ink.width()).arg(ink.height())));
    QVERIFY(ink.bottom() <= 302 && ink.bottom() > 290);
    QVERIFY(ink.right() <= 202 && ink.left() > 165);
}

void TestMetafile::textAlignment()
{
    QFETCH(int, align);
    QFETCH(QVector<int>, dx);
    const QPoint ref(200, 200);
    EmfWriter w = emf400();
    // A 40-pixel em, so the capital H is about 29 pixels tall, inside the 22..36 range checked
    // below.
    emfFont(w, 1, -40, QStringLiteral("Liberation Sans"));
    w.add(mf::SETTEXTALIGN, le32s({align})).add(mf::SETBKMODE, le32s({gdi::bkmode::Transparent}));
    emfTextOut(w, ref, QStringLiteral("HHHH"), dx);
    const QImage img = render(w.finish(), QSize(400, 400));
    const QRect ink = inkBounds(img);
    QVERIFY(!ink.isEmpty());
    // Capital H: about 0.72 em tall, no descent.
    QVERIFY2(ink.height() > 22 && ink.height() < 36, qPrintable(QString::number(ink.height())));
    // Each branch allows only the few pixels that glyph side bearings and rounding add. A
    // top-aligned H may start up to 14 pixels below the reference, for the gap above capitals; a
    // bottom-aligned one ends 2 to 16 pixels above it, leaving room for the font's descent.
    const quint32 h = align & gdi::ta::HorizontalMask, v = align & gdi::ta::VerticalMask;
    if (h == gdi::ta::Left)
        QVERIFY(ink.left() >= ref.x() && ink.left() < ref.x() + 8);
    else if (h == gdi::ta::Center)
        QVERIFY(qAbs(ink.center().x() - ref.x()) <= 3);
    else
        QVERIFY(ink.right() <= ref.x() && ink.right() > ref.x() - 8);
    if (v == gdi::ta::Top)
        QVERIFY(ink.top() >= ref.y() && ink.top() < ref.y() + 14);
    else if (v == gdi::ta::Baseline)
        QVERIFY(qAbs(ink.bottom() - ref.y()) <= 2);
    else
        QVERIFY(ink.bottom() < ref.y() - 2 && ink.bottom() > ref.y() - 16);
    // With four advances of 60 the last H starts at 180, so the ink must be wider than 195 but
    // narrower than 240; without dx four natural H widths stay under 160.
    if (!dx.isEmpty())
        QVERIFY2(ink.width() > 3 * 60 + 15 && ink.width() < 4 * 60,
                 qPrintable(QString::number(ink.width())));
    else
        QVERIFY(ink.width() < 4 * 40);
}

void TestMetafile::malformedFiles_data()
{
    // mayDraw false demands a null image; true allows either a null image or one with a positive
    // size, so those rows only demand that decoding ends with a sane result.
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<bool>("mayDraw");

    const QByteArray rect = le16s({200, 200, 0, 0});
    // addSized gives the record a declared size that differs from the bytes written; here 200
    // against three parameters, so the record runs past the end of the data.
    QTest::newRow("wmf truncated record") << WmfWriter(QRect(0, 0, 100, 100), 96)
                                                     .add(wmf::RECTANGLE, {50, 50, 0, 0})
                                                     .addSized(200, wmf::POLYGON, le16s({90, 1, 2}))
                                                     .finish(false)
                                          << true;
    QTest::newRow("wmf record size 0") << WmfWriter(QRect(0, 0, 100, 100), 96)
                                                  .add(wmf::RECTANGLE, {50, 50, 0, 0})
                                                  .addSized(0, wmf::RECTANGLE, rect)
                                                  .finish()
                                       << true;
    QTest::newRow("wmf polygon count past the end")
            << WmfWriter(QRect(0, 0, 100, 100), 96)
                       .add(wmf::POLYGON, {30000, 0, 0, 10, 10})
                       .add(wmf::POLYPOLYGON, {2, 30000, 3, 0, 0})
                       .finish()
            << true;
    QTest::newRow("wmf huge bitmap")
            << WmfWriter(QRect(0, 0, 100, 100), 96)
                       .addRaw(wmf::STRETCHDIB,
                               le32s({gdi::rop3::SrcCopy})
                                       + le16s({0, 30000, 30000, 0, 0, 100, 100, 0, 0})
                                       + le32s({40, 1000000, 1000000}) + le16s({1, 32})
                                       + le32s({0, 0, 0, 0, 0, 0}))
                       .finish()
            << true;
    {
        WmfWriter w(QRect(0, 0, 100, 100), 96);
        // 100000 saves then restores that reach one level back, far back, and to a positive index;
        // the rectangle after them must still be reachable.
        for (int i = 0; i < 100000; ++i)
            w.add(wmf::SAVEDC, {});
        w.add(wmf::RESTOREDC, {-1})
                .add(wmf::RESTOREDC, {-99999})
                .add(wmf::RESTOREDC, {32767})
                .add(wmf::RECTANGLE, {50, 50, 0, 0});
        QTest::newRow("wmf deep save stack") << w.finish() << true;
    }
    QTest::newRow("wmf object index out of range") << WmfWriter(QRect(0, 0, 100, 100), 96)
                                                              .add(wmf::SELECTOBJECT, {60000})
                                                              .add(wmf::DELETEOBJECT, {65535})
                                                              .add(wmf::SELECTCLIPREGION, {40000})
                                                              .add(wmf::FILLREGION, {7, 9})
                                                              .add(wmf::RECTANGLE, {50, 50, 0, 0})
                                                              .finish()
                                                   << true;
    // A box spanning the whole 16-bit range at 1 unit per inch must be refused outright rather
    // than drawn.
    QTest::newRow("wmf absurd picture size")
            << WmfWriter(QRect(-32768, -32768, 65535, 65535), 1).finish() << false;
    QTest::newRow("wmf header only, cut short")
            << WmfWriter(QRect(0, 0, 100, 100), 96).finish().left(30) << false;

    QTest::newRow("emf truncated record")
            << emf400().add(mf::RECTANGLE, le32s({0, 0, 50, 50}))
                       .addSized(4000, mf::POLYGON, le32s({0, 0, 0, 0, 100}))
                       .finish(false)
            << true;
    QTest::newRow("emf record size 0") << emf400().add(mf::RECTANGLE, le32s({0, 0, 50, 50}))
                                                  .addSized(0, mf::RECTANGLE, le32s({0, 0, 50, 50}))
                                                  .finish()
                                       << true;
    // Point and polygon counts far past the few bytes the records hold.
    QTest::newRow("emf point count past the end")
            << emf400().add(mf::POLYGON, le32s({0, 0, 0, 0, 0x40000000, 1, 2}))
                       .add(mf::POLYPOLYGON, le32s({0, 0, 0, 0, 2, 0x7FFFFFFF, 5, 5}))
                       .finish()
            << true;
    // A 1000000 x 1000000 bitmap header with only 16 bytes of pixels behind it.
    QTest::newRow("emf huge bitmap")
            << emf400().add(mf::STRETCHDIBITS, le32s({0, 0, 0, 0, 0, 0, 0, 0, 1000000, 1000000, 80,
                                                      40, 120, 16, 0, gdi::rop3::SrcCopy, 400, 400})
                                                       + le32s({40, 1000000, -1000000})
                                                       + le16s({1, 32}) + le32s({0, 0, 0, 0, 0, 0})
                                                       + QByteArray(16, '\xff'))
                       .finish()
            << true;
    {
        EmfWriter w = emf400();
        for (int i = 0; i < 50000; ++i)
            w.add(mf::SAVEDC, {});
        w.add(mf::RESTOREDC, le32s({-1}))
                .add(mf::RESTOREDC, le32s({-49999}))
                .add(mf::RESTOREDC, le32s({0x7FFFFFFF}))
                .add(mf::RECTANGLE, le32s({0, 0, 50, 50}));
        QTest::newRow("emf deep save stack") << w.finish() << true;
    }
    // Handles near or past the 32-bit limits, for select, delete and create alike, before an
    // ordinary rectangle.
    QTest::newRow("emf object index out of range")
            << emf400().add(mf::SELECTOBJECT, le32s({0x7FFFFFFF}))
                       .add(mf::DELETEOBJECT, le32s({0xFFFFFFFF}))
                       .add(mf::CREATEBRUSHINDIRECT, le32s({0x7FFFFFF0, gdi::brush::Solid, 0, 0}))
                       .add(mf::SELECTOBJECT, le32s({0x80000055}))
                       .add(mf::RECTANGLE, le32s({0, 0, 50, 50}))
                       .finish()
            << true;
    // Offsets in the text and bitmap records point far outside the record itself.
    QTest::newRow("emf offsets outside the record")
            << emf400().add(mf::EXTTEXTOUTW,
                            le32s({0, 0, 0, 0, 1}) + floats({1, 1})
                                    + le32s({0, 0, 1000, 0x7FFFFFF0, 0, 0, 0, 0, 0, 0x7FFFFFF0}))
                       .add(mf::BITBLT, le32s({0, 0, 0, 0, 0, 0, 10, 10, gdi::rop3::SrcCopy, 0, 0})
                                                + floats({1, 0, 0, 1, 0, 0})
                                                + le32s({0, 0, 0xFFFFFFF0, 40, 8, 0xFFFFFF00}))
                       .finish()
            << true;
    QTest::newRow("emf nan world transform")
            << emf400().add(mf::SETWORLDTRANSFORM, floats({std::numeric_limits<float>::quiet_NaN(),
                                                           0, 0, 1e38f, 1e38f, 0}))
                       .add(mf::RECTANGLE, le32s({0, 0, 50, 50}))
                       .finish()
            << true;
    // Found by fuzzing: a geometric pen 4e9 units wide made Qt's stroker
    // build round joins for seconds.
    QTest::newRow("emf pen wider than any picture")
            << emf400().add(mf::EXTCREATEPEN,
                            le32s({1, 0, 0, 0, 0, gdi::pen::Geometric, 0xFF000008, 0, 0xFF, 0, 0}))
                       .add(mf::SELECTOBJECT, le32s({1}))
                       .add(mf::ARC, le32s({0, 0, 200, 200, 200, 100, 100, 0}))
                       .add(mf::ELLIPSE, le32s({100, 100, 300, 250}))
                       .finish()
            << true;
    QTest::newRow("emf header cut short") << emf400().finish().left(60) << false;
    // A division by zero once: a grey ramp for a bitmap of 0 bits.
    QTest::newRow("wmf bitmap of 0 bits with palette colours")
            << hostile::wmfZeroBitBitmap() << true;
    // A double near 1e21 once converted to a 64-bit integer.
    QTest::newRow("emf header of 88 bytes with a huge frame") << hostile::emfHugeFrame() << false;
}

// Rendered at natural size; only the outcome's shape is checked, not its pixels.
void TestMetafile::malformedFiles()
{
    QFETCH(QByteArray, data);
    QFETCH(bool, mayDraw);
    const QImage img = render(data);
    if (!mayDraw)
        QVERIFY(img.isNull());
    else if (!img.isNull())
        QVERIFY(img.width() > 0 && img.height() > 0);
}

// A picture that asks for more painting than any real one stops being
// painted once its work budget is spent, strokes as much as fills; the green
// square drawn last tells whether painting went on to the end.
void TestMetafile::paintingWorkIsBudgeted_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<bool>("paintedToTheEnd");
    // Worked pair: one 8000-point polyline fits the budget and the green square appears; six such
    // polylines do not, and painting must stop before the square is drawn.
    QTest::newRow("one thick polyline of 8000 points")
            << hostile::wmfThickPolyline(8000, 400, 1, true) << true;
    QTest::newRow("six thick polylines of 8000 points")
            << hostile::wmfThickPolyline(8000, 400, 6, true) << false;
    QTest::newRow("thin polylines") << hostile::wmfThickPolyline(100, 1, 6, true) << true;
    QTest::newRow("20 hatched page-sized ellipses")
            << hostile::wmfHatchedEllipses(20, true) << true;
    QTest::newRow("2000 hatched page-sized ellipses")
            << hostile::wmfHatchedEllipses(2000, true) << false;
}

void TestMetafile::paintingWorkIsBudgeted()
{
    QFETCH(QByteArray, data);
    QFETCH(bool, paintedToTheEnd);
    // All rows are rendered at 540 x 540, and (20, 20) is sampled for the green square.
    const QImage img = render(data, QSize(540, 540));
    QVERIFY(!img.isNull());
    QCOMPARE(near(img.pixel(20, 20), Qt::green), paintedToTheEnd);
}

// A page of 12047 x 15591 pixels asked for at its natural size (pictures
// not reduced) is drawn, smaller than asked: the box enlarges it.
void TestMetafile::hugePageShownAtNaturalSize()
{
    // 4 device pixels a millimetre: the page is 12750 x 16500 of them, its
    // top-left quarter blue and its bottom-right one red.
    EmfWriter w(QRect(0, 0, 12750, 16500), QRect(QPoint(0, 0), QPoint(318743, 412511)));
    emfSolidBrush(w, 1, Qt::blue);
    w.add(mf::RECTANGLE, le32s({0, 0, 6375, 8250}));
    emfSolidBrush(w, 2, Qt::red);
    w.add(mf::RECTANGLE, le32s({6375, 8250, 12750, 16500}));
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("page.emf")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(w.finish());
    file.close();

    PaintTarget target;
    // reduce = false asks for the picture at its natural size.
    target.reduce = false;
    const DecodedPicture picture = decodePicture(file.fileName(), target);
    QVERIFY2(picture.ok(), qPrintable(picture.failure.detail));
    // The natural size is reported in full while the image itself stays within 4096 * 4096 pixels
    // with the page's aspect ratio to within 0.01.
    QCOMPARE(picture.pixelSize, QSize(12047, 15591));
    const QImage &img = picture.image;
    QVERIFY(qint64(img.width()) * img.height() <= qint64(4096) * 4096);
    QVERIFY2(std::abs(double(img.width()) / img.height() - 12047.0 / 15591) < 0.01,
             qPrintable(QStringLiteral("%1 x %2").arg(img.width()).arg(img.height())));
    // Sampling at quarter and three-quarter points shows the page is drawn scaled as a whole, not
    // cropped to its top-left corner.
    QVERIFY(near(img.pixel(img.width() / 4, img.height() / 4), Qt::blue));
    QVERIFY(near(img.pixel(img.width() * 3 / 4, img.height() * 3 / 4), Qt::red));
    QVERIFY(near(img.pixel(img.width() * 3 / 4, img.height() / 4), Qt::white));
}

QTEST_MAIN(TestMetafile)
#include "tst_metafile.moc"
