// FractionalResampler: changes a complex stream from any rate to another
// (ratio need not be rational) with a windowed-sinc low-pass, polyphase with
// 64 sub-sample phases.  Output sample m lies at input position m * ratio
// (ratio = input rate / output rate), with no delay: the filter is centred
// on that position, and the output is produced once the samples after it
// have arrived.
//
// A pure kernel owned by one demodulator; one thread at a time.
#pragma once

#include <complex>
#include <cstdint>
#include <vector>

namespace bc::dsp {

class FractionalResampler {
public:
    // inRateHz, outRateHz > 0; cutoffHz: -6 dB edge of the low-pass (Hz);
    // transitionHz: width of the transition band (Hz).
    FractionalResampler(double inRateHz, double outRateHz, double cutoffHz, double transitionHz);
    void reset();

    // Pushes one input sample; calls out(y, m) for every output sample m
    // that became computable.
    template <class F>
    void push(std::complex<float> x, F &&out)
    {
        const std::size_t w = static_cast<std::size_t>(nIn_) & mask_;
        re_[w] = re_[w + ring_] = x.real();
        im_[w] = im_[w + ring_] = x.imag();
        ++nIn_;
        while (nextPos_ + static_cast<double>(half_) <= static_cast<double>(nIn_ - 1)) {
            out(compute(nextPos_), nOut_);
            ++nOut_;
            nextPos_ = static_cast<double>(nOut_) * ratio_;
        }
    }

    double ratio() const { return ratio_; }
    int taps() const { return 2 * half_; }
    int64_t inputCount() const { return nIn_; }

private:
    std::complex<float> compute(double pos) const;

    double ratio_;
    int half_;      // taps on each side
    int stride_;    // 2 * half_ rounded up to a multiple of 8 (zeros after)
    std::size_t ring_, mask_;
    static constexpr int kPhases = 64;
    std::vector<float> coef_;                // [phase][stride_]
    void (*dot_)(const float *, const float *, const float *, int, float &, float &);
    std::vector<float> re_, im_;             // ring stored twice
    int64_t nIn_ = 0, nOut_ = 0;
    double nextPos_ = 0.0;
};

} // namespace bc::dsp
