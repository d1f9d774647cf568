#pragma once

#include <QtGlobal>

namespace morvelle::utf8
{

// What a lead byte above ASCII asks of the bytes after it, as Qt's decoder judges: the
// sequence's length (0: the byte cannot begin one) and the range of its second byte, which
// rules out overlong forms, surrogate halves and code points beyond U+10FFFF; the others are
// plain continuation bytes.
struct LeadRule {
    int length = 0;
    uchar low = 0x80;
    uchar high = 0xBF;
};

inline LeadRule leadRule(uchar lead)
{
    if (lead < 0xC2) // a stray continuation byte, or an overlong lead C0/C1
        return {};
    if (lead < 0xE0)
        return {2};
    if (lead < 0xF0)
        return {3, uchar(lead == 0xE0 ? 0xA0 : 0x80), uchar(lead == 0xED ? 0x9F : 0xBF)};
    if (lead < 0xF5)
        return {4, uchar(lead == 0xF0 ? 0x90 : 0x80), uchar(lead == 0xF4 ? 0x8F : 0xBF)};
    return {};
}

// The length of the sequence a lead byte begins, for text known to be valid UTF-8 (any other
// byte gets 2 to 4 by its range, which nothing relies on). No branch, as the lanes need.
constexpr int sequenceLength(uchar lead)
{
    return 1 + int(lead >= 0x80) + int(lead >= 0xE0) + int(lead >= 0xF0);
}

// The code point of the valid character at `bytes`, of which `size` bytes are at hand.
inline char32_t codePointAt(const uchar *bytes, qsizetype size)
{
    const int length = sequenceLength(bytes[0]);
    char32_t codePoint = length == 1 ? bytes[0] : bytes[0] & (0x7F >> length);
    for (int k = 1; k < length && k < size; ++k)
        codePoint = (codePoint << 6) | (bytes[k] & 0x3F);
    return codePoint;
}

} // namespace morvelle::utf8
