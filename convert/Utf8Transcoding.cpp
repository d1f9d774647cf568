#include "Utf8Transcoding.h"

#include <QtEndian>
#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

namespace morvelle
{

namespace
{

struct ScanResult {
    qsizetype consumed;
    qsizetype errorAt;
};

bool isContinuation(uchar byte)
{
    return (byte & 0xC0) == 0x80;
}

// The character of a three-byte sequence at `in`, checked with one 32-bit load (lead 1110xxxx,
// two continuation bytes, neither overlong nor a surrogate half); -1 for anything else, and
// when fewer than four bytes are left (the slow path takes those).
inline std::int32_t threeByteUnit(const uchar *in, qsizetype left)
{
    if (left < 4)
        return -1;
    std::uint32_t word;
    std::memcpy(&word, in, sizeof word);
    word = qFromLittleEndian(word);
    if ((word & 0x00C0C0F0u) != 0x008080E0u)
        return -1;
    const std::uint32_t unit =
        ((word & 0x0Fu) << 12) | ((word & 0x3F00u) >> 2) | ((word >> 16) & 0x3Fu);
    return unit >= 0x800 && unit - 0xD800 >= 0x800 ? std::int32_t(unit) : -1;
}

// The one UTF-8 validator. It hands every well-formed piece to the sink: ASCII (a whole 8-byte
// word, of which the first `count` bytes are ASCII, or one byte), characters of the Basic
// Multilingual Plane and supplementary ones. A sink may store a whole word while keeping only
// `count` bytes of it: 8 input bytes left always leave it room for that.
template <typename Sink>
ScanResult scanUtf8(const uchar *in, qsizetype size, bool atEnd, Sink &sink)
{
    constexpr std::uint64_t highBits = 0x8080808080808080ull;
    qsizetype i = 0;
    while (i < size) {
        const uchar lead = in[i];
        if (lead < 0x80) {
            if (size - i >= 8) {
                std::uint64_t word;
                std::memcpy(&word, in + i, sizeof word);
                const std::uint64_t high = word & highBits;
                const int count = high ? std::countr_zero(high) / 8 : 8;
                sink.asciiWord(word, count);
                i += count;
            } else {
                sink.asciiByte(lead);
                ++i;
            }
            continue;
        }
        // The common case in Chinese text: a run of three-byte sequences, taken in a tight loop.
        if (threeByteUnit(in + i, size - i) >= 0) {
            std::int32_t unit;
            do {
                unit = threeByteUnit(in + i, size - i);
                if (unit < 0)
                    break;
                sink.bmp(char16_t(unit));
                i += 3;
            } while (true);
            continue;
        }
        int length = 0;
        uchar low = 0x80;
        uchar high = 0xBF;
        if (lead < 0xC2) {
            return {i, i}; // a stray continuation byte, or an overlong lead C0/C1
        } else if (lead < 0xE0) {
            length = 2;
        } else if (lead < 0xF0) {
            length = 3;
            if (lead == 0xE0)
                low = 0xA0; // below: overlong
            else if (lead == 0xED)
                high = 0x9F; // above: surrogate halves
        } else if (lead < 0xF5) {
            length = 4;
            if (lead == 0xF0)
                low = 0x90; // below: overlong
            else if (lead == 0xF4)
                high = 0x8F; // above: beyond U+10FFFF
        } else {
            return {i, i};
        }
        const qsizetype available = std::min<qsizetype>(length, size - i);
        for (qsizetype k = 1; k < available; ++k) {
            const uchar byte = in[i + k];
            const bool fits = k == 1 ? byte >= low && byte <= high : isContinuation(byte);
            if (!fits)
                return {i, i};
        }
        if (available < length)
            return {i, atEnd ? i : -1};
        if (length == 2) {
            sink.bmp(char16_t(((lead & 0x1F) << 6) | (in[i + 1] & 0x3F)));
        } else if (length == 3) {
            sink.bmp(
                char16_t(((lead & 0x0F) << 12) | ((in[i + 1] & 0x3F) << 6) | (in[i + 2] & 0x3F)));
        } else {
            sink.supplementary(char32_t(((lead & 0x07) << 18) | ((in[i + 1] & 0x3F) << 12) |
                                        ((in[i + 2] & 0x3F) << 6) | (in[i + 3] & 0x3F)),
                               in + i);
        }
        i += length;
    }
    return {size, -1};
}

struct TranscodingSink {
    uchar *out;
    const char16_t *units;

    void asciiWord(std::uint64_t word, int count)
    {
        std::memcpy(out, &word, sizeof word);
        out += count;
    }
    void asciiByte(uchar byte) { *out++ = byte; }
    // Writes the replacement's bytes whether or not it differs: no branch to mispredict.
    void bmp(char16_t unit)
    {
        const char16_t mapped = units[unit];
        if (mapped >= 0x800) [[likely]] {
            const std::uint32_t bytes = qToLittleEndian(
                std::uint32_t(0x008080E0u | (mapped >> 12) | ((mapped << 2) & 0x3F00u) |
                              ((std::uint32_t(mapped) << 16) & 0x3F0000u)));
            std::memcpy(out, &bytes, sizeof bytes); // the fourth byte is overwritten next
            out += 3;
        } else if (mapped >= 0x80) {
            out[0] = uchar(0xC0 | (mapped >> 6));
            out[1] = uchar(0x80 | (mapped & 0x3F));
            out += 2;
        } else {
            *out++ = uchar(mapped);
        }
    }
    void supplementary(char32_t, const uchar *bytes)
    {
        std::memcpy(out, bytes, 4);
        out += 4;
    }
};

struct DecodingSink {
    char16_t *out;

    void asciiWord(std::uint64_t word, int count)
    {
        for (int k = 0; k < 8; ++k)
            out[k] = char16_t((word >> (8 * k)) & 0xFF);
        out += count;
    }
    void asciiByte(uchar byte) { *out++ = byte; }
    void bmp(char16_t unit) { *out++ = unit; }
    void supplementary(char32_t codePoint, const uchar *)
    {
        *out++ = char16_t(0xD7C0 + (codePoint >> 10));
        *out++ = char16_t(0xDC00 | (codePoint & 0x3FF));
    }
};

const uchar *bytesOf(QByteArrayView in)
{
    return reinterpret_cast<const uchar *>(in.data());
}

} // namespace

Utf8Step transcodeUtf8(QByteArrayView in, char *out, const CharacterTable &table, bool atEnd)
{
    TranscodingSink sink{reinterpret_cast<uchar *>(out), table.data()};
    const ScanResult scan = scanUtf8(bytesOf(in), in.size(), atEnd, sink);
    return {scan.consumed, sink.out - reinterpret_cast<uchar *>(out), scan.errorAt};
}

Utf8Step decodeUtf8(QByteArrayView in, char16_t *out, bool atEnd)
{
    DecodingSink sink{out};
    const ScanResult scan = scanUtf8(bytesOf(in), in.size(), atEnd, sink);
    return {scan.consumed, sink.out - out, scan.errorAt};
}

qsizetype utf8OffsetOfUnit(QByteArrayView validUtf8, qsizetype unitIndex)
{
    const uchar *bytes = bytesOf(validUtf8);
    qsizetype offset = 0;
    qsizetype units = 0;
    while (offset < validUtf8.size()) {
        const uchar lead = bytes[offset];
        const int length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        units += length == 4 ? 2 : 1;
        if (units > unitIndex)
            return offset;
        offset += length;
    }
    return offset;
}

} // namespace morvelle
