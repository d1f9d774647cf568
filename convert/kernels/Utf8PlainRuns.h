#pragma once

#include "Kernels.h"

#include <QtGlobal>
#include <array>
#include <cstdint>

namespace morvelle::utf8
{

// Runs of characters that a conversion leaves as they are, copied at once: where a table has
// few keys (the regional variants), almost every character begins none, and a step for each
// would cost more than the copy.

// A character of a run: its code point and length; length 0 for one that runs do not take (not
// valid, four bytes, E0 or ED leads, not whole before the end).
struct RunCharacter {
    char32_t codePoint = 0;
    int length = 0;
};
RunCharacter runCharacterAt(const uchar *at, const uchar *end);

// The characters a conversion copies unchanged: a bit for each code point of the BMP, set where
// the character is copied as it is (ASCII included); none at first. And those copied unchanged
// unless the next character begins a longer key with them (the first characters of phrases,
// most of which are not there), with the first two characters of their keys.
struct PlainCharacters {
    std::array<std::uint32_t, 0x10000 / 32> bits{};
    std::array<std::uint32_t, 0x10000 / 32> pairPlainBits{};
    std::array<std::uint64_t, 1024> keyPairs{}; // a filter of 65,536 bits (keyPairIndex())
    // The ASCII bytes that are not plain again, as the wide copy looks them up: byte n's bit
    // n >> 4 in row n & 15, the 16 rows once for each 16 bytes of a chunk.
    std::array<std::uint8_t, 64> unplainAsciiRows = allBitsSet<64>();

    // What the wide copy asks before it looks a character up: three bitmaps of 1,024 bits, a
    // character's bit in each found from its code point alone, so that they fit in registers.
    // Where neither the first, nor the second and the third have a character's bit, it is plain;
    // the characters they name are looked up. The first has a bit for each 64 code points among
    // which several are not plain (the compatibility ideographs the normalization changes); the
    // others filter the few others (the keys' first characters), the second by the code point's
    // low ten bits, the third by the others (and bits 0 to 3). All set until prepareFilters():
    // every character looked up.
    std::array<std::uint8_t, 128> crowdedBlocks = allBitsSet<128>();
    std::array<std::uint8_t, 128> lowBitsFilter = allBitsSet<128>();
    std::array<std::uint8_t, 128> highBitsFilter = allBitsSet<128>();

    // The filters of the characters that are not plain now.
    void prepareFilters();

    // Whether the character `character` (at `at`, the text ending at `end`) is copied as it is
    // there: plain, or plain but for a key with the next character, which is plain (or such a
    // character itself, whatever follows it) and begins none with it.
    bool takes(RunCharacter character, const uchar *at, const uchar *end) const;

    void setPairPlain(char32_t codePoint)
    {
        pairPlainBits[codePoint >> 5] |= 1u << (codePoint & 31);
    }
    void addKeyPair(char32_t first, char32_t second)
    {
        const std::uint32_t index = keyPairIndex(first, second);
        keyPairs[index >> 6] |= std::uint64_t(1) << (index & 63);
    }

    bool isPlain(char32_t codePoint) const
    {
        return codePoint < 0x10000 && ((bits[codePoint >> 5] >> (codePoint & 31)) & 1);
    }
    void setPlain(char32_t codePoint)
    {
        bits[codePoint >> 5] |= 1u << (codePoint & 31);
        for (std::size_t row = codePoint & 15; codePoint < 0x80 && row < 64; row += 16)
            unplainAsciiRows[row] &= std::uint8_t(~(1u << (codePoint >> 4)));
    }

private:
    static std::uint32_t keyPairIndex(char32_t first, char32_t second)
    {
        return ((first * 0x9E3779B1u) ^ (second * 0x85EBCA6Bu)) >> 16;
    }
    bool isPairPlain(char32_t codePoint) const
    {
        return codePoint < 0x10000 && ((pairPlainBits[codePoint >> 5] >> (codePoint & 31)) & 1);
    }
    bool mayBeKeyPair(char32_t first, char32_t second) const
    {
        const std::uint32_t index = keyPairIndex(first, second);
        return (keyPairs[index >> 6] >> (index & 63)) & 1;
    }
    template <std::size_t kSize> static constexpr std::array<std::uint8_t, kSize> allBitsSet()
    {
        std::array<std::uint8_t, kSize> bytes{};
        bytes.fill(0xFF);
        return bytes;
    }
};

// Copies from `in` to `out` the valid characters of up to three bytes that `plain` has, from
// the first, up to the first other character; takes only whole characters within `size` bytes
// and returns how many bytes it took. May write up to 64 bytes past what it took (within
// `size`), which mean nothing. Three-byte characters whose lead is E0 or ED (which would need
// their second byte's range checked) count as others.
using PlainRunCopy = qsizetype (*)(const uchar *in, qsizetype size, uchar *out,
                                   const PlainCharacters &plain);

// The copy of `kernels`, where one pays: 64 bytes at a time with AVX-512 and VBMI (mask arithmetic
// for the shapes, the filters in registers, the characters they name looked up one by one). Null
// for the others: a character at a time, the copy is slower than the caller's own steps.
PlainRunCopy plainRunCopy(Kernels kernels);

// The same a character at a time, which the wide copy is held against (and takes its last bytes
// with).
qsizetype copyPlainRunScalar(const uchar *in, qsizetype size, uchar *out,
                             const PlainCharacters &plain);

} // namespace morvelle::utf8
