#pragma once

#include "Avx512Kernel.h"

#include <QtGlobal>
#include <cstdint>

namespace morvelle::legacy
{

// GBK, GB18030 or Big5 through an output table, 64 bytes at a time with AVX-512: part of the
// AVX-512 kernel (Avx512Kernel), called only where it runs. Text of ASCII and pairs (a lead byte
// 81–FE and a trail byte 40–FE), most Chinese text, goes through in whole chunks; the caller takes
// what the chunks refuse its own way and then comes back.

// Converts batch after batch of up to 1 KiB from `in` while more than 64 bytes are left, for as
// long as each batch's chunks hold only ASCII and pairs and every pair's key has a word in
// `usualWords` (a CharacterOutputTable's: the two bytes of its UTF-16 unit, in the output's byte
// order, below kUsualWordBit; 0 where the table has none yet). ASCII bytes become their own units:
// only for a table whose words for them say so. Writes may reach two bytes past what counts.
wide::ChunkStep transcodeChunksToUtf16(const uchar *in, qsizetype size, uchar *out,
                                       const std::uint32_t *usualWords, bool littleEndian);

// Converts batch after batch of up to 1 KiB from `in` while more than 64 bytes are left, for as
// long as each batch's chunks hold only ASCII and pairs and every character's key has a usual
// word in `usualWords` (a CharacterOutputTable's, for an output that keeps ASCII as it is: one
// byte for ASCII, `usualLength` for the others). Writes may reach 64 bytes past what counts.
wide::ChunkStep transcodeChunksThroughWords(const uchar *in, qsizetype size, uchar *out,
                                            const std::uint32_t *usualWords, int usualLength);

// Whether the table's words for ASCII are the bytes' own units in that byte order, as
// transcodeChunksToUtf16() needs.
bool asciiKeepsItsUnits(const std::uint32_t *usualWords, bool littleEndian);

} // namespace morvelle::legacy
