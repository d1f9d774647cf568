#include "LegacyChunkTranscoding.h"

#include "Avx512Characters.h"
#include "CharacterOutputTable.h"
#include "LegacyDecodeTable.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

namespace morvelle::legacy
{

bool asciiKeepsItsUnits(const std::uint32_t *usualWords, bool littleEndian)
{
    for (std::uint32_t byte = 0; byte < 0x80; ++byte) {
        const std::uint32_t unit = littleEndian ? byte : byte << 8;
        if (usualWords[byte] != (unit | CharacterOutputTable::kUsualWordBit))
            return false;
    }
    return true;
}

#ifdef MORVELLE_AVX512_KERNEL

namespace
{

// Chunks are taken a batch at a time, in three passes: their shapes first (which finds the
// pairs, validates the bytes, and works out each pair's key and where its unit goes), then the
// pairs' words, then the ASCII between them. A pair's word is stored whole, its last two bytes
// written over by the next unit.
constexpr int kChunk = 64;
constexpr int kChunksInBatch = 16;
constexpr int kMostPairsInBatch = kChunksInBatch * kChunk / 2 + 1;

// LegacyDecodeTable::pairKey() as lead * kTrailCount + trail + kPairOffset, in 16 bits.
constexpr int kPairOffset =
    256 - 0x81 * int(LegacyDecodeTable::kTrailCount) - int(LegacyDecodeTable::kFirstTrail);
static_assert(LegacyDecodeTable::pairKey(0xFE, 0xFE) < 0x10000);

struct Batch {
    // Of each pair, in order: its key, and its unit's place (in units from the batch's start);
    // room past them for a chunk's 32 written whole.
    std::array<std::uint16_t, kMostPairsInBatch + 32> keys;
    std::array<std::uint16_t, kMostPairsInBatch + 32> places;
    int pairs = 0;
    // Of each chunk: its ASCII bytes, its characters' first bytes, and the units before it.
    std::array<std::uint64_t, kChunksInBatch> ascii;
    std::array<std::uint64_t, kChunksInBatch> characters;
    std::array<int, kChunksInBatch> unitsBefore;
    int chunks = 0;
    int units = 0;
    // 1 where the last chunk ends with a lead byte, whose trail starts the next chunk.
    std::uint64_t carry = 0;
};

MORVELLE_AVX512_TARGET inline std::uint64_t bytesWithin(__m512i v, char low, char high)
{
    return _mm512_cmpge_epu8_mask(v, _mm512_set1_epi8(low)) &
           _mm512_cmple_epu8_mask(v, _mm512_set1_epi8(high));
}

// The lead bytes among bytes that could be one (81–FE): in each run of them, every other one
// from its first, or from its second where the chunk before ended with a lead (`carry`), whose
// trail the run's first byte then is.
inline std::uint64_t leadsOf(std::uint64_t leadLike, std::uint64_t carry)
{
    constexpr std::uint64_t kEven = 0x5555555555555555ull;
    const std::uint64_t starts = leadLike & ~(leadLike << 1);
    const std::uint64_t oddStarts = (starts & ~kEven) | (starts & carry);
    // Adding a run's first bit carries through the run and clears it: the runs that start odd.
    const std::uint64_t oddRuns = leadLike & ~(leadLike + oddStarts);
    return (oddRuns & ~kEven) | (leadLike & ~oddRuns & kEven);
}

// The places of the pairs whose leads have bits in `leads`, of 32 bytes from `offset`.
MORVELLE_AVX512_TARGET inline void storePlaces(std::uint32_t leads, int offset, int pairsBefore,
                                               Batch &batch)
{
    const __m512i offsets = _mm512_maskz_compress_epi16(
        leads, _mm512_add_epi16(wide::indices16(), _mm512_set1_epi16(short(offset))));
    const __m512i ranks =
        _mm512_add_epi16(wide::indices16(), _mm512_set1_epi16(short(pairsBefore)));
    _mm512_storeu_si512(batch.places.data() + pairsBefore, _mm512_sub_epi16(offsets, ranks));
}

// Adds the chunk at the batch's end when it holds only ASCII and pairs, the pair the chunk
// before began ending in it as it should.
MORVELLE_AVX512_TARGET inline bool addChunk(const uchar *batchIn, Batch &batch)
{
    const uchar *const at = batchIn + batch.chunks * kChunk;
    const __m512i v = _mm512_loadu_si512(at);
    const std::uint64_t ascii = ~std::uint64_t(_mm512_movepi8_mask(v));
    const std::uint64_t leads = leadsOf(bytesWithin(v, char(0x81), char(0xFE)), batch.carry);
    const std::uint64_t trails = leads << 1 | batch.carry;
    const std::uint64_t others = ~(leads | trails);
    if ((trails & ~bytesWithin(v, 0x40, char(0xFE))) != 0 || (others & ~ascii) != 0)
        return false;
    batch.carry = leads >> 63;

    // Keys from each lead and the byte after it (at most 32 pairs in a chunk).
    const __m512i leadBytes = _mm512_maskz_compress_epi8(leads, v);
    const __m512i trailBytes = _mm512_maskz_compress_epi8(leads, _mm512_loadu_si512(at + 1));
    const __m512i keys = _mm512_add_epi16(
        _mm512_add_epi16(
            _mm512_mullo_epi16(_mm512_cvtepu8_epi16(_mm512_castsi512_si256(leadBytes)),
                               _mm512_set1_epi16(short(LegacyDecodeTable::kTrailCount))),
            _mm512_cvtepu8_epi16(_mm512_castsi512_si256(trailBytes))),
        _mm512_set1_epi16(short(kPairOffset)));
    _mm512_storeu_si512(batch.keys.data() + batch.pairs, keys);

    // A pair's unit goes after those of the characters before it: its offset in the batch, less
    // one for each pair before it (whose trail is no character). 32 bytes of the chunk at a time.
    const int chunkStart = batch.chunks * kChunk;
    const int firstCount = std::popcount(std::uint32_t(leads));
    storePlaces(std::uint32_t(leads), chunkStart, batch.pairs, batch);
    storePlaces(std::uint32_t(leads >> 32), chunkStart + 32, batch.pairs + firstCount, batch);

    const std::uint64_t characters = others | leads;
    batch.ascii[size_t(batch.chunks)] = others;
    batch.characters[size_t(batch.chunks)] = characters;
    batch.unitsBefore[size_t(batch.chunks)] = batch.units;
    batch.units += std::popcount(characters);
    batch.pairs += std::popcount(leads);
    ++batch.chunks;
    return true;
}

// The first `pairs` pairs' words, each where its unit goes; false where one has none.
MORVELLE_AVX512_TARGET inline bool writePairs(const Batch &batch, int pairs, uchar *out,
                                              const std::uint32_t *usualWords)
{
    std::uint32_t all = CharacterOutputTable::kUsualWordBit;
    for (int k = 0; k < pairs; ++k) {
        const std::uint32_t word = usualWords[batch.keys[size_t(k)]];
        all &= word;
        std::memcpy(out + 2 * size_t(batch.places[size_t(k)]), &word, sizeof word);
    }
    return all != 0;
}

// Each chunk's ASCII, widened to units and spread over the places of its characters that are
// ASCII, 32 units at a time.
MORVELLE_AVX512_TARGET inline void writeAscii(const Batch &batch, const uchar *batchIn, uchar *out,
                                              bool littleEndian)
{
    for (int chunk = 0; chunk < batch.chunks; ++chunk) {
        const std::uint64_t ascii = batch.ascii[size_t(chunk)];
        const __m512i bytes =
            _mm512_maskz_compress_epi8(ascii, _mm512_loadu_si512(batchIn + chunk * kChunk));
        __m512i front = _mm512_cvtepu8_epi16(_mm512_castsi512_si256(bytes));
        __m512i back = _mm512_cvtepu8_epi16(_mm512_extracti64x4_epi64(bytes, 1));
        if (!littleEndian) {
            front = _mm512_slli_epi16(front, 8);
            back = _mm512_slli_epi16(back, 8);
        }
        // Which of the chunk's units are ASCII, in order.
        const std::uint64_t asciiUnits = _pext_u64(ascii, batch.characters[size_t(chunk)]);
        const auto firstUnits = __mmask32(asciiUnits);
        const auto secondUnits = __mmask32(asciiUnits >> 32);
        uchar *const to = out + 2 * size_t(batch.unitsBefore[size_t(chunk)]);
        _mm512_mask_storeu_epi16(to, firstUnits, _mm512_maskz_expand_epi16(firstUnits, front));
        // The second 32 units' ASCII goes on from where the first's ended.
        const __m512i rest = _mm512_permutex2var_epi16(
            front,
            _mm512_add_epi16(wide::indices16(),
                             _mm512_set1_epi16(short(std::popcount(firstUnits)))),
            back);
        _mm512_mask_storeu_epi16(to + 64, secondUnits,
                                 _mm512_maskz_expand_epi16(secondUnits, rest));
    }
}

// The keys of the characters that start in the chunks of a batch, in order, with room for a
// chunk's 32 written whole. A batch is short, as a character without a usual word refuses it
// whole.
constexpr int kChunksInKeyBatch = 8;
struct KeyBatch {
    std::array<std::uint16_t, kChunksInKeyBatch * kChunk + 32> keys;
    int count = 0;
    std::uint64_t carry = 0; // as in Batch
};

// Adds the keys of the chunk at `at` when it holds only ASCII and pairs, `next` being the bytes
// after its own (the trails of its leads).
MORVELLE_AVX512_TARGET inline bool addKeys(const uchar *at, KeyBatch &batch)
{
    const __m512i chunk = _mm512_loadu_si512(at);
    const __m512i next = _mm512_loadu_si512(at + 1);
    const std::uint64_t ascii = ~std::uint64_t(_mm512_movepi8_mask(chunk));
    const std::uint64_t leads = leadsOf(bytesWithin(chunk, char(0x81), char(0xFE)), batch.carry);
    const std::uint64_t trails = leads << 1 | batch.carry;
    if ((leads & ~bytesWithin(next, 0x40, char(0xFE))) != 0 || (~(leads | trails) & ~ascii) != 0)
        return false;
    batch.carry = leads >> 63;
    const std::uint64_t starts = ~trails;
    for (int half = 0; half < 2; ++half) {
        const __m512i bytes = wide::widenedHalf(chunk, half);
        const __m512i pairKeys = _mm512_add_epi16(
            _mm512_add_epi16(
                _mm512_mullo_epi16(bytes, _mm512_set1_epi16(short(LegacyDecodeTable::kTrailCount))),
                wide::widenedHalf(next, half)),
            _mm512_set1_epi16(short(kPairOffset)));
        const auto halfLeads = __mmask32(leads >> (32 * half));
        const auto halfStarts = __mmask32(starts >> (32 * half));
        _mm512_storeu_si512(batch.keys.data() + batch.count,
                            _mm512_maskz_compress_epi16(
                                halfStarts, _mm512_mask_blend_epi16(halfLeads, bytes, pairKeys)));
        batch.count += std::popcount(std::uint32_t(halfStarts));
    }
    return true;
}

} // namespace

MORVELLE_AVX512_TARGET wide::ChunkStep transcodeChunksThroughWords(const uchar *in, qsizetype size,
                                                                   uchar *out,
                                                                   const std::uint32_t *usualWords,
                                                                   int usualLength)
{
    wide::ChunkStep step;
    for (;;) {
        // Each chunk reads the byte after it too.
        const qsizetype chunks =
            std::min<qsizetype>(kChunksInKeyBatch, (size - step.taken - 1) / kChunk);
        if (chunks <= 0)
            return step;
        const uchar *const batchIn = in + step.taken;
        KeyBatch batch;
        int chunksTaken = 0;
        while (chunksTaken < chunks && addKeys(batchIn + chunksTaken * kChunk, batch))
            ++chunksTaken;
        uchar *const end =
            wide::writeUsualWords(batch.keys.data(), batch.count, out + step.written, usualWords,
                                  usualLength, CharacterOutputTable::kUsualWordBit);
        if (chunksTaken == 0 || end == nullptr)
            return step;
        // A pair the last chunk ends with a lead of is taken whole: its trail was read with it.
        step.taken += chunksTaken * kChunk + qsizetype(batch.carry);
        step.written = end - out;
        if (chunksTaken < chunks)
            return step;
    }
}

MORVELLE_AVX512_TARGET wide::ChunkStep transcodeChunksToUtf16(const uchar *in, qsizetype size,
                                                              uchar *out,
                                                              const std::uint32_t *usualWords,
                                                              bool littleEndian)
{
    wide::ChunkStep step;
    for (;;) {
        // Each chunk reads the byte after it too.
        const qsizetype chunks =
            std::min<qsizetype>(kChunksInBatch, (size - step.taken - 1) / kChunk);
        if (chunks <= 0)
            return step;
        const uchar *const batchIn = in + step.taken;
        uchar *const batchOut = out + step.written;
        Batch batch;
        while (batch.chunks < chunks && addChunk(batchIn, batch)) {
        }
        // A lead that ends the last chunk is left, with its trail, for later.
        const int cutOff = int(batch.carry);
        if (batch.chunks == 0 || !writePairs(batch, batch.pairs - cutOff, batchOut, usualWords))
            return step;
        writeAscii(batch, batchIn, batchOut, littleEndian);
        step.taken += batch.chunks * kChunk - cutOff;
        step.written += 2 * qsizetype(batch.units - cutOff);
        if (batch.chunks < chunks)
            return step;
    }
}

#endif

} // namespace morvelle::legacy
