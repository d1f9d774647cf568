/*
 * Turns one code point into its bytes in the output encoding. encode() rejects values past
 * U+10FFFF and settles lone surrogate halves, then reads the legacy table if the family has one.
 * Otherwise encodeUnicode() picks UTF-8, UTF-16 or UTF-32 by a unit width of 0, 2 or 4. An empty
 * result means the character cannot be written.
 */
#include "CharacterEncoder.h"

#include "LegacyDecodeTable.h"
#include "LegacyEncodeTable.h"
#include "Utf8Encoding.h"

#include <array>

namespace morvelle
{

namespace
{

EncodedCharacter utf8Bytes(char32_t codePoint)
{
    std::array<uchar, 4> bytes;
    const uchar *end = utf8::encode(codePoint, bytes.data());
    return EncodedCharacter::fromBytes(bytes.data(), int(end - bytes.data()));
}

// Code units of `width` bytes in the given byte order.
EncodedCharacter unitBytes(const std::array<char32_t, 2> &units, int count, int width,
                           bool littleEndian)
{
    // Four places suffice: callers pass one unit of up to four bytes, or two of two.
    std::array<uchar, 4> bytes;
    int length = 0;
    for (int unit = 0; unit < count; ++unit) {
        for (int k = 0; k < width; ++k) {
            // For U+4E2D at width 2, little-endian shifts by 0 then 8, giving 2D 4E; big-endian
            // gives 4E 2D.
            const int shift = 8 * (littleEndian ? k : width - 1 - k);
            bytes[length++] = uchar(units[unit] >> shift);
        }
    }
    return EncodedCharacter::fromBytes(bytes.data(), length);
}

} // namespace

// m_ideographLength must stay declared last, because its initialiser calls encode(), which reads
// the width, byte order and table pointer.
CharacterEncoder::CharacterEncoder(const Encoding &encoding)
    : m_family(encoding.family()), m_unitWidth(encoding.unitWidth()),
      m_littleEndian(encoding.byteOrder() == Encoding::ByteOrder::LittleEndian),
      m_legacy(LegacyDecodeTable::covers(m_family) ? &LegacyEncodeTable::of(m_family) : nullptr),
      m_ideographLength(encode(U'中').length())
{
}

const EncodedCharacter *CharacterEncoder::unitTable() const
{
    return m_legacy ? m_legacy->data() : nullptr;
}

const std::uint32_t *CharacterEncoder::usualUnitWords() const
{
    return m_legacy ? m_legacy->usualWords() : nullptr;
}

EncodedCharacter CharacterEncoder::encode(char32_t codePoint) const
{
    if (codePoint > 0x10FFFF)
        return {};
    // A surrogate half alone (from UTF-16 input) is kept as it is in UTF-16; no other encoding
    // holds it (Qt's UTF-32 encoder would write U+FFFD in its place).
    if (codePoint >= 0xD800 && codePoint <= 0xDFFF) {
        if (m_unitWidth != 2)
            return {};
        return unitBytes({codePoint, 0}, 1, 2, m_littleEndian);
    }
    // Legacy families must be settled here, as encodeUnicode() never looks at m_legacy.
    if (m_legacy)
        return codePoint < 0x10000 ? (*m_legacy)[char16_t(codePoint)]
                                   : m_legacy->supplementary(codePoint);
    return encodeUnicode(codePoint);
}

EncodedCharacter CharacterEncoder::encodeUnicode(char32_t codePoint) const
{
    if (m_unitWidth == 0)
        return utf8Bytes(codePoint);
    if (m_unitWidth == 4)
        return unitBytes({codePoint, 0}, 1, 4, m_littleEndian);
    if (codePoint < 0x10000)
        return unitBytes({codePoint, 0}, 1, 2, m_littleEndian);
    // U+1F600 leaves offset 0xF600: the upper ten bits, 0x3D, give D83D and the lower ten, 0x200,
    // give DE00.
    const char32_t offset = codePoint - 0x10000;
    return unitBytes({0xD800 + (offset >> 10), 0xDC00 + (offset & 0x3FF)}, 2, 2, m_littleEndian);
}

} // namespace morvelle
