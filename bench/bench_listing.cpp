// Sorting a large folder's names as a file manager does: one collation key a
// name against comparing names pairwise.

#include "browser/naturalsort.h"

#include <QCollator>
#include <QLocale>

#include <algorithm>

#include <benchmark/benchmark.h>

namespace {

QStringList manyNames(int n)
{
    QStringList names;
    names.reserve(n);
    for (int i = 0; i < n; ++i)
        names.append(QStringLiteral("%1_IMG%2.jpg")
                             .arg(i % 2 ? "Holiday" : "garden")
                             .arg((i * 7919) % n));
    return names;
}

void BM_SortNaturally(benchmark::State &state)
{
    const QStringList names = manyNames(int(state.range(0)));
    for (auto _ : state) {
        QStringList copy = names;
        sortNaturally(copy);
        benchmark::DoNotOptimize(copy.constData());
    }
}
BENCHMARK(BM_SortNaturally)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_SortPairwiseCollator(benchmark::State &state)
{
    const QStringList names = manyNames(int(state.range(0)));
    QCollator collator(QLocale(QLocale::English));
    collator.setNumericMode(true);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    for (auto _ : state) {
        QStringList copy = names;
        std::sort(copy.begin(), copy.end(), collator);
        benchmark::DoNotOptimize(copy.constData());
    }
}
BENCHMARK(BM_SortPairwiseCollator)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace
