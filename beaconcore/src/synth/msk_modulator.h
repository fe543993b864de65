// MskModulator: continuous-phase MSK producing complex baseband samples, the
// one modulator of the project: the simulated SDRplay receiver's stations,
// the signal generator (tools/dgpsgen) and the demodulator's test source all
// transmit through it.  Built as its own static library (beaconcore_synth),
// linked into libbeaconcore and by the tools; no part of the C interface.
//
// A bit 1 sends carrier + baud/4 Hz, a bit 0 carrier − baud/4 Hz; the phase
// moves by exactly ±pi/2 per bit and never jumps.  Bit edges fall at exact
// (fractional) sample positions: within the sample that straddles an edge
// the phase advance is split between the two frequencies.  The modulator
// keeps its state between calls, so a stream may be produced in any chunks.
// Owned by one caller; not thread-safe.  Uses a phase accumulator of
// 2^-64 cycle and a sine table (phase error below 4e-4 rad, spurs below
// -66 dBc) instead of per-sample sin/cos.
#pragma once

#include <complex>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

namespace bc {

class MskModulator {
public:
    // sampleRate: samples per second of the output (> 0);
    // baud: bits per second (100 or 200 for beacons, any > 0 works);
    // offsetHz: carrier frequency in the baseband (|offsetHz| < sampleRate/2);
    // phaseRad: carrier phase at the first sample;
    // bitPhase: position in bits of the first sample before the first bit edge,
    //   0 <= bitPhase < 1 (0 = the first bit starts exactly at sample 0).
    MskModulator(double sampleRate, double baud, double offsetHz, double phaseRad = 0.0, double bitPhase = 0.0);

    // Queues bits (0/1) to be sent after those already queued.
    void pushBits(const uint8_t *bits, size_t n);
    void pushBits(const std::vector<uint8_t> &bits) { pushBits(bits.data(), bits.size()); }
    size_t queuedBits() const { return queue_.size(); }

    // Adds amplitude * s[k] to out[k] for k < n (out is not cleared).  When the
    // queue runs dry, idle bits (alternating 1,0) are sent.  Returns n.
    size_t modulateAdd(std::complex<float> *out, size_t n, float amplitude = 1.0f);
    // Same with a complex gain (amplitude and phase, e.g. a fading channel).
    size_t modulateAdd(std::complex<float> *out, size_t n, std::complex<float> gain);

    // Same, writing (not adding) into out.
    size_t modulate(std::complex<float> *out, size_t n, float amplitude = 1.0f);

    // Current phase in radians (mod 2 pi) of the next sample to be produced.
    double phase() const;
    // Bits sent so far, counting the current one as started (includes idle bits).
    uint64_t bitsStarted() const { return bitsStarted_; }
    // Position within the current bit (0..1) of the next sample.
    double bitPosition() const { return bitPos_; }

    void setOffsetHz(double offsetHz);
    double sampleRate() const { return rate_; }
    double baud() const { return baud_; }

private:
    int nextBit();
    template<bool Add>
    size_t run(std::complex<float> *out, size_t n, std::complex<float> gain);
    double rate_, baud_, offsetHz_;
    double samplesPerBit_;
    double bitPhase0_;    // bits already elapsed of bit 0 at sample 0
    uint64_t sample_ = 0; // index of the next sample
    uint64_t phaseAcc_;   // cycles * 2^64
    uint64_t incCarrier_; // carrier advance per sample (two's complement)
    uint64_t incDev_;     // deviation advance per sample (baud/4)
    double bitPos_;       // position within the current bit, 0..1
    int currentBit_ = 0;
    int idleToggle_ = 1;
    uint64_t bitsStarted_ = 0;
    std::deque<uint8_t> queue_;
};

// Shared sine/cosine table used by the modulator (2^13 entries).
const std::complex<float> *mskSineTable();
constexpr int kMskTableBits = 13;

} // namespace bc
