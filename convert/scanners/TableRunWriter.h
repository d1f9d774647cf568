#pragma once

#include "Avx512Kernel.h"
#include "CharacterOutputTable.h"
#include "EncodedCharacter.h"
#include "Utf16ChunkTranscoding.h"

#include <array>
#include <cstring>

namespace morvelle
{

// What OutputTableSink writes in the wide steps over UTF-16 input, as a value of its own: where
// to write and the table's entries stay in registers while the steps go on, and the output's
// lengths are constants for the encodings most written (0: as given at run time). It reaches past
// what counts as the sink's writes do.
template <typename Kernel, int kAsciiWidth, bool kLittleEndian, int kUsualLength>
class TableRunWriter
{
public:
    // `usualWords`: the table's CharacterOutputTable::usualWords(), which the steps read where
    // the usual length is a constant (at most three bytes, as they hold).
    TableRunWriter(uchar *out, const EncodedCharacter *entries, const std::uint32_t *usualWords,
                   int asciiWidth, bool littleEndian, int usualLength)
        : m_out(out), m_entries(entries), m_usualWords(usualWords),
          m_asciiWidth(kAsciiWidth ? kAsciiWidth : asciiWidth),
          m_littleEndian(kAsciiWidth ? kLittleEndian : littleEndian),
          m_usualLength(kUsualLength ? kUsualLength : usualLength)
    {
    }

    uchar *end() const { return m_out; }

    // A step the sink takes itself: from where the writer got to, and the writer goes on from
    // where the sink ended.
    template <typename Sink, typename Step> auto throughSink(Sink &sink, Step &&step)
    {
        sink.continueAt(m_out);
        const auto result = step();
        m_out = sink.end();
        return result;
    }

    // UTF-16 text from `in` through the AVX-512 chunks where this output takes them (UTF-8);
    // returns the input bytes taken.
    static constexpr bool takesUtf16Chunks()
    {
        return Kernel::kChunks && kAsciiWidth == 1 && kUsualLength == 3;
    }
    qsizetype utf16Chunks(const uchar *in, qsizetype size, bool littleEndian)
    {
        if constexpr (takesUtf16Chunks()) {
            const wide::ChunkStep step =
                utf16::transcodeChunksToUtf8(in, size, m_out, m_usualWords, littleEndian);
            m_out += step.written;
            return step.taken;
        }
        return 0;
    }

    // The first `count` of the 16 bytes at `in` are ASCII (all 16 may be read).
    void ascii(const uchar *in, int count)
    {
        const int width = kAsciiWidth ? kAsciiWidth : m_asciiWidth;
        if (width == 1)
            std::memcpy(m_out, in, wide::kStep);
        else
            Kernel::widenAscii(in, m_out, width, kAsciiWidth ? kLittleEndian : m_littleEndian);
        m_out += size_t(count) * size_t(width);
    }

    // Eight characters, those with a bit in `ascii` ASCII, each stored where the usual lengths
    // put it, if the table keeps each with its usual length; else where to write has not moved.
    bool mixedBlock(const std::array<qsizetype, 8> &keys, unsigned ascii)
    {
        const size_t width = kAsciiWidth ? size_t(kAsciiWidth) : size_t(m_asciiWidth);
        const size_t length = kUsualLength ? size_t(kUsualLength) : size_t(m_usualLength);
        std::uint64_t all = usualFlag();
        size_t offset = 0;
        for (size_t k = 0; k < 8; ++k) {
            all &= store(keys[k], m_out + offset);
            offset += (ascii >> k) & 1u ? width : length;
        }
        if (all == 0)
            return false;
        m_out += offset;
        return true;
    }

private:
    // The bit that marks what a step may write without looking, and what is stored for a key
    // (four bytes, of which its length count), with that bit where it is set.
    static constexpr std::uint64_t usualFlag()
    {
        return kUsualLength ? CharacterOutputTable::kUsualWordBit : EncodedCharacter::kUsualBit;
    }
    std::uint64_t store(qsizetype key, uchar *at) const
    {
        if constexpr (kUsualLength != 0) {
            const std::uint32_t word = m_usualWords[key];
            const std::uint32_t bytes = qToLittleEndian(word);
            std::memcpy(at, &bytes, sizeof bytes);
            return word;
        } else {
            const EncodedCharacter found = m_entries[key];
            found.writeTo(at);
            return found.value();
        }
    }

    uchar *m_out;
    const EncodedCharacter *m_entries;
    const std::uint32_t *m_usualWords;
    int m_asciiWidth;
    bool m_littleEndian;
    int m_usualLength;
};

} // namespace morvelle
