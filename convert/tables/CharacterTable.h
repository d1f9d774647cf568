#pragma once

#include "CharacterLexicon.h"

#include <QtGlobal>
#include <array>
#include <memory>

namespace morvelle
{

// One replacement per UTF-16 code unit; units that are no key map to themselves.
// Immutable once built and cheap to copy (the array is shared).
class CharacterTable
{
public:
    // Where a key has several entries, the first decides.
    static CharacterTable fromLexicon(const CharacterLexicon &lexicon);

    char16_t operator[](char16_t unit) const { return (*m_units)[unit]; }
    const char16_t *data() const { return m_units->data(); }

    // Replaces each unit by its entry. Everything that is no key, line breaks, spaces and
    // surrogate halves included, comes through unchanged, so a whole text converts exactly as
    // its lines would one by one. `in` and `out` may be the same buffer.
    void convert(const char16_t *in, char16_t *out, qsizetype count) const;

    // True when converting UTF-16 units through the table equals converting whole UTF-8
    // sequences: ASCII and surrogate halves map to themselves and no replacement is a surrogate
    // half. Every valid dictionary gives such a table; found out once, when the table is built.
    bool suitsUtf8Transcoding() const { return m_suitsUtf8Transcoding; }

private:
    using Units = std::array<char16_t, 0x10000>;
    explicit CharacterTable(std::shared_ptr<const Units> units);

    std::shared_ptr<const Units> m_units;
    bool m_suitsUtf8Transcoding;
};

} // namespace morvelle
