/*
 * Turns UTF-16 into the bytes of one encoding by one of two routes, fixed at construction: a
 * shared table for the legacy families it covers, or a stateless Qt encoder for the rest. Encoding
 * appends to the caller's buffer and, on a character that cannot be held, cuts the buffer back to
 * its old length and gives that character's index. Qt only tells that something failed, so the
 * second route then searches again, character by character, for the place.
 */
#include "TextEncoder.h"

#include "LegacyDecodeTable.h"
#include "LegacyEncodeTable.h"
#include "Utf32Units.h"

namespace morvelle
{

namespace
{

QStringEncoder statelessEncoder(const QByteArray &encoding)
{
    return QStringEncoder(encoding.constData(), QStringConverter::Flag::Stateless);
}

} // namespace

TextEncoder::TextEncoder(const Encoding &encoding)
    : m_encoding(encoding.qtName()), m_refusesLoneSurrogates(encoding.unitWidth() == 4)
{
    // Exactly one of `m_table` and `m_encoder` is set here, and the other methods choose their
    // route by testing `m_table`. The table is only pointed to, not owned.
    if (LegacyDecodeTable::covers(encoding.family()))
        m_table = &LegacyEncodeTable::of(encoding.family());
    else
        m_encoder.emplace(m_encoding.constData(), QStringConverter::Flag::Stateless);
}

qsizetype TextEncoder::encode(QStringView units, QByteArray &out)
{
    if (m_table)
        return encodeThroughTable(units, out);
    if (m_refusesLoneSurrogates) {
        // Checked before `out` is touched, so this return needs no rollback: 0041 D800 0042 gives
        // 1.
        if (const qsizetype lone = utf32::firstLoneSurrogate(units); lone >= 0)
            return lone;
    }
    const qsizetype before = out.size();
    // Grown to Qt's upper bound, then cut to the end pointer it returns.
    out.resize(before + m_encoder->requiredSpace(units.size()));
    const char *end = m_encoder->appendToBuffer(out.data() + before, units);
    out.resize(end - out.constData());
    if (!m_encoder->hasError())
        return -1;
    out.resize(before);
    return firstUnencodable(units);
}

bool TextEncoder::canEncode(char32_t codePoint) const
{
    if (m_table) {
        // The range test must come before the cast, which would turn U+10041 into U+0041.
        const EncodedCharacter bytes = codePoint < 0x10000 ? (*m_table)[char16_t(codePoint)]
                                                           : m_table->supplementary(codePoint);
        return !bytes.isEmpty();
    }
    if (m_refusesLoneSurrogates && codePoint >= 0xD800 && codePoint <= 0xDFFF)
        return false;
    QStringEncoder probe = statelessEncoder(m_encoding);
    // Not QString::fromUcs4: it would take U+FEFF for a byte order mark and drop it.
    const auto units = QChar::fromUcs4(codePoint);
    const QByteArray bytes = probe.encode(QStringView(units));
    return !probe.hasError() && !bytes.isEmpty();
}

// Unit by unit, a pair of surrogates as one character; a lone surrogate is no character.
qsizetype TextEncoder::encodeThroughTable(QStringView units, QByteArray &out) const
{
    const qsizetype before = out.size();
    out.resize(before + units.size() * 4 + 4);
    auto *written = reinterpret_cast<uchar *>(out.data()) + before;
    for (qsizetype i = 0; i < units.size(); ++i) {
        // Kept because `i` moves on to the low half of a pair, while a failure must report the
        // high half.
        const qsizetype start = i;
        const QChar unit = units[i];
        EncodedCharacter bytes;
        if (!unit.isSurrogate()) {
            bytes = (*m_table)[unit.unicode()];
        } else if (unit.isHighSurrogate() && i + 1 < units.size() &&
                   units[i + 1].isLowSurrogate()) {
            // D83D DE00, for example, is looked up as U+1F600.
            bytes = m_table->supplementary(QChar::surrogateToUcs4(unit, units[i + 1]));
            ++i;
        }
        // Still empty for a lone surrogate, which neither branch above looked up.
        if (bytes.isEmpty()) {
            out.resize(before);
            return start;
        }
        bytes.writeTo(written);
        written += bytes.length();
    }
    out.resize(reinterpret_cast<char *>(written) - out.constData());
    return -1;
}

qsizetype TextEncoder::firstUnencodable(QStringView units) const
{
    // Rare: one character at a time with a fresh encoder, whose error count starts at zero.
    QStringEncoder probe = statelessEncoder(m_encoding);
    QByteArray scratch;
    for (qsizetype i = 0; i < units.size();) {
        // The halves of a pair must be probed together, as each alone would count as an error.
        const bool pair =
            units[i].isHighSurrogate() && i + 1 < units.size() && units[i + 1].isLowSurrogate();
        const qsizetype length = pair ? 2 : 1;
        scratch = probe.encode(units.sliced(i, length));
        if (probe.hasError())
            return i;
        i += length;
    }
    return units.size() - 1; // not reached: when the whole fails, one character does
}

} // namespace morvelle
