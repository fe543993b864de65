/*
 * Tells whether AVX2 and FMA are usable here, asking the processor only once.
 */
#include "dsp/cpu_features.h"

namespace bc::dsp {

bool haveAvx2Fma()
{
#ifdef BC_CAN_BUILD_AVX2
    static const bool yes = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
    return yes;
#else
    return false;
#endif
}

} // namespace bc::dsp
