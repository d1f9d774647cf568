#include "LegacyDecodeTable.h"

#include "CountingCodecs.h"
#include "Gb18030FourByte.h"

#include <stdexcept>

namespace morvelle
{

namespace
{

constexpr auto kStateless = QStringConverter::Flag::Stateless;

// What Qt makes of some bytes on their own: the units, or nothing when it finds an error.
std::optional<QString> decodeAlone(CountingDecoder &decoder, QByteArrayView bytes)
{
    const qsizetype errorsBefore = decoder.errorCount();
    QString units = decoder.decode(bytes);
    if (decoder.errorCount() != errorsBefore)
        return std::nullopt;
    return units;
}

bool isOneCharacter(const std::optional<QString> &units)
{
    return units && units->size() == 1 && !units->front().isSurrogate();
}

// Decodes characters of equal length in one call; empty when any of them is not one UTF-16 unit,
// and then each must be asked on its own.
std::optional<QString> decodeEach(CountingDecoder &decoder, QByteArrayView bytes, int length)
{
    std::optional<QString> units = decodeAlone(decoder, bytes);
    if (!units || units->size() * length != bytes.size())
        return std::nullopt;
    for (const QChar unit : *units) {
        if (unit.isSurrogate())
            return std::nullopt;
    }
    return units;
}

void requireThat(bool holds, const char *what)
{
    if (!holds)
        throw std::logic_error(std::string("unexpected legacy codec: ") + what);
}

} // namespace

const LegacyDecodeTable &LegacyDecodeTable::of(Encoding::Family family)
{
    switch (family) {
    case Encoding::Family::Gbk: {
        static const LegacyDecodeTable gbk(Encoding::fromName(u"GBK"));
        return gbk;
    }
    case Encoding::Family::Gb18030: {
        static const LegacyDecodeTable gb18030(Encoding::fromName(u"GB18030"));
        return gb18030;
    }
    case Encoding::Family::Big5: {
        static const LegacyDecodeTable big5(Encoding::fromName(u"Big5"));
        return big5;
    }
    default:
        throw std::invalid_argument("not a legacy encoding");
    }
}

LegacyDecodeTable::LegacyDecodeTable(const Encoding &encoding)
    : m_family(encoding.family()),
      m_units(size_t(256 + kPairKeys + (hasFourByteForm() ? gb18030::kBmpCount : 0)))
{
    const QByteArray name = encoding.qtName();
    learnSingleBytes(name);
    learnPairs(name);
    if (hasFourByteForm())
        learnFourByteForms(name);
}

// A byte alone: a character, the start of one (Qt waits for more when it may), or an error.
void LegacyDecodeTable::learnSingleBytes(const QByteArray &name)
{
    CountingDecoder whole(name.constData(), kStateless);
    for (int byte = 0; byte < 256; ++byte) {
        const char bytes[1] = {char(byte)};
        const std::optional<QString> alone = decodeAlone(whole, QByteArrayView(bytes, 1));
        if (isOneCharacter(alone)) {
            m_kinds[byte] = ByteKind::Single;
            m_units[size_t(byte)] = alone->front().unicode();
        } else {
            // Where Qt waits for more, a longer character starts; a fresh decoder tells.
            CountingDecoder waiting(name.constData());
            const std::optional<QString> started = decodeAlone(waiting, QByteArrayView(bytes, 1));
            m_kinds[byte] = started && started->isEmpty() ? ByteKind::Lead : ByteKind::Invalid;
        }
        // The scanners copy ASCII as it is and number lead bytes from 81 to FE.
        requireThat(byte >= 0x80 || m_units[size_t(byte)] == byte, "ASCII changes");
        requireThat((m_kinds[byte] == ByteKind::Lead) == (byte >= 0x81 && byte <= 0xFE),
                    "lead bytes other than 81 to FE");
    }
}

// Lead by lead, all trails in one call; a lead with any rejected pair is asked pair by pair.
void LegacyDecodeTable::learnPairs(const QByteArray &name)
{
    CountingDecoder decoder(name.constData(), kStateless);
    for (int lead = 0x81; lead <= 0xFE; ++lead) {
        QByteArray pairs;
        for (int trail = kFirstTrail; trail <= 0xFE; ++trail)
            pairs.append(char(lead)).append(char(trail));
        const std::optional<QString> units = decodeEach(decoder, pairs, 2);
        for (int trail = kFirstTrail; trail <= 0xFE; ++trail) {
            const qsizetype key = pairKey(uchar(lead), uchar(trail));
            if (units) {
                m_units[size_t(key)] = (*units)[trail - kFirstTrail].unicode();
                continue;
            }
            const std::optional<QString> alone =
                decodeAlone(decoder, QByteArrayView(pairs).sliced((trail - kFirstTrail) * 2, 2));
            if (isOneCharacter(alone))
                m_units[size_t(key)] = alone->front().unicode();
        }
    }
}

// GB18030's four-byte characters of the Basic Multilingual Plane, all in one call.
void LegacyDecodeTable::learnFourByteForms(const QByteArray &name)
{
    QByteArray codes;
    codes.reserve(gb18030::kBmpCount * 4);
    for (qint32 index = 0; index < gb18030::kBmpCount; ++index) {
        const std::array<uchar, 4> bytes = gb18030::bytesOfIndex(index);
        codes.append(reinterpret_cast<const char *>(bytes.data()), 4);
    }
    CountingDecoder decoder(name.constData(), kStateless);
    const std::optional<QString> units = decodeEach(decoder, codes, 4);
    for (qint32 index = 0; index < gb18030::kBmpCount; ++index) {
        const qsizetype key = fourByteKey(index);
        if (units) {
            m_units[size_t(key)] = (*units)[index].unicode();
            continue;
        }
        const std::optional<QString> alone =
            decodeAlone(decoder, QByteArrayView(codes).sliced(index * 4, 4));
        if (isOneCharacter(alone))
            m_units[size_t(key)] = alone->front().unicode();
    }
}

LegacyDecodeTable::Character LegacyDecodeTable::characterAt(const uchar *bytes) const
{
    const uchar lead = bytes[0];
    if (m_kinds[lead] != ByteKind::Lead)
        return {lead, 1};
    if (hasFourByteForm() && gb18030::isSecondOrFourth(bytes[1])) {
        const qint32 index = gb18030::linearIndex(bytes);
        return {index < gb18030::kBmpCount ? fourByteKey(index) : -1, 4};
    }
    return {pairKey(lead, bytes[1]), 2};
}

} // namespace morvelle
