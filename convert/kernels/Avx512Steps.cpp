#include "Avx512Steps.h"

namespace morvelle::wide
{

bool hasAvx512Steps()
{
#ifdef MORVELLE_AVX512_STEPS
    static const bool has = [] {
        __builtin_cpu_init(); // in case this runs before the program's constructors
        return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
               __builtin_cpu_supports("avx512vbmi2") && __builtin_cpu_supports("bmi") &&
               __builtin_cpu_supports("bmi2");
    }();
    return has;
#else
    return false;
#endif
}

} // namespace morvelle::wide
