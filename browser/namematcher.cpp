#include "browser/namematcher.h"

namespace {

bool isPlainText(QStringView text)
{
    for (const QChar ch : text) {
        if (ch == QLatin1Char('*') || ch == QLatin1Char('?') || ch == QLatin1Char('['))
            return false;
    }
    return true;
}

bool isAscii(QStringView text)
{
    for (const QChar ch : text) {
        if (ch.unicode() >= 0x80)
            return false;
    }
    return true;
}

char asciiLower(char c)
{
    return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}

} // namespace

NameMatcher::NameMatcher(const QString &patternList)
{
    bool allAscii = true;
    const QStringList patterns = patternList.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    // No pattern at all lists every file, as an empty filter of QDir does.
    m_matchAll = patterns.isEmpty();
    for (const QString &pattern : patterns) {
        const QString trimmed = pattern.trimmed();
        if (trimmed.isEmpty())
            continue;
        const QStringView rest = QStringView(trimmed).mid(1);
        if (trimmed.startsWith(QLatin1Char('*')) && isPlainText(rest)) {
            m_suffixes.append(rest.toString());
            allAscii = allAscii && isAscii(rest);
        } else {
            m_wildcards.append(QRegularExpression::fromWildcard(trimmed, Qt::CaseInsensitive));
        }
    }
    if (allAscii && m_wildcards.isEmpty()) {
        for (const QString &suffix : std::as_const(m_suffixes))
            m_asciiSuffixes.append(suffix.toLatin1().toLower());
    }
}

bool NameMatcher::matches(const QString &name) const
{
    if (m_matchAll)
        return true;
    for (const QString &suffix : m_suffixes) {
        if (name.endsWith(suffix, Qt::CaseInsensitive))
            return true;
    }
    for (const QRegularExpression &wildcard : m_wildcards) {
        if (wildcard.match(name).hasMatch())
            return true;
    }
    return false;
}

bool NameMatcher::mayMatch(const char *bytes, size_t length) const
{
    // Only when every pattern is an ASCII suffix can the bytes decide, and
    // only on an ASCII tail: a few other letters fold to ASCII ones when case
    // is ignored (the Kelvin sign to k), so those names are left to matches().
    if (m_matchAll || m_asciiSuffixes.size() != m_suffixes.size() || !m_wildcards.isEmpty())
        return true;
    for (const QByteArray &suffix : m_asciiSuffixes) {
        const size_t n = size_t(suffix.size());
        if (n > length)
            continue;
        const char *tail = bytes + (length - n);
        size_t i = 0;
        while (i < n && asciiLower(tail[i]) == suffix.at(qsizetype(i)))
            ++i;
        if (i == n)
            return true;
        for (size_t k = 0; k < n; ++k) {
            if (static_cast<unsigned char>(tail[k]) >= 0x80)
                return true;
        }
    }
    return false;
}
