#pragma once

#include "PhraseDataFormat.h"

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

    // The node of a key's first character, or 0 when no key starts with it.
    std::uint32_t firstNode(char32_t codePoint) const
    {
        const auto block = format::load<std::uint16_t>(m_firstIndex + 2 * (codePoint >> 8));
        return format::load<std::uint32_t>(
            m_firstBlocks + 4 * (std::size_t(block) * format::kBlockSize + (codePoint & 0xFF)));
    }

    format::Node node(std::uint32_t index) const
    {
        return format::load<format::Node>(m_nodes + sizeof(format::Node) * index);
    }

    // The child of `node` along `codePoint`, or 0.
    std::uint32_t child(const format::Node &node, char32_t codePoint) const
    {
        const std::uint32_t mask = (1u << node.slotBits) - 1;
        std::uint32_t at = format::slotOf(codePoint, node.slotBits);
        while (true) {
            const auto slot = format::load<format::Slot>(m_slotTable + sizeof(format::Slot) *
                                                                           (node.slotBase + at));
            if (slot.codePoint == codePoint)
                return slot.node;
            if (slot.codePoint == 0)
                return 0;
            at = (at + 1) & mask;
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

    const char *utf8(const format::Value &value) const
    {
        return reinterpret_cast<const char *>(m_utf8Pool + value.utf8Offset);
    }

    // The units of a value, as bytes: the pool need not be aligned for char16_t.
    const unsigned char *utf16Bytes(const format::Value &value) const
    {
        return m_utf16Pool + 2 * std::size_t(value.utf16Offset);
    }

    // Whether some key starts with a character of this UTF-8 lead byte (or an IDS operator).
    bool leadBeginsKey(unsigned char lead) const { return m_header.leadBytes[lead] != 0; }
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
    format::StageHeader m_header{};
    const unsigned char *m_firstIndex = nullptr;
    const unsigned char *m_firstBlocks = nullptr;
    const unsigned char *m_nodes = nullptr;
    const unsigned char *m_slotTable = nullptr;
    const unsigned char *m_entries = nullptr;
    const unsigned char *m_alternatives = nullptr;
    const unsigned char *m_utf8Pool = nullptr;
    const unsigned char *m_utf16Pool = nullptr;
    const unsigned char *m_keyCharIndex = nullptr;
    const unsigned char *m_keyCharBits = nullptr;
};

} // namespace morvelle::phrase
