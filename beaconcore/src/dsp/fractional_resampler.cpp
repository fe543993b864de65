/*
 * Builds a table of 65 windowed-sinc filters, one per sub-sample phase, each scaled to unit gain
 * at DC, and runs them over a growing buffer that holds real and imaginary parts separately.
 * process() appends the inputs and emits every output whose taps have all arrived. Each output
 * uses the table row nearest its fractional position and one dot product over a contiguous run of
 * samples. It then drops the inputs that no later output needs. Output positions are the output
 * count times the ratio, so rounding error does not build up.
 */
#include "dsp/fractional_resampler.h"

#include "dsp/simd_dot.h"

#include <algorithm>
#include <cmath>

namespace bc::dsp {

FractionalResampler::FractionalResampler(double inRateHz, double outRateHz, double cutoffHz, double transitionHz)
    : ratio_(inRateHz / outRateHz), dot_(dotRealTaps())
{
    // Hamming window: transition about 3.3 / N of the input rate.
    const double n = 3.3 * inRateHz / std::max(1.0, transitionHz);
    // Example: an 8000 Hz input with a 400 Hz transition gives n = 66, so half_ = 33 and there are
    // 66 taps.
    half_ = std::clamp(static_cast<int>(std::ceil(n / 2.0)), 2, 256);
    // 66 taps round up to 72; the extra coefficients stay zero, so the dot kernel always sees a
    // multiple of 8.
    stride_ = (2 * half_ + 7) / 8 * 8;
    const double fc = std::min(cutoffHz, 0.49 * inRateHz) / inRateHz; // cycles/input sample
    const int taps = 2 * half_;
    coef_.assign(static_cast<std::size_t>(kPhases + 1) * stride_, 0.0f);
    for (int p = 0; p <= kPhases; ++p) {
        const double frac = static_cast<double>(p) / kPhases;
        double sum = 0.0;
        std::vector<double> h(static_cast<std::size_t>(taps));
        for (int i = 0; i < taps; ++i) {
            const double x = (-half_ + 1 + i) - frac; // sample position minus output position
            const double sx = 2.0 * fc * x;
            const double sinc = std::fabs(sx) < 1e-12 ? 1.0 : std::sin(M_PI * sx) / (M_PI * sx);
            // The window is zero where |x| >= half_. Row 64 is therefore row 0 moved one input
            // later, which is the row that rounding picks when the fraction is close to 1.
            const double win = std::fabs(x) >= half_ ? 0.0 : 0.54 + 0.46 * std::cos(M_PI * x / half_);
            h[static_cast<std::size_t>(i)] = sinc * win;
            sum += h[static_cast<std::size_t>(i)];
        }
        for (int i = 0; i < taps; ++i)
            coef_[static_cast<std::size_t>(p) * stride_ + i] = static_cast<float>(h[static_cast<std::size_t>(i)] / sum);
    }
    reset();
}

void FractionalResampler::reset()
{
    // The stream starts after zeros: half_ of them feed the first outputs.
    re_.assign(static_cast<std::size_t>(2 * stride_), 0.0f);
    im_.assign(re_.size(), 0.0f);
    // Buffer index 0 is input -stride_, so zero history covers output 0's first tap at -half_ + 1.
    base_ = -stride_;
    nIn_ = nOut_ = 0;
    nextPos_ = 0.0;
}

void FractionalResampler::process(const std::complex<float> *x, std::size_t n, std::vector<std::complex<float>> &out)
{
    const std::size_t used = static_cast<std::size_t>(nIn_ - base_);
    re_.resize(used + n + static_cast<std::size_t>(stride_));
    im_.resize(re_.size());
    float *pr = re_.data() + used, *pi = im_.data() + used;
    for (std::size_t i = 0; i < n; ++i) {
        pr[i] = x[i].real();
        pi[i] = x[i].imag();
    }
    // Past the last input the taps are zero; keep what they meet finite.
    std::fill(re_.begin() + static_cast<std::ptrdiff_t>(used + n), re_.end(), 0.0f);
    std::fill(im_.begin() + static_cast<std::ptrdiff_t>(used + n), im_.end(), 0.0f);
    nIn_ += static_cast<int64_t>(n);
    // The output at nextPos_ needs inputs up to floor(nextPos_) + half_. With ratio 20 and half_
    // 33, output 0 waits for 34 inputs and output 1 (position 20) waits for 54.
    while (nextPos_ + static_cast<double>(half_) <= static_cast<double>(nIn_ - 1)) {
        const double fl = std::floor(nextPos_);
        // A fraction of 0.995 rounds to p = 64, which is the frac = 1 row at the same fl.
        const int p = static_cast<int>((nextPos_ - fl) * kPhases + 0.5); // 0..kPhases
        const float *c = &coef_[static_cast<std::size_t>(p) * stride_];
        // The dot product reads stride_ floats from here, and the trailing zeros keep that read
        // inside the buffer.
        const std::size_t o = static_cast<std::size_t>(static_cast<int64_t>(fl) - half_ + 1 - base_);
        float yr, yi;
        dot_(c, &re_[o], &im_[o], stride_, yr, yi);
        out.emplace_back(yr, yi);
        ++nOut_;
        nextPos_ = static_cast<double>(nOut_) * ratio_;
    }
    // Keep from the first input the next output needs.
    const int64_t first = static_cast<int64_t>(std::floor(nextPos_)) - half_ + 1;
    if (first > base_) {
        // Capped at nIn_: when the next output lies beyond the received inputs, at most everything
        // held is dropped.
        const std::size_t drop = static_cast<std::size_t>(std::min(first, nIn_) - base_);
        const std::size_t keep = static_cast<std::size_t>(nIn_ - base_) - drop;
        std::copy(re_.begin() + static_cast<std::ptrdiff_t>(drop),
                  re_.begin() + static_cast<std::ptrdiff_t>(drop + keep), re_.begin());
        std::copy(im_.begin() + static_cast<std::ptrdiff_t>(drop),
                  im_.begin() + static_cast<std::ptrdiff_t>(drop + keep), im_.begin());
        re_.resize(keep);
        im_.resize(keep);
        base_ += static_cast<int64_t>(drop);
    }
}

} // namespace bc::dsp
