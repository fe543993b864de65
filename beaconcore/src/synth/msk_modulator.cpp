/*
 * Produces MSK samples by advancing a 64-bit phase accumulator once per sample and looking its top
 * bits up in a shared sine table. run() writes stretches of samples between bit edges at one fixed
 * increment, then handles the single sample whose interval crosses one or more edges by splitting
 * that sample's deviation advance among the bits it covers. New bits come from the queue through
 * nextBit(), or from idle alternation once the queue is empty. All phase and bit state lives in
 * the object, so a stream can be produced over many calls of any size.
 */
#include "synth/msk_modulator.h"

#include <cmath>

namespace bc {
namespace {

constexpr double kTwo64 = 18446744073709551616.0;

// Scales cycles to accumulator units, 2^64 per cycle, and wraps negative values to two's
// complement; for example, -0.25 cycles becomes 0xC000000000000000.
uint64_t cyclesToAcc(double cycles)
{
    // Reduce to [-0.5, 0.5) first so the conversion stays in range.
    cycles -= std::floor(cycles + 0.5);
    // Rounding at 2^63 per cycle and then doubling keeps llround inside the int64 range even for
    // an input of exactly -0.5.
    return static_cast<uint64_t>(static_cast<int64_t>(std::llround(cycles * kTwo64 / 2.0))) * 2u;
}

struct SineTable {
    std::complex<float> v[1 << kMskTableBits];
    SineTable()
    {
        const int n = 1 << kMskTableBits;
        for (int i = 0; i < n; ++i) {
            // Centre of each phase bin, so the largest error is half a bin.
            double ph = 2.0 * M_PI * (i + 0.5) / n;
            v[i] = {static_cast<float>(std::cos(ph)), static_cast<float>(std::sin(ph))};
        }
    }
};

// The top kMskTableBits bits of the accumulator index the table; with 13 bits, a quarter cycle
// (2^62) maps to index 2^62 >> 51 = 2048.
constexpr int kShift = 64 - kMskTableBits;

} // namespace

const std::complex<float> *mskSineTable()
{
    static const SineTable t;
    return t.v;
}

MskModulator::MskModulator(double sampleRate, double baud, double offsetHz, double phaseRad, double bitPhase)
    : rate_(sampleRate), baud_(baud), offsetHz_(offsetHz)
{
    samplesPerBit_ = sampleRate / baud;
    // Only the fractional part is kept, so a bitPhase of 1.25 behaves like 0.25.
    bitPhase0_ = bitPhase - std::floor(bitPhase);
    bitPos_ = bitPhase0_;
    phaseAcc_ = cyclesToAcc(phaseRad / (2.0 * M_PI));
    incCarrier_ = cyclesToAcc(offsetHz / sampleRate);
    incDev_ = cyclesToAcc(baud / 4.0 / sampleRate);
    // Builds the static table here, so the first run() does not pay for it.
    mskSineTable();
}

void MskModulator::setOffsetHz(double offsetHz)
{
    offsetHz_ = offsetHz;
    incCarrier_ = cyclesToAcc(offsetHz / rate_);
}

void MskModulator::pushBits(const uint8_t *bits, size_t n)
{
    for (size_t i = 0; i < n; ++i)
        queue_.push_back(bits[i] ? 1 : 0);
}

int MskModulator::nextBit()
{
    ++bitsStarted_;
    if (!queue_.empty()) {
        int b = queue_.front();
        queue_.pop_front();
        return b;
    }
    // idleToggle_ starts at 1, so the idle bits come out as 1, 0, 1, 0 and so on.
    idleToggle_ ^= 1;
    return idleToggle_ ^ 1;
}

double MskModulator::phase() const { return 2.0 * M_PI * (static_cast<double>(phaseAcc_) / kTwo64); }

template<bool Add>
size_t MskModulator::run(std::complex<float> *out, size_t n, std::complex<float> gain)
{
    const std::complex<float> *tab = mskSineTable();
    // Loads bit 0 on the first call, which sets bitsStarted_ to 1 so the edge formula below points
    // at the end of bit 0.
    if (bitsStarted_ == 0)
        currentBit_ = nextBit();
    size_t done = 0;
    while (done < n) {
        // The current bit (number bitsStarted_-1) ends at this sample position.
        double edge = (static_cast<double>(bitsStarted_) - bitPhase0_) * samplesPerBit_;
        double avail = std::floor(edge) - static_cast<double>(sample_);
        size_t full = avail > 0 ? static_cast<size_t>(avail) : 0;
        if (full > n - done)
            full = n - done;
        const uint64_t inc = currentBit_ ? incCarrier_ + incDev_ : incCarrier_ - incDev_;
        uint64_t ph = phaseAcc_;
        std::complex<float> *o = out + done;
        for (size_t k = 0; k < full; ++k) {
            // inc * k wraps modulo 2^64, which is exactly a whole-cycle phase wrap.
            const std::complex<float> s = tab[(ph + inc * k) >> kShift];
            if (Add)
                o[k] += gain * s;
            else
                o[k] = gain * s;
        }
        phaseAcc_ = ph + inc * full;
        sample_ += full;
        done += full;
        if (done == n)
            break;
        // Sample whose following interval straddles one or more bit edges.
        const std::complex<float> s = tab[phaseAcc_ >> kShift];
        if (Add)
            out[done] += gain * s;
        else
            out[done] = gain * s;
        double from = static_cast<double>(sample_), to = from + 1.0;
        double adv = 0.0; // deviation advance in units of incDev_
        // adv adds up the signed fractions of the sample spent in each bit; with an edge at 15.4
        // from a 1 to a 0, adv = 0.4 - 0.6 = -0.2.
        while (edge <= to) {
            adv += (currentBit_ ? 1.0 : -1.0) * (edge - from);
            from = edge;
            currentBit_ = nextBit();
            edge = (static_cast<double>(bitsStarted_) - bitPhase0_) * samplesPerBit_;
        }
        adv += (currentBit_ ? 1.0 : -1.0) * (to - from);
        const double devCycles = adv * (baud_ / 4.0 / rate_);
        phaseAcc_ += incCarrier_ + cyclesToAcc(devCycles);
        ++sample_;
        ++done;
    }
    // bitsStarted_ - 1 is the number of the current bit.
    double startOfBit = (static_cast<double>(bitsStarted_ - 1) - bitPhase0_) * samplesPerBit_;
    bitPos_ = (static_cast<double>(sample_) - startOfBit) / samplesPerBit_;
    return n;
}

size_t MskModulator::modulateAdd(std::complex<float> *out, size_t n, float amplitude)
{
    return run<true>(out, n, {amplitude, 0.0f});
}

size_t MskModulator::modulateAdd(std::complex<float> *out, size_t n, std::complex<float> gain)
{
    return run<true>(out, n, gain);
}

size_t MskModulator::modulate(std::complex<float> *out, size_t n, float amplitude)
{
    return run<false>(out, n, {amplitude, 0.0f});
}

} // namespace bc
