/*
 * Maps each input key to the bytes to write for it and remembers the answer. lookUp() finds the
 * key's UTF-16 unit, converts it, and lets encoded() choose between the source bytes and the
 * encoder's; the result goes into two parallel arrays under the same key. A table that only
 * encodes may instead point at the encoder's full table, and then lookUp() stores nothing.
 */
#include "CharacterOutputTable.h"

#include "LegacyDecodeTable.h"

namespace morvelle
{

CharacterOutputTable::CharacterOutputTable(const LegacyDecodeTable *keys,
                                           const CharacterTable *conversion,
                                           CharacterEncoder encoder, SourceBytes sourceBytes,
                                           std::optional<CharacterEncoder> inputEncoder)
    : m_keys(keys), m_conversion(conversion), m_encoder(encoder), m_sourceBytes(sourceBytes),
      m_inputEncoder(inputEncoder), m_asciiLength(encoder.encode(U'a').length())
{
    const bool onlyEncodes = !keys && !conversion && sourceBytes == SourceBytes::Ignore;
    if (onlyEncodes && encoder.unitTable()) {
        // Never written: a key it has no bytes for has none to find.
        m_entries = encoder.unitTable();
        m_words = encoder.usualUnitWords();
        return;
    }
    // Both vectors get their full size before their addresses are taken; a later resize could
    // leave m_entries and m_words dangling.
    m_bytes.resize(size_t(keys ? keys->keyCount() : 0x10000));
    m_usualWords.resize(m_bytes.size());
    m_entries = m_bytes.data();
    m_words = m_usualWords.data();
    // ASCII looked up at once, so that wide steps over text of ASCII and other characters
    // mixed find it there; a single byte is its own key.
    if (keys) {
        for (uchar byte = 0; byte < 0x80; ++byte)
            lookUp(byte, &byte, 1);
    }
}

CharacterOutputTable::Lookup CharacterOutputTable::lookUp(qsizetype key, const uchar *source,
                                                          int length)
{
    const std::optional<char16_t> unit = m_keys ? m_keys->unitOf(key) : char16_t(key);
    // Returns before anything is stored, so an invalid key stays empty and fails again at its next
    // lookup.
    if (!unit)
        return {{}, Lookup::Failure::InvalidInput};
    const char16_t converted = m_conversion ? (*m_conversion)[*unit] : *unit;
    const Lookup lookup = encoded(*unit, converted, source, length);
    if (!m_bytes.empty()) {
        const EncodedCharacter bytes = kept(key, lookup.bytes);
        m_bytes[size_t(key)] = bytes;
        // Three bytes at most, since a fourth would share its top bit with kUsualWordBit. E4 B8
        // AD, flagged as usual, is stored as 0x80ADB8E4.
        const bool usual = (bytes.value() & EncodedCharacter::kUsualBit) && bytes.length() <= 3;
        m_usualWords[size_t(key)] = usual ? (std::uint32_t(bytes.value()) | kUsualWordBit) : 0;
    }
    return lookup;
}

EncodedCharacter CharacterOutputTable::kept(qsizetype key, EncodedCharacter bytes) const
{
    // With UTF-8 output the usual lengths are 1 for ASCII keys and 3 for the rest, so a two-byte
    // character goes unflagged.
    const int usual = key < 0x80 ? m_asciiLength : m_encoder.ideographLength();
    return bytes.length() == usual && !bytes.isMarked() ? bytes.withUsualLength() : bytes;
}

CharacterOutputTable::Lookup
CharacterOutputTable::lookUpSupplementary(char32_t codePoint, const uchar *source, int length) const
{
    return encoded(codePoint, codePoint, source, length);
}

CharacterOutputTable::Lookup CharacterOutputTable::encoded(char32_t decoded, char32_t converted,
                                                           const uchar *source, int length) const
{
    // Tested before encoding, so a character left unconverted cannot fail as unencodable in this
    // mode.
    if (m_sourceBytes == SourceBytes::KeepUnconverted && converted == decoded)
        return {EncodedCharacter::fromBytes(source, length)};
    const EncodedCharacter bytes = m_encoder.encode(converted);
    if (bytes.isEmpty())
        return {{}, Lookup::Failure::Unencodable, converted};
    // Compares the decoded character, not the converted one, with the source bytes. The mode is
    // tested first because m_inputEncoder may be empty in the others.
    const bool unfaithful =
        m_sourceBytes == SourceBytes::MarkUnfaithful &&
        m_inputEncoder->encode(decoded) != EncodedCharacter::fromBytes(source, length);
    return {unfaithful ? bytes.withMark() : bytes};
}

} // namespace morvelle
