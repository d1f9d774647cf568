#pragma once

#include <QtGlobal>

namespace morvelle::utf8
{

// Writes a code point's UTF-8 (one to four bytes) at `write`; returns where its bytes end.
inline uchar *encode(char32_t codePoint, uchar *write)
{
    if (codePoint < 0x80) {
        *write++ = uchar(codePoint);
    } else if (codePoint < 0x800) {
        *write++ = uchar(0xC0 | (codePoint >> 6));
        *write++ = uchar(0x80 | (codePoint & 0x3F));
    } else if (codePoint < 0x10000) {
        *write++ = uchar(0xE0 | (codePoint >> 12));
        *write++ = uchar(0x80 | ((codePoint >> 6) & 0x3F));
        *write++ = uchar(0x80 | (codePoint & 0x3F));
    } else {
        *write++ = uchar(0xF0 | (codePoint >> 18));
        *write++ = uchar(0x80 | ((codePoint >> 12) & 0x3F));
        *write++ = uchar(0x80 | ((codePoint >> 6) & 0x3F));
        *write++ = uchar(0x80 | (codePoint & 0x3F));
    }
    return write;
}

} // namespace morvelle::utf8
