#pragma once

#include "CharacterEncoder.h"
#include "CharacterTable.h"
#include "EncodedCharacter.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace morvelle
{

class LegacyDecodeTable;

// The bytes to write for each character of the input, found the first time the character comes:
// it is decoded, converted through a character table (when there is one) and encoded, so from
// then on one lookup does all three. Keys are UTF-16 units, or the keys of a legacy encoding's
// decode table. Belongs to one stream: it fills itself as the stream goes.
class CharacterOutputTable
{
public:
    enum class SourceBytes {
        Ignore,          // always the encoder's bytes
        KeepUnconverted, // input and output are one encoding: what the conversion leaves as it
                         // was keeps its bytes, even where the encoder would write others
        MarkUnfaithful,  // mark characters the input's encoder would not write as they came
    };

    struct Lookup {
        enum class Failure { None, InvalidInput, Unencodable };
        EncodedCharacter bytes;
        Failure failure = Failure::None;
        char32_t codePoint = 0; // for Unencodable: the character that cannot be written
    };

    // `keys` null: the keys are UTF-16 units. `inputEncoder` only for MarkUnfaithful.
    CharacterOutputTable(const LegacyDecodeTable *keys, const CharacterTable *conversion,
                         CharacterEncoder encoder, SourceBytes sourceBytes,
                         std::optional<CharacterEncoder> inputEncoder = std::nullopt);

    // What is known of a key: empty until looked up, and for keys with no bytes. ASCII keys of a
    // legacy encoding are looked up from the start.
    EncodedCharacter operator[](qsizetype key) const { return m_entries[key]; }
    // All of it, by key; it stays where it is as it fills.
    const EncodedCharacter *entries() const { return m_entries; }
    // Whether its entries carry kUsualBit where it applies (the encoder's own table does not).
    bool flagsUsualLengths() const { return !m_bytes.empty(); }
    // Where flagsUsualLengths(), or where the table only encodes with the encoder's full table
    // (CharacterEncoder::unitTable()): the entries of the usual length (at most three bytes)
    // again, in half the room, which keeps more of them cached for the wide steps: their bytes
    // with kUsualWordBit above, and 0 for every other entry. Else nullptr.
    static constexpr std::uint32_t kUsualWordBit = 1u << 31;
    const std::uint32_t *usualWords() const { return m_words; }
    // Looks a key up, decoding, converting and encoding it, and keeps what it found.
    Lookup lookUp(qsizetype key, const uchar *source, int length);
    // A character from U+10000 on, which no character table changes; never kept.
    Lookup lookUpSupplementary(char32_t codePoint, const uchar *source, int length) const;

    const CharacterEncoder &encoder() const { return m_encoder; }

private:
    Lookup encoded(char32_t decoded, char32_t converted, const uchar *source, int length) const;
    // What the table keeps of a key's bytes: with kUsualBit where it applies.
    EncodedCharacter kept(qsizetype key, EncodedCharacter bytes) const;

    const LegacyDecodeTable *m_keys;
    const CharacterTable *m_conversion;
    CharacterEncoder m_encoder;
    SourceBytes m_sourceBytes;
    std::optional<CharacterEncoder> m_inputEncoder;
    int m_asciiLength;
    // Filled as keys come; or, where units are only encoded, the encoder's own full table,
    // shared and never written.
    std::vector<EncodedCharacter> m_bytes;
    std::vector<std::uint32_t> m_usualWords;
    const EncodedCharacter *m_entries;
    const std::uint32_t *m_words = nullptr; // m_usualWords, or the encoder's
};

} // namespace morvelle
