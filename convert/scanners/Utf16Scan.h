#pragma once

#include "Avx512Kernel.h"
#include "Scanning.h"

#include <array>

namespace morvelle
{

namespace utf16
{

inline char16_t unitAt(const uchar *in, bool littleEndian)
{
    return littleEndian ? char16_t(in[0] | (in[1] << 8)) : char16_t((in[0] << 8) | in[1]);
}

inline bool isSurrogate(char16_t unit)
{
    return unit >= 0xD800 && unit <= 0xDFFF;
}

// One unit at `i` the fast steps did not take: a pair of surrogates is one character, a lone
// surrogate a character of its own, as Qt's decoder reads them. Taken, it consumes up to its
// end; otherwise the scan stops with the result.
template <typename Sink>
ScanResult scanOne(const uchar *in, qsizetype i, qsizetype size, bool littleEndian, bool atEnd,
                   Sink &sink)
{
    if (size - i < 2)
        return cutOffAt(i, atEnd);
    const char16_t unit = unitAt(in + i, littleEndian);
    if (unit >= 0xD800 && unit <= 0xDBFF) {
        if (size - i < 4 && !atEnd)
            return cutOffAt(i, false); // its partner may come with the next block
        const char16_t next = size - i >= 4 ? unitAt(in + i + 2, littleEndian) : 0;
        if (next >= 0xDC00 && next <= 0xDFFF) {
            const char32_t codePoint = QChar::surrogateToUcs4(unit, next);
            return sink.supplementary(codePoint, in + i, 4) ? ScanResult{i + 4, -1, false}
                                                            : refusedAt(i);
        }
    }
    return sink.character(unit, in + i, 2) ? ScanResult{i + 2, -1, false} : refusedAt(i);
}

} // namespace utf16

namespace utf16
{

// The sink's own wide steps, in the shape of its run writer's.
template <typename Sink> struct SinkSteps {
    Sink &sink;

    void ascii(const uchar *in, int count) { sink.asciiWord(in, count); }
    bool mixedBlock(const std::array<qsizetype, 8> &keys, unsigned ascii)
    {
        return sink.mixedBlock(keys, ascii);
    }
    template <typename Step> auto throughSink(Sink &, Step &&step) { return step(); }
    static constexpr bool takesUtf16Chunks() { return false; }
    qsizetype utf16Chunks(const uchar *, qsizetype, bool) { return 0; }
};

// The scan, its wide steps taken by `steps` (the sink's run writer, or the sink itself).
template <typename Kernel, typename Sink, typename Steps>
Q_ALWAYS_INLINE ScanResult scanWith(const uchar *in, qsizetype size, bool littleEndian, bool atEnd,
                                    Sink &sink, Steps &steps)
{
    // Chunks first where the steps take them, and again after each stretch of the steps below.
    wide::ChunkRetry chunks(0);
    qsizetype i = 0;
    while (i < size) {
        if (steps.takesUtf16Chunks() && chunks.isDue(i)) {
            const qsizetype taken = steps.utf16Chunks(in + i, size - i, littleEndian);
            i += taken;
            chunks.tried(taken, i);
            if (i == size)
                break;
        }
        if (size - i >= wide::kStep) {
            const wide::Utf16Units units = Kernel::classifyUtf16(in + i, littleEndian);
            if (units.ascii == 0xFF) {
                steps.ascii(units.narrowed.data(), 8);
                i += wide::kStep;
                continue;
            }
            if (!units.surrogates && steps.mixedBlock(units.keys, units.ascii)) {
                i += wide::kStep;
                continue;
            }
        }
        const ScanResult one = steps.throughSink(
            sink, [&] { return scanOne(in, i, size, littleEndian, atEnd, sink); });
        if (one.stoppedAt >= 0 || one.consumed == i)
            return one;
        i = one.consumed;
    }
    return {size, -1, false};
}

} // namespace utf16

// UTF-16 in a given byte order, read as Qt's decoder reads it: every unit is valid, lone
// surrogates included; only a byte left over at the end of the input is not. Eight units at a
// time where none of them is a surrogate: all ASCII narrowed to bytes, else as keys that the
// sink writes where their kind (ASCII or not) says they go; through the sink's run writer where
// it has one (where to write kept in a register, the output's lengths as constants).
template <typename Kernel, typename Sink>
ScanResult scanUtf16(const uchar *in, qsizetype size, bool littleEndian, bool atEnd, Sink &sink)
{
    if constexpr (requires { sink.flagsUsualLengths(); }) {
        if (sink.flagsUsualLengths())
            return sink.withRunWriter([&](auto &writer) {
                return utf16::scanWith<Kernel>(in, size, littleEndian, atEnd, sink, writer);
            });
    }
    utf16::SinkSteps<Sink> steps{sink};
    return utf16::scanWith<Kernel>(in, size, littleEndian, atEnd, sink, steps);
}

} // namespace morvelle
