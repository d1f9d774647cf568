/*
 * Tests, decodes and widens 16 bytes of text at once, with registers in place of ScalarKernel's
 * loops. The tests share a pattern: a comparison gives all ones or all zeros, and a movemask turns
 * that into an integer with one bit for each byte. The two decoding steps lean on their callers:
 * unitsOfFiveThreeByteCharacters() expects bytes that fiveThreeByteCharacters() accepted, and
 * numbersOfPairs() expects results that fit in 16 bits. The steps keep no state, so nothing else
 * sets an order of calls.
 */
#pragma once

// The scanners' wide steps with SSE2, 16 bytes at a time, where the compiler offers it (every
// x86-64 compiler does): the same answers as ScalarKernel.

#include "ScalarKernel.h"

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
// Set only where the struct below is defined, so code that names Sse2Kernel can test for it first.
#define MORVELLE_SSE2_KERNEL 1

namespace morvelle::wide
{

// The steps keep ScalarKernel's names and signatures, so a change to what one of them answers has
// to be made in both.
struct Sse2Kernel {
    static constexpr Kernels kKernels = Kernels::Sse2;
    static constexpr bool kChunks = false;

    // The load is unaligned, so `in` may be any address, but all 16 bytes have to be readable.
    static __m128i load(const uchar *in)
    {
        return _mm_loadu_si128(reinterpret_cast<const __m128i *>(in));
    }

    // Byte values as the intrinsics take them.
    static constexpr char k00 = 0;
    static constexpr char k40 = 0x40;
    static constexpr char k80 = char(0x80);
    static constexpr char k81 = char(0x81);
    static constexpr char kC0 = char(0xC0);
    static constexpr char kE0 = char(0xE0);
    static constexpr char kED = char(0xED);
    static constexpr char kF0 = char(0xF0);
    static constexpr char kFE = char(0xFE);

    static int leadingAscii(const uchar *in)
    {
        // Bit k is the top bit of byte k, so the lowest set bit marks the first byte that is not
        // ASCII: with bytes 5 and 9 from 80 on, the mask is 0x220 and the result 5. A mask of 0 is
        // handled apart, as countr_zero() would give 32 for it.
        const int high = _mm_movemask_epi8(load(in));
        return high ? std::countr_zero(unsigned(high)) : kStep;
    }

    static bool fiveThreeByteCharacters(const uchar *in)
    {
        // Byte 15 belongs to the next character. Its mask and its expected value are both 0, so it
        // compares equal whatever it holds, and a full match is 0xFFFF.
        const __m128i shapeMask = _mm_setr_epi8(kF0, kC0, kC0, kF0, kC0, kC0, kF0, kC0, kC0, kF0,
                                                kC0, kC0, kF0, kC0, kC0, k00);
        const __m128i shape = _mm_setr_epi8(kE0, k80, k80, kE0, k80, k80, kE0, k80, k80, kE0, k80,
                                            k80, kE0, k80, k80, k00);
        const __m128i v = load(in);
        const int shaped = _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_and_si128(v, shapeMask), shape));
        // Continuation bytes are never E0 or ED, so only leads can match these.
        const int special = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8(kE0)),
                                                           _mm_cmpeq_epi8(v, _mm_set1_epi8(kED))));
        // Bit 15 is dropped from `special` because byte 15 may well be E0 or ED as the lead of a
        // character not looked at here.
        return shaped == 0xFFFF && (special & 0x7FFF) == 0;
    }

    static std::array<qsizetype, 5> unitsOfFiveThreeByteCharacters(const uchar *in)
    {
        // At the byte of each lead: its unit's low byte (bits of the second and third bytes)
        // and high byte (bits of the lead and the second byte). Shifts of 16-bit elements move bits
        // across bytes; the masks keep only those of the byte itself.
        const __m128i first = load(in);
        // Moved down by one and two bytes, so that at a lead's position these hold its second and
        // third bytes.
        const __m128i second = _mm_srli_si128(first, 1);
        const __m128i third = _mm_srli_si128(first, 2);
        // For E4 B8 AD (U+4E2D) the low byte is (B8 << 6 & C0) | (AD & 3F) = 00 | 2D, and the high
        // byte is (E4 << 4 & F0) | (B8 >> 2 & 0F) = 40 | 0E.
        const __m128i low =
            _mm_or_si128(_mm_and_si128(_mm_slli_epi16(second, 6), _mm_set1_epi8(kC0)),
                         _mm_and_si128(third, _mm_set1_epi8(char(0x3F))));
        const __m128i high =
            _mm_or_si128(_mm_and_si128(_mm_slli_epi16(first, 4), _mm_set1_epi8(kF0)),
                         _mm_and_si128(_mm_srli_epi16(second, 2), _mm_set1_epi8(char(0x0F))));
        const __m128i front = _mm_unpacklo_epi8(low, high); // the units at bytes 0–7
        const __m128i back = _mm_unpackhi_epi8(low, high);  // and at bytes 8–15
        // The leads are at bytes 0, 3, 6, 9 and 12; the last two are elements 1 and 4 of `back`.
        // What was computed at the other positions is meaningless and left out. The extraction
        // zero-extends, so units from 8000 on stay positive.
        return {_mm_extract_epi16(front, 0), _mm_extract_epi16(front, 3),
                _mm_extract_epi16(front, 6), _mm_extract_epi16(back, 1),
                _mm_extract_epi16(back, 4)};
    }

    static bool eightPairs(const uchar *in)
    {
        const __m128i low = _mm_setr_epi8(k81, k40, k81, k40, k81, k40, k81, k40, k81, k40, k81,
                                          k40, k81, k40, k81, k40);
        const __m128i v = load(in);
        // SSE2 compares bytes only as signed, which would put 80–FF below 40. Clamping with the
        // unsigned minimum and maximum avoids that: a byte in range comes out unchanged, while a
        // lead of 80 becomes 81 and an FF becomes FE, and so differ from `v`.
        const __m128i clamped = _mm_max_epu8(_mm_min_epu8(v, _mm_set1_epi8(kFE)), low);
        return _mm_movemask_epi8(_mm_cmpeq_epi8(clamped, v)) == 0xFFFF;
    }

    static std::array<qsizetype, 8> numbersOfPairs(const uchar *in, int multiplier, int offset)
    {
        const __m128i v = load(in);
        // Read as a little-endian 16-bit element, a pair has its lead in the low byte and its
        // trail in the high one.
        const __m128i leads = _mm_and_si128(v, _mm_set1_epi16(0x00FF));
        const __m128i trails = _mm_srli_epi16(v, 8);
        // The sums wrap modulo 65536, so a negative offset or a large product does no harm as long
        // as the final number fits. With multiplier 256 and offset -33088, the pair 81 40 gives
        // 33024 + 64 - 33088 = 0.
        const __m128i numbers = _mm_add_epi16(
            _mm_add_epi16(_mm_mullo_epi16(leads, _mm_set1_epi16(short(multiplier))), trails),
            _mm_set1_epi16(short(offset)));
        return {_mm_extract_epi16(numbers, 0), _mm_extract_epi16(numbers, 1),
                _mm_extract_epi16(numbers, 2), _mm_extract_epi16(numbers, 3),
                _mm_extract_epi16(numbers, 4), _mm_extract_epi16(numbers, 5),
                _mm_extract_epi16(numbers, 6), _mm_extract_epi16(numbers, 7)};
    }

    static Utf16Units classifyUtf16(const uchar *in, bool littleEndian)
    {
        Utf16Units units{};
        __m128i v = load(in);
        if (!littleEndian)
            v = _mm_or_si128(_mm_slli_epi16(v, 8), _mm_srli_epi16(v, 8));
        // Signed comparisons: units from 8000 on come out below, and are not ASCII either way.
        const __m128i high = _mm_cmpgt_epi16(v, _mm_set1_epi16(0x7F));
        const __m128i negative = _mm_cmplt_epi16(v, _mm_setzero_si128());
        const __m128i notAscii = _mm_or_si128(high, negative);
        // Packing turns each 16-bit FFFF or 0 into a byte FF or 0, twice over, so the low eight
        // bits of the mask stand for the eight units. They are inverted because the comparison
        // found those that are not ASCII.
        units.ascii = ~unsigned(_mm_movemask_epi8(_mm_packs_epi16(notAscii, notAscii))) & 0xFFu;
        // D800–DFFF are the units whose top five bits are 11011: D83D & F800 is D800.
        const __m128i masked = _mm_and_si128(v, _mm_set1_epi16(short(0xF800)));
        units.surrogates =
            _mm_movemask_epi8(_mm_cmpeq_epi16(masked, _mm_set1_epi16(short(0xD800)))) != 0;
        // Saturates instead of cutting off the high byte, so these bytes match ScalarKernel's only
        // for units up to 00FF; they are meant to be used only when all eight are ASCII. The store
        // fills all 16 bytes of the array.
        _mm_storeu_si128(reinterpret_cast<__m128i *>(units.narrowed.data()),
                         _mm_packus_epi16(v, v));
        units.keys = {_mm_extract_epi16(v, 0), _mm_extract_epi16(v, 1), _mm_extract_epi16(v, 2),
                      _mm_extract_epi16(v, 3), _mm_extract_epi16(v, 4), _mm_extract_epi16(v, 5),
                      _mm_extract_epi16(v, 6), _mm_extract_epi16(v, 7)};
        return units;
    }

    static void widenAscii(const uchar *in, uchar *out, int width, bool littleEndian)
    {
        const __m128i v = load(in);
        const __m128i zero = _mm_setzero_si128();
        const auto store = [out](int at, __m128i units) {
            _mm_storeu_si128(reinterpret_cast<__m128i *>(out + at), units);
        };
        // The zero goes after each byte in little-endian order and before it in big-endian: 41
        // becomes 41 00 or 00 41.
        const __m128i front =
            littleEndian ? _mm_unpacklo_epi8(v, zero) : _mm_unpacklo_epi8(zero, v);
        const __m128i back = littleEndian ? _mm_unpackhi_epi8(v, zero) : _mm_unpackhi_epi8(zero, v);
        if (width == 2) {
            store(0, front);
            store(16, back);
            return;
        }
        // Interleaving the 16-bit units with zero ones doubles the width in the same way: 41 00
        // becomes 41 00 00 00, and 00 41 becomes 00 00 00 41. The four stores fill 64 bytes.
        const auto widen = [&](__m128i half, bool upper) {
            return littleEndian
                       ? (upper ? _mm_unpackhi_epi16(half, zero) : _mm_unpacklo_epi16(half, zero))
                       : (upper ? _mm_unpackhi_epi16(zero, half) : _mm_unpacklo_epi16(zero, half));
        };
        store(0, widen(front, false));
        store(16, widen(front, true));
        store(32, widen(back, false));
        store(48, widen(back, true));
    }
};

} // namespace morvelle::wide

#endif
