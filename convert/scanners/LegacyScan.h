#pragma once

#include "Avx512Kernel.h"
#include "Gb18030FourByte.h"
#include "LegacyDecodeTable.h"
#include "Scanning.h"

namespace morvelle
{

namespace legacy
{

// A GB18030 four-byte character at `i`, whose second byte is known to be 30–39.
template <typename Sink>
ScanResult scanFourBytes(const uchar *in, qsizetype i, qsizetype size, bool atEnd, Sink &sink)
{
    const qsizetype available = std::min<qsizetype>(4, size - i);
    if ((available > 2 && !gb18030::isFirstOrThird(in[i + 2])) ||
        (available > 3 && !gb18030::isSecondOrFourth(in[i + 3])))
        return invalidAt(i);
    if (available < 4)
        return cutOffAt(i, atEnd);
    const qint32 index = gb18030::linearIndex(in + i);
    bool taken;
    if (index < gb18030::kBmpCount) {
        taken = sink.character(LegacyDecodeTable::fourByteKey(index), in + i, 4);
    } else {
        const char32_t codePoint = gb18030::supplementaryOfIndex(index);
        if (codePoint == 0)
            return invalidAt(i);
        taken = sink.supplementary(codePoint, in + i, 4);
    }
    return taken ? ScanResult{i + 4, -1, false} : refusedAt(i);
}

// One character at `i` that does not start with an ASCII byte. Taken, it consumes up to its end;
// otherwise the scan stops with the result.
template <typename Sink>
ScanResult scanOne(const LegacyDecodeTable &table, const uchar *in, qsizetype i, qsizetype size,
                   bool atEnd, Sink &sink)
{
    const uchar lead = in[i];
    switch (table.kindOf(lead)) {
    case LegacyDecodeTable::ByteKind::Single:
        return sink.character(lead, in + i, 1) ? ScanResult{i + 1, -1, false} : refusedAt(i);
    case LegacyDecodeTable::ByteKind::Invalid:
        return invalidAt(i);
    case LegacyDecodeTable::ByteKind::Lead:
        break;
    }
    if (size - i < 2)
        return cutOffAt(i, atEnd);
    const uchar trail = in[i + 1];
    if (table.hasFourByteForm() && gb18030::isSecondOrFourth(trail))
        return scanFourBytes(in, i, size, atEnd, sink);
    if (trail < LegacyDecodeTable::kFirstTrail || trail == 0xFF)
        return invalidAt(i);
    return sink.character(LegacyDecodeTable::pairKey(lead, trail), in + i, 2)
               ? ScanResult{i + 2, -1, false}
               : refusedAt(i);
}

// What makes a pair's key of lead * kTrailCount + trail, as pairKey() does, in the wide steps.
inline constexpr int kPairOffset =
    256 - 0x81 * LegacyDecodeTable::kTrailCount - LegacyDecodeTable::kFirstTrail;
static_assert(LegacyDecodeTable::pairKey(0xFE, 0xFE) < 0x10000);
static_assert(LegacyDecodeTable::pairKey(0x81, LegacyDecodeTable::kFirstTrail) ==
              0x81 * LegacyDecodeTable::kTrailCount + LegacyDecodeTable::kFirstTrail + kPairOffset);

// Hands the run of two-byte characters that starts at in[i] to the sink, eight at a time while
// 16 bytes are there to read, its tail through the sink's takeRun(), and returns where it ends:
// `i` when it took none. Each step advances by a constant, so that the next step need not wait for
// this one. Pairs are only shaped like characters here; a key the table rejects is the sink's to
// refuse.
template <typename Kernel, typename Sink>
qsizetype takePairRun(const uchar *in, qsizetype i, qsizetype size, Sink &sink)
{
    while (size - i >= wide::kStep && Kernel::eightPairs(in + i)) {
        const std::array<qsizetype, 8> keys =
            Kernel::numbersOfPairs(in + i, LegacyDecodeTable::kTrailCount, kPairOffset);
        if (!sink.wideStep(keys, in + i, 8))
            return i;
        i += 16;
    }
    // Trails 40–FE are never GB18030's four-byte forms.
    const auto isPair = [](const uchar *at) {
        return at[0] >= 0x81 && at[0] <= 0xFE && at[1] >= 0x40 && at[1] <= 0xFE;
    };
    const auto keyOf = [](const uchar *at) { return LegacyDecodeTable::pairKey(at[0], at[1]); };
    return sink.takeRun(in, i, size, 2, isPair, keyOf);
}

// The scan from in[i] to in[size]: runs of ASCII, runs of pairs, and one character at a time
// between them.
template <typename Kernel, typename Sink>
ScanResult scanFrom(const LegacyDecodeTable &table, const uchar *in, qsizetype i, qsizetype size,
                    bool atEnd, Sink &sink)
{
    while (i < size) {
        if (in[i] < 0x80) {
            i = takeAsciiRun<Kernel>(in, i, size, sink);
            continue;
        }
        if (const qsizetype after = takePairRun<Kernel>(in, i, size, sink); after != i) {
            i = after;
            continue;
        }
        const ScanResult one = scanOne(table, in, i, size, atEnd, sink);
        if (one.stoppedAt >= 0 || one.consumed == i)
            return one;
        i = one.consumed;
    }
    return {size, -1, false};
}

// The sink's chunk steps (64 bytes at a time) while they take the text, and the scan for a
// stretch each time they stop; a stretch always holds whole characters.
template <typename Kernel, typename Sink>
ScanResult scanWithChunks(const LegacyDecodeTable &table, const uchar *in, qsizetype size,
                          bool atEnd, Sink &sink)
{
    wide::ChunkRetry chunks(0);
    qsizetype i = 0;
    while (i < size) {
        if (chunks.isDue(i)) {
            const qsizetype taken = sink.legacyChunks(in + i, size - i);
            i += taken;
            chunks.tried(taken, i);
        }
        const qsizetype end = std::min(size, i + chunks.stretch());
        const bool last = end == size;
        const ScanResult step = scanFrom<Kernel>(table, in, i, end, atEnd && last, sink);
        if (step.stoppedAt >= 0 || last)
            return step;
        i = step.consumed;
    }
    return {size, -1, false};
}

} // namespace legacy

// GBK, GB18030 or Big5 validated as Qt's decoder judges them (the table says which sequences it
// rejects), with each character handed to the sink: runs of ASCII 16 bytes at a time, runs of
// two-byte characters (most of Chinese text) eight at a time, and the kernel's chunks where the
// sink takes them. A sink refuses a key the table rejects.
template <typename Kernel, typename Sink>
ScanResult scanLegacy(const LegacyDecodeTable &table, const uchar *in, qsizetype size, bool atEnd,
                      Sink &sink)
{
    if constexpr (Kernel::kChunks && requires { sink.takesLegacyChunks(); }) {
        if (sink.takesLegacyChunks())
            return legacy::scanWithChunks<Kernel>(table, in, size, atEnd, sink);
    }
    return legacy::scanFrom<Kernel>(table, in, 0, size, atEnd, sink);
}

} // namespace morvelle
