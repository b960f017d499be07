#include "base/numbertext.h"

#include <QLocale>

#include <cmath>

QString numberText(double value)
{
    return numberText(value, QLocale());
}

QString numberText(double value, const QLocale &locale)
{
    if (value == 0.0)
        value = 0.0; // no "-0"
    // FloatingPointShortest gives the fewest digits that read back to the
    // same number, with no exponent for the sizes this program writes.
    QLocale l = locale;
    l.setNumberOptions(QLocale::OmitGroupSeparator);
    return l.toString(value, 'f', QLocale::FloatingPointShortest);
}

qint64 roundHalfEven(double value)
{
    // nearbyint rounds to even in the default rounding mode.
    return static_cast<qint64>(std::nearbyint(value));
}
