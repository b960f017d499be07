#include "browser/naturalsort.h"

#include <QCollator>
#include <QLocale>

#include <algorithm>
#include <vector>

void sortNaturally(QStringList &names)
{
    // The "C" locale collates by code point, which knows neither case nor
    // numbers: file names then sort as in English.
    const QLocale locale
            = QLocale().language() == QLocale::C ? QLocale(QLocale::English) : QLocale();
    QCollator collator(locale);
    collator.setNumericMode(true);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // One sort key a name: large folders sort in a fraction of the time that
    // comparing names pairwise takes.
    struct Entry
    {
        QCollatorSortKey key;
        QString name;
    };
    std::vector<Entry> entries;
    entries.reserve(names.size());
    for (const QString &name : std::as_const(names))
        entries.push_back(Entry {collator.sortKey(name), name});
    std::sort(entries.begin(), entries.end(), [](const Entry &a, const Entry &b) {
        const int order = a.key.compare(b.key);
        // Names equal but for case still get a fixed order.
        return order != 0 ? order < 0 : a.name < b.name;
    });
    for (qsizetype i = 0; i < names.size(); ++i)
        names[i] = entries[size_t(i)].name;
}
