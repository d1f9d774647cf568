#include "LegacyDecodeTable.h"

#include "CountingCodecs.h"
#include "Gb18030FourByte.h"

#include <algorithm>
#include <cstring>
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

// The units of characters of `length` bytes each, into `units` where Qt gives exactly one, in
// one call with a line break after each so that what Qt makes of each is told apart (no byte of
// a longer character is ever 0A, and after one Qt starts afresh). A piece of no unit or of
// several is no character; one that may be Qt's replacement for an error (U+FFFD, or a control
// such as U+001A) is asked again on its own, as is everything if the pieces do not line up.
void learnSeparated(CountingDecoder &decoder, QByteArrayView codes, int length, char16_t *units)
{
    const qsizetype count = codes.size() / length;
    QByteArray separated(count * (length + 1), Qt::Uninitialized);
    char *to = separated.data();
    for (qsizetype i = 0; i < count; ++i, to += length + 1) {
        std::memcpy(to, codes.data() + i * length, size_t(length));
        to[length] = '\n';
    }
    const QString decoded = decoder.decode(separated);
    // Each piece's unit where it is exactly one, kUnsure where Qt must be asked again, else none.
    constexpr int kNone = -1;
    constexpr int kUnsure = -2;
    std::vector<int> pieces;
    pieces.reserve(size_t(count));
    const char16_t *pieceStart = reinterpret_cast<const char16_t *>(decoded.utf16());
    const char16_t *const end = pieceStart + decoded.size();
    for (const char16_t *unit = pieceStart; unit != end; ++unit) {
        if (*unit != u'\n')
            continue;
        const char16_t first = *pieceStart;
        const bool one = unit - pieceStart == 1 && !QChar::isSurrogate(first);
        const bool unsure = one && (first < 0x80 || first == QChar::ReplacementCharacter);
        pieces.push_back(unsure ? kUnsure : one ? int(first) : kNone);
        pieceStart = unit + 1;
    }
    const bool aligned = qsizetype(pieces.size()) == count && pieceStart == end;
    for (qsizetype i = 0; i < count; ++i) {
        const int piece = aligned ? pieces[size_t(i)] : kUnsure;
        if (piece >= 0) {
            units[i] = char16_t(piece);
        } else if (piece == kUnsure) {
            const std::optional<QString> alone =
                decodeAlone(decoder, codes.sliced(i * length, length));
            if (isOneCharacter(alone))
                units[i] = alone->front().unicode();
        }
    }
}

// The same, first all in one plain call: when Qt finds no error and one unit for each, that is
// all there is to know.
void learnEach(CountingDecoder &decoder, QByteArrayView codes, int length, char16_t *units)
{
    const std::optional<QString> whole = decodeAlone(decoder, codes);
    const bool oneEach =
        whole && whole->size() * length == codes.size() &&
        std::none_of(whole->cbegin(), whole->cend(), [](QChar unit) { return unit.isSurrogate(); });
    if (!oneEach) {
        learnSeparated(decoder, codes, length, units);
        return;
    }
    std::copy_n(reinterpret_cast<const char16_t *>(whole->utf16()), whole->size(), units);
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
    : m_family(encoding.family()), m_qtName(encoding.qtName()),
      m_units(size_t(256 + kPairKeys + (hasFourByteForm() ? gb18030::kBmpCount : 0)))
{
    learnSingleBytes(m_qtName);
    learnPairs(m_qtName);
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

// Lead by lead, all trails at once, each followed by a line break: every lead of these
// encodings has some trail Qt rejects (7F at least), so a plain call for a lead is never enough.
void LegacyDecodeTable::learnPairs(const QByteArray &name)
{
    CountingDecoder decoder(name.constData(), kStateless);
    QByteArray pairs(kTrailCount * 2, Qt::Uninitialized);
    for (int lead = 0x81; lead <= 0xFE; ++lead) {
        char *pair = pairs.data();
        for (qsizetype trail = kFirstTrail; trail <= 0xFE; ++trail, pair += 2) {
            pair[0] = char(lead);
            pair[1] = char(trail);
        }
        learnSeparated(decoder, pairs, 2, m_units.data() + pairKey(uchar(lead), kFirstTrail));
    }
}

// GB18030's four-byte characters of the Basic Multilingual Plane, all at once.
void LegacyDecodeTable::learnFourByteForms() const
{
    QByteArray codes(gb18030::kBmpCount * 4, Qt::Uninitialized);
    for (qint32 index = 0; index < gb18030::kBmpCount; ++index) {
        const std::array<uchar, 4> bytes = gb18030::bytesOfIndex(index);
        std::memcpy(codes.data() + index * 4, bytes.data(), bytes.size());
    }
    CountingDecoder decoder(m_qtName.constData(), kStateless);
    learnEach(decoder, codes, 4, m_units.data() + fourByteKey(0));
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
