#pragma once

#include "Avx512Steps.h"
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
template <typename Sink>
qsizetype takePairRun(const uchar *in, qsizetype i, qsizetype size, Sink &sink)
{
    while (size - i >= wide::kStep && wide::eightPairs(in + i)) {
        const std::array<qsizetype, 8> keys =
            wide::numbersOfLeadingPairs(in + i, 8, LegacyDecodeTable::kTrailCount, kPairOffset);
        if (!sink.block(keys, in + i, 8))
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

// One step the usual way at in[i], not ASCII: a run of pairs, or a single character. Returns
// the result where the scan stops, else where to go on in `consumed`.
template <typename Sink>
ScanResult slowStep(const LegacyDecodeTable &table, const uchar *in, qsizetype i, qsizetype size,
                    bool atEnd, Sink &sink)
{
    if (const qsizetype after = takePairRun(in, i, size, sink); after != i)
        return {after, -1, false};
    return scanOne(table, in, i, size, atEnd, sink);
}

// Text of ASCII and two-byte characters mixed, from in[i] while 32 bytes are there to read: in
// each step the ASCII (up to 16 bytes), then the pairs that follow it (up to eight), both found
// at once from the same bytes, with no branch on which comes next. Returns where it stopped, or
// the result where the scan stops.
template <typename Sink>
ScanResult takeMixedRun(const LegacyDecodeTable &table, const uchar *in, qsizetype i,
                        qsizetype size, bool atEnd, Sink &sink)
{
    return sink.withRunWriter([&](auto &writer) -> ScanResult {
        // Chunks first where the writer takes them, and again after each stretch of the steps
        // below.
        wide::ChunkRetry chunks(i);
        while (size - i >= 2 * wide::kStep) {
            if (writer.takesLegacyChunks() && chunks.isDue(i)) {
                const qsizetype taken = writer.legacyChunks(in + i, size - i);
                i += taken;
                chunks.tried(taken, i);
                if (size - i < 2 * wide::kStep)
                    break;
            }
            const wide::MixedStart start = wide::mixedStart(in + i);
            writer.ascii(in + i, start.ascii);
            const qsizetype pairsAt = i + start.ascii;
            const std::array<qsizetype, 8> keys = wide::numbersOfLeadingPairs(
                in + pairsAt, start.pairs, LegacyDecodeTable::kTrailCount, kPairOffset);
            if (writer.leadingBlock(keys, start.pairs)) [[likely]] {
                i = pairsAt + 2 * start.pairs;
                if (start.pairs == 8 || in[i] < 0x80) [[likely]]
                    continue;
            } else {
                i = pairsAt;
            }
            const ScanResult step =
                writer.throughSink(sink, [&] { return slowStep(table, in, i, size, atEnd, sink); });
            if (step.stoppedAt >= 0 || step.consumed == i)
                return step;
            i = step.consumed;
        }
        return {i, -1, false};
    });
}

} // namespace legacy

// GBK, GB18030 or Big5 validated as Qt's decoder judges them (the table says which sequences it
// rejects), with each character handed to the sink: runs of ASCII 16 bytes at a time, runs of
// two-byte characters (most of Chinese text) eight at a time. A sink refuses a key the table
// rejects.
template <typename Sink>
ScanResult scanLegacy(const LegacyDecodeTable &table, const uchar *in, qsizetype size, bool atEnd,
                      Sink &sink)
{
    qsizetype i = 0;
    if constexpr (requires { sink.withRunWriter([](auto &) { return ScanResult{}; }); }) {
        const ScanResult mixed = legacy::takeMixedRun(table, in, i, size, atEnd, sink);
        if (mixed.stoppedAt >= 0)
            return mixed;
        i = mixed.consumed;
    }
    while (i < size) {
        if (in[i] < 0x80) {
            i = takeAsciiRun(in, i, size, sink);
            continue;
        }
        if (const qsizetype after = legacy::takePairRun(in, i, size, sink); after != i) {
            i = after;
            continue;
        }
        const ScanResult one = legacy::scanOne(table, in, i, size, atEnd, sink);
        if (one.stoppedAt >= 0 || one.consumed == i)
            return one;
        i = one.consumed;
    }
    return {size, -1, false};
}

} // namespace morvelle
