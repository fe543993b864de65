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

    // Takes n input samples and appends to out every output sample that
    // became computable (output m once input m * ratio + taps() / 2 is in).
    void process(const std::complex<float> *x, std::size_t n, std::vector<std::complex<float>> &out);

    double ratio() const { return ratio_; }
    int taps() const { return 2 * half_; }
    int64_t inputCount() const { return nIn_; }

private:
    double ratio_;
    int half_;   // taps on each side
    int stride_; // 2 * half_ rounded up to a multiple of 8 (zeros after)
    static constexpr int kPhases = 64;
    std::vector<float> coef_; // [phase][stride_]
    void (*dot_)(const float *, const float *, const float *, int, float &, float &);
    // Inputs base_ .. nIn_ - 1 side by side (then stride_ zeros): each
    // output's taps are one contiguous run.
    std::vector<float> re_, im_;
    int64_t base_ = 0;
    int64_t nIn_ = 0, nOut_ = 0;
    double nextPos_ = 0.0;
};

} // namespace bc::dsp
