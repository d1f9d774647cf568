#pragma once

#include "EncodedCharacter.h"
#include "Encoding.h"

#include <cstdint>

namespace morvelle
{

class LegacyEncodeTable;

// Any character as the bytes of one output encoding, exactly as Qt's encoder writes it: UTF-8,
// UTF-16 and UTF-32 by arithmetic, GBK, GB18030 and Big5 from tables learnt from Qt. A value,
// cheap to copy.
class CharacterEncoder
{
public:
    // UTF-16 and UTF-32 must have a definite byte order.
    explicit CharacterEncoder(const Encoding &encoding);

    // Empty where the encoding cannot hold the character.
    EncodedCharacter encode(char32_t codePoint) const;
    // Whether ASCII is written as the same bytes; if not, as units of this width (UTF-16 and
    // UTF-32) in this order.
    bool keepsAscii() const { return m_unitWidth == 0; }
    int unitWidth() const { return m_unitWidth; }
    bool littleEndian() const { return m_littleEndian; }
    // The bytes of every UTF-16 unit, where a table holds them all (GBK, GB18030, Big5); else
    // nullptr.
    const EncodedCharacter *unitTable() const;
    // Where there is such a table, its entries of the usual length as
    // CharacterOutputTable::usualWords() has them; else nullptr.
    const std::uint32_t *usualUnitWords() const;
    // The length of a common CJK ideograph, which wide steps assume for all they write at once.
    int ideographLength() const { return m_ideographLength; }

private:
    EncodedCharacter encodeUnicode(char32_t codePoint) const;

    Encoding::Family m_family;
    int m_unitWidth;
    bool m_littleEndian;
    const LegacyEncodeTable *m_legacy = nullptr;
    int m_ideographLength;
};

} // namespace morvelle
