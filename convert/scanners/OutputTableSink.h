#pragma once

#include "CharacterOutputTable.h"
#include "LegacyChunkTranscoding.h"
#include "Scanning.h"
#include "TableRunWriter.h"

#include <array>
#include <cstring>

namespace morvelle
{

// A scanner's sink that writes, for each character, what a CharacterOutputTable gives for it;
// the table is filled as characters come. Writes may reach past the end of what counts, by 3
// bytes anywhere and by up to 64 while 16 bytes of input are left to read, so the room given
// must allow 4 bytes per input byte and 16 more. Its wide steps are the kernel's.
template <typename Kernel> class OutputTableSink
{
public:
    using Lookup = CharacterOutputTable::Lookup;

    OutputTableSink(CharacterOutputTable &table, uchar *out)
        : m_table(table), m_entries(table.entries()), m_out(out),
          m_keepsAscii(table.encoder().keepsAscii()), m_unitWidth(table.encoder().unitWidth()),
          m_littleEndian(table.encoder().littleEndian()),
          m_blockLength(table.encoder().ideographLength()),
          m_blockBits(std::uint64_t(m_blockLength) << 32),
          m_asciiBits(std::uint64_t(table.encoder().encode(U'a').length()) << 32)
    {
    }

    static qsizetype room(qsizetype inputBytes) { return inputBytes * 4 + wide::kStep; }

    uchar *end() const { return m_out; }
    // Whether any character written was marked.
    bool sawMark() const { return (m_marks & EncodedCharacter::kMarkBit) != 0; }
    // Why the scan stopped at a character the sink refused.
    const Lookup &refusal() const { return m_refusal; }
    int refusedLength() const { return m_refusedLength; }

    // Where to write is read once: a store through it could otherwise be taken to change it.
    void asciiWord(const uchar *in, int count)
    {
        uchar *const out = m_out;
        if (m_keepsAscii) {
            std::memcpy(out, in, wide::kStep);
            m_out = out + count;
            return;
        }
        const int unitWidth = m_unitWidth;
        Kernel::widenAscii(in, out, unitWidth, m_littleEndian);
        m_out = out + count * unitWidth;
    }

    void asciiByte(uchar byte)
    {
        if (m_keepsAscii)
            *m_out++ = byte;
        else
            character(byte, &byte, 1);
    }

    bool character(qsizetype key, const uchar *source, int length)
    {
        EncodedCharacter bytes = m_entries[key];
        if (bytes.isEmpty()) [[unlikely]] {
            const Lookup lookup = m_table.lookUp(key, source, length);
            if (!take(lookup, length))
                return false;
            bytes = lookup.bytes;
        }
        write(bytes);
        return true;
    }

    // The characters of a run of the usual length, one at a time from in[at] while shaped(at)
    // says one of `length` bytes starts there and keyOf(at) gives its key, for as long as each
    // takes the usual length in the output; returns where the run stopped, at a character for
    // character() to write or at the end. Where to write is kept in a register meanwhile: each
    // store through it could otherwise be taken to change it, and reading it back would make
    // every character wait for the one before.
    template <typename Shaped, typename KeyOf>
    qsizetype takeRun(const uchar *in, qsizetype at, qsizetype size, int length, Shaped shaped,
                      KeyOf keyOf)
    {
        uchar *out = m_out;
        const EncodedCharacter *const entries = m_entries;
        const std::uint64_t blockBits = m_blockBits;
        const size_t blockLength = size_t(m_blockLength);
        std::uint64_t marks = 0;
        while (size - at >= length && shaped(in + at)) {
            const EncodedCharacter bytes = entries[keyOf(in + at)];
            if ((bytes.value() & EncodedCharacter::kLengthBits) != blockBits)
                break;
            bytes.writeTo(out);
            out += blockLength;
            marks |= bytes.value();
            at += length;
        }
        m_out = out;
        m_marks |= marks;
        return at;
    }

    // Written at once only when all have the usual length, so that where each goes is known
    // before any is looked up; anything else goes one by one.
    template <size_t N>
    bool wideStep(const std::array<qsizetype, N> &keys, const uchar *, int count)
    {
        EncodedCharacter found[N];
        std::uint64_t otherLengths = 0;
        std::uint64_t marks = 0;
        for (size_t k = 0; k < N; ++k) {
            found[k] = m_entries[keys[k]];
            const std::uint64_t counts = 0u - std::uint64_t(k < size_t(count));
            otherLengths |=
                ((found[k].value() & EncodedCharacter::kLengthBits) ^ m_blockBits) & counts;
            marks |= found[k].value() & counts;
        }
        if (otherLengths != 0)
            return false;
        // Locals: stores through bytes could otherwise be taken to change the members.
        uchar *const out = m_out;
        const size_t length = size_t(m_blockLength);
        for (size_t k = 0; k < N; ++k)
            found[k].writeTo(out + k * length);
        m_out = out + size_t(count) * length;
        m_marks |= marks;
        return true;
    }

    // Calls run(writer) with a TableRunWriter for this output that starts where the sink would
    // write; the sink goes on from where the writer ended. Any other call of the sink meanwhile
    // goes through writer.throughSink().
    template <typename Run> auto withRunWriter(Run &&run)
    {
        if (m_keepsAscii && m_blockLength == 2)
            return runWith<1, true, 2>(run);
        if (m_keepsAscii && m_blockLength == 3)
            return runWith<1, true, 3>(run);
        if (m_unitWidth == 2 && m_blockLength == 2)
            return m_littleEndian ? runWith<2, true, 2>(run) : runWith<2, false, 2>(run);
        return runWith<0, false, 0>(run);
    }
    void continueAt(uchar *out) { m_out = out; }

    // Whether legacy text can go through the kernel's chunk steps to this output, from a table
    // that flags the usual lengths: to UTF-16, whose ASCII is the bytes' own units, or to an
    // output that keeps ASCII as it is (UTF-8, the legacy encodings).
    bool takesLegacyChunks()
    {
        if (m_legacyChunks < 0)
            m_legacyChunks = Kernel::kChunks && m_table.flagsUsualLengths() &&
                             (m_keepsAscii || writesUtf16Chunks());
        return m_legacyChunks != 0;
    }
    // Legacy text of ASCII and pairs from `in` through the chunk steps, where takesLegacyChunks();
    // returns the input bytes taken.
    qsizetype legacyChunks(const uchar *in, qsizetype size)
    {
        if constexpr (Kernel::kChunks) {
            const wide::ChunkStep step =
                m_keepsAscii ? legacy::transcodeChunksThroughWords(
                                   in, size, m_out, m_table.usualWords(), m_blockLength)
                             : legacy::transcodeChunksToUtf16(in, size, m_out, m_table.usualWords(),
                                                              m_littleEndian);
            m_out += step.written;
            return step.taken;
        }
        return 0;
    }
    // Whether the table flags what has the usual length, as the writer's steps need.
    bool flagsUsualLengths() const { return m_table.flagsUsualLengths(); }

    // Eight characters, those with a bit in `ascii` ASCII: each written where the usual lengths
    // of ASCII and of other characters put it, if that is where it goes. Each is stored as soon
    // as it is found, which keeps eight of them out of memory meanwhile; should any have another
    // length, where to write has not moved and the stores count for nothing.
    bool mixedBlock(const std::array<qsizetype, 8> &keys, unsigned ascii)
    {
        uchar *const out = m_out;
        const EncodedCharacter *const entries = m_entries;
        const std::uint64_t asciiBits = m_asciiBits;
        const std::uint64_t blockBits = m_blockBits;
        size_t offset = 0;
        std::uint64_t otherLengths = 0;
        std::uint64_t marks = 0;
        for (size_t k = 0; k < 8; ++k) {
            const EncodedCharacter found = entries[keys[k]];
            const std::uint64_t expected = (ascii >> k) & 1u ? asciiBits : blockBits;
            otherLengths |= (found.value() & EncodedCharacter::kLengthBits) ^ expected;
            marks |= found.value();
            found.writeTo(out + offset);
            offset += size_t(expected >> 32);
        }
        if (otherLengths != 0)
            return false;
        m_out = out + offset;
        m_marks |= marks;
        return true;
    }

    bool supplementary(char32_t codePoint, const uchar *source, int length)
    {
        const Lookup lookup = m_table.lookUpSupplementary(codePoint, source, length);
        if (!take(lookup, length))
            return false;
        write(lookup.bytes);
        return true;
    }

private:
    bool writesUtf16Chunks() const
    {
        return m_unitWidth == 2 && m_blockLength == 2 &&
               legacy::asciiKeepsItsUnits(m_table.usualWords(), m_littleEndian);
    }

    template <int kAsciiWidth, bool kLittleEndian, int kUsualLength, typename Run>
    auto runWith(Run &run)
    {
        TableRunWriter<Kernel, kAsciiWidth, kLittleEndian, kUsualLength> writer(
            m_out, m_entries, m_table.usualWords(), m_keepsAscii ? 1 : m_unitWidth, m_littleEndian,
            m_blockLength);
        const auto result = run(writer);
        m_out = writer.end();
        return result;
    }

    bool take(const Lookup &lookup, int length)
    {
        if (lookup.failure == Lookup::Failure::None)
            return true;
        m_refusal = lookup;
        m_refusedLength = length;
        return false;
    }

    void write(EncodedCharacter bytes)
    {
        bytes.writeTo(m_out);
        m_out += bytes.length();
        m_marks |= bytes.value();
    }

    CharacterOutputTable &m_table;
    const EncodedCharacter *m_entries; // the table's, read directly
    uchar *m_out;
    bool m_keepsAscii;
    int m_unitWidth; // UTF-16 and UTF-32: ASCII is widened
    bool m_littleEndian;
    int m_blockLength;
    std::uint64_t m_blockBits;
    std::uint64_t m_asciiBits; // the length of ASCII in the output, where lengths are kept
    std::uint64_t m_marks = 0;
    int m_legacyChunks = -1; // whether takesLegacyChunks(); -1 until asked
    Lookup m_refusal;
    int m_refusedLength = 0;
};

} // namespace morvelle
