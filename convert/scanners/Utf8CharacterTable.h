#pragma once

#include "CharacterTable.h"

#include <cstdint>
#include <vector>

namespace morvelle
{

// A character table's replacements as UTF-8 bytes, ready to store: converting a character is
// one lookup, with nothing to encode. Only for tables where suitsUtf8Transcoding() holds.
class Utf8CharacterTable
{
public:
    explicit Utf8CharacterTable(const CharacterTable &table);

    // The replacement of a unit: its bytes in the low three bytes of the word, the first lowest,
    // and their count in the top byte.
    std::uint32_t operator[](qsizetype unit) const { return m_words[size_t(unit)]; }
    static int lengthOf(std::uint32_t word) { return int(word >> 24); }
    const std::uint32_t *words() const { return m_words.data(); }
    // Whether every three-byte character's replacement is three bytes too, as in the built-in
    // dictionaries, so that converted text keeps its length wherever it has no other characters.
    bool keepsThreeByteLengths() const { return m_keepsThreeByteLengths; }

private:
    std::vector<std::uint32_t> m_words;
    bool m_keepsThreeByteLengths = true;
};

} // namespace morvelle
