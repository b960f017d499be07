/*
 * Table-driven checks of two pure functions: scaledExtent, which applies a numerator and
 * denominator to each axis of an extent, and mapModeScale, which turns a map mode, window and
 * viewport extents and the device units per millimetre into an x and y scale. Each _data slot
 * fills rows that its paired slot reads back with QFETCH. Nothing is painted, so the test runs
 * without a GUI.
 */
#include "pictures/metafile/emf/emfrecordtypes.h"
#include "pictures/metafile/gdi/gdiconstants.h"
#include "pictures/metafile/gdi/gdimapping.h"
#include "pictures/metafile/wmf/wmfrecordtypes.h"

#include <QTest>

#include <optional>

namespace mf = metafile;
namespace mm = metafile::gdi::mapmode;

// Registered so that std::optional<QSizeF> can be a QTest column; an empty optional is the row's
// way of expecting no result.
Q_DECLARE_METATYPE(std::optional<QSizeF>)

// The window/viewport scaling both players share: ScaleWindowExt and
// ScaleViewportExt, and the logical-to-device scale of each map mode.
class TestGdiMapping : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Worked rows: {1, 4, 3, 2} gives 100 * 1/4 = 25 and 50 * 3/2 = 75, and a negative ratio keeps
    // its sign in the extent. A zero in either denominator must give an empty optional rather than
    // an infinite size.
    void scaledExtent_data()
    {
        QTest::addColumn<QSizeF>("extent");
        QTest::addColumn<QVector<double>>("ratios"); // xNum, xDen, yNum, yDen
        QTest::addColumn<std::optional<QSizeF>>("expected");
        QTest::newRow("double both") << QSizeF(100, 50) << QVector<double> {2, 1, 2, 1}
                                     << std::optional(QSizeF(200, 100));
        QTest::newRow("each axis its own ratio")
                << QSizeF(100, 50) << QVector<double> {1, 4, 3, 2} << std::optional(QSizeF(25, 75));
        QTest::newRow("negative flips the axis")
                << QSizeF(100, 50) << QVector<double> {-1, 1, 1, -1}
                << std::optional(QSizeF(-100, -50));
        QTest::newRow("zero x denominator")
                << QSizeF(100, 50) << QVector<double> {1, 0, 1, 1} << std::optional<QSizeF>();
        QTest::newRow("zero y denominator")
                << QSizeF(100, 50) << QVector<double> {1, 1, 1, 0} << std::optional<QSizeF>();
    }
    void scaledExtent()
    {
        QFETCH(QSizeF, extent);
        QFETCH(QVector<double>, ratios);
        QFETCH(std::optional<QSizeF>, expected);
        // The ratios are passed in column order: x numerator, x denominator, y numerator, y
        // denominator.
        QCOMPARE(mf::scaledExtent(extent, ratios[0], ratios[1], ratios[2], ratios[3]), expected);
    }

    void mapModeScale_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QSizeF>("window");
        QTest::addColumn<QSizeF>("viewport");
        QTest::addColumn<QPointF>("expected");
        // 4 device units per millimetre on both axes.
        const QSizeF w(200, 100), v(400, -400);
        // Text and an unknown mode both expect a scale of 1. The metric rows expect the unit in
        // millimetres times 4, negated on y: LoMetric 0.1 mm gives 0.4, HiEnglish 0.001 inch =
        // 0.0254 mm gives 0.1016, and twips of 25.4/1440 mm give 25.4/360. Anisotropic divides
        // viewport by window per axis: 400/200 = 2 and -400/100 = -4. Isotropic takes the smaller
        // magnitude, 2, for both axes and keeps the y sign, giving -2.
        QTest::newRow("text") << mm::Text << w << v << QPointF(1, 1);
        QTest::newRow("unknown mode") << 99 << w << v << QPointF(1, 1);
        QTest::newRow("lometric: 0.1 mm, y up") << mm::LoMetric << w << v << QPointF(0.4, -0.4);
        QTest::newRow("himetric") << mm::HiMetric << w << v << QPointF(0.04, -0.04);
        QTest::newRow("loenglish") << mm::LoEnglish << w << v << QPointF(1.016, -1.016);
        QTest::newRow("hienglish") << mm::HiEnglish << w << v << QPointF(0.1016, -0.1016);
        QTest::newRow("twips") << mm::Twips << w << v << QPointF(25.4 / 360, -25.4 / 360);
        QTest::newRow("anisotropic") << mm::Anisotropic << w << v << QPointF(2, -4);
        QTest::newRow("isotropic keeps the smaller scale and the signs")
                << mm::Isotropic << w << v << QPointF(2, -2);
    }
    void mapModeScale()
    {
        QFETCH(int, mode);
        QFETCH(QSizeF, window);
        QFETCH(QSizeF, viewport);
        QFETCH(QPointF, expected);
        // The last two arguments are the device units per millimetre on x and y. qFuzzyCompare is
        // used because the twips and English scales are not exact in binary.
        const QPointF got = mf::mapModeScale(mode, window, viewport, 4, 4);
        QVERIFY2(qFuzzyCompare(got.x(), expected.x()) && qFuzzyCompare(got.y(), expected.y()),
                 qPrintable(QStringLiteral("%1, %2").arg(got.x()).arg(got.y())));
    }
};

QTEST_GUILESS_MAIN(TestGdiMapping)
#include "tst_gdimapping.moc"
