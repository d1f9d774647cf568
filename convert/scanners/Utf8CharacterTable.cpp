/*
 * Encodes every replacement of a character table once, at construction, as UTF-8 bytes packed with
 * their count into one word.
 */
#include "Utf8CharacterTable.h"

namespace morvelle
{

namespace
{

std::uint32_t utf8Word(char16_t unit)
{
    if (unit < 0x80)
        return unit | (1u << 24);
    if (unit < 0x800)
        return (0xC0u | (unit >> 6)) | ((0x80u | (unit & 0x3Fu)) << 8) | (2u << 24);
    // U+4E2D gives E4 B8 AD, packed as 0x03ADB8E4.
    return (0xE0u | (unit >> 12)) | ((0x80u | ((unit >> 6) & 0x3Fu)) << 8) |
           ((0x80u | (unit & 0x3Fu)) << 16) | (3u << 24);
}

} // namespace

Utf8CharacterTable::Utf8CharacterTable(const CharacterTable &table) : m_words(0x10000)
{
    for (std::size_t unit = 0; unit < m_words.size(); ++unit) {
        m_words[unit] = utf8Word(table[char16_t(unit)]);
        // Units below 0x800 don't count here, since as input they take fewer than three bytes.
        if (unit >= 0x800 && lengthOf(m_words[unit]) != 3)
            m_keepsThreeByteLengths = false;
    }
}

} // namespace morvelle
