#pragma once

#include "Kernels.h"

#include <QString>

namespace morvelle
{

// Runs `convert` under the scalar kernel, then under each other kernel this processor runs, and
// returns the name of the first whose result `same` finds different from the scalar one's (empty
// when none).
template <typename Convert, typename Same>
QString kernelDifferingFromScalar(Convert &&convert, Same &&same)
{
    const auto scalar = [&] {
        const KernelsForTesting forced(Kernels::Scalar);
        return convert();
    }();
    for (const Kernels kernels : supportedKernels()) {
        if (kernels == Kernels::Scalar)
            continue;
        const KernelsForTesting forced(kernels);
        if (!same(convert(), scalar))
            return kernelsName(kernels);
    }
    return {};
}

} // namespace morvelle
