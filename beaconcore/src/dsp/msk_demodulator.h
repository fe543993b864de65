// MskDemodulator: coherent MSK detection at exactly kSamplesPerBit (4)
// samples per bit.
//
// MSK is treated as offset QPSK with half-sine pulses: the complex envelope
// at bit boundary k is j^k c[k] with c[k] = +-1, and the bit sent between
// boundaries k and k+1 is c[k] c[k+1].  The demodulator delivers the soft
// c[k] (half-sine matched filter, carrier-coherent) with the boundary time.
//
// Carrier and bit timing come from the squared signal, which carries two
// spectral lines at 2 f_c +- baud/2 whose phases are 2 theta +- pi t / T.
// Two second-order loops track the common part (carrier phase theta) and
// the difference (timing phase) of those lines; a 512-point FFT of the
// squared signal, integrated over about 128 bits, finds the line pair
// within +-maxOffsetHz and re-seeds the carrier frequency whenever the loop
// has wandered from it, so no search steps are needed.  The loops keep their
// phases unwrapped, so the only ambiguity left is the sign of all c[k],
// which the bits c[k] c[k+1] do not see.
//
// A pure kernel owned by one ChannelDemodulator; one thread at a time.
#pragma once

#include <complex>
#include <cstdint>
#include <vector>

namespace bc::dsp {

class MskDemodulator {
public:
    static constexpr int kSamplesPerBit = 4;
    static constexpr int kMfTaps = 2 * kSamplesPerBit;        // half-sine spans two bits
    static constexpr int kAcqDecimation = kSamplesPerBit / 4; // squared signal at 4 per bit

    // baud: bits/s (sample rate is kSamplesPerBit * baud); maxOffsetHz:
    // carrier search range (Hz, both sides).
    explicit MskDemodulator(double baud, double maxOffsetHz = 40.0);
    void reset();

    // Pushes sample n (consecutive from 0 after reset); calls
    // sym(c, tk) for every finished symbol, tk = boundary position in
    // samples of this stream (fractional).
    template<class F>
    void push(std::complex<float> y, F &&sym);

    // Carrier frequency the loop currently tracks (Hz) and whether the FFT
    // sees a line pair.
    double carrierHz() const;
    bool linesSeen() const { return linesSeen_; }

private:
    void loopStep(std::complex<float> y);
    void acquisition();
    float matchedFilter(double tk, int64_t k) const;

    double baud_, fs_, maxOffsetHz_;
    const std::complex<float> *tab_;
    // Loops (per sample).
    uint32_t theta_ = 0;                       // carrier phase, cycles * 2^32
    double wc_ = 0.0;                          // carrier frequency, cycles/sample
    double psi_ = 0.0;                         // position within the bit, 0..1
    double wt_ = 0.0;                          // bits per sample
    int64_t k_ = 0;                            // boundary index of the next crossing
    double kpc_[2], kic_[2], kpt_[2], kit_[2]; // [0] tracking, [1] acquiring
    int64_t wideUntil_ = 0;                    // sample index until which the wide gains apply
    float amp_ = 0.0f, pow_ = 0.0f;
    // Derotated samples for the matched filter.
    static constexpr int kRing = 64;
    std::complex<float> z_[kRing];
    int64_t n_ = 0;
    struct Pending {
        double tk;
        int64_t k;
    };
    Pending pend_[8];
    int npend_ = 0;
    std::vector<float> mfw_; // [65][kMfTaps] half-sine weights per fraction
    // Acquisition.
    static constexpr int kFft = 512;
    std::vector<std::complex<float>> acqBuf_, acqWork_;
    std::vector<float> spec_;
    void *plan_ = nullptr; // shared FFTW plan of kFft points
    std::vector<float> hann_;
    int acqFill_ = 0;
    std::complex<float> acqPair_ = {0, 0};
    int blocks_ = 0;
    bool linesSeen_ = false;
};

template<class F>
void MskDemodulator::push(std::complex<float> y, F &&sym)
{
    const double psiBefore = psi_;
    z_[n_ & (kRing - 1)] = y * std::conj(tab_[(theta_ + (1u << 19)) >> 20]);
    loopStep(y);
    // Boundary crossed between this sample and the next?
    if (psi_ >= 1.0) {
        const double step = psi_ - psiBefore;
        const double tk = static_cast<double>(n_) + (1.0 - psiBefore) / (step > 1e-9 ? step : 1e-9);
        psi_ -= 1.0;
        if (npend_ < 8)
            pend_[npend_++] = {tk, k_};
        ++k_;
    }
    // Matched filter needs samples up to floor(tk) + kSamplesPerBit.
    while (npend_ > 0 && static_cast<double>(n_) >= pend_[0].tk + kSamplesPerBit + 1.0) {
        sym(matchedFilter(pend_[0].tk, pend_[0].k), pend_[0].tk);
        for (int i = 1; i < npend_; ++i)
            pend_[i - 1] = pend_[i];
        --npend_;
    }
    ++n_;
    // Acquisition: squared signal at 4 samples per bit.
    acqPair_ += y * y;
    if (n_ % kAcqDecimation == 0) {
        acqBuf_[static_cast<std::size_t>(acqFill_++)] = acqPair_;
        acqPair_ = {0, 0};
        // Early looks at a quarter and half a block after reset, then
        // every full block.
        if (acqFill_ == kFft || (blocks_ == 0 && (acqFill_ == kFft / 4 || acqFill_ == kFft / 2))) {
            acquisition();
            if (acqFill_ == kFft)
                acqFill_ = 0;
        }
    }
}

} // namespace bc::dsp
