#pragma once

#include "PhraseDataFormat.h"

#include <bit>
#include <cstddef>
#include <cstdint>

namespace morvelle::phrase
{

// One compiled stage, read in place (see PhraseDataFormat.h). A plain view: the bytes belong
// to whoever made it and must outlive it.
class StageTable
{
public:
    StageTable() = default;
    explicit StageTable(const unsigned char *stage);

    // The node of a key's first character, into `node`; false when no key starts with it.
    bool firstNode(char32_t codePoint, format::Node &node) const
    {
        const auto block = format::load<std::uint16_t>(m_firstIndex + 2 * (codePoint >> 8));
        const unsigned char *first = m_firstBlocks + sizeof(format::FirstBlock) * block;
        const std::uint32_t word = (codePoint >> 6) & 3;
        const auto bits = format::load<std::uint64_t>(first + 8 * word);
        const std::uint64_t bit = 1ull << (codePoint & 63);
        if (!(bits & bit))
            return false;
        const std::uint32_t rank = format::load<std::uint32_t>(first + 32) +
                                   format::load<std::uint16_t>(first + 36 + 2 * word) +
                                   format::bitCount(bits & (bit - 1));
        node = format::load<format::Node>(m_firstNodes + sizeof(format::Node) * rank);
        return true;
    }

    // Whether a key starts with a character of the 256 from `block` << 8.
    bool keysStartIn(std::uint32_t block) const
    {
        const auto index = format::load<std::uint16_t>(m_firstIndex + 2 * block);
        const unsigned char *first = m_firstBlocks + sizeof(format::FirstBlock) * index;
        std::uint64_t any = 0;
        for (int word = 0; word < 4; ++word)
            any |= format::load<std::uint64_t>(first + 8 * word);
        return any != 0;
    }

    // What the stage does with the character alone (see CharEntryBits); first-character
    // blocks only cover the BMP and beyond alike, so any code point may be asked.
    std::uint32_t charEntry(char32_t codePoint) const
    {
        return format::load<std::uint32_t>(m_charBlocks + charOffset(codePoint));
    }

    // The filter of the first two characters of keys, as a value a loop can keep in registers.
    struct PairFilter {
        static constexpr std::uint64_t kMaySettle = 1;
        static constexpr std::uint64_t kMayGoDeeper = 2;

        const unsigned char *words;
        std::uint32_t bits;

        // What the filter says of the two: kMaySettle, a key that the pair table settles may
        // start with them; kMayGoDeeper, only keys of three or more may; none, surely no key
        // longer than one character.
        std::uint64_t classify(char32_t first, char32_t second) const
        {
            const format::PairFilterBits pair = format::pairBits(first, second, bits);
            const auto word = format::load<std::uint64_t>(words + 8 * std::size_t(pair.word));
            // Flags, not branches: the loops test the result once, and rarely take it.
            return std::uint64_t((word & pair.settled) != 0) * kMaySettle |
                   std::uint64_t((word & pair.deeperOnly) != 0) * kMayGoDeeper;
        }
    };
    PairFilter pairFilter() const { return {m_pairFilter, m_header.pairFilterBits}; }

    // The first slot where a key's first two characters may be in the first one's pair table.
    std::uint32_t pairWindow(char32_t first, char32_t second) const
    {
        const auto table = format::load<format::PairTable>(m_pairTableOf + charOffset(first));
        return (table & format::kPairBaseMask) +
               format::pairHome(second, table >> format::kPairHomesShift);
    }

    // The slot of the pair in the first one's pair table, or kNone. The window's slots are
    // compared together: which of them holds the pair is anyone's guess.
    std::uint32_t findPair(char32_t first, char32_t second) const
    {
        const std::uint32_t window = pairWindow(first, second);
        const unsigned char *windowSlots = m_pairSlots + sizeof(format::PairSlot) * window;
        unsigned found = 0;
        for (std::uint32_t k = 0; k < format::kPairWindow; ++k)
            found |= unsigned((format::load<format::PairHead>(windowSlots +
                                                              sizeof(format::PairSlot) * k) &
                               format::kPairCodePointMask) == second)
                     << k;
        return found ? window + std::uint32_t(std::countr_zero(found)) : format::kNone;
    }

    format::PairHead pairHead(std::uint32_t slot) const
    {
        return format::load<format::PairHead>(m_pairSlots + sizeof(format::PairSlot) * slot);
    }

    // The UTF-8 bytes of a two-character key's value, from its pair slot.
    std::uint64_t pairValue(std::uint32_t slot) const
    {
        return format::load<std::uint64_t>(m_pairSlots + sizeof(format::PairSlot) * slot +
                                           offsetof(format::PairSlot, value));
    }

    // The filter of the first three characters of keys longer than two, as a value a loop can
    // keep at hand.
    struct TripleFilter {
        const unsigned char *words;
        std::uint32_t bits;

        // Whether a key longer than two characters may start with these three; no means surely
        // not.
        bool mayContinue(char32_t first, char32_t second, char32_t third) const
        {
            const format::EdgeBits triple = format::tripleBits(first, second, third, bits);
            return (format::load<std::uint64_t>(words + 8 * std::size_t(triple.word)) &
                    triple.mask) == triple.mask;
        }
    };
    TripleFilter tripleFilter() const { return {m_tripleFilter, m_header.tripleFilterBits}; }

    bool mayContinueThree(char32_t first, char32_t second, char32_t third) const
    {
        return tripleFilter().mayContinue(first, second, third);
    }

    // Whether `node` may have a child along `codePoint`; no means surely not.
    bool mayHaveChild(const format::Node &node, char32_t codePoint) const
    {
        const format::EdgeBits bits =
            format::edgeBits(node.slotBase, codePoint, m_header.edgeFilterBits);
        return (format::load<std::uint64_t>(m_edgeFilter + 8 * std::size_t(bits.word)) &
                bits.mask) == bits.mask;
    }

    // The child of `node` along `codePoint`, into `child`; false when there is none.
    // `filtered`: the edge filter has let the pair through already.
    bool child(const format::Node &node, char32_t codePoint, format::Node &child,
               bool filtered = false) const
    {
        if (!filtered && !mayHaveChild(node, codePoint))
            return false;
        const std::uint32_t mask = (1u << node.slotBits) - 1;
        std::uint32_t at = format::slotOf(codePoint, node.slotBits);
        while (true) {
            const auto slot = format::load<format::Slot>(
                m_slotTable + sizeof(format::Slot) * (std::size_t(node.slotBase) + at));
            // An empty slot first: its zero head would read as U+0000.
            if (slot.head == 0)
                return false;
            if ((slot.head & format::kSlotCodePointMask) == codePoint) {
                child = unpack(slot);
                return true;
            }
            at = (at + 1) & mask;
        }
    }

    // Calls visit(codePoint, child) for every child of `node`, in no particular order.
    template <typename Visit> void forEachChild(const format::Node &node, Visit &&visit) const
    {
        if (node.slotBits == 0)
            return;
        for (std::uint32_t k = 0; k < (1u << node.slotBits); ++k) {
            const auto slot = format::load<format::Slot>(
                m_slotTable + sizeof(format::Slot) * (std::size_t(node.slotBase) + k));
            if (slot.head != 0)
                visit(char32_t(slot.head & format::kSlotCodePointMask), unpack(slot));
        }
    }

    format::Entry entry(std::uint32_t index) const
    {
        return format::load<format::Entry>(m_entries + sizeof(format::Entry) * index);
    }

    format::Value alternative(const format::Entry &entry, std::uint32_t k) const
    {
        return format::load<format::Value>(m_alternatives +
                                           sizeof(format::Value) * (entry.alternativeBase + k));
    }

    const char *utf8(const format::Value &value) const { return utf8Pool() + value.utf8Offset; }
    // 16 bytes of slack follow the last value.
    const char *utf8Pool() const { return reinterpret_cast<const char *>(m_utf8Pool); }

    // The units of a value, as bytes: the pool need not be aligned for char16_t.
    const unsigned char *utf16Bytes(const format::Value &value) const
    {
        return m_utf16Pool + 2 * std::size_t(value.utf16Offset);
    }

    // 0 when a key or an IDS may start with a character of this UTF-8 lead byte, else the
    // length of the character, which begins nothing.
    int leadSkip(unsigned char lead) const { return m_header.leadSkip[lead]; }
    bool asciiBeginsKey() const { return m_header.flags & format::kAsciiBeginsKey; }

    // Whether the character occurs anywhere in some key.
    bool occursInKey(char32_t codePoint) const
    {
        const auto block = format::load<std::uint16_t>(m_keyCharIndex + 2 * (codePoint >> 8));
        const auto word = format::load<std::uint64_t>(
            m_keyCharBits + 8 * (std::size_t(block) * 4 + ((codePoint & 0xFF) >> 6)));
        return (word >> (codePoint & 63)) & 1;
    }

    const format::StageHeader &header() const { return m_header; }

private:
    // Of a character's entry in the blocks of CharEntry (and of PairTable).
    std::size_t charOffset(char32_t codePoint) const
    {
        const auto block = format::load<std::uint16_t>(m_firstIndex + 2 * (codePoint >> 8));
        return 4 * (std::size_t(block) * format::kBlockSize + (codePoint & 0xFF));
    }

    static format::Node unpack(const format::Slot &slot)
    {
        format::Node node{};
        node.slotBase = slot.slotBase;
        node.slotBits = std::uint8_t((slot.head >> format::kSlotBitsShift) & 31);
        node.flags = format::kNodeExists;
        if (slot.head & format::kSlotHasEntry) {
            node.flags |= format::kHasEntry;
            if (slot.head & format::kSlotBetweenKeys)
                node.flags |= format::kBetweenKeysEntry;
            if (slot.head & format::kSlotLongEntry) {
                node.flags |= format::kLongEntry;
                node.entry = slot.entry;
            } else {
                node.entry = slot.entry & 0xFFFFFF;
                node.valueUtf8Length = std::uint8_t(slot.entry >> 24);
                node.value = slot.value & 0xFFFFFF;
                node.keyUtf8Length = std::uint8_t(slot.value >> 24);
            }
        }
        return node;
    }

    format::StageHeader m_header{};
    const unsigned char *m_firstIndex = nullptr;
    const unsigned char *m_firstBlocks = nullptr;
    const unsigned char *m_firstNodes = nullptr;
    const unsigned char *m_charBlocks = nullptr;
    const unsigned char *m_pairFilter = nullptr;
    const unsigned char *m_pairTableOf = nullptr;
    const unsigned char *m_pairSlots = nullptr;
    const unsigned char *m_tripleFilter = nullptr;
    const unsigned char *m_slotTable = nullptr;
    const unsigned char *m_entries = nullptr;
    const unsigned char *m_alternatives = nullptr;
    const unsigned char *m_utf8Pool = nullptr;
    const unsigned char *m_utf16Pool = nullptr;
    const unsigned char *m_keyCharIndex = nullptr;
    const unsigned char *m_keyCharBits = nullptr;
    const unsigned char *m_edgeFilter = nullptr;
};

} // namespace morvelle::phrase
