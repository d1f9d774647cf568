#pragma once

#include "Avx512Kernel.h"

#include <QtGlobal>
#include <cstdint>

namespace morvelle::utf8
{

// UTF-8 through a table 64 bytes at a time with AVX-512: part of the AVX-512 kernel
// (Avx512Kernel), called only where it runs. Text of ASCII and three-byte characters, most Chinese
// text, goes through in whole chunks; the caller takes what a chunk step refuses byte by byte and
// then comes back.

constexpr qsizetype kChunk = 64;
// Bytes a chunk step may read: one past the chunk.
constexpr qsizetype kChunkReach = kChunk + 1;

// Converts chunk after chunk from `in` while at least kChunkReach bytes are left and each chunk
// holds only ASCII and three-byte characters with leads other than E0 and ED (which are never
// overlong nor surrogate halves). `words` is a Utf8CharacterTable's whose three-byte characters
// all have three-byte replacements, so the output is exactly as long as the input taken; up to
// three bytes past it may be written too, and mean nothing. Returns the bytes taken, always whole
// characters; 0 where the first chunk is refused.
qsizetype transcodeChunks(const uchar *in, qsizetype size, uchar *out, const std::uint32_t *words);

// Valid UTF-8 (a converter's output) through the usual words of an encoder's table by UTF-16
// unit (CharacterOutputTable::usualWords()) to an output that keeps ASCII as it is: 64 bytes at a
// time while 64 are left, for as long as each character is below U+10000 and has a usual word
// (one byte for ASCII, `usualLength` for the others). Writes may reach 64 bytes past what counts.
wide::ChunkStep transcodeValidChunksThroughWords(const uchar *in, qsizetype size, uchar *out,
                                                 const std::uint32_t *usualWords, int usualLength);

} // namespace morvelle::utf8
