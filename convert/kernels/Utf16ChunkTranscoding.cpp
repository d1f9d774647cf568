#include "Utf16ChunkTranscoding.h"

#include "Avx512Intrinsics.h"
#include "CharacterOutputTable.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

namespace morvelle::utf16
{

#ifdef MORVELLE_AVX512_KERNEL

namespace
{

// Chunks are taken a batch at a time, in two passes: their shapes first (which validates the
// units and works out where each one's bytes go: after one byte for each ASCII unit before it
// and three for each other), then each unit's word, stored whole in order, so that the bytes
// past a unit's are written over by the next.
constexpr int kChunk = 64;
constexpr int kUnitsInChunk = kChunk / 2;
constexpr int kChunksInBatch = 16;
constexpr int kUnitsInBatch = kChunksInBatch * kUnitsInChunk;

struct Batch {
    std::array<std::uint16_t, kUnitsInBatch> units;
    std::array<std::uint16_t, kUnitsInBatch> places; // output bytes from the batch's start
    int chunks = 0;
    int written = 0; // the output bytes of the chunks so far
};

// Adds the chunk at the batch's end when all its units are ASCII or from U+0800 on and not
// surrogates.
MORVELLE_AVX512_TARGET inline bool addChunk(const uchar *batchIn, bool littleEndian, Batch &batch)
{
    __m512i units = _mm512_loadu_si512(batchIn + batch.chunks * kChunk);
    if (!littleEndian)
        units = _mm512_or_si512(_mm512_slli_epi16(units, 8), _mm512_srli_epi16(units, 8));
    const __mmask32 ascii = _mm512_cmplt_epu16_mask(units, _mm512_set1_epi16(0x80));
    const __mmask32 surrogates =
        _mm512_cmpeq_epi16_mask(_mm512_and_si512(units, _mm512_set1_epi16(short(0xF800))),
                                _mm512_set1_epi16(short(0xD800)));
    const __mmask32 wide = _mm512_cmpge_epu16_mask(units, _mm512_set1_epi16(0x800)) & ~surrogates;
    if ((ascii | wide) != 0xFFFFFFFFu)
        return false;
    // Unit k's bytes go after k bytes and two more for each wide unit before it: its rank among
    // the wide ones, or for an ASCII unit k less its rank among the ASCII ones.
    const __m512i indices = wide::indices16();
    const __m512i asciiRanks = _mm512_maskz_expand_epi16(ascii, indices);
    const __m512i wideRanks = _mm512_maskz_expand_epi16(wide, indices);
    const __m512i wideBefore =
        _mm512_mask_blend_epi16(wide, _mm512_sub_epi16(indices, asciiRanks), wideRanks);
    const __m512i places =
        _mm512_add_epi16(_mm512_add_epi16(indices, _mm512_slli_epi16(wideBefore, 1)),
                         _mm512_set1_epi16(short(batch.written)));
    const size_t first = size_t(batch.chunks) * kUnitsInChunk;
    _mm512_storeu_si512(batch.units.data() + first, units);
    _mm512_storeu_si512(batch.places.data() + first, places);
    batch.written += kUnitsInChunk + 2 * std::popcount(std::uint32_t(wide));
    ++batch.chunks;
    return true;
}

// Each unit's word where its bytes go, in order; false where one has none.
MORVELLE_AVX512_TARGET inline bool writeUnits(const Batch &batch, uchar *out,
                                              const std::uint32_t *usualWords)
{
    std::uint32_t all = CharacterOutputTable::kUsualWordBit;
    const int units = batch.chunks * kUnitsInChunk;
    for (int k = 0; k < units; ++k) {
        const std::uint32_t word = usualWords[batch.units[size_t(k)]];
        all &= word;
        std::memcpy(out + batch.places[size_t(k)], &word, sizeof word);
    }
    return all != 0;
}

} // namespace

MORVELLE_AVX512_TARGET wide::ChunkStep transcodeChunksToUtf8(const uchar *in, qsizetype size,
                                                             uchar *out,
                                                             const std::uint32_t *usualWords,
                                                             bool littleEndian)
{
    wide::ChunkStep step;
    for (;;) {
        const qsizetype chunks = std::min<qsizetype>(kChunksInBatch, (size - step.taken) / kChunk);
        if (chunks <= 0)
            return step;
        Batch batch;
        while (batch.chunks < chunks && addChunk(in + step.taken, littleEndian, batch)) {
        }
        if (batch.chunks == 0 || !writeUnits(batch, out + step.written, usualWords))
            return step;
        step.taken += batch.chunks * kChunk;
        step.written += batch.written;
        if (batch.chunks < chunks)
            return step;
    }
}

#endif

} // namespace morvelle::utf16
