// The transcoders the phrase conversions of other encodings run around the converter, alone, on a
// large real text in 64 KiB pieces (the command line's blocks), under each kernel: the decoders
// of UTF-16, UTF-32 and the legacy encodings to UTF-8, and the writer of UTF-8 in each. A
// kernel's figure beside the scalar one's is what its steps give.
// Text: see BenchText.h (simplified text; Big5's is its character-table traditional form).

#include "BenchText.h"
#include "CharacterDictionaries.h"
#include "CharacterEncoder.h"
#include "CharacterTable.h"
#include "Encoding.h"
#include "Kernels.h"
#include "LegacyUtf8Decoder.h"
#include "UnitUtf8Decoder.h"
#include "Utf8OutputWriter.h"

#include <QStringEncoder>
#include <benchmark/benchmark.h>
#include <optional>

using namespace morvelle;

namespace
{

constexpr qsizetype kPiece = 64 * 1024;

// The bench text without what the encoding cannot hold, as UTF-16.
QString textFor(const Encoding &encoding)
{
    QString text = loadBenchText("bench_codecs");
    if (encoding.family() == Encoding::Family::Big5)
        sharedCharacterDictionary("JF").table().convert(
            reinterpret_cast<const char16_t *>(text.constData()),
            reinterpret_cast<char16_t *>(text.data()), text.size());
    const CharacterEncoder encoder(encoding);
    QString kept;
    kept.reserve(text.size());
    for (const QChar unit : text) {
        if (!unit.isSurrogate() && !encoder.encode(unit.unicode()).isEmpty())
            kept.append(unit);
    }
    return kept;
}

QByteArray encodedText(const Encoding &encoding)
{
    return QStringEncoder(encoding.qtName().constData()).encode(textFor(encoding));
}

// Forces the kernels of the benchmark's argument, or skips where the processor lacks them.
std::optional<KernelsForTesting> useKernels(benchmark::State &state)
{
    const auto kernels = static_cast<Kernels>(state.range(0));
    if (!processorRuns(kernels)) {
        state.SkipWithError(
            qPrintable(kernelsName(kernels) + QStringLiteral(": not supported by this processor")));
        return std::nullopt;
    }
    return std::optional<KernelsForTesting>(std::in_place, kernels);
}

void BM_DecodeToUtf8(benchmark::State &state, const char *name)
{
    const auto kernels = useKernels(state);
    if (!kernels)
        return;
    const Encoding encoding = Encoding::fromName(QString::fromLatin1(name));
    const QByteArray bytes = encodedText(encoding);
    const bool legacy = encoding.unitWidth() == 0;
    // One stream's: the legacy decoder's table fills as characters first come, as in a long
    // stream.
    std::optional<LegacyUtf8Decoder> legacyDecoder;
    std::optional<UnitUtf8Decoder> unitDecoder;
    if (legacy)
        legacyDecoder.emplace(encoding, false);
    else
        unitDecoder.emplace(encoding);
    for (auto _ : state) {
        for (qsizetype at = 0; at < bytes.size(); at += kPiece) {
            const QByteArrayView piece =
                QByteArrayView(bytes).sliced(at, std::min(kPiece, bytes.size() - at));
            const QByteArrayView utf8 = legacy ? legacyDecoder->decode(piece, false).utf8
                                               : unitDecoder->decode(piece, false).utf8;
            benchmark::DoNotOptimize(utf8.data());
        }
    }
    state.SetBytesProcessed(state.iterations() * bytes.size());
}

void BM_WriteFromUtf8(benchmark::State &state, const char *name)
{
    const auto kernels = useKernels(state);
    if (!kernels)
        return;
    const Encoding encoding = Encoding::fromName(QString::fromLatin1(name));
    const QByteArray utf8 = textFor(encoding).toUtf8();
    // Pieces cut at characters, as a converter hands them over.
    std::vector<QByteArrayView> pieces;
    for (qsizetype at = 0; at < utf8.size();) {
        qsizetype end = std::min(at + kPiece, utf8.size());
        while (end < utf8.size() && (uchar(utf8[end]) & 0xC0) == 0x80)
            ++end;
        pieces.push_back(QByteArrayView(utf8).sliced(at, end - at));
        at = end;
    }
    QByteArray out;
    Utf8OutputWriter writer(encoding);
    for (auto _ : state) {
        for (const QByteArrayView piece : pieces) {
            out.resize(0);
            if (writer.write(piece, out) >= 0)
                state.SkipWithError("a character the encoding cannot hold");
            benchmark::DoNotOptimize(out.data());
        }
    }
    state.SetBytesProcessed(state.iterations() * utf8.size());
}

void eachKernel(benchmark::internal::Benchmark *benchmark)
{
    benchmark->ArgName("kernels");
    for (const Kernels kernels : allKernels())
        benchmark->Arg(int(kernels));
}

} // namespace

BENCHMARK_CAPTURE(BM_DecodeToUtf8, utf16le, "UTF-16LE")->Apply(eachKernel);
BENCHMARK_CAPTURE(BM_DecodeToUtf8, utf16be, "UTF-16BE")->Apply(eachKernel);
BENCHMARK_CAPTURE(BM_DecodeToUtf8, utf32le, "UTF-32LE")->Apply(eachKernel);
BENCHMARK_CAPTURE(BM_DecodeToUtf8, utf32be, "UTF-32BE")->Apply(eachKernel);
BENCHMARK_CAPTURE(BM_DecodeToUtf8, gbk, "GBK")->Apply(eachKernel);
BENCHMARK_CAPTURE(BM_DecodeToUtf8, gb18030, "GB18030")->Apply(eachKernel);
BENCHMARK_CAPTURE(BM_DecodeToUtf8, big5, "Big5")->Apply(eachKernel);
BENCHMARK_CAPTURE(BM_WriteFromUtf8, utf16le, "UTF-16LE")->Apply(eachKernel);
BENCHMARK_CAPTURE(BM_WriteFromUtf8, utf16be, "UTF-16BE")->Apply(eachKernel);
BENCHMARK_CAPTURE(BM_WriteFromUtf8, utf32le, "UTF-32LE")->Apply(eachKernel);
BENCHMARK_CAPTURE(BM_WriteFromUtf8, utf32be, "UTF-32BE")->Apply(eachKernel);
BENCHMARK_CAPTURE(BM_WriteFromUtf8, gbk, "GBK")->Apply(eachKernel);
BENCHMARK_CAPTURE(BM_WriteFromUtf8, gb18030, "GB18030")->Apply(eachKernel);
BENCHMARK_CAPTURE(BM_WriteFromUtf8, big5, "Big5")->Apply(eachKernel);

BENCHMARK_MAIN();
