#include "Utf8ChunkTranscoding.h"

#include "Avx512Characters.h"
#include "CharacterOutputTable.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

namespace morvelle::utf8
{

#ifdef MORVELLE_AVX512_KERNEL

namespace
{

// Chunks are taken a batch at a time, in three passes: their shapes first (which finds where
// the characters are and validates them), then the characters, then the ASCII between them. A
// character's replacement is stored as a whole word, whose fourth byte the later passes write
// over; no pass has a branch that depends on how many characters a chunk holds.
constexpr int kChunksInBatch = 64;
constexpr int kMostCharactersInBatch = kChunksInBatch * int(kChunk) / 3 + 1;

struct Batch {
    // Offsets in the batch of the characters' lead bytes, in order, with room for the last
    // chunk's 32 units written whole.
    std::array<std::uint16_t, kMostCharactersInBatch + 32> leads;
    int characters = 0;
    // The ASCII bytes of each chunk.
    std::array<std::uint64_t, kChunksInBatch> ascii;
    int chunks = 0;
    // The tails that leads at offsets 62 and 63 of the last chunk have in the next, as its bits
    // 0 and 1: those characters end there.
    std::uint64_t carry = 0;
};

// Adds the chunk to the batch when it holds only ASCII and three-byte characters whose leads are
// neither E0 nor ED (those need their second byte's range checked, which the byte-wise scan
// does), the characters begun in the chunk before ending as they should.
MORVELLE_AVX512_TARGET inline bool addChunk(__m512i v, Batch &batch)
{
    const std::uint64_t notAscii = _mm512_movepi8_mask(v);
    const std::uint64_t leads = wide::bytesMatching(v, char(0xF0), char(0xE0));
    const std::uint64_t continuations = wide::bytesMatching(v, char(0xC0), char(0x80));
    const std::uint64_t special = _mm512_cmpeq_epi8_mask(v, _mm512_set1_epi8(char(0xE0))) |
                                  _mm512_cmpeq_epi8_mask(v, _mm512_set1_epi8(char(0xED)));
    const std::uint64_t tails = leads << 1 | leads << 2 | batch.carry;
    if (continuations != tails || notAscii != (leads | tails) || special != 0)
        return false;
    // The tails of leads at 62 and 63 that fall in the next chunk, as its bits 0 and 1.
    batch.carry = (leads >> 62 | leads >> 63) & 3;
    batch.ascii[size_t(batch.chunks)] = ~notAscii;

    // Offsets of the leads, 32 bytes of the chunk at a time.
    const __m512i offsets =
        _mm512_add_epi16(wide::indices16(), _mm512_set1_epi16(short(batch.chunks * kChunk)));
    std::uint16_t *to = batch.leads.data() + batch.characters;
    _mm512_storeu_si512(to, _mm512_maskz_compress_epi16(__mmask32(leads), offsets));
    _mm512_storeu_si512(
        to + std::popcount(std::uint32_t(leads)),
        _mm512_maskz_compress_epi16(__mmask32(leads >> 32),
                                    _mm512_add_epi16(offsets, _mm512_set1_epi16(32))));
    batch.characters += std::popcount(leads);
    ++batch.chunks;
    return true;
}

// The UTF-16 unit of the three-byte character at `in`, from one load of four bytes: read with
// the first byte highest, the bits that count are in order, and PEXT gathers them.
MORVELLE_AVX512_TARGET inline std::uint32_t unitAt(const uchar *in)
{
    std::uint32_t word;
    std::memcpy(&word, in, sizeof word);
    return _pext_u32(__builtin_bswap32(word), 0x0F3F3F00u);
}

// Writes the batch's characters and then its ASCII. Each replacement goes where its character
// was, as it has the same length.
MORVELLE_AVX512_TARGET inline void writeBatch(const Batch &batch, int characters, const uchar *in,
                                              uchar *out, const std::uint32_t *words)
{
    for (int k = 0; k < characters; ++k) {
        const int at = batch.leads[size_t(k)];
        std::memcpy(out + at, &words[unitAt(in + at)], sizeof(std::uint32_t));
    }
    for (int chunk = 0; chunk < batch.chunks; ++chunk) {
        const int at = chunk * int(kChunk);
        _mm512_mask_storeu_epi8(out + at, batch.ascii[size_t(chunk)], _mm512_loadu_si512(in + at));
    }
}

} // namespace

MORVELLE_AVX512_TARGET qsizetype transcodeChunks(const uchar *in, qsizetype size, uchar *out,
                                                 const std::uint32_t *words)
{
    qsizetype taken = 0;
    for (;;) {
        // A character's four bytes are read from its lead, which may be at offset 61 of the last
        // chunk: one byte past it.
        const qsizetype chunks =
            std::min<qsizetype>(kChunksInBatch, (size - taken - (kChunkReach - kChunk)) / kChunk);
        if (chunks <= 0)
            return taken;
        Batch batch;
        while (batch.chunks < chunks &&
               addChunk(_mm512_loadu_si512(in + taken + batch.chunks * kChunk), batch)) {
        }
        // A character that the last chunk began and the next would end is left for later.
        const int cutOff = batch.carry == 0 ? 0 : batch.carry == 1 ? 2 : 1;
        writeBatch(batch, batch.characters - (cutOff != 0), in + taken, out + taken, words);
        taken += batch.chunks * kChunk - cutOff;
        if (batch.chunks < chunks)
            return taken;
    }
}

namespace
{

// The keys of the characters that start in the chunks of a batch, in order (their UTF-16 units),
// with room for a chunk's 32 written whole. A batch is short, as a character without a usual
// word refuses it whole.
constexpr int kChunksInWordBatch = 8;
struct KeyBatch {
    std::array<std::uint16_t, kChunksInWordBatch * kChunk + 64> keys;
    int count = 0;
};

// Adds the keys of the characters that start in the chunk at `at` (`available` bytes being there
// to read); false where one is past U+FFFF.
MORVELLE_AVX512_TARGET inline bool addKeys(const uchar *at, qsizetype available, KeyBatch &batch)
{
    const wide::Utf8Units units = wide::utf8UnitsOfChunk(at, available);
    if (units.beyondBmp)
        return false;
    for (size_t half = 0; half < 2; ++half) {
        _mm512_storeu_si512(batch.keys.data() + batch.count, units.halves[half]);
        batch.count += units.counts[half];
    }
    return true;
}

} // namespace

MORVELLE_AVX512_TARGET wide::ChunkStep
transcodeValidChunksThroughWords(const uchar *in, qsizetype size, uchar *out,
                                 const std::uint32_t *usualWords, int usualLength)
{
    wide::ChunkStep step;
    for (;;) {
        const qsizetype chunks =
            std::min<qsizetype>(kChunksInWordBatch, (size - step.taken) / kChunk);
        if (chunks <= 0)
            return step;
        const uchar *const batchIn = in + step.taken;
        const qsizetype available = size - step.taken;
        KeyBatch batch;
        int chunksTaken = 0;
        while (chunksTaken < chunks &&
               addKeys(batchIn + chunksTaken * kChunk, available - chunksTaken * kChunk, batch))
            ++chunksTaken;
        uchar *const written =
            wide::writeUsualWords(batch.keys.data(), batch.count, out + step.written, usualWords,
                                  usualLength, CharacterOutputTable::kUsualWordBit);
        if (chunksTaken == 0 || written == nullptr)
            return step;
        // The last character taken may end past the last chunk.
        const qsizetype end = chunksTaken * kChunk;
        step.taken +=
            end + wide::continuationsAtStart(wide::loadUpTo(batchIn + end, available - end));
        step.written = written - out;
        if (chunksTaken < chunks)
            return step;
    }
}

#endif

} // namespace morvelle::utf8
