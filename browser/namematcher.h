#pragma once

#include <QByteArray>
#include <QList>
#include <QRegularExpression>
#include <QString>

// Tests file names against a ";"-separated pattern list ("*.bmp;*.jpg"),
// ignoring case, as a file list does. Patterns of the usual kind, "*" and a
// plain suffix, are tested by comparing the suffix; any other is a wildcard
// expression. Safe to use from any thread once built.
class NameMatcher
{
public:
    explicit NameMatcher(const QString &patternList);

    [[nodiscard]] bool matches(const QString &name) const;

    // A quick first test on a name's raw bytes, before it is decoded: false
    // only when matches() would be false too. Lets a listing skip most
    // names of a large folder without decoding them.
    [[nodiscard]] bool mayMatch(const char *bytes, size_t length) const;

private:
    bool m_matchAll = false;
    QList<QString> m_suffixes; // "*" + suffix patterns, the suffix
    QList<QByteArray> m_asciiSuffixes; // the same in lower-case ASCII, when all are ASCII
    QList<QRegularExpression> m_wildcards; // every other pattern
};
