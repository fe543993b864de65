#include "dsp/fractional_resampler.h"

#include "dsp/simd_dot.h"

#include <algorithm>
#include <cmath>

namespace bc::dsp {

FractionalResampler::FractionalResampler(double inRateHz, double outRateHz, double cutoffHz,
                                         double transitionHz)
    : ratio_(inRateHz / outRateHz), dot_(dotRealTaps())
{
    // Hamming window: transition about 3.3 / N of the input rate.
    const double n = 3.3 * inRateHz / std::max(1.0, transitionHz);
    half_ = std::clamp(static_cast<int>(std::ceil(n / 2.0)), 2, 256);
    stride_ = (2 * half_ + 7) / 8 * 8;
    ring_ = 1;
    while (ring_ < static_cast<std::size_t>(stride_ + 4)) ring_ <<= 1;
    mask_ = ring_ - 1;
    re_.assign(2 * ring_, 0.0f);
    im_.assign(2 * ring_, 0.0f);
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
            const double win = std::fabs(x) >= half_ ? 0.0 : 0.54 + 0.46 * std::cos(M_PI * x / half_);
            h[static_cast<std::size_t>(i)] = sinc * win;
            sum += h[static_cast<std::size_t>(i)];
        }
        for (int i = 0; i < taps; ++i)
            coef_[static_cast<std::size_t>(p) * stride_ + i] = static_cast<float>(h[static_cast<std::size_t>(i)] / sum);
    }
}

void FractionalResampler::reset()
{
    std::fill(re_.begin(), re_.end(), 0.0f);
    std::fill(im_.begin(), im_.end(), 0.0f);
    nIn_ = nOut_ = 0;
    nextPos_ = 0.0;
}

std::complex<float> FractionalResampler::compute(double pos) const
{
    const double fl = std::floor(pos);
    const int64_t n0 = static_cast<int64_t>(fl);
    const int p = static_cast<int>((pos - fl) * kPhases + 0.5); // 0..kPhases
    const float *c = &coef_[static_cast<std::size_t>(p) * stride_];
    const int64_t first = n0 - half_ + 1;
    // The ring is stored twice, so stride_ samples from any start are
    // contiguous; those past the last tap meet zero weights.
    const std::size_t o = static_cast<std::size_t>(first) & mask_;
    float re, im;
    dot_(c, &re_[o], &im_[o], stride_, re, im);
    return {re, im};
}

} // namespace bc::dsp
