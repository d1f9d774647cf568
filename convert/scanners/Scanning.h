#pragma once

#include "ScalarKernel.h"

#include <QtGlobal>

namespace morvelle
{

// What the scanners over encoded bytes (Utf8Scan.h, LegacyScan.h) share. A scanner is a template
// over the kernel whose wide steps it takes (KernelDispatch.h); it validates as it reads and
// hands each character to a sink, which writes it somewhere:
//   void asciiWord(const uchar *in, int count)   the first `count` of the 16 bytes at `in` are
//                                                ASCII (all 16 may be read)
//   void asciiByte(uchar byte)
//   bool character(qsizetype key, const uchar *source, int length)
//   bool runCharacter(qsizetype key, const uchar *source, int length)
//                                                the same, for a character of a run of
//                                                three-byte (UTF-8) or two-byte characters
//   bool wideStep(const std::array<qsizetype, N> &keys, const uchar *source, int count)
//                                                the first `count` of N characters of equal
//                                                length (the keys past them are in range but
//                                                mean nothing; writing all N is allowed)
//   bool supplementary(char32_t codePoint, const uchar *source, int length)
// A sink may offer instead of runCharacter (the legacy scanner needs it):
//   qsizetype takeRun(const uchar *in, qsizetype at, qsizetype size, int length, Shaped shaped,
//                     KeyOf keyOf)     the characters of a run from in[at] while shaped(in + at)
//                                      holds, keyOf(in + at) their keys, as long as it can write
//                                      each at once; returns where it stopped
// A key is a UTF-16 unit for UTF-8, a decode table's key for legacy encodings. `character` and
// `supplementary` return false when the sink cannot take the character, which stops the scan;
// `wideStep` returns false to have its characters handed over one by one.

// Where a scan stopped. A character cut off by the end of the piece is left unconsumed unless
// the piece ends the input, where it is invalid.
struct ScanResult {
    qsizetype consumed = 0;     // bytes of whole characters taken; the rest waits
    qsizetype stoppedAt = -1;   // the first byte of the character it stopped at, or -1
    bool stoppedBySink = false; // that character was valid, but the sink would not take it
};

inline ScanResult invalidAt(qsizetype at)
{
    return {at, at, false};
}

inline ScanResult refusedAt(qsizetype at)
{
    return {at, at, true};
}

// A character cut off at `at` by the end of the piece.
inline ScanResult cutOffAt(qsizetype at, bool atEnd)
{
    return {at, atEnd ? at : -1, false};
}

// Hands the run of ASCII that starts at in[i] to the sink, 16 bytes at a time while there are 16
// to read, and returns where it ends (or where the last 15 bytes start). Inside a run each step
// advances by a constant, so that the next step need not wait for this one.
template <typename Kernel, typename Sink>
Q_ALWAYS_INLINE qsizetype takeAsciiRun(const uchar *in, qsizetype i, qsizetype size, Sink &sink)
{
    if (size - i < wide::kStep) {
        sink.asciiByte(in[i]);
        return i + 1;
    }
    do {
        const int count = Kernel::leadingAscii(in + i);
        sink.asciiWord(in + i, count);
        if (count < wide::kStep)
            return i + count;
        i += wide::kStep;
    } while (size - i >= wide::kStep);
    return i;
}

} // namespace morvelle
