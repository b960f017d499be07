#include "base/richtext.h"

#include <QStringList>

QString literalRichText(const QString &plain)
{
    if (plain.isEmpty())
        return {};
    // The paragraph tag makes the text rich whatever it holds, so markup in
    // it is never guessed at; pre keeps its blanks and its lines whole, as
    // a plain tooltip shows them.
    QString rich = QStringLiteral("<p style=\"white-space:pre\">");
    const QStringList lines = plain.split(QLatin1Char('\n'));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (i > 0)
            rich += QStringLiteral("<br>");
        rich += lines.at(i).toHtmlEscaped();
    }
    rich += QStringLiteral("</p>");
    return rich;
}
