#include "Utf8PlainRuns.h"

#include "Avx512Characters.h"

#include <bit>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace morvelle::utf8
{

namespace
{

// Whether the four bytes of `word` (little-endian) begin a three-byte character whose lead is
// neither E0 nor ED: then every continuation is in range.
bool isPlainThreeByteShape(std::uint32_t word)
{
    const std::uint32_t lead = word & 0xFF;
    return (word & 0x00C0C0F0u) == 0x008080E0u && lead != 0xE0 && lead != 0xED;
}

// A bit of a filter of 1,024 bits, as the wide copy reads it: bits 3 to 9 of `index` its byte,
// bits 0 to 2 its bit in the byte.
void setFilterBit(std::array<std::uint8_t, 128> &filter, std::uint32_t index)
{
    filter[index >> 3] |= std::uint8_t(1u << (index & 7));
}

// A block's unplain characters beyond this many mark the block crowded.
constexpr int kFewInBlock = 2;

#ifdef MORVELLE_AVX512_KERNEL

constexpr qsizetype kChunk = 64;
// A chunk's characters are read from their leads by loads one and two bytes further on.
constexpr qsizetype kChunkReach = kChunk + 2;

// The ASCII bytes of `v` that are not plain: a bitmap of 128 bits looked up by nibbles, the low
// nibble choosing a byte of eight rows (the high nibble's values 0 to 7) and the high nibble its
// bit.
MORVELLE_AVX512_TARGET inline std::uint64_t unplainAscii(__m512i v, __m512i rowsOfLowNibble)
{
    const __m512i low = _mm512_and_si512(v, _mm512_set1_epi8(0x0F));
    const __m512i high = _mm512_and_si512(_mm512_srli_epi16(v, 4), _mm512_set1_epi8(0x07));
    const __m512i bitOfHigh =
        _mm512_shuffle_epi8(_mm512_set4_epi32(0, 0, int(0x80402010), 0x08040201), high);
    const __m512i rows = _mm512_shuffle_epi8(rowsOfLowNibble, low);
    return _mm512_test_epi8_mask(rows, bitOfHigh);
}

// Bytes of `v` shifted by `count` bits, each on its own.
MORVELLE_AVX512_TARGET inline __m512i bytesLeft(__m512i v, unsigned count)
{
    return _mm512_and_si512(_mm512_slli_epi16(v, count), _mm512_set1_epi8(char(0xFF << count)));
}
MORVELLE_AVX512_TARGET inline __m512i bytesRight(__m512i v, unsigned count)
{
    return _mm512_and_si512(_mm512_srli_epi16(v, count), _mm512_set1_epi8(char(0xFF >> count)));
}

// The bytes whose bit in `filter` (prepareFilters()) is set: bits 0 to 6 of `byteIndex` its
// byte, `bit` (0 to 7) its bit.
MORVELLE_AVX512_TARGET inline std::uint64_t inFilter(__m512i byteIndex, __m512i bit,
                                                     const std::array<std::uint8_t, 128> &filter)
{
    const __m512i bytes = _mm512_permutex2var_epi8(_mm512_loadu_si512(filter.data()), byteIndex,
                                                   _mm512_loadu_si512(filter.data() + 64));
    const __m512i bitOfByte =
        _mm512_shuffle_epi8(_mm512_set4_epi32(0, 0, int(0x80402010), 0x08040201), bit);
    return _mm512_test_epi8_mask(bytes, bitOfByte);
}

// The leads of characters that may not be plain, by the filters: at each lead, its code point's
// low and high bytes, from its two or three bytes.
MORVELLE_AVX512_TARGET inline std::uint64_t mayBeUnplain(__m512i v, __m512i next, __m512i afterNext,
                                                         std::uint64_t threeByte,
                                                         const PlainCharacters &plain)
{
    const __m512i low6 = _mm512_set1_epi8(0x3F);
    const __m512i low = _mm512_mask_blend_epi8(
        threeByte, _mm512_or_si512(_mm512_and_si512(next, low6), bytesLeft(v, 6)),
        _mm512_or_si512(_mm512_and_si512(afterNext, low6), bytesLeft(next, 6)));
    const __m512i high = _mm512_mask_blend_epi8(
        threeByte, _mm512_and_si512(bytesRight(v, 2), _mm512_set1_epi8(0x07)),
        _mm512_or_si512(_mm512_and_si512(bytesRight(next, 2), _mm512_set1_epi8(0x0F)),
                        bytesLeft(v, 4)));
    const __m512i seven = _mm512_set1_epi8(7);
    const std::uint64_t crowded =
        inFilter(bytesRight(high, 1),
                 _mm512_and_si512(_mm512_or_si512(bytesRight(low, 6), bytesLeft(high, 2)), seven),
                 plain.crowdedBlocks);
    const std::uint64_t byLowBits = inFilter(
        low, _mm512_and_si512(_mm512_or_si512(bytesRight(low, 7), bytesLeft(high, 1)), seven),
        plain.lowBitsFilter);
    const std::uint64_t byHighBits =
        inFilter(_mm512_or_si512(bytesRight(high, 2), bytesLeft(low, 6)),
                 _mm512_and_si512(bytesRight(low, 1), seven), plain.highBitsFilter);
    return crowded | (byLowBits & byHighBits);
}

// What a chunk holds: where its plain characters end, and what its last character leaves to the
// next chunk.
struct ChunkStops {
    std::uint64_t stops; // the bytes where plain characters end: other characters, stray bytes
    std::uint64_t carry; // the bytes of the next chunk that end its characters, as its bits
};

// The chunk at `at`, the bytes `carry` ends characters of the chunk before: its ASCII, its
// two-byte characters from C2 on and its three-byte ones with leads other than E0 and ED (whose
// bytes may run into the next chunk) validated and looked up in `plain`.
MORVELLE_AVX512_TARGET inline ChunkStops stopsOfChunk(const uchar *at, const uchar *end,
                                                      std::uint64_t carry, __m512i asciiRows,
                                                      const PlainCharacters &plain)
{
    const __m512i v = _mm512_loadu_si512(at);
    const __m512i next = _mm512_loadu_si512(at + 1);
    const __m512i afterNext = _mm512_loadu_si512(at + 2);
    const std::uint64_t notAscii = _mm512_movepi8_mask(v);
    // Bit k: byte k + 1, k + 2 is a continuation.
    const std::uint64_t continues = wide::bytesMatching(next, char(0xC0), char(0x80));
    const std::uint64_t continuesTwice = wide::bytesMatching(afterNext, char(0xC0), char(0x80));
    const std::uint64_t special = _mm512_cmpeq_epi8_mask(v, _mm512_set1_epi8(char(0xE0))) |
                                  _mm512_cmpeq_epi8_mask(v, _mm512_set1_epi8(char(0xED)));
    const std::uint64_t twoByte = wide::bytesMatching(v, char(0xE0), char(0xC0)) &
                                  _mm512_cmpge_epu8_mask(v, _mm512_set1_epi8(char(0xC2))) &
                                  continues;
    const std::uint64_t threeByte =
        wide::bytesMatching(v, char(0xF0), char(0xE0)) & ~special & continues & continuesTwice;
    const std::uint64_t leads = twoByte | threeByte;
    const std::uint64_t tails = twoByte << 1 | threeByte << 1 | threeByte << 2 | carry;
    std::uint64_t stops = notAscii & ~leads & ~tails;
    // The characters the filters name (and the ASCII not plain) before the first other stop,
    // looked up one by one up to the first the run does not take: few in a chunk, most often
    // none.
    const std::uint64_t beforeStops = stops == 0 ? ~std::uint64_t(0) : (stops & (0 - stops)) - 1;
    for (std::uint64_t named = ((mayBeUnplain(v, next, afterNext, threeByte, plain) & leads) |
                                (unplainAscii(v, asciiRows) & ~notAscii)) &
                               beforeStops;
         named != 0; named &= named - 1) {
        const int start = std::countr_zero(named);
        if (!plain.takes(runCharacterAt(at + start, end), at + start, end)) {
            stops |= std::uint64_t(1) << start;
            break;
        }
    }
    return {stops, (threeByte >> 62) | (threeByte >> 63) | (twoByte >> 63)};
}

MORVELLE_AVX512_TARGET qsizetype copyPlainRunAvx512(const uchar *in, qsizetype size, uchar *out,
                                                    const PlainCharacters &plain)
{
    const __m512i asciiRows = _mm512_loadu_si512(plain.unplainAsciiRows.data());
    qsizetype chunk = 0;
    std::uint64_t carry = 0;
    // The next chunk is read whatever this one holds: only its carry waits for this one.
    for (; size - chunk >= kChunkReach; chunk += kChunk) {
        _mm512_storeu_si512(out + chunk, _mm512_loadu_si512(in + chunk));
        const ChunkStops found = stopsOfChunk(in + chunk, in + size, carry, asciiRows, plain);
        if (found.stops != 0)
            return chunk + std::countr_zero(found.stops);
        carry = found.carry;
    }
    // Back to the start of a character the chunks ended inside, for the bytes left.
    while (carry != 0 && (in[chunk] & 0xC0) == 0x80)
        --chunk;
    return chunk + copyPlainRunScalar(in + chunk, size - chunk, out + chunk, plain);
}

#endif

} // namespace

RunCharacter runCharacterAt(const uchar *at, const uchar *end)
{
    const uchar lead = at[0];
    if (lead < 0x80)
        return {lead, 1};
    if (lead >= 0xC2 && lead < 0xE0 && end - at >= 2 && (at[1] & 0xC0) == 0x80)
        return {char32_t((lead & 0x1F) << 6 | (at[1] & 0x3F)), 2};
    if (end - at < 3)
        return {};
    const std::uint32_t word =
        std::uint32_t(lead) | std::uint32_t(at[1]) << 8 | std::uint32_t(at[2]) << 16;
    if (!isPlainThreeByteShape(word))
        return {};
    return {((word & 0x0F) << 12) | ((word & 0x3F00) >> 2) | ((word >> 16) & 0x3F), 3};
}

bool PlainCharacters::takes(RunCharacter character, const uchar *at, const uchar *end) const
{
    if (isPlain(character.codePoint))
        return true;
    if (!isPairPlain(character.codePoint) || end - at <= character.length)
        return false;
    const RunCharacter next = runCharacterAt(at + character.length, end);
    return next.length != 0 && (isPlain(next.codePoint) || isPairPlain(next.codePoint)) &&
           !mayBeKeyPair(character.codePoint, next.codePoint);
}

qsizetype copyPlainRunScalar(const uchar *in, qsizetype size, uchar *out,
                             const PlainCharacters &plain)
{
    qsizetype at = 0;
    while (at < size) {
        const RunCharacter character = runCharacterAt(in + at, in + size);
        if (character.length == 0 || !plain.takes(character, in + at, in + size))
            break;
        at += character.length;
    }
    std::memcpy(out, in, std::size_t(at));
    return at;
}

void PlainCharacters::prepareFilters()
{
    crowdedBlocks.fill(0);
    lowBitsFilter.fill(0);
    highBitsFilter.fill(0);
    for (char32_t block = 0x80; block < 0x10000; block += 64) {
        int unplain = 0;
        for (char32_t codePoint = block; codePoint < block + 64; ++codePoint)
            unplain += isPlain(codePoint) ? 0 : 1;
        if (unplain > kFewInBlock) {
            setFilterBit(crowdedBlocks, block >> 6);
            continue;
        }
        for (char32_t codePoint = block; codePoint < block + 64; ++codePoint) {
            if (isPlain(codePoint))
                continue;
            setFilterBit(lowBitsFilter, (codePoint & 0x7F) << 3 | ((codePoint >> 7) & 7));
            setFilterBit(highBitsFilter, (((codePoint >> 10) & 0x3F) | (codePoint & 1) << 6) << 3 |
                                             ((codePoint >> 1) & 7));
        }
    }
}

PlainRunCopy plainRunCopy(Kernels kernels)
{
#ifdef MORVELLE_AVX512_KERNEL
    if (kernels == Kernels::Avx512 && processorRuns(kernels))
        return copyPlainRunAvx512;
#endif
    Q_UNUSED(kernels);
    return nullptr;
}

} // namespace morvelle::utf8
