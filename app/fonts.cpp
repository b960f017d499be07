/*
 * Builds QFonts from a list of family names tried in order, with a style hint as the last
 * fallback. Each public font maker passes its own family list to one shared helper; decorative
 * also switches the hint to cursive.
 */
#include "app/fonts.h"

#include <cmath>

namespace {

QFont makeFont(const QStringList &families, double points, bool bold, bool italic, bool underline)
{
    QFont font;
    font.setFamilies(families);
    // Points become pixels at 96 per inch, rounded. For example, 8.25 points gives 11 pixels, and
    // 10 points gives 13.33, so 13.
    font.setPixelSize(int(std::lround(points * 96.0 / 72.0)));
    font.setBold(bold);
    font.setItalic(italic);
    font.setUnderline(underline);
    font.setStyleHint(QFont::SansSerif);
    return font;
}

} // namespace

namespace fonts {

QFont sansSerif(double points, bool bold)
{
    return makeFont({QStringLiteral("MS Sans Serif"), QStringLiteral("Liberation Sans"),
                     QStringLiteral("Arial"), QStringLiteral("DejaVu Sans")},
                    points, bold, false, false);
}

QFont verdana(double points, bool bold, bool italic, bool underline)
{
    return makeFont({QStringLiteral("Verdana"), QStringLiteral("DejaVu Sans"),
                     QStringLiteral("Liberation Sans")},
                    points, bold, italic, underline);
}

QFont decorative(double points)
{
    QFont font = makeFont({QStringLiteral("Brushwood"), QStringLiteral("URW Chancery L"),
                           QStringLiteral("Z003"), QStringLiteral("DejaVu Serif"),
                           QStringLiteral("Liberation Serif")},
                          points, false, true, false);
    font.setStyleHint(QFont::Cursive);
    return font;
}

} // namespace fonts
