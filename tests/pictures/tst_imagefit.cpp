/*
 * Table-driven checks of ComputeImageFit. Each fit row gives a picture's width and height, the box
 * it goes in and whether reduction is on, and fit compares the returned width, height, left, top
 * and fitRatio with the row. The expected numbers show the picture centred in its box and scaled
 * down by the larger of its two ratios only when that ratio is above one. They also show
 * fractional fitted sizes cut to whole pixels.
 */
#include "pictures/imagefit.h"

#include <QTest>

class tst_ImageFit : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void fit_data()
    {
        QTest::addColumn<bool>("slideBox");
        QTest::addColumn<bool>("reduce");
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("height");
        QTest::addColumn<double>("fittedWidth");
        QTest::addColumn<double>("fittedHeight");
        QTest::addColumn<double>("left");
        QTest::addColumn<double>("top");
        QTest::addColumn<double>("fitRatio");

        // Main box 9570 x 8655.
        QTest::newRow("ratio exactly 1: no reduction")
                << false << true << 9570.0 << 4000.0 << 9570.0 << 4000.0 << 0.0 << 2327.5 << 1.0;
        QTest::newRow("twice the box: the box at 0,0")
                << false << true << 19140.0 << 17310.0 << 9570.0 << 8655.0 << 0.0 << 0.0 << 2.0;
        // 19140 / 9570 = 2 and 8655 / 8655 = 1, so both sides halve: 8655 / 2 = 4327.5 is expected
        // as 4327, and the top is (8655 - 4327) / 2 = 2164.
        QTest::newRow("twice as wide, as high")
                << false << true << 19140.0 << 8655.0 << 9570.0 << 4327.0 << 0.0 << 2164.0 << 2.0;
        QTest::newRow("small: natural size, centred")
                << false << true << 2646.0 << 2117.0 << 2646.0 << 2117.0 << 3462.0 << 3269.0
                << 2646.0 / 9570.0;
        // 101 / 9570 is smaller than 100 / 8655, so the height ratio becomes fitRatio. Being below
        // one, it leaves the size alone, and (9570 - 101) / 2 = 4734.5 keeps its half pixel.
        QTest::newRow("odd margin gives a half") << false << true << 101.0 << 100.0 << 101.0
                                                 << 100.0 << 4734.5 << 4277.5 << 100.0 / 8655.0;
        // With reduce false the size stays and the margins go negative: (9570 - 19140) / 2 =
        // -4785. fitRatio is still reported as 2.
        QTest::newRow("AutoResize off: cut off both sides")
                << false << false << 19140.0 << 17310.0 << 19140.0 << 17310.0 << -4785.0 << -4327.5
                << 2.0;
        QTest::newRow("tall: height limits")
                << false << true << 4000.0 << 17310.0 << 2000.0 << 8655.0 << 3785.0 << 0.0 << 2.0;
        // The height 3333 divided by the ratio 10000 / 9570 is about 3189.7, expected as 3189, so
        // the top is (8655 - 3189) / 2 = 2733.
        QTest::newRow("rounded down on each side") << false << true << 10000.0 << 3333.0 << 9570.0
                                                   << 3189.0 << 0.0 << 2733.0 << 10000.0 / 9570.0;
        // Slideshow box 13515 x 9244.
        QTest::newRow("slideshow box")
                << true << true << 27030.0 << 9244.0 << 13515.0 << 4622.0 << 0.0 << 2311.0 << 2.0;
        QTest::newRow("slideshow small") << true << true << 1000.0 << 1000.0 << 1000.0 << 1000.0
                                         << 6257.5 << 4122.0 << 1000.0 / 9244.0;
        // A zero-sized picture gets fitRatio 0 and sits at the box's centre, 9570 / 2 and 8655 /
        // 2.
        QTest::newRow("empty picture")
                << false << true << 0.0 << 0.0 << 0.0 << 0.0 << 4785.0 << 4327.5 << 0.0;
    }

    void fit()
    {
        QFETCH(bool, slideBox);
        QFETCH(bool, reduce);
        QFETCH(double, width);
        QFETCH(double, height);
        const ImageFit fit
                = ComputeImageFit(width, height, slideBox ? SlideFitBox : MainFitBox, reduce);
        QTEST(fit.width, "fittedWidth");
        QTEST(fit.height, "fittedHeight");
        QTEST(fit.left, "left");
        QTEST(fit.top, "top");
        QTEST(fit.fitRatio, "fitRatio");
    }

    // 19140 / 9570 = 2 and 4327.5 / 8655 = 0.5; both ratios are kept, and fitRatio takes the
    // larger.
    void ratiosAreTheLargerOfTheTwo()
    {
        const ImageFit fit = ComputeImageFit(19140, 4327.5, MainFitBox, true);
        QCOMPARE(fit.widthRatio, 2.0);
        QCOMPARE(fit.heightRatio, 0.5);
        QCOMPARE(fit.fitRatio, 2.0);
    }
};

QTEST_GUILESS_MAIN(tst_ImageFit)
#include "tst_imagefit.moc"
