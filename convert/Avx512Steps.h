#pragma once

// The wide steps compiled for AVX-512 whatever the rest of the build targets (x86-64 with GCC or
// Clang), each taken only where the processor has what they use.

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define MORVELLE_AVX512_STEPS 1
#define MORVELLE_AVX512_TARGET __attribute__((target("avx512f,avx512bw,avx512vbmi2,bmi,bmi2")))
#endif

#include <QtGlobal>

namespace morvelle::wide
{

// What a chunk step took and wrote.
struct ChunkStep {
    qsizetype taken = 0;   // input bytes, whole characters
    qsizetype written = 0; // output bytes
};

// Whether this processor has AVX-512 F, BW and VBMI2, and BMI 1 and 2 (asked once); false where
// the build has no such steps.
bool hasAvx512Steps();

} // namespace morvelle::wide
