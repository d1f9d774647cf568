#pragma once

#include "PhraseData.h"
#include "Utf8PlainRuns.h"

#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace morvelle::phrase
{

// The fused lane's view of every BMP character in one look: the conversion stage's CharEntry,
// with kLaneStop where the lane hands the character to the general walks (a surrogate, an IDS
// operator, a character some normalization stage changes). Built once a converter, 256 KiB,
// so that the lane's common step needs neither the stage's two-level lookup nor the
// normalization's.
class FusedLaneTable
{
public:
    static constexpr std::uint32_t kLaneStop = 1u << 29;
    // The character's value is not as long as the character: the loop of three-byte characters,
    // which moves its output on by three bytes whatever the table says (so that nothing waits
    // for the table to know where to write next), leaves it to the others.
    static constexpr std::uint32_t kLaneResized = 1u << 30;

    // What the lane does with each ASCII byte, worked out once, not for every block.
    struct Ascii {
        bool starts[128] = {}; // begins a key of the stage: handled one by one
        bool stops[128] = {};  // the normalization might change it: the lane stops there
        // Occurs in no key, where few bytes begin keys (!manyStarts): the character before it
        // is alone.
        bool betweenKeys[128] = {};
        std::uint64_t startWords[4] = {}; // up to four starting bytes, broadcast for word tests
        int startCount = 0;
        bool manyStarts = false; // more than four starting bytes, or a stop

        // How many of the eight bytes from `at` are ASCII that begins no key, from the first;
        // only where !manyStarts.
        template <typename Byte> Q_ALWAYS_INLINE std::uint32_t plainBytes(const Byte *at) const
        {
            constexpr std::uint64_t kLowBits = 0x0101010101010101ull;
            constexpr std::uint64_t kHighBits = 0x8080808080808080ull;
            std::uint64_t word;
            std::memcpy(&word, at, 8);
            std::uint64_t stop = word & kHighBits;
            for (int k = 0; k < startCount; ++k) {
                const std::uint64_t same = word ^ startWords[k];
                stop |= (same - kLowBits) & ~same & kHighBits; // its zero bytes
            }
            // The first stop byte: the lowest set high bit, little-endian (none: 64 >> 3).
            return std::uint32_t(std::countr_zero(stop)) >> 3;
        }

        // Copies the ASCII bytes from `at` that begin no key, a word at a time, and moves on
        // past them; only where !manyStarts, and the first is one of them. Reads and writes up
        // to eight bytes past the last it copies.
        template <typename Byte>
        Q_ALWAYS_INLINE void copyPlain(const Byte *&at, const Byte *laneEnd, char *&write) const
        {
            std::uint32_t plain = plainBytes(at);
            while (plain == 8 && at + 8 < laneEnd) {
                std::memcpy(write, at, 8);
                write += 8;
                at += 8;
                plain = plainBytes(at);
            }
            std::memcpy(write, at, 8);
            write += plain;
            at += plain;
        }
    };

    // `alsoStops`: characters of the BMP where the lane stops too (of a chain's fused table).
    // `plainRuns`: whether the lane may copy runs of characters it leaves alone at once (where
    // the table has few others: PlainCharacterTable.h).
    explicit FusedLaneTable(const StagePipeline &pipeline,
                            const std::vector<char32_t> &alsoStops = {}, bool plainRuns = true);

    const std::uint32_t *entries() const { return m_entries.data(); }
    bool stopsBesidesNormalization() const { return m_otherStops; }
    const Ascii &ascii() const { return m_ascii; }
    const utf8::PlainCharacters *plainCharacters() const { return m_plainCharacters.get(); }

private:
    void classifyAscii(const StageTable &chain);

    std::vector<std::uint32_t> m_entries;
    Ascii m_ascii;
    bool m_otherStops = false;
    std::unique_ptr<const utf8::PlainCharacters> m_plainCharacters;
};

// Whether no normalization stage has a key starting with the character.
bool normalizationLeavesAlone(const std::vector<StageTable> &normalization, char32_t codePoint);

} // namespace morvelle::phrase
