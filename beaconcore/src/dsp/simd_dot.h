// simd_dot: the multiply-accumulate at the heart of the front-end decimator
// and the demodulators' resamplers: real taps over a complex stream kept as
// separate real and imaginary arrays.  Built twice, once for any x86-64 (or
// other) processor and once for AVX2/FMA, and the second is picked at run
// time where the processor has it.  Pure functions, any thread.
#pragma once

namespace bc::dsp {

// (outRe, outIm) = sum over t < n of taps[t] * (re[t], im[t]).  Any n >= 0;
// multiples of 8 run without a scalar tail.
using DotRealTapsFn = void (*)(const float *taps, const float *re, const float *im, int n, float &outRe, float &outIm);

// The best version for this processor (chosen once).
DotRealTapsFn dotRealTaps();
// The portable version, and the AVX2 one (null where not built or not
// supported): for tests that hold them against each other.
void dotRealTapsGeneric(const float *taps, const float *re, const float *im, int n, float &outRe, float &outIm);
DotRealTapsFn dotRealTapsAvx2();

// Two windows (re, im) and (re2, im2) under the same taps at once; each
// result equals, bit for bit, what the one-window version of the same build
// (portable or AVX2) gives for its window.
using DotRealTaps2Fn = void (*)(const float *taps, const float *re, const float *im, const float *re2, const float *im2,
                                int n, float &outRe, float &outIm, float &outRe2, float &outIm2);
DotRealTaps2Fn dotRealTaps2();
void dotRealTaps2Generic(const float *taps, const float *re, const float *im, const float *re2, const float *im2, int n,
                         float &outRe, float &outIm, float &outRe2, float &outIm2);
DotRealTaps2Fn dotRealTaps2Avx2();

} // namespace bc::dsp
