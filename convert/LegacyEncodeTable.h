#pragma once

#include "EncodedCharacter.h"
#include "Encoding.h"

#include <vector>

namespace morvelle
{

// How Qt's encoder writes each UTF-16 unit as GBK, GB18030 or Big5, learnt once from Qt's own
// encoder: the characters Qt's decoder can give (for GB18030, every unit but the surrogate
// halves) are all encoded in one call. Qt writes nothing else (the tests check every unit), so
// every other unit, surrogate halves included, has no bytes. GB18030's supplementary characters
// follow from arithmetic.
class LegacyEncodeTable
{
public:
    // The table of GBK, GB18030 or Big5, built on first use; any other family throws
    // std::invalid_argument.
    static const LegacyEncodeTable &of(Encoding::Family family);

    // The bytes of a unit; empty where the encoding has none.
    EncodedCharacter operator[](char16_t unit) const { return m_bytes[unit]; }
    // All of it, by unit.
    const EncodedCharacter *data() const { return m_bytes.data(); }
    // The bytes of a code point from U+10000 on; empty where the encoding has none.
    EncodedCharacter supplementary(char32_t codePoint) const;

private:
    explicit LegacyEncodeTable(const Encoding &encoding);
    void learnEncodable(const QByteArray &name, const std::vector<char16_t> &units);

    Encoding::Family m_family;
    std::vector<EncodedCharacter> m_bytes; // by unit
};

} // namespace morvelle
