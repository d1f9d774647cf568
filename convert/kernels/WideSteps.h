#pragma once

// Checks over 16 bytes at once for the scanners: SSE2 where the compiler offers it (every x86-64
// compiler does), 64-bit words or single bytes elsewhere, with the same answers.

#include <QtEndian>
#include <QtGlobal>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define MORVELLE_WIDE_SSE2 1
#endif

namespace morvelle::wide
{

// Bytes every check reads; the caller makes sure they are there.
constexpr int kStep = 16;

#ifdef MORVELLE_WIDE_SSE2
inline __m128i load(const uchar *in)
{
    return _mm_loadu_si128(reinterpret_cast<const __m128i *>(in));
}

// Byte values as the intrinsics take them.
constexpr char k00 = 0;
constexpr char k40 = 0x40;
constexpr char k80 = char(0x80);
constexpr char k81 = char(0x81);
constexpr char kC0 = char(0xC0);
constexpr char kE0 = char(0xE0);
constexpr char kED = char(0xED);
constexpr char kF0 = char(0xF0);
constexpr char kFE = char(0xFE);
#endif

// How many of the 16 bytes at `in` come before the first that is not ASCII.
inline int leadingAscii(const uchar *in)
{
#ifdef MORVELLE_WIDE_SSE2
    const int high = _mm_movemask_epi8(load(in));
    return high ? std::countr_zero(unsigned(high)) : kStep;
#else
    for (int half = 0; half < kStep; half += 8) {
        std::uint64_t word;
        std::memcpy(&word, in + half, sizeof word);
        word = qFromLittleEndian(word) & 0x8080808080808080ull;
        if (word)
            return half + std::countr_zero(word) / 8;
    }
    return kStep;
#endif
}

// Whether the first 15 of the 16 bytes at `in` are five three-byte UTF-8 sequences with leads
// E1–EC or EE–EF, which are never overlong nor surrogate halves whatever follows them.
inline bool fiveThreeByteCharacters(const uchar *in)
{
#ifdef MORVELLE_WIDE_SSE2
    const __m128i shapeMask = _mm_setr_epi8(kF0, kC0, kC0, kF0, kC0, kC0, kF0, kC0, kC0, kF0, kC0,
                                            kC0, kF0, kC0, kC0, k00);
    const __m128i shape = _mm_setr_epi8(kE0, k80, k80, kE0, k80, k80, kE0, k80, k80, kE0, k80, k80,
                                        kE0, k80, k80, k00);
    const __m128i v = load(in);
    const int shaped = _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_and_si128(v, shapeMask), shape));
    // Continuation bytes are never E0 or ED, so only leads can match these.
    const int special = _mm_movemask_epi8(
        _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8(kE0)), _mm_cmpeq_epi8(v, _mm_set1_epi8(kED))));
    return shaped == 0xFFFF && (special & 0x7FFF) == 0;
#else
    for (int k = 0; k < 15; k += 3) {
        const uchar lead = in[k];
        if ((lead & 0xF0) != 0xE0 || lead == 0xE0 || lead == 0xED || (in[k + 1] & 0xC0) != 0x80 ||
            (in[k + 2] & 0xC0) != 0x80)
            return false;
    }
    return true;
#endif
}

// The five UTF-16 units of the three-byte sequences at the start of the 16 bytes at `in` (as
// fiveThreeByteCharacters() found them), decoded all at once.
inline std::array<qsizetype, 5> unitsOfFiveThreeByteCharacters(const uchar *in)
{
#ifdef MORVELLE_WIDE_SSE2
    // At the byte of each lead: its unit's low byte (bits of the second and third bytes) and high
    // byte (bits of the lead and the second byte). Shifts of 16-bit lanes move bits across
    // bytes; the masks keep only those of the byte itself.
    const __m128i first = load(in);
    const __m128i second = _mm_srli_si128(first, 1);
    const __m128i third = _mm_srli_si128(first, 2);
    const __m128i low = _mm_or_si128(_mm_and_si128(_mm_slli_epi16(second, 6), _mm_set1_epi8(kC0)),
                                     _mm_and_si128(third, _mm_set1_epi8(char(0x3F))));
    const __m128i high =
        _mm_or_si128(_mm_and_si128(_mm_slli_epi16(first, 4), _mm_set1_epi8(kF0)),
                     _mm_and_si128(_mm_srli_epi16(second, 2), _mm_set1_epi8(char(0x0F))));
    const __m128i front = _mm_unpacklo_epi8(low, high); // the units at bytes 0–7
    const __m128i back = _mm_unpackhi_epi8(low, high);  // and at bytes 8–15
    return {_mm_extract_epi16(front, 0), _mm_extract_epi16(front, 3), _mm_extract_epi16(front, 6),
            _mm_extract_epi16(back, 1), _mm_extract_epi16(back, 4)};
#else
    std::array<qsizetype, 5> units;
    for (int k = 0; k < 5; ++k) {
        const uchar *character = in + 3 * k;
        units[size_t(k)] =
            ((character[0] & 0x0F) << 12) | ((character[1] & 0x3F) << 6) | (character[2] & 0x3F);
    }
    return units;
#endif
}

// Whether the 16 bytes at `in` are eight pairs of a lead byte 81–FE and a trail byte 40–FE.
inline bool eightPairs(const uchar *in)
{
#ifdef MORVELLE_WIDE_SSE2
    const __m128i low = _mm_setr_epi8(k81, k40, k81, k40, k81, k40, k81, k40, k81, k40, k81, k40,
                                      k81, k40, k81, k40);
    const __m128i v = load(in);
    const __m128i clamped = _mm_max_epu8(_mm_min_epu8(v, _mm_set1_epi8(kFE)), low);
    return _mm_movemask_epi8(_mm_cmpeq_epi8(clamped, v)) == 0xFFFF;
#else
    for (int k = 0; k < kStep; k += 2) {
        if (in[k] < 0x81 || in[k] > 0xFE || in[k + 1] < 0x40 || in[k + 1] > 0xFE)
            return false;
    }
    return true;
#endif
}

// How text of ASCII and two-byte characters goes on from `in`, judged from the 32 bytes there:
// how many ASCII bytes come first (up to 16), then how many pairs of a lead byte 81–FE and a
// trail byte 40–FE (up to 8). Both come from masks of the same bytes, so that a scan that steps
// by them waits on one load only.
struct MixedStart {
    int ascii;
    int pairs;
};

inline MixedStart mixedStart(const uchar *in)
{
#ifdef MORVELLE_WIDE_SSE2
    const __m128i front = load(in);
    const __m128i back = load(in + kStep);
    const auto within = [](__m128i v, char low, char high) {
        const __m128i clamped =
            _mm_max_epu8(_mm_min_epu8(v, _mm_set1_epi8(high)), _mm_set1_epi8(low));
        return unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(clamped, v)));
    };
    const unsigned high = unsigned(_mm_movemask_epi8(front));
    const unsigned leads = within(front, k81, kFE) | within(back, k81, kFE) << 16;
    const unsigned trails = within(front, k40, kFE) | within(back, k40, kFE) << 16;
    const int ascii = std::countr_zero(high | 0x10000u);
    const unsigned pairStarts = (leads & (trails >> 1)) >> ascii;
    return {ascii, std::countr_zero((~pairStarts & 0x5555u) | 0x10000u) / 2};
#else
    MixedStart start{0, 0};
    while (start.ascii < kStep && in[start.ascii] < 0x80)
        ++start.ascii;
    const uchar *pairs = in + start.ascii;
    while (start.pairs < 8 && pairs[0] >= 0x81 && pairs[0] <= 0xFE && pairs[1] >= 0x40 &&
           pairs[1] <= 0xFE) {
        ++start.pairs;
        pairs += 2;
    }
    return start;
#endif
}

// lead * multiplier + trail + offset for the first `count` of the eight pairs at `in` (all eight
// where `count` is 8), 0 past them; the results must fit in 16 bits.
inline std::array<qsizetype, 8> numbersOfLeadingPairs(const uchar *in, int count, int multiplier,
                                                      int offset)
{
#ifdef MORVELLE_WIDE_SSE2
    const __m128i v = load(in);
    const __m128i leads = _mm_and_si128(v, _mm_set1_epi16(0x00FF));
    const __m128i trails = _mm_srli_epi16(v, 8);
    const __m128i counted =
        _mm_cmpgt_epi16(_mm_set1_epi16(short(count)), _mm_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7));
    const __m128i numbers = _mm_and_si128(
        counted,
        _mm_add_epi16(
            _mm_add_epi16(_mm_mullo_epi16(leads, _mm_set1_epi16(short(multiplier))), trails),
            _mm_set1_epi16(short(offset))));
    return {_mm_extract_epi16(numbers, 0), _mm_extract_epi16(numbers, 1),
            _mm_extract_epi16(numbers, 2), _mm_extract_epi16(numbers, 3),
            _mm_extract_epi16(numbers, 4), _mm_extract_epi16(numbers, 5),
            _mm_extract_epi16(numbers, 6), _mm_extract_epi16(numbers, 7)};
#else
    std::array<qsizetype, 8> numbers{};
    for (int k = 0; k < count; ++k)
        numbers[size_t(k)] = in[2 * k] * multiplier + in[2 * k + 1] + offset;
    return numbers;
#endif
}

// Eight UTF-16 units, 16 bytes at `in` in the given byte order: a bit for each that is ASCII
// (when all are, `narrowed` holds them as bytes, 16 of which may be read), whether any is a
// surrogate half, and the units as keys.
struct Utf16Units {
    unsigned ascii;
    bool surrogates;
    std::array<uchar, kStep> narrowed;
    std::array<qsizetype, 8> keys;
};

inline Utf16Units classifyUtf16(const uchar *in, bool littleEndian)
{
    Utf16Units units{};
#ifdef MORVELLE_WIDE_SSE2
    __m128i v = load(in);
    if (!littleEndian)
        v = _mm_or_si128(_mm_slli_epi16(v, 8), _mm_srli_epi16(v, 8));
    // Signed comparisons: units from 8000 on come out below, and are not ASCII either way.
    const __m128i high = _mm_cmpgt_epi16(v, _mm_set1_epi16(0x7F));
    const __m128i negative = _mm_cmplt_epi16(v, _mm_setzero_si128());
    const __m128i notAscii = _mm_or_si128(high, negative);
    units.ascii = ~unsigned(_mm_movemask_epi8(_mm_packs_epi16(notAscii, notAscii))) & 0xFFu;
    const __m128i masked = _mm_and_si128(v, _mm_set1_epi16(short(0xF800)));
    units.surrogates =
        _mm_movemask_epi8(_mm_cmpeq_epi16(masked, _mm_set1_epi16(short(0xD800)))) != 0;
    _mm_storeu_si128(reinterpret_cast<__m128i *>(units.narrowed.data()), _mm_packus_epi16(v, v));
    units.keys = {_mm_extract_epi16(v, 0), _mm_extract_epi16(v, 1), _mm_extract_epi16(v, 2),
                  _mm_extract_epi16(v, 3), _mm_extract_epi16(v, 4), _mm_extract_epi16(v, 5),
                  _mm_extract_epi16(v, 6), _mm_extract_epi16(v, 7)};
#else
    for (int k = 0; k < 8; ++k) {
        const uchar first = in[2 * k];
        const uchar second = in[2 * k + 1];
        const qsizetype unit = littleEndian ? first | (second << 8) : (first << 8) | second;
        units.keys[size_t(k)] = unit;
        units.narrowed[size_t(k)] = uchar(unit);
        units.ascii |= unit < 0x80 ? 1u << k : 0u;
        units.surrogates = units.surrogates || (unit & 0xF800) == 0xD800;
    }
#endif
    return units;
}

// The 16 ASCII bytes at `in` as 16 code units of `width` bytes (2 or 4) in the given order.
inline void widenAscii(const uchar *in, uchar *out, int width, bool littleEndian)
{
#ifdef MORVELLE_WIDE_SSE2
    const __m128i v = load(in);
    const __m128i zero = _mm_setzero_si128();
    const auto store = [out](int at, __m128i lanes) {
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out + at), lanes);
    };
    const __m128i front = littleEndian ? _mm_unpacklo_epi8(v, zero) : _mm_unpacklo_epi8(zero, v);
    const __m128i back = littleEndian ? _mm_unpackhi_epi8(v, zero) : _mm_unpackhi_epi8(zero, v);
    if (width == 2) {
        store(0, front);
        store(16, back);
        return;
    }
    const auto widen = [&](__m128i half, bool high) {
        return littleEndian
                   ? (high ? _mm_unpackhi_epi16(half, zero) : _mm_unpacklo_epi16(half, zero))
                   : (high ? _mm_unpackhi_epi16(zero, half) : _mm_unpacklo_epi16(zero, half));
    };
    store(0, widen(front, false));
    store(16, widen(front, true));
    store(32, widen(back, false));
    store(48, widen(back, true));
#else
    for (int k = 0; k < kStep; ++k) {
        uchar *unit = out + k * width;
        for (int b = 0; b < width; ++b)
            unit[b] = 0;
        unit[littleEndian ? 0 : width - 1] = in[k];
    }
#endif
}

} // namespace morvelle::wide
