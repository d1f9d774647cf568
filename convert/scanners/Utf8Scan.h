#pragma once

#include "Scanning.h"
#include "Utf8Lead.h"

#include <QtEndian>
#include <array>
#include <cstdint>
#include <cstring>

namespace morvelle
{

namespace utf8
{

inline qsizetype unitOfThreeBytes(const uchar *in)
{
    return ((in[0] & 0x0F) << 12) | ((in[1] & 0x3F) << 6) | (in[2] & 0x3F);
}

inline bool isContinuation(uchar byte)
{
    return (byte & 0xC0) == 0x80;
}

// The four bytes at `in` as one word, the first lowest.
inline std::uint32_t fourBytesAt(const uchar *in)
{
    std::uint32_t word;
    std::memcpy(&word, in, sizeof word);
    return qFromLittleEndian(word);
}

// isPlainThreeByteCharacter() and unitOfThreeBytes() from one load of four bytes (four must be
// there to read), which is fewer instructions for each character of a short run.
inline bool isPlainThreeByteWord(const uchar *in)
{
    const std::uint32_t word = fourBytesAt(in);
    // Bit k of 0xDFFE: whether lead Ek is neither E0 nor ED.
    return (word & 0xC0C0F0u) == 0x8080E0u && ((0xDFFEu >> (word & 0x0Fu)) & 1u) != 0;
}

inline qsizetype unitOfThreeByteWord(const uchar *in)
{
    const std::uint32_t word = fourBytesAt(in);
    return qsizetype(((word & 0x0Fu) << 12) | ((word & 0x3F00u) >> 2) | ((word >> 16) & 0x3Fu));
}

// Whether a three-byte sequence starts at `in` whose lead (not E0, not ED) makes it neither
// overlong nor a surrogate half; three bytes must be there to read.
inline bool isPlainThreeByteCharacter(const uchar *in)
{
    return (in[0] & 0xF0) == 0xE0 && in[0] != 0xE0 && in[0] != 0xED && isContinuation(in[1]) &&
           isContinuation(in[2]);
}

// One character at `i` that is not ASCII and not taken by the fast steps, validated as Qt's
// decoder does. Taken, it consumes up to its end; otherwise the scan stops with the result.
template <typename Sink>
ScanResult scanOne(const uchar *in, qsizetype i, qsizetype size, bool atEnd, Sink &sink)
{
    const uchar lead = in[i];
    const LeadRule rule = leadRule(lead);
    if (rule.length == 0)
        return invalidAt(i);
    const int length = rule.length;
    const qsizetype available = std::min<qsizetype>(length, size - i);
    for (qsizetype k = 1; k < available; ++k) {
        const uchar byte = in[i + k];
        const bool fits = k == 1 ? byte >= rule.low && byte <= rule.high : isContinuation(byte);
        if (!fits)
            return invalidAt(i);
    }
    if (available < length)
        return cutOffAt(i, atEnd);
    bool taken;
    if (length == 2) {
        taken = sink.character(((lead & 0x1F) << 6) | (in[i + 1] & 0x3F), in + i, 2);
    } else if (length == 3) {
        taken = sink.character(unitOfThreeBytes(in + i), in + i, 3);
    } else {
        taken = sink.supplementary(char32_t(((lead & 0x07) << 18) | ((in[i + 1] & 0x3F) << 12) |
                                            ((in[i + 2] & 0x3F) << 6) | (in[i + 3] & 0x3F)),
                                   in + i, 4);
    }
    return taken ? ScanResult{i + length, -1, false} : refusedAt(i);
}

} // namespace utf8

namespace utf8
{

// Hands the run of three-byte characters that starts at in[i] to the sink, five at a time while
// 16 bytes are there to read, its tail one by one, and returns where it ends: `i` when it took
// none. Each step advances by a constant, so that the next step need not wait for this one.
template <typename Kernel, typename Sink>
qsizetype takeThreeByteRun(const uchar *in, qsizetype i, qsizetype size, Sink &sink)
{
    while (size - i >= wide::kStep && Kernel::fiveThreeByteCharacters(in + i)) {
        if (!sink.wideStep(Kernel::unitsOfFiveThreeByteCharacters(in + i), in + i, 5))
            return i;
        i += 15;
    }
    if constexpr (requires {
                      sink.takeRun(in, i, size, 3, isPlainThreeByteCharacter, unitOfThreeBytes);
                  }) {
        // Word by word while four bytes are there, so the last character byte by byte.
        i = sink.takeRun(in, i, size - 1, 3, isPlainThreeByteWord, unitOfThreeByteWord);
        return sink.takeRun(in, i, size, 3, isPlainThreeByteCharacter, unitOfThreeBytes);
    } else {
        while (size - i >= 3 && isPlainThreeByteCharacter(in + i)) {
            if (!sink.runCharacter(unitOfThreeBytes(in + i), in + i, 3))
                return i;
            i += 3;
        }
        return i;
    }
}

} // namespace utf8

// The one UTF-8 validator, judging as Qt's decoder judges: no overlong forms, no encoded
// surrogates, nothing above U+10FFFF, no truncated sequence. Runs of ASCII go to the sink 16
// bytes at a time, runs of three-byte characters (most of Chinese text) five at a time.
template <typename Kernel, typename Sink>
ScanResult scanUtf8(const uchar *in, qsizetype size, bool atEnd, Sink &sink)
{
    qsizetype i = 0;
    while (i < size) {
        if (in[i] < 0x80) {
            i = takeAsciiRun<Kernel>(in, i, size, sink);
            continue;
        }
        if (const qsizetype after = utf8::takeThreeByteRun<Kernel>(in, i, size, sink); after != i) {
            i = after;
            continue;
        }
        const ScanResult one = utf8::scanOne(in, i, size, atEnd, sink);
        if (one.stoppedAt >= 0 || one.consumed == i)
            return one;
        i = one.consumed;
    }
    return {size, -1, false};
}

} // namespace morvelle
