/*
 * Forms one or two complex outputs by taking the dot product of a real tap vector with separate
 * real and imaginary sample arrays, as the resampler does with one coefficient row. Each macro
 * body is expanded twice: once as a plain function for the build's baseline target, and, where
 * BC_CAN_BUILD_AVX2 is set, once as an AVX2/FMA function. Each selector makes its choice on the
 * first call and keeps it in a function-local static, so a caller can hold the returned pointer
 * and call it for every output. The ...Avx2() getters return null where the twin cannot run.
 */
#include "dsp/simd_dot.h"

#include "dsp/cpu_features.h"

namespace bc::dsp {

namespace {

// GCC/Clang vector types: the generic build splits them into SSE halves,
// the AVX2 build keeps them whole.
typedef float v8f __attribute__((vector_size(32)));
// With an alignment of 4, a v8fu can be read from any float address. The callers' pointers are
// only float-aligned, for example the resampler's &re_[o] at any offset, while v8f promises a
// 32-byte alignment they do not have.
typedef float v8fu __attribute__((vector_size(32), aligned(4))); // unaligned loads
// Reads p[0..7]. The bodies load at t and t + 8 only while t + 16 <= n or t + 8 <= n, so no load
// goes past element n - 1 of any array.
#define SIMD_LOAD8(p) (*reinterpret_cast<const v8fu *>(p))

// Two accumulators per component for 16 taps at a time, then 8, then single
// taps; the lanes are summed as a tree, not one long chain.
#define SIMD_DOT_BODY                                                                                                  \
    v8f ar0 = {}, ai0 = {}, ar1 = {}, ai1 = {};                                                                        \
    int t = 0;                                                                                                         \
    for (; t + 16 <= n; t += 16) {                                                                                     \
        const v8f h0 = SIMD_LOAD8(taps + t), h1 = SIMD_LOAD8(taps + t + 8);                                            \
        ar0 += h0 * SIMD_LOAD8(re + t);                                                                                \
        ai0 += h0 * SIMD_LOAD8(im + t);                                                                                \
        ar1 += h1 * SIMD_LOAD8(re + t + 8);                                                                            \
        ai1 += h1 * SIMD_LOAD8(im + t + 8);                                                                            \
    }                                                                                                                  \
    if (t + 8 <= n) {                                                                                                  \
        const v8f h0 = SIMD_LOAD8(taps + t);                                                                           \
        ar0 += h0 * SIMD_LOAD8(re + t);                                                                                \
        ai0 += h0 * SIMD_LOAD8(im + t);                                                                                \
        t += 8;                                                                                                        \
    }                                                                                                                  \
    float sr = 0.0f, si = 0.0f;                                                                                        \
    for (; t < n; ++t) {                                                                                               \
        sr += taps[t] * re[t];                                                                                         \
        si += taps[t] * im[t];                                                                                         \
    }                                                                                                                  \
    const v8f vr = ar0 + ar1, vi = ai0 + ai1;                                                                          \
    outRe = sr + (((vr[0] + vr[4]) + (vr[1] + vr[5])) + ((vr[2] + vr[6]) + (vr[3] + vr[7])));                          \
    outIm = si + (((vi[0] + vi[4]) + (vi[1] + vi[5])) + ((vi[2] + vi[6]) + (vi[3] + vi[7])));

// Two windows under the same taps, each summed exactly as SIMD_DOT_BODY sums
// one: four independent accumulator chains per step instead of two, and each
// tap loaded once.
#define SIMD_DOT2_BODY                                                                                                 \
    v8f ar0 = {}, ai0 = {}, ar1 = {}, ai1 = {}, br0 = {}, bi0 = {}, br1 = {}, bi1 = {};                                \
    int t = 0;                                                                                                         \
    for (; t + 16 <= n; t += 16) {                                                                                     \
        const v8f h0 = SIMD_LOAD8(taps + t), h1 = SIMD_LOAD8(taps + t + 8);                                            \
        ar0 += h0 * SIMD_LOAD8(re + t);                                                                                \
        ai0 += h0 * SIMD_LOAD8(im + t);                                                                                \
        ar1 += h1 * SIMD_LOAD8(re + t + 8);                                                                            \
        ai1 += h1 * SIMD_LOAD8(im + t + 8);                                                                            \
        br0 += h0 * SIMD_LOAD8(re2 + t);                                                                               \
        bi0 += h0 * SIMD_LOAD8(im2 + t);                                                                               \
        br1 += h1 * SIMD_LOAD8(re2 + t + 8);                                                                           \
        bi1 += h1 * SIMD_LOAD8(im2 + t + 8);                                                                           \
    }                                                                                                                  \
    if (t + 8 <= n) {                                                                                                  \
        const v8f h0 = SIMD_LOAD8(taps + t);                                                                           \
        ar0 += h0 * SIMD_LOAD8(re + t);                                                                                \
        ai0 += h0 * SIMD_LOAD8(im + t);                                                                                \
        br0 += h0 * SIMD_LOAD8(re2 + t);                                                                               \
        bi0 += h0 * SIMD_LOAD8(im2 + t);                                                                               \
        t += 8;                                                                                                        \
    }                                                                                                                  \
    float sr = 0.0f, si = 0.0f, tr = 0.0f, ti = 0.0f;                                                                  \
    for (; t < n; ++t) {                                                                                               \
        sr += taps[t] * re[t];                                                                                         \
        si += taps[t] * im[t];                                                                                         \
        tr += taps[t] * re2[t];                                                                                        \
        ti += taps[t] * im2[t];                                                                                        \
    }                                                                                                                  \
    const v8f vr = ar0 + ar1, vi = ai0 + ai1, wr = br0 + br1, wi = bi0 + bi1;                                          \
    outRe = sr + (((vr[0] + vr[4]) + (vr[1] + vr[5])) + ((vr[2] + vr[6]) + (vr[3] + vr[7])));                          \
    outIm = si + (((vi[0] + vi[4]) + (vi[1] + vi[5])) + ((vi[2] + vi[6]) + (vi[3] + vi[7])));                          \
    outRe2 = tr + (((wr[0] + wr[4]) + (wr[1] + wr[5])) + ((wr[2] + wr[6]) + (wr[3] + wr[7])));                         \
    outIm2 = ti + (((wi[0] + wi[4]) + (wi[1] + wi[5])) + ((wi[2] + wi[6]) + (wi[3] + wi[7])));

#ifdef BC_CAN_BUILD_AVX2
// Example with n = 72 (a resampler row): the 16-wide loop runs four times up to t = 64, the 8-wide
// step covers 64..71, and the scalar loop does nothing. With n = 21 there is one 16-wide pass, no
// 8-wide step (24 > 21) and five scalar taps. BC_TARGET_AVX2 lets only these two functions use
// AVX2 and FMA, so they may run only where haveAvx2Fma() is true, which the getters below check.
BC_TARGET_AVX2 void dotAvx2(const float *taps, const float *re, const float *im, int n, float &outRe,
                            float &outIm){SIMD_DOT_BODY} BC_TARGET_AVX2
    void dot2Avx2(const float *taps, const float *re, const float *im, const float *re2, const float *im2, int n,
                  float &outRe, float &outIm, float &outRe2, float &outIm2)
{
    // One call here replaces two dotAvx2 calls for windows under the same tap row. outRe/outIm
    // come from re/im and outRe2/outIm2 come from re2/im2, both over the same n taps.
    SIMD_DOT2_BODY
}
#endif

} // namespace

// Baseline two-window kernel, built on every target. dotRealTaps2() falls back to it when no AVX2
// twin is built or the processor lacks AVX2 or FMA.
void dotRealTaps2Generic(const float *taps, const float *re, const float *im, const float *re2, const float *im2, int n,
                         float &outRe, float &outIm, float &outRe2, float &outIm2){SIMD_DOT2_BODY}

// A non-null result is dot2Avx2 and may be called on this processor. Null means only the generic
// version can run.
DotRealTaps2Fn dotRealTaps2Avx2()
{
#ifdef BC_CAN_BUILD_AVX2
    return haveAvx2Fma() ? dot2Avx2 : nullptr;
#else
    return nullptr;
#endif
}

DotRealTaps2Fn dotRealTaps2()
{
    // Fixed for the whole process at the first call: C++ runs a function-local static's
    // initialiser once, even when threads race. Because haveAvx2Fma() caches its answer, the
    // second dotRealTaps2Avx2() call makes no new processor query.
    static const DotRealTaps2Fn best = dotRealTaps2Avx2() ? dotRealTaps2Avx2() : dotRealTaps2Generic;
    return best;
}

// Baseline single-window kernel. FractionalResampler takes this family through dotRealTaps() in
// its constructor and calls the chosen pointer once per output.
void dotRealTapsGeneric(const float *taps, const float *re, const float *im, int n, float &outRe,
                        float &outIm){SIMD_DOT_BODY}

// Same rule as dotRealTaps2Avx2(): dotAvx2 only where it is built and supported, otherwise null.
DotRealTapsFn dotRealTapsAvx2()
{
#ifdef BC_CAN_BUILD_AVX2
    return haveAvx2Fma() ? dotAvx2 : nullptr;
#else
    return nullptr;
#endif
}

DotRealTapsFn dotRealTaps()
{
    // Every call after the first returns the same pointer, so a kernel fetched earlier never
    // switches version partway through a stream.
    static const DotRealTapsFn best = dotRealTapsAvx2() ? dotRealTapsAvx2() : dotRealTapsGeneric;
    return best;
}

} // namespace bc::dsp
