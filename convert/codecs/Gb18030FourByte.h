#pragma once

#include <QtGlobal>
#include <array>

namespace morvelle::gb18030
{

// GB18030's four-byte characters, first and third bytes 81–FE, second and fourth 30–39, are
// numbered in order: from 81 30 81 30 for the Basic Multilingual Plane, whose characters are
// listed in a table, and from 90 30 81 30 for the supplementary planes, which follow Unicode's
// order with no table at all.
constexpr qint32 kBmpCount = 39420;                // 81 30 81 30 to 84 31 A4 39
constexpr qint32 kSupplementaryStart = 15 * 12600; // the number of 90 30 81 30
constexpr qint32 kSupplementaryCount = 0x100000;   // U+10000 to U+10FFFF

inline bool isSecondOrFourth(uchar byte)
{
    return byte >= 0x30 && byte <= 0x39;
}

inline bool isFirstOrThird(uchar byte)
{
    return byte >= 0x81 && byte <= 0xFE;
}

// The number of a well-formed four-byte sequence.
inline qint32 linearIndex(const uchar *bytes)
{
    return ((qint32(bytes[0] - 0x81) * 10 + (bytes[1] - 0x30)) * 126 + (bytes[2] - 0x81)) * 10 +
           (bytes[3] - 0x30);
}

inline std::array<uchar, 4> bytesOfIndex(qint32 index)
{
    std::array<uchar, 4> bytes;
    bytes[3] = uchar(0x30 + index % 10);
    index /= 10;
    bytes[2] = uchar(0x81 + index % 126);
    index /= 126;
    bytes[1] = uchar(0x30 + index % 10);
    bytes[0] = uchar(0x81 + index / 10);
    return bytes;
}

// The supplementary character of a number, or 0 where it names none.
inline char32_t supplementaryOfIndex(qint32 index)
{
    const qint32 offset = index - kSupplementaryStart;
    return offset >= 0 && offset < kSupplementaryCount ? char32_t(0x10000 + offset) : 0;
}

inline std::array<uchar, 4> bytesOfSupplementary(char32_t codePoint)
{
    return bytesOfIndex(kSupplementaryStart + qint32(codePoint - 0x10000));
}

} // namespace morvelle::gb18030
