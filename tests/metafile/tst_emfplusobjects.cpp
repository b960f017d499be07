// Each EMF+ object reader on its own bytes: good objects give their value,
// damaged ones (cut short, counts past the data, absurd sizes) give the
// reason, and nothing is drawn.

#include "metafiletesting.h"
#include "pictures/metafile/emfplus/emfplusconstants.h"
#include "pictures/metafile/emfplus/objects/emfplusobject.h"
#include "plusgeomwriter.h"

#include <QTest>

using namespace testmf;
namespace mf = metafile;
namespace ep = metafile::emfplus;

namespace {

// Both colours are opaque ARGB words; the brush and pen checks compare against Red through
// QColor::fromRgba.
constexpr quint32 Red = 0xFFFF0000, Blue = 0xFF0000FF;
// Allowance handed to the readers that take a budget; each test copies it to a local, so one row's
// spending does not reach the next.
constexpr qint64 Budget = 1'000'000;

QByteArray cut(const QByteArray &data, qsizetype keep)
{
    // Keeps only the first keep bytes, to make objects that end partway through a field.
    return data.left(keep);
}

// A count field overwritten with a value past the data.
QByteArray withU32(QByteArray data, qsizetype at, quint32 value)
{
    // data is taken by value, so the caller's array is left as it was; the four bytes at at become
    // le32s's encoding of value.
    return data.replace(at, 4, le32s({value}));
}

// The row's expectation: an empty reason reads the value.
template<typename T> void checkRead(const mf::Parsed<T> &read, const QString &reason)
{
    // An empty reason means the row expects a value. Otherwise the read must fail and its reason
    // must contain the row's text, so rows give a fragment such as "cut short" instead of the
    // whole message. Both checks print the actual reason on failure.
    if (reason.isEmpty()) {
        QVERIFY2(read.ok(), qPrintable(read.reason()));
    } else {
        QVERIFY(!read.ok());
        QVERIFY2(read.reason().contains(reason), qPrintable(read.reason()));
    }
}

} // namespace

// Each _data slot fills rows that the slot of the same name reads back with QFETCH.
class TestEmfPlusObjects : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void path_data();
    void path();
    void brush_data();
    void brush();
    void pen_data();
    void pen();
    void region_data();
    void region();
    void image_data();
    void image();
    void font_data();
    void font();
    void stringFormat_data();
    void stringFormat();
};

void TestEmfPlusObjects::path_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<int>("elements");
    // The square's four corners plus the close are expected to read as 5 path elements.
    const QByteArray square = plusPolygonPath({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
    QTest::newRow("square") << square << QString() << 5;
    QTest::newRow("empty data") << QByteArray() << "header cut short" << 0;
    // The header holds three 4-byte words and the first point starts at offset 12, so 20 bytes
    // keep just one 8-byte point of the four the count promises.
    QTest::newRow("points cut short") << cut(square, 20) << "points cut short" << 0;
    QTest::newRow("types cut short") << cut(square, square.size() - 1) << "types cut short" << 0;
    // Offset 4 is the point count. 1000 points past the data are reported as cut short, but an
    // all-ones count must be turned away earlier as "too many".
    QTest::newRow("count past the data") << withU32(square, 4, 1000) << "cut short" << 0;
    QTest::newRow("absurd count") << withU32(square, 4, 0xFFFFFFFF) << "too many" << 0;
    QByteArray infinite = square;
    // Offset 12 is the first point's x coordinate.
    infinite.replace(12, 4, floats({std::numeric_limits<float>::infinity()}));
    QTest::newRow("point not finite") << infinite << "not finite" << 0;
    // Three relative points followed by three type bytes; with no close the path must have 3
    // elements.
    QTest::newRow("relative points")
            << le32s({ep::GraphicsVersion, 3, ep::PathRelative})
                       + relativePoints({{0, 0}, {100, 0}, {0, -100}}) + QByteArray(3, '\1')
            << QString() << 3;
    // One byte where three relative points are promised.
    QTest::newRow("relative points cut short")
            << le32s({ep::GraphicsVersion, 3, ep::PathRelative}) + QByteArray(1, '\x80')
            << "points cut short" << 0;
}

void TestEmfPlusObjects::path()
{
    QFETCH(QByteArray, data);
    QFETCH(QString, reason);
    QFETCH(int, elements);
    // The reader gets a ByteReader over the row's bytes; the element count is only checked when
    // the read succeeded.
    const mf::Parsed<mf::EmfPlusPath> read = mf::readEmfPlusPath(mf::ByteReader(data));
    checkRead(read, reason);
    if (read)
        QCOMPARE(read->path.elementCount(), elements);
}

void TestEmfPlusObjects::brush_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<int>("style");
    const QByteArray gradient
            = plusPathGradient(Red, {5, 5}, Blue, {{0, 0}, {10, 0}, {10, 10}, {0, 10}});
    // Two preset stops, Red at 0 and Blue at 1, over a 10 x 10 rectangle.
    const QByteArray linear = plusLinearPreset(QRectF(0, 0, 10, 10), {0, 1}, {Red, Blue});
    QTest::newRow("solid") << plusSolidBrush(Red) << QString() << int(Qt::SolidPattern);
    QTest::newRow("solid cut short") << cut(plusSolidBrush(Red), 10) << "cut short" << 0;
    // Offset 4 is the brush type word, as the hatch row below shows by writing HatchBrush second.
    QTest::newRow("unknown type") << withU32(plusSolidBrush(Red), 4, 99) << "unknown brush" << 0;
    // Version, type, hatch style 1, then foreground Red and background Blue; style 1 must come out
    // as Qt::VerPattern.
    QTest::newRow("hatch") << le32s({ep::GraphicsVersion, ep::HatchBrush, 1, Red, Blue})
                           << QString() << int(Qt::VerPattern);
    QTest::newRow("linear gradient") << linear << QString() << int(Qt::LinearGradientPattern);
    // Overwrites the blend count at offset 48 and the word at offset 24 of the linear gradient;
    // each must fail with its own reason.
    QTest::newRow("linear gradient, blend count past the data")
            << withU32(linear, 48, 200) << "blend damaged" << 0;
    QTest::newRow("linear gradient without area") << withU32(linear, 24, 0) << "without area" << 0;
    QTest::newRow("path gradient") << gradient << QString() << int(Qt::RadialGradientPattern);
    // Offsets 28 and 36 hold the path gradient's colour count and boundary count. A count of
    // 0x7FFFFFFF is reported as damaged colours, while 5000 boundary points and losing the last
    // point are both reported as a cut-short boundary.
    QTest::newRow("path gradient, absurd colour count")
            << withU32(gradient, 28, 0x7FFFFFFF) << "colours damaged" << 0;
    QTest::newRow("path gradient, boundary count past the data")
            << withU32(gradient, 36, 5000) << "boundary cut short" << 0;
    QTest::newRow("path gradient, boundary cut short")
            << cut(gradient, gradient.size() - 4) << "boundary cut short" << 0;
    const QImage red(2, 2, QImage::Format_ARGB32);
    const QByteArray texture = plusTextureBrush(
            ep::WrapTile, plusArgbImage(QImage(red).convertToFormat(QImage::Format_ARGB32)));
    // A texture brush reads as Qt::NoBrush; the image is kept for drawing time, as brush() checks.
    QTest::newRow("texture") << texture << QString() << int(Qt::NoBrush);
    // Dropping the last 4 bytes cuts into the embedded image's pixels.
    QTest::newRow("texture, image cut short") << cut(texture, texture.size() - 4) << "damaged" << 0;
}

void TestEmfPlusObjects::brush()
{
    QFETCH(QByteArray, data);
    QFETCH(QString, reason);
    QFETCH(int, style);
    qint64 budget = Budget;
    const mf::Parsed<mf::EmfPlusBrush> read = mf::readEmfPlusBrush(mf::ByteReader(data), &budget);
    checkRead(read, reason);
    if (!read)
        return;
    // A texture's brush is made when it is drawn; the reader keeps the image.
    QCOMPARE(int(read->brush.style()), style);
    // texture is set exactly for the texture row, and boundary is filled only for the path
    // gradient, which reads as a radial pattern.
    QCOMPARE(read->texture != nullptr, style == int(Qt::NoBrush));
    QCOMPARE(!read->boundary.isEmpty(), style == int(Qt::RadialGradientPattern));
}

void TestEmfPlusObjects::pen_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<double>("width");
    const QByteArray pen = plusPen(3, Red);
    QTest::newRow("solid pen") << pen << QString() << 3.0;
    // Cut at 12 bytes, before the width field that starts at offset 16 (the NaN row writes there).
    QTest::newRow("cut short") << cut(pen, 12) << "cut short" << 0.0;
    QByteArray infinite = pen;
    infinite.replace(16, 4, floats({std::numeric_limits<float>::quiet_NaN()}));
    QTest::newRow("width not finite") << infinite << "not finite" << 0.0;
    // Losing the last 2 bytes cuts the pen's brush, which comes after the width.
    QTest::newRow("brush cut short") << cut(pen, pen.size() - 2) << "cut short" << 0.0;
    const QByteArray compound = plusCompoundPen(4, Red, {0, 0.25f, 0.75f, 1});
    QTest::newRow("compound pen") << compound << QString() << 4.0;
    // Offset 20 holds the compound count; 60 bands with only four values behind them must be
    // reported as damaged.
    QTest::newRow("compound count past the data")
            << withU32(compound, 20, 60) << "compound bands damaged" << 0.0;
    QTest::newRow("arrow cap pen") << plusArrowPen(2, Red, 3, 3) << QString() << 2.0;
}

void TestEmfPlusObjects::pen()
{
    QFETCH(QByteArray, data);
    QFETCH(QString, reason);
    QFETCH(double, width);
    qint64 budget = Budget;
    const mf::Parsed<mf::EmfPlusPen> read = mf::readEmfPlusPen(mf::ByteReader(data), &budget);
    checkRead(read, reason);
    if (!read)
        return;
    QCOMPARE(read->pen.widthF(), width);
    // Every good row uses Red, so the pen's brush colour is checked on all of them.
    QCOMPARE(read->brush.brush.color(), QColor::fromRgba(Red));
    // The compound and arrow checks are keyed on the row tag, so renaming those rows silently
    // drops the checks.
    if (QByteArray(QTest::currentDataTag()).contains("compound"))
        QCOMPARE(read->compound, QVector<qreal>({0, 0.25, 0.75, 1}));
    if (QByteArray(QTest::currentDataTag()).contains("arrow"))
        QVERIFY(!read->endCap.isEmpty());
}

void TestEmfPlusObjects::region_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QString>("reason");
    const QByteArray rect = regionRect(QRectF(0, 0, 10, 10));
    const QByteArray path = regionPath(plusPolygonPath({{0, 0}, {10, 0}, {0, 10}}));
    QTest::newRow("rectangle") << plusRegion(rect, 0) << QString();
    // The union node has two children, the rectangle and the path, so childCount is 2.
    QTest::newRow("union of rectangle and path")
            << plusRegion(regionOp(ep::RegionOr, rect, path), 2) << QString();
    QTest::newRow("cut short") << cut(plusRegion(rect, 0), 12) << "damaged";
    // Only one node follows where 40 children are declared.
    QTest::newRow("child count past the data") << plusRegion(rect, 40) << "damaged";
    QTest::newRow("absurd child count") << plusRegion(rect, 0x7FFFFFFF) << "damaged";
    // An AND node with only its left node, declared as one child.
    QTest::newRow("operation missing its right node")
            << plusRegion(le32s({ep::RegionAnd}) + rect, 1) << "damaged";
    QTest::newRow("unknown node type") << plusRegion(le32s({0x99}), 0) << "damaged";
    QByteArray deep = rect;
    for (int i = 0; i < 200; ++i)
        deep = regionOp(ep::RegionOr, deep, rect);
    // 200 OR nodes chained on the left give 201 rectangles and 200 operations: 401 nodes, 400 of
    // them children of the root.
    QTest::newRow("nested past the depth limit") << plusRegion(deep, 400) << "damaged";
}

void TestEmfPlusObjects::region()
{
    QFETCH(QByteArray, data);
    QFETCH(QString, reason);
    const mf::Parsed<mf::EmfPlusRegion> read = mf::readEmfPlusRegion(mf::ByteReader(data));
    checkRead(read, reason);
    if (!read)
        return;
    QPainterPath outline;
    // Outlined with an identity transform in a 100 x 100 area; (2, 2) lies inside both the
    // rectangle and the triangle, so every good row must contain it.
    QVERIFY(mf::regionOutline(*read, QTransform(), QSizeF(100, 100), &outline));
    QVERIFY(outline.boundingRect().contains(QPointF(2, 2)));
}

void TestEmfPlusObjects::image_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<qint64>("budget");
    QTest::addColumn<QString>("reason");
    // A 4 x 2 image is 8 pixels, so a budget of 7 is one short.
    QImage red(4, 2, QImage::Format_ARGB32);
    red.fill(Qt::red);
    const QByteArray bitmap = plusArgbImage(red);
    QTest::newRow("bitmap") << bitmap << Budget << QString();
    QTest::newRow("bitmap over the budget") << bitmap << qint64(7) << "over the budget";
    QTest::newRow("pixels cut short") << cut(bitmap, bitmap.size() - 4) << Budget << "damaged";
    // Offsets 8 and 12 hold the bitmap's width and height, and offset 4 the image type; cutting at
    // 6 bytes ends inside the type word.
    QTest::newRow("absurd width") << withU32(bitmap, 8, 0x7FFFFFFF) << Budget << "absurd";
    QTest::newRow("negative height") << withU32(bitmap, 12, 0xFFFFFFFF) << Budget << "absurd";
    QTest::newRow("unknown image type") << withU32(bitmap, 4, 7) << Budget << "unknown image";
    QTest::newRow("type cut short") << cut(bitmap, 6) << Budget << "cut short";
    const QByteArray wmf = WmfWriter(QRect(0, 0, 100, 100), 96).finish();
    const QByteArray metafile = plusMetafileImage(ep::MetafileWmfPlaceable, wmf);
    QTest::newRow("metafile") << metafile << Budget << QString();
    // Offset 12 of the metafile image holds its data size and offset 8 its kind; a size of 1 << 20
    // runs far past the placeable WMF behind it.
    QTest::newRow("metafile, size past the data")
            << withU32(metafile, 12, 1 << 20) << Budget << "cut short";
    // The WMF bytes labelled as EMF must be refused as another type.
    QTest::newRow("metafile of another type than it says")
            << plusMetafileImage(ep::MetafileEmf, wmf) << Budget << "another type";
    QTest::newRow("metafile, unknown kind") << withU32(metafile, 8, 99) << Budget << "unknown";
    QTest::newRow("metafile, damaged header")
            << plusMetafileImage(ep::MetafileWmf, QByteArray(40, '\x7F')) << Budget
            << "Not a WMF or EMF";
}

void TestEmfPlusObjects::image()
{
    QFETCH(QByteArray, data);
    QFETCH(qint64, budget);
    QFETCH(QString, reason);
    // left starts at the row's budget so the reader's spending can be measured.
    qint64 left = budget;
    const mf::Parsed<std::shared_ptr<const mf::EmfPlusImage>> read
            = mf::readEmfPlusImage(mf::ByteReader(data), &left);
    checkRead(read, reason);
    if (!read)
        return;
    // The bitmap's pixels are taken from the budget.
    QCOMPARE(left, budget - (*read)->pixels());
    QVERIFY((*read)->bounds.isValid());
}

void TestEmfPlusObjects::font_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QString>("reason");
    const QByteArray font = plusFont(12, ep::UnitPixel, 0, QStringLiteral("Liberation Sans"));
    QTest::newRow("font") << font << QString();
    // Offset 20 holds the name length and offset 8 the unit. Lengths of 200 and 100000 are both
    // reported as cut short, with no separate limit, and an unknown unit has a reason of its own.
    QTest::newRow("cut short") << cut(font, 20) << "cut short";
    QTest::newRow("name cut short") << cut(font, font.size() - 2) << "cut short";
    QTest::newRow("name length past the data") << withU32(font, 20, 200) << "cut short";
    QTest::newRow("absurd name length") << withU32(font, 20, 100000) << "cut short";
    QTest::newRow("unknown unit") << withU32(font, 8, 42) << "unit unknown";
    // A size of 0 or infinity is refused as absurd even with an empty name.
    QTest::newRow("size zero") << plusFont(0, ep::UnitPixel, 0, QString()) << "absurd";
    QTest::newRow("size not finite")
            << plusFont(std::numeric_limits<float>::infinity(), ep::UnitPixel, 0, QString())
            << "absurd";
}

void TestEmfPlusObjects::font()
{
    QFETCH(QByteArray, data);
    QFETCH(QString, reason);
    const mf::Parsed<mf::EmfPlusFont> read = mf::readEmfPlusFont(mf::ByteReader(data));
    checkRead(read, reason);
    if (!read)
        return;
    // Only the good row reaches here, so the family and size written above are expected back.
    QCOMPARE(read->family, QStringLiteral("Liberation Sans"));
    QCOMPARE(read->emSize, 12.0);
}

void TestEmfPlusObjects::stringFormat_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QString>("reason");
    const QByteArray format = plusStringFormat(0, ep::text::Center, ep::text::Far);
    QTest::newRow("format") << format << QString();
    // Cut at 40 bytes, before the end of the format.
    QTest::newRow("cut short") << cut(format, 40) << "cut short";
    QTest::newRow("alignment out of range")
            << withU32(format, 12, 1000) << QString(); // read as far
}

void TestEmfPlusObjects::stringFormat()
{
    QFETCH(QByteArray, data);
    QFETCH(QString, reason);
    const mf::Parsed<mf::EmfPlusStringFormat> read
            = mf::readEmfPlusStringFormat(mf::ByteReader(data));
    checkRead(read, reason);
    // The row that writes 1000 at offset 12 still expects Far here, so that word is not the line
    // alignment.
    if (read)
        QCOMPARE(read->lineAlignment, quint32(ep::text::Far));
}

QTEST_MAIN(TestEmfPlusObjects)
#include "tst_emfplusobjects.moc"
