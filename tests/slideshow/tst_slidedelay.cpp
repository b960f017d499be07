/*
 * Table-driven checks of three free functions: slideDelayFromText reads a slide delay from typed
 * text, keepWithinLength decides whether an edit to a box fits a length limit and trims it, and
 * randomSlideIndex turns a random fraction into an index below a count. Each _data function fills
 * rows that the test of the same name fetches one by one and compares, with no application object.
 */
#include "slideshow/slidedelay.h"

#include <QTest>

#include <cmath>

class tst_SlideDelay : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void delayFromText_data();
    void delayFromText();
    void userDecimalPoint();
    void lengthLimit_data();
    void lengthLimit();
    void randomIndex_data();
    void randomIndex();
};

void tst_SlideDelay::delayFromText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("delay");
    QTest::newRow("45") << QStringLiteral("45") << 45.0;
    // The upper bound is 60: both "99" and "123456" read as 60.
    QTest::newRow("99 is capped") << QStringLiteral("99") << 60.0;
    QTest::newRow("60") << QStringLiteral("60") << 60.0;
    QTest::newRow("05") << QStringLiteral("05") << 5.0;
    QTest::newRow("empty") << QString() << 0.0;
    QTest::newRow("point alone") << QStringLiteral(".") << 0.0;
    QTest::newRow(".5") << QStringLiteral(".5") << 0.5;
    QTest::newRow("-5 no lower bound") << QStringLiteral("-5") << -5.0;
    QTest::newRow("+7") << QStringLiteral("+7") << 7.0;
    QTest::newRow("sign alone") << QStringLiteral("-") << 0.0;
    QTest::newRow("-0") << QStringLiteral("-0") << 0.0;
    // Reading stops at the first character that cannot continue the number, so "1.5x" gives 1.5,
    // "1.2.3" gives 1.2 and "1 2" gives 1; only blanks before the number are skipped.
    QTest::newRow("1.5x stops at x") << QStringLiteral("1.5x") << 1.5;
    QTest::newRow("second point stops") << QStringLiteral("1.2.3") << 1.2;
    QTest::newRow("blanks first") << QStringLiteral(" 7") << 7.0;
    QTest::newRow("tab first") << QStringLiteral("\t8") << 8.0;
    QTest::newRow("blank inside stops") << QStringLiteral("1 2") << 1.0;
    QTest::newRow("letters") << QStringLiteral("ab") << 0.0;
    QTest::newRow("trailing point") << QStringLiteral("9.") << 9.0;
    // With no separator given, only "." is a point, so reading stops at the comma and leaves 0.
    QTest::newRow("comma not a point here") << QStringLiteral("0,5") << 0.0;
    QTest::newRow("long fraction exact") << QStringLiteral("0.15") << 0.15;
    QTest::newRow("large") << QStringLiteral("123456") << 60.0;
    QTest::newRow("Arabic-Indic digits are not read") << QStringLiteral("\u0665") << 0.0;
}

void tst_SlideDelay::delayFromText()
{
    QFETCH(QString, text);
    QFETCH(double, delay);
    QCOMPARE(slideDelayFromText(text), delay);
    // -0.0 compares equal to 0.0, so QCOMPARE alone would pass a minus zero from "-0" or "-"; this
    // check fails any negative sign unless the row expects a negative delay.
    QVERIFY(!std::signbit(slideDelayFromText(text)) || delay < 0);
}

void tst_SlideDelay::userDecimalPoint()
{
    // The box writes 0.5 as "0,5" for a user whose separator is ","; it must
    // read that back as 0.5, and "." still counts as a point.
    QCOMPARE(slideDelayFromText(QStringLiteral("0,5"), QLatin1Char(',')), 0.5);
    QCOMPARE(slideDelayFromText(QStringLiteral("0.5"), QLatin1Char(',')), 0.5);
    // A second separator ends the number here too: "1,5," reads as 1.5.
    QCOMPARE(slideDelayFromText(QStringLiteral("1,5,"), QLatin1Char(',')), 1.5);
}

void tst_SlideDelay::lengthLimit_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");
    QTest::addColumn<int>("cursor");
    QTest::addColumn<QString>("kept");
    QTest::addColumn<int>("keptCursor");
    // Each row gives the text before the edit, the text and cursor after it, and what should be
    // kept; a kept cursor of -1 means the edit is refused, as the typed third character is, while
    // pastes are cut to two characters.
    QTest::newRow("fits") << "1"
                          << "12" << 2 << "12" << 2;
    QTest::newRow("paste over all") << "10"
                                    << "345" << 3 << "34" << 2;
    QTest::newRow("paste into empty") << ""
                                      << "12345" << 5 << "12" << 2;
    QTest::newRow("third character typed") << "10"
                                           << "105" << 3 << "" << -1;
    QTest::newRow("paste before the text") << "4"
                                           << "3454" << 3 << "34" << 1;
    QTest::newRow("paste after the text") << "4"
                                          << "4345" << 4 << "43" << 2;
}

void tst_SlideDelay::lengthLimit()
{
    QFETCH(QString, before);
    QFETCH(QString, after);
    QFETCH(int, cursor);
    QFETCH(QString, kept);
    QFETCH(int, keptCursor);
    // The limit is 2 for every row; after and cursor are changed in place, and are checked only
    // when the edit is taken.
    const bool taken = keepWithinLength(before, after, cursor, 2);
    QCOMPARE(taken, keptCursor >= 0);
    if (taken) {
        QCOMPARE(after, kept);
        QCOMPARE(cursor, keptCursor);
    }
}

void tst_SlideDelay::randomIndex_data()
{
    QTest::addColumn<qint64>("count");
    QTest::addColumn<float>("r");
    QTest::addColumn<qint64>("index");
    // The largest float below 1.
    const float belowOne = std::nextafter(1.0f, 0.0f);
    QTest::newRow("first") << qint64(10) << 0.0f << qint64(0);
    QTest::newRow("middle") << qint64(10) << 0.5f << qint64(5);
    QTest::newRow("just below one") << qint64(10) << belowOne << qint64(9);
    // An r of exactly 1 still yields the last index, 9, never the count.
    QTest::newRow("rounded up to one") << qint64(10) << 1.0f << qint64(9);
    QTest::newRow("largest 16-bit count") << qint64(32767) << belowOne << qint64(32766);
    // A float holds whole numbers exactly only up to 2^24 = 16777216, so for 16777217 names the
    // row expects 16777215.
    QTest::newRow("count beyond single precision")
            << qint64(16777217) << belowOne << qint64(16777215);
    QTest::newRow("single name") << qint64(1) << belowOne << qint64(0);
    // An empty list still gives index 0.
    QTest::newRow("no names") << qint64(0) << 0.5f << qint64(0);
}

void tst_SlideDelay::randomIndex()
{
    QFETCH(qint64, count);
    QFETCH(float, r);
    QFETCH(qint64, index);
    QCOMPARE(randomSlideIndex(count, r), index);
}

QTEST_APPLESS_MAIN(tst_SlideDelay)
#include "tst_slidedelay.moc"
