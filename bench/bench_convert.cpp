// Core conversion speed on a large real text, against a plain copy of the same buffer.
// Text: see BenchText.h.

#include "BenchText.h"
#include "Converter.h"
#include "Dictionaries.h"

#include <benchmark/benchmark.h>
#include <cstring>

using namespace morvelle;

namespace
{

const QString &benchText()
{
    static const QString text = loadBenchText("bench_convert");
    return text;
}

void reportUnits(benchmark::State &state, qsizetype units)
{
    state.SetItemsProcessed(state.iterations() * units);
    state.SetBytesProcessed(state.iterations() * units * qsizetype(sizeof(char16_t)));
}

// Baseline: the fastest possible pass over the same buffer.
void BM_PlainCopy(benchmark::State &state)
{
    const QString &text = benchText();
    QString target(text.size(), Qt::Uninitialized);
    for (auto _ : state) {
        std::memcpy(target.data(), text.constData(), text.size() * sizeof(char16_t));
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
    reportUnits(state, text.size());
}

void BM_ConvertUnits(benchmark::State &state)
{
    const QString &text = benchText();
    const Dictionary &dictionary = sharedDictionary(Direction::SimplifiedToTraditional);
    QString target(text.size(), Qt::Uninitialized);
    for (auto _ : state) {
        convertUnits(reinterpret_cast<const char16_t *>(text.constData()),
                     reinterpret_cast<char16_t *>(target.data()), text.size(), dictionary.table());
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
    reportUnits(state, text.size());
}

void BM_ConvertInPlace(benchmark::State &state)
{
    QString text = benchText();
    const Dictionary &dictionary = sharedDictionary(Direction::TraditionalToSimplified);
    for (auto _ : state) {
        convertInPlace(text, dictionary);
        benchmark::DoNotOptimize(text.data());
        benchmark::ClobberMemory();
    }
    reportUnits(state, text.size());
}

void BM_ConvertTextAllocating(benchmark::State &state)
{
    const QString &text = benchText();
    const Dictionary &dictionary = sharedDictionary(Direction::SimplifiedToTraditional);
    for (auto _ : state) {
        QString converted = convertText(text, dictionary);
        benchmark::DoNotOptimize(converted.data());
    }
    reportUnits(state, text.size());
}

} // namespace

BENCHMARK(BM_PlainCopy);
BENCHMARK(BM_ConvertUnits);
BENCHMARK(BM_ConvertInPlace);
BENCHMARK(BM_ConvertTextAllocating);

BENCHMARK_MAIN();
