// Outside text made into rich text that shows as written, checked as Qt
// shows a tooltip: every character stands for itself, nothing is bold or
// coloured, and no picture named in the text is asked for.

#include "base/richtext.h"
#include "shownrichtext.h"

#include <QTest>

class tst_RichText : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void showsAsWritten_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("plain name") << QStringLiteral("photo 1.jpg");
        QTest::newRow("markup in a name")
                << QStringLiteral("<b>BOLD <font color=red size=6>RED <img src=\"x.png\"> ....jpg");
        QTest::newRow("markup on the second line")
                << QStringLiteral("Cannot show a.jpg: not a picture\n<img src=x.png><b>b</b>");
        QTest::newRow("an escape written out") << QStringLiteral("&lt;b&gt; &amp; &#60;i>.jpg");
        QTest::newRow("a whole document")
                << QStringLiteral("<!DOCTYPE html><html><body><img src=x.png></body></html>");
        QTest::newRow("style sheet")
                << QStringLiteral("<style>p {color:red}</style><link rel=stylesheet href=x.css>");
        QTest::newRow("lines, leading and doubled blanks")
                << QStringLiteral("  two  blanks\nSoftware:   a\n\nArtist: <i>b</i>");
        QTest::newRow("quotes and ampersands") << QStringLiteral("\"a\" & 'b' <>.gif");
    }
    void showsAsWritten()
    {
        QFETCH(QString, text);
        const QString rich = literalRichText(text);
        // Qt takes it as rich text, so it never guesses from the name.
        QVERIFY(Qt::mightBeRichText(rich));
        const shownrichtext::Shown shown = shownrichtext::shownTip(rich);
        QCOMPARE(shown.text, text);
        QCOMPARE(shown.resources, QStringList());
        QVERIFY(!shown.images);
        QVERIFY(!shown.styled);
    }

    // No text, no tooltip.
    void emptyStaysEmpty() { QVERIFY(literalRichText(QString()).isEmpty()); }
};

QTEST_MAIN(tst_RichText)
#include "tst_richtext.moc"
