/*
 * Builds a map of all 65536 UTF-16 units from a lexicon, and converts text with one array lookup
 * per unit.
 */
#include "CharacterTable.h"

#include <bitset>

namespace morvelle
{

namespace
{

template <typename Units> bool keepsAsciiAndSurrogates(const Units &units)
{
    const auto isSurrogate = [](char32_t unit) { return unit >= 0xD800 && unit <= 0xDFFF; };
    // The counter is wider than a unit because a char16_t would wrap from 0xFFFF to 0 and never
    // reach the size, 0x10000.
    for (char32_t unit = 0; unit < units.size(); ++unit) {
        const char16_t mapped = units[unit];
        const bool mustStay = unit < 0x80 || isSurrogate(unit);
        if (mustStay ? mapped != unit : isSurrogate(mapped))
            return false;
    }
    return true;
}

} // namespace

CharacterTable::CharacterTable(std::shared_ptr<const Units> units)
    : m_units(std::move(units)), m_suitsUtf8Transcoding(keepsAsciiAndSurrogates(*m_units))
{
}

CharacterTable CharacterTable::fromLexicon(const CharacterLexicon &lexicon)
{
    auto units = std::make_shared<Units>();
    for (std::size_t unit = 0; unit < units->size(); ++unit)
        (*units)[unit] = static_cast<char16_t>(unit);

    // Seen keys are marked by a bit, not recognised by a changed value: a first entry may map a
    // key to itself and must still win over later ones.
    std::bitset<0x10000> seen;
    for (const CharacterPair &pair : lexicon.pairs()) {
        if (seen.test(pair.key))
            continue;
        seen.set(pair.key);
        (*units)[pair.key] = pair.replacement;
    }
    return CharacterTable(std::move(units));
}

void CharacterTable::convert(const char16_t *in, char16_t *out, qsizetype count) const
{
    const char16_t *units = data();
    for (qsizetype i = 0; i < count; ++i)
        out[i] = units[in[i]];
}

} // namespace morvelle
