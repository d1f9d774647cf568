/*
 * Converts UTF-8 or UTF-16 text through a character table. If the table allows it, its UTF-8 form
 * is prepared at construction and UTF-8 is transcoded directly; otherwise UTF-8 is decoded to
 * UTF-16, converted and encoded again. Each conversion appends to the output and reports how much
 * input it used, so that a sequence cut off at the end of a piece can be offered again with the
 * next one.
 */
#include "CharacterTableConverter.h"

#include "Utf8Lead.h"
#include "Utf8Transcoding.h"

namespace morvelle
{

namespace
{

qsizetype utf8Length(char32_t codePoint)
{
    return codePoint < 0x80 ? 1 : codePoint < 0x800 ? 2 : codePoint < 0x10000 ? 3 : 4;
}

// One piece per character: the table maps characters one to one.
void listUtf8Sources(QByteArrayView converted, const CharacterTable &table,
                     std::vector<SourcePiece> &sources)
{
    // `converted` is input text, not output. It must hold whole, valid sequences, because the lead
    // byte alone decides how many bytes are read.
    const auto *bytes = reinterpret_cast<const uchar *>(converted.data());
    qsizetype output = 0;
    for (qsizetype input = 0; input < converted.size();) {
        // Both offsets count from the start of this call's text, leaving out what the output
        // buffer already held.
        sources.push_back({input, output});
        const uchar lead = bytes[input];
        const qsizetype length = utf8::sequenceLength(lead);
        if (length == 4) {
            output += 4;
        } else {
            char16_t unit =
                length == 1   ? lead
                : length == 2 ? char16_t(((lead & 0x1F) << 6) | (bytes[input + 1] & 0x3F))
                              : char16_t(((lead & 0x0F) << 12) | ((bytes[input + 1] & 0x3F) << 6) |
                                         (bytes[input + 2] & 0x3F));
            // The two offsets can drift apart: a two-byte character replaced by U+4E2D moves input
            // by 2 and output by 3.
            output += utf8Length(table[unit]);
        }
        input += length;
    }
}

} // namespace

CharacterTableConverter::CharacterTableConverter(CharacterTable table) : m_table(std::move(table))
{
    // Direct transcoding copies ASCII and four-byte characters without a lookup, so the table must
    // leave them unchanged.
    if (m_table.suitsUtf8Transcoding())
        m_utf8.emplace(m_table);
}

ConversionStep CharacterTableConverter::convertUtf8(QByteArrayView text, bool atEnd,
                                                    QByteArray &out,
                                                    ConversionDetails *details) const
{
    if (!m_utf8)
        return convertUtf8ThroughUtf16(text, atEnd, out);
    const qsizetype before = out.size();
    // Grown to the worst case first and trimmed to what was written afterwards: 10 input bytes get
    // 10 + 5 + 16 = 31. The output pointer is taken only after this, as resizing may move the
    // buffer.
    out.resize(before + utf8TranscodingCapacity(text.size()));
    const Utf8Step step = transcodeUtf8(text, out.data() + before, *m_utf8, atEnd);
    out.resize(before + step.written);
    if (details && details->wantSources)
        listUtf8Sources(text.first(step.consumed), m_table, details->sources);
    return {step.consumed, step.errorAt};
}

bool CharacterTableConverter::isSafeCut(QByteArrayView utf8, qsizetype at) const
{
    // A cut may not fall before a continuation byte, nor at either end. In the four bytes E4 B8 AD
    // 41, only 3 is accepted.
    return at > 0 && at < utf8.size() && (static_cast<unsigned char>(utf8[at]) & 0xC0) != 0x80;
}

bool CharacterTableConverter::isSafeCut(QStringView utf16, qsizetype at) const
{
    return at > 0 && at < utf16.size() &&
           !(utf16[at].isLowSurrogate() && utf16[at - 1].isHighSurrogate());
}

ConversionStep CharacterTableConverter::convertUtf16(QStringView text, bool, QString &out,
                                                     ConversionDetails *details) const
{
    const qsizetype before = out.size();
    out.resize(before + text.size());
    m_table.convert(text.utf16(), reinterpret_cast<char16_t *>(out.data()) + before, text.size());
    if (details && details->wantSources) {
        for (qsizetype unit = 0; unit < text.size(); ++unit)
            details->sources.push_back({unit, unit});
    }
    // The end flag is ignored because units are mapped singly, so none has to wait for the next
    // piece.
    return {text.size(), -1};
}

// Only for a table that maps ASCII or surrogate halves, which no valid dictionary gives.
ConversionStep CharacterTableConverter::convertUtf8ThroughUtf16(QByteArrayView text, bool atEnd,
                                                                QByteArray &out) const
{
    // UTF-8 never decodes to more units than it has bytes (four bytes give two units), so this is
    // room enough.
    QString units(text.size(), Qt::Uninitialized);
    const Utf8Step step = decodeUtf8(text, reinterpret_cast<char16_t *>(units.data()), atEnd);
    units.resize(step.written);
    QString converted;
    convertUtf16(units, atEnd, converted);
    out.append(converted.toUtf8());
    return {step.consumed, step.errorAt};
}

} // namespace morvelle
