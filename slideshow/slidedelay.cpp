#include "slideshow/slidedelay.h"

#include <algorithm>
#include <cmath>

double leadingNumber(const QString &text, QChar userPoint)
{
    qsizetype i = 0;
    while (i < text.size() && (text.at(i) == QLatin1Char(' ') || text.at(i) == QLatin1Char('\t')))
        ++i;
    // Read by hand: QLocale would refuse "." where the user writes "," and
    // would refuse a text with anything after the number.
    QString number;
    if (i < text.size() && (text.at(i) == QLatin1Char('+') || text.at(i) == QLatin1Char('-')))
        number += text.at(i++);
    bool hasPoint = false;
    bool hasDigit = false;
    for (; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isDigit() && c.unicode() < 128) {
            number += c;
            hasDigit = true;
        } else if ((c == QLatin1Char('.') || c == userPoint) && !hasPoint) {
            number += QLatin1Char('.');
            hasPoint = true;
        } else {
            break;
        }
    }
    if (!hasDigit)
        return 0.0;
    // The digits taken, in the C locale's form, convert exactly as written.
    const double value = number.toDouble();
    return value == 0.0 ? 0.0 : value; // no -0
}

double slideDelayFromText(const QString &text, QChar userPoint)
{
    return std::min(leadingNumber(text, userPoint), 60.0);
}

qint64 randomSlideIndex(qint64 count, float r)
{
    const auto drawn = static_cast<qint64>(std::floor(static_cast<float>(count) * r));
    return std::clamp<qint64>(drawn, 0, std::max<qint64>(count - 1, 0));
}

bool keepWithinLength(const QString &before, QString &after, int &cursor, int maxLength)
{
    if (after.size() <= maxLength)
        return true;
    cursor = std::clamp<int>(cursor, 0, int(after.size()));
    // after = kept start + inserted + kept end; the end is what follows the
    // cursor, the start what both texts share before the inserted part.
    const int end = int(after.size()) - cursor;
    int start = 0;
    while (start < cursor && start < before.size() && before.at(start) == after.at(start))
        ++start;
    const int room = maxLength - start - end;
    if (room <= 0)
        return false;
    after = after.left(start + room) + after.right(end);
    cursor = start + room;
    return true;
}
