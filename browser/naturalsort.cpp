#include "browser/naturalsort.h"

#include <QCollator>
#include <QHash>
#include <QLocale>

#include <algorithm>
#include <array>
#include <bit>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace {

// The "C" locale collates by code point, which knows neither case nor
// numbers: file names then sort as in English.
QLocale collationLocale()
{
    return QLocale().language() == QLocale::C ? QLocale(QLocale::English) : QLocale();
}

QCollator naturalCollator(const QLocale &locale)
{
    QCollator collator(locale);
    collator.setNumericMode(true);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    return collator;
}

// For names made of ASCII only, in a language whose collation treats every
// ASCII character on its own (no "ch" or "aa" taken as one letter), the
// collator's order is that of a short byte key: one rank a character, taken
// from the collator itself, and a run of digits as its numeric value. Such
// keys are made far faster than the collator's own.
struct AsciiRanks
{
    std::array<unsigned char, 128> rank {}; // 0: the collator ignores it
    unsigned char digitRank = 0;
};

bool hasPlainAsciiCollation(QLocale::Language language)
{
    switch (language) {
    case QLocale::C:
    case QLocale::English:
    case QLocale::German:
    case QLocale::French:
    case QLocale::Italian:
    case QLocale::Portuguese:
    case QLocale::Dutch:
        return true;
    default:
        return false;
    }
}

bool isDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

AsciiRanks ranksOf(const QCollator &collator)
{
    // Every character but the digits, which stand in by "5" for all numbers.
    QStringList chars;
    for (char16_t c = 1; c < 128; ++c) {
        if (!isDigit(c) || c == u'5')
            chars.append(QString(QChar(c)));
    }
    std::stable_sort(chars.begin(), chars.end(), collator);
    AsciiRanks ranks;
    unsigned char next = 0;
    QString previous;
    for (const QString &ch : std::as_const(chars)) {
        if (collator.compare(ch, QString()) == 0)
            continue; // ignored entirely, as control characters are
        if (previous.isNull() || collator.compare(previous, ch) != 0)
            ++next;
        previous = ch;
        ranks.rank[ch.at(0).unicode()] = next;
    }
    ranks.digitRank = ranks.rank[u'5'];
    for (char16_t c = u'0'; c <= u'9'; ++c)
        ranks.rank[c] = ranks.digitRank;
    return ranks;
}

// The ranks for a locale, worked out once and shared by every thread.
std::shared_ptr<const AsciiRanks> asciiRanksFor(const QLocale &locale)
{
    if (!hasPlainAsciiCollation(locale.language()))
        return nullptr;
    static std::mutex mutex;
    static QHash<QString, std::shared_ptr<const AsciiRanks>> known;
    const std::lock_guard lock(mutex);
    auto &ranks = known[locale.name()];
    if (!ranks)
        ranks = std::make_shared<const AsciiRanks>(ranksOf(naturalCollator(locale)));
    return ranks;
}

bool isAscii(const QString &name)
{
    return std::all_of(name.cbegin(), name.cend(), [](QChar c) { return c.unicode() < 0x80; });
}

std::string asciiKey(const QString &name, const AsciiRanks &ranks)
{
    std::string key;
    key.reserve(size_t(name.size()) + 4);
    const char16_t *s = reinterpret_cast<const char16_t *>(name.constData());
    const qsizetype n = name.size();
    for (qsizetype i = 0; i < n;) {
        if (isDigit(s[i])) {
            // A number sorts by its value: leading zeros dropped, then the
            // count of digits, then the digits.
            qsizetype start = i;
            while (start < n && s[start] == u'0')
                ++start;
            qsizetype end = i;
            while (end < n && isDigit(s[end]))
                ++end;
            const qsizetype digits = end > start ? end - start : 0;
            key.push_back(char(ranks.digitRank));
            key.push_back(char((digits >> 8) & 0xff));
            key.push_back(char(digits & 0xff));
            for (qsizetype k = start; k < end; ++k)
                key.push_back(char(s[k]));
            i = end;
            continue;
        }
        if (const unsigned char rank = ranks.rank[s[i]])
            key.push_back(char(rank));
        ++i;
    }
    return key;
}

template<typename Key, typename MakeKey, typename Compare>
void sortByKeys(QStringList &names, MakeKey makeKey, Compare compare)
{
    struct Entry
    {
        Key key;
        QString name;
    };
    std::vector<Entry> entries;
    entries.reserve(size_t(names.size()));
    for (QString &name : names) {
        Key key = makeKey(name);
        entries.push_back(Entry {std::move(key), std::move(name)});
    }
    std::sort(entries.begin(), entries.end(), [&](const Entry &a, const Entry &b) {
        const int order = compare(a.key, b.key);
        // Names equal but for case still get a fixed order.
        return order != 0 ? order < 0 : a.name < b.name;
    });
    for (qsizetype i = 0; i < names.size(); ++i)
        names[i] = std::move(entries[size_t(i)].name);
}

} // namespace

void sortNaturally(QStringList &names)
{
    const QLocale locale = collationLocale();
    const std::shared_ptr<const AsciiRanks> ranks = asciiRanksFor(locale);
    if (!ranks) {
        sortNaturallyByCollator(names);
        return;
    }
    // The names of plain ASCII are keyed here, the others by the collator;
    // each part is sorted on its own and the others are then put in their
    // places among the first, found by the collator itself.
    QStringList ascii;
    QStringList others;
    ascii.reserve(names.size());
    for (QString &name : names)
        (isAscii(name) ? ascii : others).append(std::move(name));
    const qsizetype searches = others.size() * qsizetype(std::bit_width(size_t(ascii.size())));
    if (searches > ascii.size() + others.size()) {
        // So many others that keying them all is quicker than the searches.
        names = ascii + others;
        sortNaturallyByCollator(names);
        return;
    }
    sortByKeys<std::string>(
            ascii, [&](const QString &name) { return asciiKey(name, *ranks); },
            [](const std::string &a, const std::string &b) { return a.compare(b); });
    if (others.isEmpty()) {
        names = std::move(ascii);
        return;
    }
    sortNaturallyByCollator(others);

    const QCollator collator = naturalCollator(locale);
    // The order sortByKeys gives: the collator's, then the names themselves.
    const auto before = [&](const QString &a, const QString &b) {
        const int order = collator.compare(a, b);
        return order != 0 ? order < 0 : a < b;
    };
    names.clear();
    names.reserve(ascii.size() + others.size());
    auto from = ascii.begin();
    for (QString &other : others) {
        const auto place = std::partition_point(
                from, ascii.end(), [&](const QString &name) { return before(name, other); });
        for (; from != place; ++from)
            names.append(std::move(*from));
        names.append(std::move(other));
    }
    for (; from != ascii.end(); ++from)
        names.append(std::move(*from));
}

void sortNaturallyByCollator(QStringList &names)
{
    // One sort key a name: large folders sort in a fraction of the time that
    // comparing names pairwise takes.
    const QCollator collator = naturalCollator(collationLocale());
    sortByKeys<QCollatorSortKey>(
            names, [&](const QString &name) { return collator.sortKey(name); },
            [](const QCollatorSortKey &a, const QCollatorSortKey &b) { return a.compare(b); });
}
