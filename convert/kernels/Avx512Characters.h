#pragma once

// What the AVX-512 chunk steps through code points share, for those files only: the characters
// that start in a chunk of valid UTF-8 read into the elements of vectors, 16 at a time, and code
// points written as UTF-8. A step goes from chunk to chunk 64 bytes on whatever they hold, so
// that no chunk waits to learn where the one before it ended.

#include "Avx512Intrinsics.h"

#ifdef MORVELLE_AVX512_KERNEL
#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

namespace morvelle::wide
{

// The bytes of `v` that, masked with `mask`, equal `value`.
MORVELLE_AVX512_TARGET inline std::uint64_t bytesMatching(__m512i v, char mask, char value)
{
    return _mm512_cmpeq_epi8_mask(_mm512_and_si512(v, _mm512_set1_epi8(mask)),
                                  _mm512_set1_epi8(value));
}

// The bytes of valid UTF-8 that start a character: those that are no continuation byte.
MORVELLE_AVX512_TARGET inline std::uint64_t utf8StartsIn(__m512i bytes)
{
    return ~_mm512_cmpeq_epi8_mask(_mm512_and_si512(bytes, _mm512_set1_epi8(char(0xC0))),
                                   _mm512_set1_epi8(char(0x80)));
}

// Up to 64 bytes from `in`, `count` of them (0 or more); zeros for the rest.
MORVELLE_AVX512_TARGET inline __m512i loadUpTo(const uchar *in, qsizetype count)
{
    const std::uint64_t bytes = count >= 64 ? ~std::uint64_t(0) : (std::uint64_t(1) << count) - 1;
    return _mm512_maskz_loadu_epi8(bytes, in);
}

// The 32 bytes of a vector from `half` * 32, in 16-bit elements.
MORVELLE_AVX512_TARGET inline __m512i widenedHalf(__m512i bytes, int half)
{
    return _mm512_cvtepu8_epi16(half == 0 ? _mm512_castsi512_si256(bytes)
                                          : _mm512_extracti64x4_epi64(bytes, 1));
}

// The characters that start in a chunk of valid UTF-8, as UTF-16 units in order, for each half of
// the chunk those that start in it. Every byte's unit is worked out as if a character started
// there, from it and the two bytes after it, and those of the characters' first bytes kept: no
// step depends on where the characters are.
struct Utf8Units {
    __m512i halves[2];
    int counts[2];
    bool beyondBmp; // a character from U+10000 on starts in the chunk: the units mean nothing
};

// The chunk at `at`, `available` (at least 64) bytes being there to read.
MORVELLE_AVX512_TARGET inline Utf8Units utf8UnitsOfChunk(const uchar *at, qsizetype available)
{
    const __m512i chunk = _mm512_loadu_si512(at);
    const __m512i second = loadUpTo(at + 1, available - 1);
    const __m512i third = loadUpTo(at + 2, available - 2);
    const std::uint64_t starts = utf8StartsIn(chunk);
    const std::uint64_t ascii = ~std::uint64_t(_mm512_movepi8_mask(chunk));
    const std::uint64_t threeOrFour = _mm512_cmpge_epu8_mask(chunk, _mm512_set1_epi8(char(0xE0)));
    Utf8Units units;
    // F0 and above are never continuation bytes.
    units.beyondBmp = _mm512_cmpge_epu8_mask(chunk, _mm512_set1_epi8(char(0xF0))) != 0;
    const __m512i low6 = _mm512_set1_epi16(0x3F);
    for (int half = 0; half < 2; ++half) {
        const __m512i first = widenedHalf(chunk, half);
        const __m512i next = _mm512_and_si512(widenedHalf(second, half), low6);
        const __m512i last = _mm512_and_si512(widenedHalf(third, half), low6);
        const __m512i two = _mm512_or_si512(
            _mm512_slli_epi16(_mm512_and_si512(first, _mm512_set1_epi16(0x1F)), 6), next);
        // Shifted in 16 bits, a three-byte lead keeps only its four bits that count.
        const __m512i three = _mm512_ternarylogic_epi32(_mm512_slli_epi16(first, 12),
                                                        _mm512_slli_epi16(next, 6), last, 0xFE);
        const int shift = 32 * half;
        __m512i unit = _mm512_mask_blend_epi16(__mmask32(threeOrFour >> shift), two, three);
        unit = _mm512_mask_blend_epi16(__mmask32(ascii >> shift), unit, first);
        const auto halfStarts = __mmask32(starts >> shift);
        units.halves[half] = _mm512_maskz_compress_epi16(halfStarts, unit);
        units.counts[half] = std::popcount(std::uint32_t(halfStarts));
    }
    return units;
}

// Where the characters that start before `after` end: after the continuation bytes it starts
// with.
MORVELLE_AVX512_TARGET inline int continuationsAtStart(__m512i after)
{
    return std::countr_zero(utf8StartsIn(after));
}

// The UTF-8 of 16 code points (none a surrogate half, none past U+10FFFF) in their elements, the
// first byte lowest, and in `lengths` how many bytes each takes.
MORVELLE_AVX512_TARGET inline __m512i utf8OfCodePoints(__m512i codePoints, __m512i &lengths)
{
    const __m512i low6 = _mm512_set1_epi32(0x3F);
    const __m512i continuation = _mm512_set1_epi32(0x80);
    const __m512i last = _mm512_or_si512(_mm512_and_si512(codePoints, low6), continuation);
    const __m512i middle =
        _mm512_or_si512(_mm512_and_si512(_mm512_srli_epi32(codePoints, 6), low6), continuation);
    const __m512i early =
        _mm512_or_si512(_mm512_and_si512(_mm512_srli_epi32(codePoints, 12), low6), continuation);
    const __m512i two =
        _mm512_or_si512(_mm512_or_si512(_mm512_srli_epi32(codePoints, 6), _mm512_set1_epi32(0xC0)),
                        _mm512_slli_epi32(last, 8));
    const __m512i three =
        _mm512_or_si512(_mm512_or_si512(_mm512_srli_epi32(codePoints, 12), _mm512_set1_epi32(0xE0)),
                        _mm512_or_si512(_mm512_slli_epi32(middle, 8), _mm512_slli_epi32(last, 16)));
    const __m512i four = _mm512_or_si512(
        _mm512_or_si512(_mm512_srli_epi32(codePoints, 18), _mm512_set1_epi32(0xF0)),
        _mm512_or_si512(_mm512_slli_epi32(early, 8), _mm512_or_si512(_mm512_slli_epi32(middle, 16),
                                                                     _mm512_slli_epi32(last, 24))));
    const __mmask16 oneByte = _mm512_cmplt_epu32_mask(codePoints, _mm512_set1_epi32(0x80));
    const __mmask16 twoBytes = _mm512_cmplt_epu32_mask(codePoints, _mm512_set1_epi32(0x800));
    const __mmask16 threeBytes = _mm512_cmplt_epu32_mask(codePoints, _mm512_set1_epi32(0x10000));
    lengths = _mm512_mask_blend_epi32(threeBytes, _mm512_set1_epi32(4), _mm512_set1_epi32(3));
    lengths = _mm512_mask_blend_epi32(twoBytes, lengths, _mm512_set1_epi32(2));
    lengths = _mm512_mask_blend_epi32(oneByte, lengths, _mm512_set1_epi32(1));
    __m512i words = _mm512_mask_blend_epi32(threeBytes, four, three);
    words = _mm512_mask_blend_epi32(twoBytes, words, two);
    return _mm512_mask_blend_epi32(oneByte, words, codePoints);
}

// Stores the first lengths[k] bytes (0 to 4) of each element k of `words` one after another at
// `out`, writing 64 bytes in all; returns how many count. A compress into a register and a plain
// store: some processors take far longer to compress into memory.
MORVELLE_AVX512_TARGET inline int storeLeadingBytes(uchar *out, __m512i words, __m512i lengths)
{
    const __m512i lengthInEachByte = _mm512_shuffle_epi8(
        lengths, _mm512_set4_epi32(0x0C0C0C0C, 0x08080808, 0x04040404, 0x00000000));
    const std::uint64_t kept =
        _mm512_cmplt_epu8_mask(_mm512_set1_epi32(0x03020100), lengthInEachByte);
    _mm512_storeu_si512(out, _mm512_maskz_compress_epi8(kept, words));
    return std::popcount(kept);
}

// Writes the usual word (CharacterOutputTable::usualWords()) of each key one after another from
// `out`, one byte for a key below 0x80 (ASCII) and `usualLength` for any other, 16 at a time (the
// keys are read in sixteens, past `count`); returns where the last ends, or nullptr where a key
// has no usual word (the bit `usualBit` of its word is clear). Writes may reach 64 bytes past
// what counts.
MORVELLE_AVX512_TARGET inline uchar *writeUsualWords(const std::uint16_t *keys, int count,
                                                     uchar *out, const std::uint32_t *usualWords,
                                                     int usualLength, std::uint32_t usualBit)
{
    const __m512i usual = _mm512_set1_epi32(int(usualBit));
    __m512i all = usual;
    for (int k = 0; k < count; k += 16) {
        const auto present = __mmask16(count - k >= 16 ? 0xFFFFu : (1u << (count - k)) - 1);
        const __m512i key =
            _mm512_cvtepu16_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i *>(keys + k)));
        const __m512i words = _mm512_mask_i32gather_epi32(usual, present, key, usualWords, 4);
        all = _mm512_and_si512(all, words);
        const __mmask16 ascii = _mm512_cmplt_epu32_mask(key, _mm512_set1_epi32(0x80));
        const __m512i lengths = _mm512_maskz_mov_epi32(
            present,
            _mm512_mask_blend_epi32(ascii, _mm512_set1_epi32(usualLength), _mm512_set1_epi32(1)));
        out += storeLeadingBytes(out, words, lengths);
    }
    return _mm512_test_epi32_mask(all, usual) == 0xFFFF ? out : nullptr;
}

} // namespace morvelle::wide
#endif
