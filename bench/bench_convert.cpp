// Core conversion speed on a large real text, against a plain copy of the same buffer.
// Text: see BenchText.h.

#include "BenchText.h"
#include "CharacterDictionaries.h"
#include "CharacterLexicon.h"
#include "CharacterTableConverter.h"
#include "ConversionRegistry.h"
#include "StreamConverter.h"
#include "TextConversion.h"

#include <QStringEncoder>
#include <benchmark/benchmark.h>
#include <cstring>

using namespace morvelle;

namespace
{

// The file is read on the first call and kept for the life of the process, so references to the
// text stay valid. The benchmarks call this before their timed loops.
const QString &benchText()
{
    static const QString text = loadBenchText("bench_convert");
    return text;
}

// Units are UTF-16 code units, so a surrogate pair counts as two items. 1,000 units count as 1,000
// items and 2,000 bytes in each iteration.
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
        // Nothing reads the target, so the compiler could drop the copy. DoNotOptimize makes the
        // buffer count as used, and ClobberMemory makes the writes to it count as needed.
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
    reportUnits(state, text.size());
}

void BM_ConvertUnits(benchmark::State &state)
{
    const QString &text = benchText();
    // Fetched before the loop, so that finding or building the dictionary is not timed.
    const CharacterTable &table = sharedCharacterDictionary("JF").table();
    QString target(text.size(), Qt::Uninitialized);
    for (auto _ : state) {
        // One length serves both buffers, which is why the target is made exactly as long as the
        // text.
        table.convert(reinterpret_cast<const char16_t *>(text.constData()),
                      reinterpret_cast<char16_t *>(target.data()), text.size());
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
    reportUnits(state, text.size());
}

void BM_ConvertInPlace(benchmark::State &state)
{
    // A copy, because the conversion overwrites its input. The buffer is shared with benchText()
    // until the first non-const data() call detaches it, so the common text stays unchanged for
    // the other benchmarks.
    QString text = benchText();
    const CharacterTable &table = sharedCharacterDictionary("FJ").table();
    for (auto _ : state) {
        auto *units = reinterpret_cast<char16_t *>(text.data());
        // Source and target are the same buffer. From the second iteration on, the input is the
        // output of the pass before.
        table.convert(units, units, text.size());
        benchmark::DoNotOptimize(text.data());
        benchmark::ClobberMemory();
    }
    reportUnits(state, text.size());
}

// A new string is made and freed in each iteration, so memory management is part of the time here,
// unlike in BM_ConvertUnits.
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
        // finish() ends a stream, so each iteration needs a fresh one, and its construction is
        // timed too.
        StreamConverter stream(converter, Encoding::utf8(), Encoding::utf8());
        for (qsizetype at = 0; at < bytes.size(); at += kBlock) {
            // resize(0) keeps the allocated memory, so later blocks do not pay for allocation
            // again.
            out.resize(0);
            // The last block is cut to what is left: 150,000 bytes go in as 65,536, 65,536 and
            // 18,928. Cuts fall at byte counts, not between characters: in text of three-byte
            // characters the first block ends one byte into a character, so one stream has to see
            // all blocks in order.
            stream.convert(QByteArrayView(bytes).sliced(at, std::min(kBlock, bytes.size() - at)),
                           out);
        }
        stream.finish(out);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(state.iterations() * bytes.size());
}

// A character table that changes nothing: what reading and writing an encoding costs alone.
std::shared_ptr<const TextConverter> unchanging()
{
    // Built on first use and then shared by the runs that ask for "none".
    static const std::shared_ptr<const TextConverter> table =
        std::make_shared<CharacterTableConverter>(
            CharacterTable::fromLexicon(CharacterLexicon::parse(QStringLiteral("none"), u"一一,")));
    return table;
}

// The encoder is new for each call, so an error belongs to this character alone. Getting no bytes
// at all also counts as not held.
bool holds(const char *encoding, QStringView character)
{
    QStringEncoder probe(encoding, QStringConverter::Flag::Stateless);
    const QByteArray bytes = probe.encode(character);
    return !probe.hasError() && !bytes.isEmpty();
}

// The text in the input encoding, without the characters that it or the output encoding (after
// the conversion) cannot hold.
QByteArray encodedBenchText(const QString &text, const TextConverter &converter, const char *input,
                            const char *output)
{
    QString kept;
    kept.reserve(text.size());
    for (qsizetype i = 0; i < text.size();) {
        // A surrogate pair must stay together, since neither half can be encoded alone: U+20000 is
        // D840 DC00 and takes length 2. A high surrogate at the very end is taken alone, because a
        // slice of 2 would run past the text.
        const qsizetype length = text[i].isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const QStringView character = QStringView(text).sliced(i, length);
        // The output encoding is asked about the converted character, as that is what will be
        // written, and the input encoding about the original.
        if (holds(input, character) && holds(output, convertText(converter, character)))
            kept += character;
        i += length;
    }
    QStringEncoder encoder(input);
    return encoder.encode(kept);
}

// Any conversion between two encodings, in 64 KiB blocks as the command line reads them; items
// are characters, so that one text in different encodings compares. Pairs with Big5 take the
// text converted to traditional characters.
void BM_Stream(benchmark::State &state, const char *conversion, const char *input,
               const char *output)
{
    // Converted once, by whichever pair runs first, and outside the timed loop.
    static const QString traditional = convertText(*sharedConverter("jf"), benchText());
    const bool big5 = QByteArrayView(input) == "Big5" || QByteArrayView(output) == "Big5";
    const std::shared_ptr<const TextConverter> converter =
        QByteArrayView(conversion) == "none" ? unchanging() : sharedConverter(conversion);
    // The character-by-character filter is slow and runs again whenever the library calls this
    // function, but it stays ahead of the timed loop.
    const QByteArray bytes =
        encodedBenchText(big5 ? traditional : benchText(), *converter, input, output);
    const Encoding in = Encoding::fromName(QString::fromLatin1(input));
    const Encoding out = Encoding::fromName(QString::fromLatin1(output));
    constexpr qsizetype kBlock = 64 * 1024;
    QByteArray converted;
    for (auto _ : state) {
        StreamConverter stream(converter, in, out);
        for (qsizetype at = 0; at < bytes.size(); at += kBlock) {
            converted.resize(0);
            stream.convert(QByteArrayView(bytes).sliced(at, std::min(kBlock, bytes.size() - at)),
                           converted);
        }
        stream.finish(converted);
        benchmark::DoNotOptimize(converted.data());
    }
    // Bytes are those of the encoded input, so they depend on the encoding: 1,000 common Chinese
    // characters are 2,000 bytes in GBK and 3,000 in UTF-8. The item count is taken from the
    // unfiltered text and is therefore the same for each pair.
    state.SetBytesProcessed(state.iterations() * bytes.size());
    state.SetItemsProcessed(state.iterations() * benchText().size());
}

} // namespace

// The second argument becomes part of the reported name, as in BM_Stream/none_gbk_utf8, and can be
// used in --benchmark_filter. Entries such as none_gbk_utf8, jf_gbk_utf8 and s2t_gbk_utf8 differ
// only in the conversion, so their difference shows its cost.
BENCHMARK_CAPTURE(BM_Stream, none_gbk_utf8, "none", "GBK", "UTF-8");
BENCHMARK_CAPTURE(BM_Stream, none_utf8_gbk, "none", "UTF-8", "GBK");
BENCHMARK_CAPTURE(BM_Stream, jf_utf8_utf8, "jf", "UTF-8", "UTF-8");
BENCHMARK_CAPTURE(BM_Stream, jf_utf8_gbk, "jf", "UTF-8", "GBK");
BENCHMARK_CAPTURE(BM_Stream, jf_gbk_utf8, "jf", "GBK", "UTF-8");
BENCHMARK_CAPTURE(BM_Stream, jf_gbk_gbk, "jf", "GBK", "GBK");
BENCHMARK_CAPTURE(BM_Stream, jf_gb18030_utf16le, "jf", "GB18030", "UTF-16LE");
BENCHMARK_CAPTURE(BM_Stream, jf_utf16le_gb18030, "jf", "UTF-16LE", "GB18030");
BENCHMARK_CAPTURE(BM_Stream, jf_big5_big5, "jf", "Big5", "Big5");
BENCHMARK_CAPTURE(BM_Stream, s2t_utf8_utf8, "s2t", "UTF-8", "UTF-8");
BENCHMARK_CAPTURE(BM_Stream, s2t_gbk_utf8, "s2t", "GBK", "UTF-8");
BENCHMARK_CAPTURE(BM_Stream, s2t_utf8_gbk, "s2t", "UTF-8", "GBK");
BENCHMARK_CAPTURE(BM_Stream, s2t_gbk_gbk, "s2t", "GBK", "GBK");
BENCHMARK_CAPTURE(BM_Stream, s2t_utf16le_utf16le, "s2t", "UTF-16LE", "UTF-16LE");
BENCHMARK(BM_PlainCopy);
BENCHMARK(BM_ConvertUnits);
BENCHMARK(BM_ConvertInPlace);
BENCHMARK(BM_ConvertTextAllocating);
BENCHMARK(BM_StreamUtf8);

BENCHMARK_MAIN();
