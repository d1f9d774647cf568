#pragma once

#include "Avx512Kernel.h"

#include <QtGlobal>
#include <cstdint>

namespace morvelle::utf16
{

// UTF-16 to UTF-8 through an output table, 64 bytes (32 units) at a time with AVX-512: part of the
// AVX-512 kernel (Avx512Kernel), called only where it runs. Text of ASCII and units from U+0800
// on that are not surrogates, most Chinese text, goes through in whole chunks; the caller takes
// what the chunks refuse its own way and then comes back.

// Converts batch after batch of up to 1 KiB from `in` while at least 64 bytes are left, for as
// long as each batch's chunks hold only such units and every unit has a word in `usualWords` (a
// CharacterOutputTable's: the bytes of its UTF-8, one for ASCII and three for the rest, below
// kUsualWordBit; 0 where the table has none yet). Writes may reach three bytes past what counts.
wide::ChunkStep transcodeChunksToUtf8(const uchar *in, qsizetype size, uchar *out,
                                      const std::uint32_t *usualWords, bool littleEndian);

} // namespace morvelle::utf16
