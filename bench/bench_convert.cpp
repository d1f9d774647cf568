// Core conversion speed on a large real text, against a plain copy of the same buffer.
// Text: see BenchText.h.

#include "BenchText.h"
#include "CharacterDictionaries.h"
#include "ConversionRegistry.h"
#include "StreamConverter.h"
#include "TextConversion.h"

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
    const CharacterTable &table = sharedCharacterDictionary("JF").table();
    QString target(text.size(), Qt::Uninitialized);
    for (auto _ : state) {
        table.convert(reinterpret_cast<const char16_t *>(text.constData()),
                      reinterpret_cast<char16_t *>(target.data()), text.size());
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
    reportUnits(state, text.size());
}

void BM_ConvertInPlace(benchmark::State &state)
{
    QString text = benchText();
    const CharacterTable &table = sharedCharacterDictionary("FJ").table();
    for (auto _ : state) {
        auto *units = reinterpret_cast<char16_t *>(text.data());
        table.convert(units, units, text.size());
        benchmark::DoNotOptimize(text.data());
        benchmark::ClobberMemory();
    }
    reportUnits(state, text.size());
}

void BM_ConvertTextAllocating(benchmark::State &state)
{
    const QString &text = benchText();
    const std::shared_ptr<const TextConverter> converter = sharedConverter("jf");
    for (auto _ : state) {
        QString converted = convertText(*converter, text);
        benchmark::DoNotOptimize(converted.data());
    }
    reportUnits(state, text.size());
}

// The command line's path: UTF-8 bytes in 64 KiB blocks through the stream converter.
void BM_StreamUtf8(benchmark::State &state)
{
    const QByteArray bytes = benchText().toUtf8();
    const std::shared_ptr<const TextConverter> converter = sharedConverter("jf");
    constexpr qsizetype kBlock = 64 * 1024;
    QByteArray out;
    for (auto _ : state) {
        StreamConverter stream(converter, Encoding::utf8(), Encoding::utf8());
        for (qsizetype at = 0; at < bytes.size(); at += kBlock) {
            out.resize(0);
            stream.convert(QByteArrayView(bytes).sliced(at, std::min(kBlock, bytes.size() - at)),
                           out);
        }
        stream.finish(out);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(state.iterations() * bytes.size());
}

} // namespace

BENCHMARK(BM_PlainCopy);
BENCHMARK(BM_ConvertUnits);
BENCHMARK(BM_ConvertInPlace);
BENCHMARK(BM_ConvertTextAllocating);
BENCHMARK(BM_StreamUtf8);

BENCHMARK_MAIN();
