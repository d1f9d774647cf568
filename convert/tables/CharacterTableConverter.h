#pragma once

#include "CharacterTable.h"
#include "TextConverter.h"
#include "Utf8CharacterTable.h"

#include <optional>

namespace morvelle
{

// A conversion through one character table: every UTF-16 code unit maps to exactly one, so
// nothing needs to wait for what follows and nothing is ever marked. UTF-8 is transcoded
// directly, validated and mapped in the same pass, without building UTF-16.
class CharacterTableConverter : public TextConverter
{
public:
    explicit CharacterTableConverter(CharacterTable table);

    ConversionStep convertUtf8(QByteArrayView text, bool atEnd, QByteArray &out,
                               ConversionDetails *details = nullptr) const override;
    ConversionStep convertUtf16(QStringView text, bool atEnd, QString &out,
                                ConversionDetails *details = nullptr) const override;

    // Anywhere between two characters: each converts alone.
    bool isSafeCut(QByteArrayView utf8, qsizetype at) const override;
    bool isSafeCut(QStringView utf16, qsizetype at) const override;

    const CharacterTable &table() const { return m_table; }
    // The table, which a stream may fold into lookups of its own.
    StreamOffer streamOffer() const override { return {&m_table}; }

private:
    ConversionStep convertUtf8ThroughUtf16(QByteArrayView text, bool atEnd, QByteArray &out) const;

    CharacterTable m_table;
    std::optional<Utf8CharacterTable> m_utf8; // for tables that suit the direct UTF-8 path
};

} // namespace morvelle
