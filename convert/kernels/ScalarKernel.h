#pragma once

// The scanners' wide steps in plain C++, 64-bit words or single bytes: built and run on every
// machine, and the kernel the others are held against.

#include "Kernels.h"

#include <QtEndian>
#include <QtGlobal>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

namespace morvelle::wide
{

// Bytes every step reads; the caller makes sure they are there.
constexpr int kStep = 16;

// Eight UTF-16 units, 16 bytes in a given byte order: a bit for each that is ASCII (when all
// are, `narrowed` holds them as bytes, 16 of which may be read), whether any is a surrogate
// half, and the units as keys.
struct Utf16Units {
    unsigned ascii;
    bool surrogates;
    std::array<uchar, kStep> narrowed;
    std::array<qsizetype, 8> keys;
};

struct ScalarKernel {
    static constexpr Kernels kKernels = Kernels::Scalar;
    // Whether the 64-byte chunk steps run too.
    static constexpr bool kChunks = false;

    // How many of the 16 bytes at `in` come before the first that is not ASCII.
    static int leadingAscii(const uchar *in)
    {
        for (int half = 0; half < kStep; half += 8) {
            std::uint64_t word;
            std::memcpy(&word, in + half, sizeof word);
            word = qFromLittleEndian(word) & 0x8080808080808080ull;
            if (word)
                return half + std::countr_zero(word) / 8;
        }
        return kStep;
    }

    // Whether the first 15 of the 16 bytes at `in` are five three-byte UTF-8 sequences with
    // leads E1–EC or EE–EF, which are never overlong nor surrogate halves whatever follows them.
    static bool fiveThreeByteCharacters(const uchar *in)
    {
        for (int k = 0; k < 15; k += 3) {
            const uchar lead = in[k];
            if ((lead & 0xF0) != 0xE0 || lead == 0xE0 || lead == 0xED ||
                (in[k + 1] & 0xC0) != 0x80 || (in[k + 2] & 0xC0) != 0x80)
                return false;
        }
        return true;
    }

    // The five UTF-16 units of the three-byte sequences at the start of the 16 bytes at `in`
    // (as fiveThreeByteCharacters() found them).
    static std::array<qsizetype, 5> unitsOfFiveThreeByteCharacters(const uchar *in)
    {
        std::array<qsizetype, 5> units;
        for (int k = 0; k < 5; ++k) {
            const uchar *character = in + 3 * k;
            units[size_t(k)] = ((character[0] & 0x0F) << 12) | ((character[1] & 0x3F) << 6) |
                               (character[2] & 0x3F);
        }
        return units;
    }

    // Whether the 16 bytes at `in` are eight pairs of a lead byte 81–FE and a trail byte 40–FE.
    static bool eightPairs(const uchar *in)
    {
        for (int k = 0; k < kStep; k += 2) {
            if (in[k] < 0x81 || in[k] > 0xFE || in[k + 1] < 0x40 || in[k + 1] > 0xFE)
                return false;
        }
        return true;
    }

    // lead * multiplier + trail + offset for each of the eight pairs at `in`; the results must
    // fit in 16 bits.
    static std::array<qsizetype, 8> numbersOfPairs(const uchar *in, int multiplier, int offset)
    {
        std::array<qsizetype, 8> numbers{};
        for (int k = 0; k < 8; ++k)
            numbers[size_t(k)] = in[2 * k] * multiplier + in[2 * k + 1] + offset;
        return numbers;
    }

    static Utf16Units classifyUtf16(const uchar *in, bool littleEndian)
    {
        Utf16Units units{};
        for (int k = 0; k < 8; ++k) {
            const uchar first = in[2 * k];
            const uchar second = in[2 * k + 1];
            const qsizetype unit = littleEndian ? first | (second << 8) : (first << 8) | second;
            units.keys[size_t(k)] = unit;
            units.narrowed[size_t(k)] = uchar(unit);
            units.ascii |= unit < 0x80 ? 1u << k : 0u;
            units.surrogates = units.surrogates || (unit & 0xF800) == 0xD800;
        }
        return units;
    }

    // The 16 ASCII bytes at `in` as 16 code units of `width` bytes (2 or 4) in the given order.
    static void widenAscii(const uchar *in, uchar *out, int width, bool littleEndian)
    {
        for (int k = 0; k < kStep; ++k) {
            uchar *unit = out + k * width;
            for (int b = 0; b < width; ++b)
                unit[b] = 0;
            unit[littleEndian ? 0 : width - 1] = in[k];
        }
    }
};

} // namespace morvelle::wide
