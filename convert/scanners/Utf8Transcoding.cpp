#include "Utf8Transcoding.h"

#include "KernelDispatch.h"
#include "Utf16DecodingSink.h"
#include "Utf8ChunkTranscoding.h"
#include "Utf8Lead.h"
#include "Utf8Scan.h"

#include <QtEndian>
#include <array>
#include <cstdint>
#include <cstring>

namespace morvelle
{

namespace
{

// UTF-8 through a character table, written straight back as UTF-8.
struct TranscodingSink {
    static constexpr std::uint32_t kLengthThree = 3u << 24;

    uchar *out;
    const std::uint32_t *words; // the table's, read directly

    void asciiWord(const uchar *in, int count)
    {
        std::memcpy(out, in, wide::kStep);
        out += count;
    }
    void asciiByte(uchar byte) { *out++ = byte; }

    bool character(qsizetype unit, const uchar *, int)
    {
        const std::uint32_t word = words[unit];
        store(out, word);
        out += Utf8CharacterTable::lengthOf(word);
        return true;
    }

    // Replacements of three bytes each, where to write kept in a register: read back from the
    // sink after each store, it would make every character wait for the one before.
    template <typename Shaped, typename UnitOf>
    qsizetype takeRun(const uchar *in, qsizetype at, qsizetype size, int length, Shaped shaped,
                      UnitOf unitOf)
    {
        uchar *to = out;
        while (size - at >= length && shaped(in + at)) {
            const std::uint32_t word = words[unitOf(in + at)];
            if (Utf8CharacterTable::lengthOf(word) != 3)
                break;
            store(to, word);
            to += 3;
            at += length;
        }
        out = to;
        return at;
    }

    // Replacements of three bytes each (nearly always so): each goes to a place known before the
    // lookups are done, so no store waits for the one before it, and is stored as soon as it is
    // found, which keeps the five out of memory meanwhile. Should any have another length, where
    // to write has not moved and the stores count for nothing.
    bool wideStep(const std::array<qsizetype, 5> &units, const uchar *, int count)
    {
        // A local: stores through bytes could otherwise be taken to change `out`.
        uchar *const at = out;
        // Of the lengths a replacement has (1 to 3), only 3 has both low bits set: the words
        // that count, all ANDed, keep both only if each has length 3.
        std::uint32_t common = ~0u;
        for (int k = 0; k < 5; ++k) {
            const std::uint32_t found = words[units[k]];
            const std::uint32_t ignored = std::uint32_t(k < count) - 1u;
            common &= found | ignored;
            store(at + 3 * k, found);
        }
        if ((common & kLengthThree) != kLengthThree)
            return false;
        out = at + 3 * count;
        return true;
    }

    bool supplementary(char32_t, const uchar *bytes, int)
    {
        std::memcpy(out, bytes, 4);
        out += 4;
        return true;
    }

    // Stores all four bytes of the word; those past the character's are overwritten next.
    static void store(uchar *at, std::uint32_t word)
    {
        const std::uint32_t bytes = qToLittleEndian(word);
        std::memcpy(at, &bytes, sizeof bytes);
    }
};

const uchar *bytesOf(QByteArrayView in)
{
    return reinterpret_cast<const uchar *>(in.data());
}

template <typename Kernel>
Utf8Step transcodeWith(QByteArrayView in, char *out, const Utf8CharacterTable &table, bool atEnd)
{
    const uchar *bytes = bytesOf(in);
    TranscodingSink sink{reinterpret_cast<uchar *>(out), table.words()};
    const auto written = [&] { return sink.out - reinterpret_cast<uchar *>(out); };
    qsizetype at = 0;
    if constexpr (Kernel::kChunks) {
        if (table.keepsThreeByteLengths()) {
            // Chunks while they are taken; a chunk refused goes through the scan below, for a
            // stretch, after which chunks are tried again.
            wide::ChunkRetry chunks(0);
            for (;;) {
                const qsizetype taken =
                    utf8::transcodeChunks(bytes + at, in.size() - at, sink.out, table.words());
                at += taken;
                sink.out += taken;
                chunks.tried(taken, at);
                if (in.size() - at < utf8::kChunk)
                    break;
                // Never a character cut by this piece's end: a stretch is longer than any.
                const ScanResult part = scanUtf8<Kernel>(
                    bytes + at, std::min(chunks.stretch(), in.size() - at), false, sink);
                if (part.stoppedAt >= 0)
                    return {at + part.consumed, written(), at + part.stoppedAt};
                at += part.consumed;
            }
        }
    }
    const ScanResult rest = scanUtf8<Kernel>(bytes + at, in.size() - at, atEnd, sink);
    return {at + rest.consumed, written(), rest.stoppedAt >= 0 ? at + rest.stoppedAt : -1};
}

template <typename Kernel> Utf8Step decodeWith(QByteArrayView in, char16_t *out, bool atEnd)
{
    Utf16DecodingSink sink{out};
    const ScanResult scan = scanUtf8<Kernel>(bytesOf(in), in.size(), atEnd, sink);
    return {scan.consumed, sink.out - out, scan.stoppedAt};
}

} // namespace

Utf8Step transcodeUtf8(QByteArrayView in, char *out, const Utf8CharacterTable &table, bool atEnd)
{
    return wide::withActiveKernel(
        [&](auto kernel) { return transcodeWith<decltype(kernel)>(in, out, table, atEnd); });
}

Utf8Step decodeUtf8(QByteArrayView in, char16_t *out, bool atEnd)
{
    return wide::withActiveKernel(
        [&](auto kernel) { return decodeWith<decltype(kernel)>(in, out, atEnd); });
}

qsizetype utf8OffsetOfUnit(QByteArrayView validUtf8, qsizetype unitIndex)
{
    const uchar *bytes = bytesOf(validUtf8);
    qsizetype offset = 0;
    qsizetype units = 0;
    while (offset < validUtf8.size()) {
        const uchar lead = bytes[offset];
        const int length = utf8::sequenceLength(lead);
        units += length == 4 ? 2 : 1;
        if (units > unitIndex)
            return offset;
        offset += length;
    }
    return offset;
}

} // namespace morvelle
