#include "pictures/failuretext.h"

#include <array>
#include <utility>

namespace reason {

QString emptyFile()
{
    return QStringLiteral("the file is empty");
}

QString cannotRead()
{
    return QStringLiteral("the file cannot be read");
}

QString damaged()
{
    return QStringLiteral("the picture is damaged or incomplete");
}

QString tooLarge(QSize declared)
{
    return QStringLiteral("the picture is too large to show (%1 x %2 pixels)")
            .arg(declared.width())
            .arg(declared.height());
}

QString tooManyScans()
{
    return QStringLiteral("the picture has too many scans to show");
}

QString tooManyMarkers()
{
    return QStringLiteral("the picture has too many markers to show");
}

QString outOfMemory()
{
    return QStringLiteral("not enough memory to show it");
}

QString unsupportedJpeg(const QString &kind)
{
    const QString whole = QStringLiteral("a kind of JPEG this program does not show");
    return kind.isEmpty() ? whole : QStringLiteral("%1 (%2)").arg(whole, kind);
}

} // namespace reason

QString shortReason(const QString &reason)
{
    // The loader's reasons start with these words; what follows them in
    // brackets (the size, the permission) stays for the tooltip.
    static const std::array<std::pair<QLatin1StringView, QLatin1StringView>, 16> Short {{
            {QLatin1StringView("the file is missing"), QLatin1StringView("file missing")},
            {QLatin1StringView("the file is empty"), QLatin1StringView("empty file")},
            {QLatin1StringView("it is not a file"), QLatin1StringView("not a file")},
            {QLatin1StringView("it is a folder"), QLatin1StringView("a folder")},
            {QLatin1StringView("the file cannot be read"), QLatin1StringView("cannot read it")},
            {QLatin1StringView("the file is not answering"),
             QLatin1StringView("the file is not answering")},
            {QLatin1StringView("too many files are not answering"),
             QLatin1StringView("too many files are not answering")},
            {QLatin1StringView("it is not a picture"), QLatin1StringView("not a picture")},
            {QLatin1StringView("the picture is damaged"), QLatin1StringView("damaged picture")},
            {QLatin1StringView("the picture is too large"), QLatin1StringView("too large")},
            {QLatin1StringView("the picture has too many scans"),
             QLatin1StringView("too many scans")},
            {QLatin1StringView("the picture has too many markers"),
             QLatin1StringView("too many markers")},
            {QLatin1StringView("not enough memory"), QLatin1StringView("not enough memory")},
            {QLatin1StringView("a kind of JPEG this program does not show"),
             QLatin1StringView("unsupported JPEG")},
            {QLatin1StringView("the picture could not be read"), QLatin1StringView("unreadable")},
            {QLatin1StringView("the file list has no file"), QLatin1StringView("no file there")},
    }};
    for (const auto &[start, brief] : Short) {
        if (reason.startsWith(start))
            return QString(brief);
    }
    return reason;
}

QString cannotShowText(const QString &shown, const QString &reason)
{
    const QString brief = shortReason(reason);
    const QString first = QStringLiteral("Cannot show %1: %2").arg(shown, brief);
    if (brief == reason)
        return first;
    QString whole = reason;
    whole[0] = whole.at(0).toUpper();
    return first + QLatin1Char('\n') + whole;
}
