#pragma once

#include "ScalarKernel.h"

#include <QtGlobal>
#include <array>

namespace morvelle
{

// What scanUtf8 (Utf8Scan.h) calls to decode UTF-8 into UTF-16 units, unconverted. `out` holds
// at least as many units as the scanned text has bytes: a step stores its whole width.
struct Utf16DecodingSink {
    char16_t *out;

    void asciiWord(const uchar *in, int count)
    {
        for (int k = 0; k < wide::kStep; ++k)
            out[k] = in[k];
        out += count;
    }
    void asciiByte(uchar byte) { *out++ = byte; }
    bool character(qsizetype unit, const uchar *, int)
    {
        *out++ = char16_t(unit);
        return true;
    }
    bool runCharacter(qsizetype unit, const uchar *source, int length)
    {
        return character(unit, source, length);
    }
    bool wideStep(const std::array<qsizetype, 5> &units, const uchar *, int count)
    {
        for (int k = 0; k < 5; ++k)
            out[k] = char16_t(units[k]);
        out += count;
        return true;
    }
    bool supplementary(char32_t codePoint, const uchar *, int)
    {
        *out++ = char16_t(0xD7C0 + (codePoint >> 10));
        *out++ = char16_t(0xDC00 | (codePoint & 0x3FF));
        return true;
    }
};

} // namespace morvelle
