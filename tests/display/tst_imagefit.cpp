/*
 * Table-driven tests for ComputeImageFit, which fits a picture into the main box (target 0) or the
 * slideshow box (target 1). It overwrites the picture size with the fitted size and fills in the
 * top-left corner. Each row gives a target, an AutoResize flag, a picture size and the expected
 * size and corner. ratiosAreRecorded checks the ratios the fit stores on ViewerState.
 */
#include "app/viewerstate.h"
#include "display/imagefit.h"

#include <QTest>

class tst_ImageFit : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void fit_data()
    {
        QTest::addColumn<int>("target");
        QTest::addColumn<bool>("autoResize");
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("height");
        QTest::addColumn<double>("fittedWidth");
        QTest::addColumn<double>("fittedHeight");
        QTest::addColumn<double>("left");
        QTest::addColumn<double>("top");

        // Main box 9570 x 8655.
        QTest::newRow("ratio exactly 1: no reduction")
                << 0 << true << 9570.0 << 4000.0 << 9570.0 << 4000.0 << 0.0 << 2327.5;
        QTest::newRow("twice the box: the box at 0,0")
                << 0 << true << 19140.0 << 17310.0 << 9570.0 << 8655.0 << 0.0 << 0.0;
        QTest::newRow("twice as wide, as high")
                << 0 << true << 19140.0 << 8655.0 << 9570.0 << 4327.0 << 0.0 << 2164.0;
        QTest::newRow("small: natural size, centred")
                << 0 << true << 2646.0 << 2117.0 << 2646.0 << 2117.0 << 3462.0 << 3269.0;
        QTest::newRow("odd margin gives a half")
                << 0 << true << 101.0 << 100.0 << 101.0 << 100.0 << 4734.5 << 4277.5;
        QTest::newRow("AutoResize off: cut off both sides")
                << 0 << false << 19140.0 << 17310.0 << 19140.0 << 17310.0 << -4785.0 << -4327.5;
        QTest::newRow("tall: height limits")
                << 0 << true << 4000.0 << 17310.0 << 2000.0 << 8655.0 << 3785.0 << 0.0;
        QTest::newRow("rounded down on each side")
                << 0 << true << 10000.0 << 3333.0 << 9570.0 << 3189.0 << 0.0 << 2733.0;
        // Slideshow box 13515 x 9244: reduces whatever AutoResize says.
        QTest::newRow("slideshow reduces with AutoResize off")
                << 1 << false << 27030.0 << 9244.0 << 13515.0 << 4622.0 << 0.0 << 2311.0;
        QTest::newRow("slideshow small")
                << 1 << false << 1000.0 << 1000.0 << 1000.0 << 1000.0 << 6257.5 << 4122.0;
        QTest::newRow("empty picture") << 0 << true << 0.0 << 0.0 << 0.0 << 0.0 << 4785.0 << 4327.5;
    }

    void fit()
    {
        QFETCH(int, target);
        QFETCH(bool, autoResize);
        QFETCH(double, width);
        QFETCH(double, height);
        ViewerState state;
        state.DisplayTarget = target;
        // Starting at -1 makes a corner the fit never writes fail the compare.
        double left = -1;
        double top = -1;
        ComputeImageFit(state, autoResize, width, height, left, top);
        QTEST(width, "fittedWidth");
        QTEST(height, "fittedHeight");
        QTEST(left, "left");
        QTEST(top, "top");
    }

    void ratiosAreRecorded()
    {
        ViewerState state;
        double w = 19140;
        double h = 4327.5;
        double l = 0;
        double t = 0;
        // Width ratio 19140 / 9570 = 2 and height ratio 4327.5 / 8655 = 0.5; FitRatio takes the
        // larger, 2.
        ComputeImageFit(state, true, w, h, l, t);
        QCOMPARE(state.WidthRatio, 2.0);
        QCOMPARE(state.HeightRatio, 0.5);
        QCOMPARE(state.FitRatio, 2.0);
    }
};

QTEST_GUILESS_MAIN(tst_ImageFit)
#include "tst_imagefit.moc"
