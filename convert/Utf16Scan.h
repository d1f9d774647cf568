#pragma once

#include "Scanning.h"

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

// The scan below through the sink's run writer: where to write kept in a register, the output's
// lengths as constants.
template <typename Sink>
ScanResult scanWithWriter(const uchar *in, qsizetype size, bool littleEndian, bool atEnd,
                          Sink &sink)
{
    return sink.withRunWriter([&](auto &writer) -> ScanResult {
        qsizetype i = 0;
        while (i < size) {
            if (size - i >= wide::kStep) {
                const wide::Utf16Units units = wide::classifyUtf16(in + i, littleEndian);
                if (units.ascii == 0xFF) {
                    writer.ascii(units.narrowed.data(), 8);
                    i += wide::kStep;
                    continue;
                }
                if (!units.surrogates && writer.mixedBlock(units.keys, units.ascii)) {
                    i += wide::kStep;
                    continue;
                }
            }
            sink.continueAt(writer.end());
            const ScanResult one = scanOne(in, i, size, littleEndian, atEnd, sink);
            writer.moveTo(sink.end());
            if (one.stoppedAt >= 0 || one.consumed == i)
                return one;
            i = one.consumed;
        }
        return {size, -1, false};
    });
}

} // namespace utf16

// UTF-16 in a given byte order, read as Qt's decoder reads it: every unit is valid, lone
// surrogates included; only a byte left over at the end of the input is not. Eight units at a
// time where none of them is a surrogate: all ASCII narrowed to bytes, else as keys that the
// sink writes where their kind (ASCII or not) says they go.
template <typename Sink>
ScanResult scanUtf16(const uchar *in, qsizetype size, bool littleEndian, bool atEnd, Sink &sink)
{
    if constexpr (requires { sink.flagsUsualLengths(); }) {
        if (sink.flagsUsualLengths())
            return utf16::scanWithWriter(in, size, littleEndian, atEnd, sink);
    }
    qsizetype i = 0;
    while (i < size) {
        if (size - i >= wide::kStep) {
            const wide::Utf16Units units = wide::classifyUtf16(in + i, littleEndian);
            if (units.ascii == 0xFF) {
                sink.asciiWord(units.narrowed.data(), 8);
                i += wide::kStep;
                continue;
            }
            if (!units.surrogates && sink.mixedBlock(units.keys, units.ascii)) {
                i += wide::kStep;
                continue;
            }
        }
        const ScanResult one = utf16::scanOne(in, i, size, littleEndian, atEnd, sink);
        if (one.stoppedAt >= 0 || one.consumed == i)
            return one;
        i = one.consumed;
    }
    return {size, -1, false};
}

} // namespace morvelle
