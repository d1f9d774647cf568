/*
 * Converts UTF-16 and UTF-32 to UTF-8 and back in 64-byte chunks of input. The two entry points
 * turn the width and byte order into template arguments once a call, so the loops do not test them
 * for each chunk. Towards UTF-8, units are first put in the machine's order, then checked, then
 * stored packed; from UTF-8, a chunk is decoded to UTF-16 units and the byte order is applied
 * last, at the store. Both loops report the input taken and the output written in a ChunkStep, and
 * count nothing of a chunk they refuse.
 */
#include "UnitChunkTranscoding.h"

#include "Avx512Characters.h"

#include <bit>
#include <cstdint>

namespace morvelle::units
{

#ifdef MORVELLE_AVX512_KERNEL

namespace
{

// Bytes of input in a step, one full register: 32 UTF-16 units, 16 UTF-32 units or 64 bytes of
// UTF-8.
constexpr int kChunk = 64;

// The bytes of each unit of `Width` bytes in the other order.
template <int Width> MORVELLE_AVX512_TARGET inline __m512i swapped(__m512i units)
{
    // The shuffle works within 16-byte lanes, so one order is repeated for all four; no unit
    // straddles two lanes. Width 2 turns 4E 2D into 2D 4E, width 4 turns 00 01 F6 00 into 00 F6 01
    // 00.
    const __m128i order = Width == 2
                              ? _mm_setr_epi8(1, 0, 3, 2, 5, 4, 7, 6, 9, 8, 11, 10, 13, 12, 15, 14)
                              : _mm_setr_epi8(3, 2, 1, 0, 7, 6, 5, 4, 11, 10, 9, 8, 15, 14, 13, 12);
    return _mm512_shuffle_epi8(units, _mm512_broadcast_i32x4(order));
}

// Swapping is its own inverse, so this serves both for units just read and for units about to be
// stored.
template <int Width, bool LittleEndian> MORVELLE_AVX512_TARGET inline __m512i inOrder(__m512i units)
{
    if constexpr (LittleEndian)
        return units;
    else
        return swapped<Width>(units);
}

// The 16 code points' UTF-8 at `to`; returns its length.
MORVELLE_AVX512_TARGET inline int storeUtf8(uchar *to, __m512i codePoints)
{
    // Set by utf8OfCodePoints() and then read by storeLeadingBytes(), which needs to know how many
    // bytes of each word count.
    __m512i lengths;
    const __m512i words = wide::utf8OfCodePoints(codePoints, lengths);
    return wide::storeLeadingBytes(to, words, lengths);
}

// 32 UTF-16 units (none a surrogate half) as UTF-8 at `to`; returns its length.
MORVELLE_AVX512_TARGET inline int storeUtf8OfUtf16(uchar *to, __m512i units)
{
    // The comparison is unsigned, as units from 8000 on would otherwise be negative and pass for
    // ASCII.
    if (_mm512_cmplt_epu16_mask(units, _mm512_set1_epi16(0x80)) == 0xFFFFFFFFu) {
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(to), _mm512_cvtepi16_epi8(units));
        return 32;
    }
    // Code points take 32 bits, so the units go in two halves of 16. The second starts where the
    // bytes that count of the first end, so it has to be stored after it: 16 units of U+4E2D
    // followed by 16 ASCII ones give 48 bytes, then 16 at to + 48.
    const int first = storeUtf8(to, _mm512_cvtepu16_epi32(_mm512_castsi512_si256(units)));
    return first +
           storeUtf8(to + first, _mm512_cvtepu16_epi32(_mm512_extracti64x4_epi64(units, 1)));
}

// `taken` grows by whole chunks only: of 200 bytes without a refused unit it takes 192 and leaves
// 8 to the caller. A refused chunk is left whole, even when only its last unit is at fault, and
// the return comes before anything of it is stored.
template <int Width, bool LittleEndian>
MORVELLE_AVX512_TARGET wide::ChunkStep unitsToUtf8With(const uchar *in, qsizetype size, uchar *out)
{
    wide::ChunkStep step;
    while (size - step.taken >= kChunk) {
        const __m512i units = inOrder<Width, LittleEndian>(_mm512_loadu_si512(in + step.taken));
        uchar *const to = out + step.written;
        if constexpr (Width == 2) {
            const __mmask32 halves =
                _mm512_cmpeq_epi16_mask(_mm512_and_si512(units, _mm512_set1_epi16(short(0xF800))),
                                        _mm512_set1_epi16(short(0xD800)));
            if (halves != 0)
                return step;
            step.written += storeUtf8OfUtf16(to, units);
        } else {
            // The unsigned comparison also refuses values from 80000000 on. The mask keeps all
            // bits above the low eleven, so D800–DFFF match but a code point such as 1D800 does
            // not.
            const __mmask16 refused =
                _mm512_cmpgt_epu32_mask(units, _mm512_set1_epi32(0x10FFFF)) |
                _mm512_cmpeq_epi32_mask(_mm512_and_si512(units, _mm512_set1_epi32(~0x7FF)),
                                        _mm512_set1_epi32(0xD800));
            if (refused != 0)
                return step;
            step.written += storeUtf8(to, units);
        }
        step.taken += kChunk;
    }
    return step;
}

// 64 ASCII bytes as units at `to`; returns their length.
template <int Width, bool LittleEndian>
MORVELLE_AVX512_TARGET inline int storeAsciiUnits(uchar *to, __m512i chunk)
{
    // The chunk's bytes are widened in order, 32 at a time to two bytes or 16 at a time to four,
    // and fill exactly 128 or 256 bytes.
    if constexpr (Width == 2) {
        _mm512_storeu_si512(
            to, inOrder<2, LittleEndian>(_mm512_cvtepu8_epi16(_mm512_castsi512_si256(chunk))));
        _mm512_storeu_si512(to + 64, inOrder<2, LittleEndian>(_mm512_cvtepu8_epi16(
                                         _mm512_extracti64x4_epi64(chunk, 1))));
    } else {
        _mm512_storeu_si512(
            to, inOrder<4, LittleEndian>(_mm512_cvtepu8_epi32(_mm512_castsi512_si128(chunk))));
        _mm512_storeu_si512(to + 64, inOrder<4, LittleEndian>(_mm512_cvtepu8_epi32(
                                         _mm512_extracti32x4_epi32(chunk, 1))));
        _mm512_storeu_si512(to + 128, inOrder<4, LittleEndian>(_mm512_cvtepu8_epi32(
                                          _mm512_extracti32x4_epi32(chunk, 2))));
        _mm512_storeu_si512(to + 192, inOrder<4, LittleEndian>(_mm512_cvtepu8_epi32(
                                          _mm512_extracti32x4_epi32(chunk, 3))));
    }
    return kChunk * Width;
}

// The characters that start in a chunk, none past U+FFFF, as units at `to`; returns their
// length.
template <int Width, bool LittleEndian>
MORVELLE_AVX512_TARGET inline int storeUnits(uchar *to, const wide::Utf8Units &units)
{
    // Each half is stored whole, but `written` moves on only by the units that count, so the
    // second half covers the first one's surplus. With width 4 and counts of 10 and 12, the second
    // half starts at byte 40 and the result is 88.
    int written = 0;
    for (size_t half = 0; half < 2; ++half) {
        const __m512i halfUnits = units.halves[half];
        if constexpr (Width == 2) {
            _mm512_storeu_si512(to + written, inOrder<2, LittleEndian>(halfUnits));
        } else {
            _mm512_storeu_si512(to + written, inOrder<4, LittleEndian>(_mm512_cvtepu16_epi32(
                                                  _mm512_castsi512_si256(halfUnits))));
            _mm512_storeu_si512(to + written + 64, inOrder<4, LittleEndian>(_mm512_cvtepu16_epi32(
                                                       _mm512_extracti64x4_epi64(halfUnits, 1))));
        }
        written += Width * units.counts[half];
    }
    return written;
}

// Expects valid UTF-8 that starts at a character's first byte. `at` stays on multiples of 64 while
// characters may run across them: each belongs to the chunk it starts in, and the continuation
// bytes at the start of the next chunk are not decoded again.
template <int Width, bool LittleEndian>
MORVELLE_AVX512_TARGET wide::ChunkStep utf8ToUnitsWith(const uchar *in, qsizetype size, uchar *out)
{
    wide::ChunkStep step;
    qsizetype at = 0;
    while (size - at >= kChunk) {
        const __m512i chunk = _mm512_loadu_si512(in + at);
        // No byte has its top bit set, so the chunk is ASCII and holds no end of an earlier
        // character either.
        if (_mm512_movepi8_mask(chunk) == 0) {
            step.written += storeAsciiUnits<Width, LittleEndian>(out + step.written, chunk);
        } else {
            // Gets all the bytes left, not just 64, because the chunk's last character may end in
            // the bytes after it.
            const wide::Utf8Units units = wide::utf8UnitsOfChunk(in + at, size - at);
            // Leaves the loop rather than the function, as `taken` still has to be worked out for
            // the chunks before this one.
            if (units.beyondBmp)
                break;
            step.written += storeUnits<Width, LittleEndian>(out + step.written, units);
        }
        at += kChunk;
    }
    // The last character taken may end past the last chunk.
    step.taken = at + wide::continuationsAtStart(wide::loadUpTo(in + at, size - at));
    return step;
}

} // namespace

// Any width other than 2 is treated as 4.
MORVELLE_AVX512_TARGET wide::ChunkStep unitsToUtf8(const uchar *in, qsizetype size, uchar *out,
                                                   int width, bool littleEndian)
{
    if (width == 2)
        return littleEndian ? unitsToUtf8With<2, true>(in, size, out)
                            : unitsToUtf8With<2, false>(in, size, out);
    return littleEndian ? unitsToUtf8With<4, true>(in, size, out)
                        : unitsToUtf8With<4, false>(in, size, out);
}

// As in unitsToUtf8(), a width other than 2 means 4; here it is the width of the output units.
MORVELLE_AVX512_TARGET wide::ChunkStep utf8ToUnits(const uchar *in, qsizetype size, uchar *out,
                                                   int width, bool littleEndian)
{
    if (width == 2)
        return littleEndian ? utf8ToUnitsWith<2, true>(in, size, out)
                            : utf8ToUnitsWith<2, false>(in, size, out);
    return littleEndian ? utf8ToUnitsWith<4, true>(in, size, out)
                        : utf8ToUnitsWith<4, false>(in, size, out);
}

#endif

} // namespace morvelle::units
