#pragma once

// The AVX-512 kernel: the SSE2 steps, and the chunk steps that take 64 bytes at a time
// (Utf8ChunkTranscoding, LegacyChunkTranscoding, Utf16ChunkTranscoding), compiled for AVX-512
// whatever the rest of the build targets (x86-64 with GCC or Clang); run only where the
// processor has what they use (Kernels.h).

#include "Sse2Kernel.h"

#include <QtGlobal>
#include <algorithm>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__)) &&                            \
    defined(MORVELLE_SSE2_KERNEL)
#define MORVELLE_AVX512_KERNEL 1
#define MORVELLE_AVX512_TARGET                                                                     \
    __attribute__((target("avx512f,avx512bw,avx512vbmi,avx512vbmi2,bmi,bmi2")))
#endif

namespace morvelle::wide
{

#ifdef MORVELLE_AVX512_KERNEL
struct Avx512Kernel : Sse2Kernel {
    static constexpr Kernels kKernels = Kernels::Avx512;
    static constexpr bool kChunks = true;
};
#endif

// What a chunk step took and wrote.
struct ChunkStep {
    qsizetype taken = 0;   // input bytes, whole characters
    qsizetype written = 0; // output bytes
};

// When a scan tries its chunk steps again: right after a stretch the other steps took, which is
// short while chunks are taken and twice as long each time they are refused again at once (up to
// 4 KiB), so that text they never take (other scripts) costs next to nothing to ask.
class ChunkRetry
{
public:
    static constexpr qsizetype kFirstStretch = 64;
    static constexpr qsizetype kLongestStretch = 4096;

    explicit ChunkRetry(qsizetype at) : m_again(at) {}

    bool isDue(qsizetype at) const { return at >= m_again; }
    // The chunks took `taken` bytes, up to `at`.
    void tried(qsizetype taken, qsizetype at)
    {
        m_stretch = taken > 0 ? kFirstStretch : std::min(2 * m_stretch, kLongestStretch);
        m_again = at + m_stretch;
    }
    // How much the other steps take before the chunks are due again.
    qsizetype stretch() const { return m_stretch; }

private:
    qsizetype m_stretch = kFirstStretch;
    qsizetype m_again;
};

} // namespace morvelle::wide
