#include "UnitUtf8Decoder.h"

#include "KernelDispatch.h"
#include "UnitChunkTranscoding.h"
#include "Utf32Units.h"
#include "Utf8Encoding.h"

#include <algorithm>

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
    qsizetype invalidAt = -1; // a UTF-32 unit that is no character
};

// Unit by unit up to `until` (a pair may end past it), looking as far as `whole` for a high
// surrogate's partner. Returns false where the walk must stop: at a unit UTF-8 cannot hold or
// that is invalid, or at a high surrogate whose partner may come with the next piece.
template <int Width, bool LittleEndian>
bool decodeUnitsUntil(const uchar *bytes, qsizetype until, qsizetype whole, bool atEnd,
                      uchar *&write, Walk &walk)
{
    qsizetype &at = walk.at;
    while (at < until) {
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
            if (!utf32::isCharacter(unit)) {
                walk.invalidAt = at;
                return false;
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
                return false; // its partner may come with the next piece
            const char32_t next = at + 2 < whole ? unitAt<Width, LittleEndian>(bytes + at + 2) : 0;
            if (!isHighSurrogate(unit) || !isLowSurrogate(next)) {
                walk.stoppedAt = at;
                return false;
            }
            unit = 0x10000 + ((unit - 0xD800) << 10) + (next - 0xDC00);
            write = utf8::encode(unit, write);
            at += 4;
        }
    }
    return true;
}

// The kernel's chunk steps where it has them, while they take the units; a stretch unit by unit
// each time they stop.
template <typename Kernel, int Width, bool LittleEndian>
Walk decodeUnits(const uchar *bytes, qsizetype whole, bool atEnd, uchar *&write)
{
    Walk walk;
    wide::ChunkRetry chunks(0);
    while (walk.at < whole) {
        qsizetype until = whole;
        if constexpr (Kernel::kChunks) {
            if (chunks.isDue(walk.at)) {
                const wide::ChunkStep step = units::unitsToUtf8(bytes + walk.at, whole - walk.at,
                                                                write, Width, LittleEndian);
                walk.at += step.taken;
                write += step.written;
                chunks.tried(step.taken, walk.at);
            }
            until = std::min(whole, walk.at + chunks.stretch());
        }
        if (!decodeUnitsUntil<Width, LittleEndian>(bytes, until, whole, atEnd, write, walk))
            break;
    }
    return walk;
}

template <typename Kernel>
Walk decodeWith(int width, bool littleEndian, const uchar *bytes, qsizetype whole, bool atEnd,
                uchar *&write)
{
    if (width == 2)
        return littleEndian ? decodeUnits<Kernel, 2, true>(bytes, whole, atEnd, write)
                            : decodeUnits<Kernel, 2, false>(bytes, whole, atEnd, write);
    return littleEndian ? decodeUnits<Kernel, 4, true>(bytes, whole, atEnd, write)
                        : decodeUnits<Kernel, 4, false>(bytes, whole, atEnd, write);
}

} // namespace

UnitUtf8Decoder::Decoded UnitUtf8Decoder::decode(QByteArrayView piece, bool atEnd)
{
    Decoded decoded;
    // At most three bytes of UTF-8 for two bytes of UTF-16, four for four of UTF-32; the chunk
    // steps write up to 64 bytes past what counts.
    m_utf8.resize(piece.size() / m_width * (m_width == 2 ? 3 : 4) + 4 + 64);
    auto *const first = reinterpret_cast<uchar *>(m_utf8.data());
    uchar *write = first;
    const auto *bytes = reinterpret_cast<const uchar *>(piece.data());
    const qsizetype whole = piece.size() - piece.size() % m_width;
    const Walk walk = wide::withActiveKernel([&](auto kernel) {
        return decodeWith<decltype(kernel)>(m_width, m_littleEndian, bytes, whole, atEnd, write);
    });
    decoded.stoppedAt = walk.stoppedAt;
    decoded.errorAt = walk.invalidAt;
    if (walk.stoppedAt < 0 && walk.invalidAt < 0 && atEnd && walk.at == whole &&
        whole < piece.size())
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
