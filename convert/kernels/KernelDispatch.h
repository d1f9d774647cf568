#pragma once

// Where a scan's caller picks the kernel: the scanners are templates over a kernel type, so
// their inner loops are compiled once for each, and the choice is made here once per call, never
// per step.

#include "Avx512Kernel.h"
#include "Kernels.h"
#include "ScalarKernel.h"
#include "Sse2Kernel.h"

namespace morvelle::wide
{

// run(kernel) with the kernel type of `kernels` (one the build has: Kernels.h never chooses
// another).
template <typename Run> decltype(auto) withKernel(Kernels kernels, Run &&run)
{
    switch (kernels) {
#ifdef MORVELLE_AVX512_KERNEL
    case Kernels::Avx512:
        return run(Avx512Kernel{});
#endif
#ifdef MORVELLE_SSE2_KERNEL
    case Kernels::Sse2:
        return run(Sse2Kernel{});
#endif
    default:
        return run(ScalarKernel{});
    }
}

// The same with the kernels conversions run now.
template <typename Run> decltype(auto) withActiveKernel(Run &&run)
{
    return withKernel(activeKernels(), std::forward<Run>(run));
}

} // namespace morvelle::wide
