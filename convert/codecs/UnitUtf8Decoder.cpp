#include "UnitUtf8Decoder.h"

#include "Utf8Encoding.h"

namespace morvelle
{

namespace
{

bool isSurrogate(char32_t unit)
{
    return unit >= 0xD800 && unit < 0xE000;
}

bool isHighSurrogate(char32_t unit)
{
    return unit >= 0xD800 && unit < 0xDC00;
}

bool isLowSurrogate(char32_t unit)
{
    return unit >= 0xDC00 && unit < 0xE000;
}

} // namespace

UnitUtf8Decoder::UnitUtf8Decoder(const Encoding &encoding)
    : m_width(encoding.unitWidth()),
      m_littleEndian(encoding.byteOrder() == Encoding::ByteOrder::LittleEndian)
{
}

namespace
{

template <int Width, bool LittleEndian> Q_ALWAYS_INLINE char32_t unitAt(const uchar *at)
{
    if constexpr (Width == 2)
        return LittleEndian ? char32_t(at[0] | (at[1] << 8)) : char32_t((at[0] << 8) | at[1]);
    else
        return LittleEndian
                   ? char32_t(at[0] | (at[1] << 8) | (at[2] << 16) | (char32_t(at[3]) << 24))
                   : char32_t((char32_t(at[0]) << 24) | (at[1] << 16) | (at[2] << 8) | at[3]);
}

struct Walk {
    qsizetype at = 0;         // input bytes decoded
    qsizetype stoppedAt = -1; // a unit UTF-8 cannot hold
};

template <int Width, bool LittleEndian>
Walk decodeUnits(const uchar *bytes, qsizetype whole, bool atEnd, uchar *&write)
{
    Walk walk;
    qsizetype &at = walk.at;
    while (at < whole) {
        char32_t unit = unitAt<Width, LittleEndian>(bytes + at);
        if (unit < 0x80) {
            *write++ = uchar(unit);
            at += Width;
            continue;
        }
        if (unit >= 0x800 && !isSurrogate(unit) && unit < 0x10000) {
            write[0] = uchar(0xE0 | (unit >> 12));
            write[1] = uchar(0x80 | ((unit >> 6) & 0x3F));
            write[2] = uchar(0x80 | (unit & 0x3F));
            write += 3;
            at += Width;
            continue;
        }
        if constexpr (Width == 4) {
            if (unit > 0x10FFFF || isSurrogate(unit)) {
                walk.stoppedAt = at;
                return walk;
            }
            write = utf8::encode(unit, write);
            at += 4;
            continue;
        } else {
            if (!isSurrogate(unit)) {
                write = utf8::encode(unit, write);
                at += 2;
                continue;
            }
            if (isHighSurrogate(unit) && at + 2 >= whole && !atEnd)
                return walk; // its partner may come with the next piece
            const char32_t next = at + 2 < whole ? unitAt<Width, LittleEndian>(bytes + at + 2) : 0;
            if (!isHighSurrogate(unit) || !isLowSurrogate(next)) {
                walk.stoppedAt = at;
                return walk;
            }
            unit = 0x10000 + ((unit - 0xD800) << 10) + (next - 0xDC00);
            write = utf8::encode(unit, write);
            at += 4;
        }
    }
    return walk;
}

} // namespace

UnitUtf8Decoder::Decoded UnitUtf8Decoder::decode(QByteArrayView piece, bool atEnd)
{
    Decoded decoded;
    // At most three bytes of UTF-8 for two bytes of UTF-16, four for four of UTF-32.
    m_utf8.resize(piece.size() / m_width * 3 + 4);
    auto *const first = reinterpret_cast<uchar *>(m_utf8.data());
    uchar *write = first;
    const auto *bytes = reinterpret_cast<const uchar *>(piece.data());
    const qsizetype whole = piece.size() - piece.size() % m_width;
    const Walk walk = m_width == 2
                          ? (m_littleEndian ? decodeUnits<2, true>(bytes, whole, atEnd, write)
                                            : decodeUnits<2, false>(bytes, whole, atEnd, write))
                          : (m_littleEndian ? decodeUnits<4, true>(bytes, whole, atEnd, write)
                                            : decodeUnits<4, false>(bytes, whole, atEnd, write));
    decoded.stoppedAt = walk.stoppedAt;
    if (walk.stoppedAt < 0 && atEnd && walk.at == whole && whole < piece.size())
        decoded.errorAt = whole;
    m_decodedInput = walk.at;
    m_utf8.truncate(write - first);
    decoded.utf8 = m_utf8;
    return decoded;
}

// Counted back from the end, as what a converter leaves is short.
qsizetype UnitUtf8Decoder::inputOffsetOf(qsizetype utf8Offset) const
{
    qsizetype units = 0;
    for (qsizetype at = utf8Offset; at < m_utf8.size(); ++at) {
        const auto byte = static_cast<uchar>(m_utf8[at]);
        units += (byte & 0xC0) != 0x80;
        units += m_width == 2 && byte >= 0xF0; // a pair
    }
    return m_decodedInput - units * m_width;
}

} // namespace morvelle
