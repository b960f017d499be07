/*
 * Turns the format check boxes into one ";"-joined file pattern. It also tells whether the chosen
 * formats suit AutoResize, and finds which single box's pattern covers a file name by trying a
 * one-box choice for each index in turn.
 */
#include "browser/filepattern.h"

#include <QDir>

QString buildFilePattern(const FormatChoice &choice)
{
    const std::pair<bool, QString> table[] = {
            {choice.bmp, QStringLiteral("*.bmp")},
            {choice.jpgJpeg, QStringLiteral("*.jpg;*.jpeg")},
            {choice.gif, QStringLiteral("*.gif")},
            {choice.wmfEmf, QStringLiteral("*.wmf;*.emf")},
            {choice.ico, QStringLiteral("*.ico")},
            {choice.cur, QStringLiteral("*.cur")},
            {choice.more, QStringLiteral("*.png;*.apng;*.tif;*.tiff;*.webp;*.avif;*.heic;*.heif;"
                                         "*.hif;*.jxl")},
    };
    QString pattern;
    for (const auto &[checked, masks] : table) {
        if (!checked)
            continue;
        // The separator goes only between masks, so choosing GIF and ICO alone gives "*.gif;*.ico"
        // with no leading or trailing ";".
        if (!pattern.isEmpty())
            pattern += QLatin1Char(';');
        pattern += masks;
    }
    return pattern;
}

bool autoResizeSuits(const FormatChoice &choice)
{
    return !choice.wmfEmf && !choice.ico && !choice.cur;
}

int formatIndexOf(const QString &fileName)
{
    // Index i must follow the order of the boxes array, which is the table's order; "a.JPEG" fails
    // the BMP pattern and returns 1.
    for (int i = 0; i < FormatBoxCount; ++i) {
        FormatChoice one;
        bool *boxes[]
                = {&one.bmp, &one.jpgJpeg, &one.gif, &one.wmfEmf, &one.ico, &one.cur, &one.more};
        *boxes[i] = true;
        // QDir::match takes ";"-separated patterns and ignores case.
        if (QDir::match(buildFilePattern(one), fileName))
            return i;
    }
    return -1;
}
