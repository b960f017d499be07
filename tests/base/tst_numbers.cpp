/*
 * Checks how numbers are written for display and how they round with ties to even.
 */
#include "base/numbertext.h"

#include <QLocale>
#include <QTest>

class tst_Numbers : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void numberText_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("text");
        // The C locale gives the shortest text: no trailing zeros, no decimal point for whole
        // values, and negative zero written as 0.
        QTest::newRow("whole") << 10.0 << "C"
                               << "10";
        QTest::newRow("tenth") << 0.1 << "C"
                               << "0.1";
        QTest::newRow("delay plus one") << 1.1 << "C"
                                        << "1.1";
        QTest::newRow("zero") << 0.0 << "C"
                              << "0";
        QTest::newRow("negative zero") << -0.0 << "C"
                                       << "0";
        QTest::newRow("negative") << -5.0 << "C"
                                  << "-5";
        QTest::newRow("half") << 0.5 << "C"
                              << "0.5";
        QTest::newRow("large count") << 100000.0 << "C"
                                     << "100000";
        // The locale's decimal separator is used, but no group separator even where the locale has
        // one, so 12345 stays unbroken.
        QTest::newRow("user separator") << 0.5 << "de_DE"
                                        << "0,5";
        QTest::newRow("no grouping") << 12345.0 << "de_DE"
                                     << "12345";
    }
    void numberText()
    {
        QFETCH(double, value);
        QFETCH(QString, locale);
        QFETCH(QString, text);
        // The locale is passed in, not taken from the system, so these rows give the same text on
        // any machine.
        QCOMPARE(::numberText(value, QLocale(locale)), text);
    }

    void roundHalfEven_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<qint64>("whole");
        // Exact halves go to the even neighbour, negatives too: -0.5 gives 0 and -1.5 gives -2;
        // other values go to the nearest whole number, 2.6 giving 3.
        QTest::newRow("0.5 down") << 0.5 << qint64(0);
        QTest::newRow("1.5 up") << 1.5 << qint64(2);
        QTest::newRow("2.5 down") << 2.5 << qint64(2);
        QTest::newRow("-0.5") << -0.5 << qint64(0);
        QTest::newRow("-1.5") << -1.5 << qint64(-2);
        QTest::newRow("2.4") << 2.4 << qint64(2);
        QTest::newRow("2.6") << 2.6 << qint64(3);
        QTest::newRow("2645.83") << 2645.8333 << qint64(2646);
    }
    void roundHalfEven()
    {
        QFETCH(double, value);
        QFETCH(qint64, whole);
        QCOMPARE(::roundHalfEven(value), whole);
    }
};

QTEST_GUILESS_MAIN(tst_Numbers)
#include "tst_numbers.moc"
