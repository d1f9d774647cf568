#include "TextEncoder.h"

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
    : m_encoding(encoding.qtName()), m_encoder(statelessEncoder(m_encoding))
{
}

qsizetype TextEncoder::encode(QStringView units, QByteArray &out)
{
    const qsizetype before = out.size();
    out.resize(before + m_encoder.requiredSpace(units.size()));
    const char *end = m_encoder.appendToBuffer(out.data() + before, units);
    out.resize(end - out.constData());
    if (!m_encoder.hasError())
        return -1;
    out.resize(before);
    return firstUnencodable(units);
}

bool TextEncoder::canEncode(char32_t codePoint) const
{
    QStringEncoder probe = statelessEncoder(m_encoding);
    // Not QString::fromUcs4: it would take U+FEFF for a byte order mark and drop it.
    const auto units = QChar::fromUcs4(codePoint);
    const QByteArray bytes = probe.encode(QStringView(units));
    return !probe.hasError() && !bytes.isEmpty();
}

qsizetype TextEncoder::firstUnencodable(QStringView units) const
{
    // Rare: one character at a time with a fresh encoder, whose error count starts at zero.
    QStringEncoder probe = statelessEncoder(m_encoding);
    QByteArray scratch;
    for (qsizetype i = 0; i < units.size();) {
        // A pair goes in whole, since half of one alone could count as an error.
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
