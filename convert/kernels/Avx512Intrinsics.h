#pragma once

// What the files of the AVX-512 chunk steps share, for those files only: the intrinsics, where
// the build has the steps, and the elements' indices.

#include "Avx512Kernel.h"

#ifdef MORVELLE_AVX512_KERNEL
#include <immintrin.h>
// GCC 12 takes the intrinsics' deliberately undefined registers for uninitialised ones.
#if !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wuninitialized"
#endif

namespace morvelle::wide
{

// 0 to 31 in the 16-bit elements.
MORVELLE_AVX512_TARGET inline __m512i indices16()
{
    return _mm512_set_epi16(31, 30, 29, 28, 27, 26, 25, 24, 23, 22, 21, 20, 19, 18, 17, 16, 15, 14,
                            13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0);
}

} // namespace morvelle::wide
#endif
