// cpu_features: whether this processor runs the AVX2/FMA twins of the hot
// kernels (simd_dot, the channel bank's mixers).  The twins are built with a
// per-function target attribute wherever BC_CAN_BUILD_AVX2 is set, and picked
// at run time only where haveAvx2Fma() says so: one binary for every x86-64.
//
// Pure query, any thread; the answer is worked out once.
#pragma once

#if defined(__x86_64__) && defined(__GNUC__)
#define BC_CAN_BUILD_AVX2 1
#define BC_TARGET_AVX2 __attribute__((target("avx2,fma")))
#endif

namespace bc::dsp {

// True where the AVX2 twins are built and the processor has AVX2 and FMA.
bool haveAvx2Fma();

} // namespace bc::dsp
