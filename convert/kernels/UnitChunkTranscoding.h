#pragma once

#include "Avx512Kernel.h"

#include <QtGlobal>

namespace morvelle::units
{

// UTF-16 and UTF-32 of a definite byte order to UTF-8 and back with AVX-512, 64 bytes of input at
// a time: part of the AVX-512 kernel (Avx512Kernel), called only where it runs. A step that meets
// what it does not take stops before it; the caller takes that its own way and comes back.

// Units of `width` bytes (2 or 4) to UTF-8, 32 or 16 of them a step while 64 bytes are left, as
// long as each is a character of its own: no surrogate half (a pair is the caller's to join), in
// UTF-32 nothing past U+10FFFF. Writes up to 64 bytes past what counts.
wide::ChunkStep unitsToUtf8(const uchar *in, qsizetype size, uchar *out, int width,
                            bool littleEndian);

// Valid UTF-8 to units of `width` bytes, the characters of 64 bytes a step while 64 bytes are
// left, as long as none is past U+FFFF (a chunk that holds one is the caller's). Writes up to 64
// bytes past what counts.
wide::ChunkStep utf8ToUnits(const uchar *in, qsizetype size, uchar *out, int width,
                            bool littleEndian);

} // namespace morvelle::units
