// ChannelBank: turns one wideband complex stream into many narrow channel
// streams at once.  A front end mixes the beacon band to the middle and
// decimates it with one polyphase low-pass (only when the stream is much
// wider than the band), then an overlap-save FFT bank picks every channel:
// one forward FFT per block, and per channel the bins around it times the
// channel filter's response and a small inverse FFT, which yields the
// channel decimated to outputRateHz().  The residual between a channel and
// its nearest bin is rotated out of the narrow output, with the phase kept
// continuous from block to block, so every channel is centred exactly.
//
// A pure kernel: no threads or clocks of its own.  Owned by one runner;
// process() is called from one thread at a time with the stream in order, in
// chunks of any size.  The runner may lend it a parallel-for: the front end
// then cuts a long chunk into time slices (each slice mixes its own stretch
// of input plus the filter's history and computes its own outputs), which
// gives, bit for bit, what one thread gives.  FFTW plans are made in the
// constructor under fftwPlanLock().
#pragma once

#include <complex>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace bc {

struct ChannelBankConfig {
    double inputRateHz = 0.0;      // complex samples per second of the wideband stream
    std::vector<double> channelHz; // channel centres relative to the stream's DC, Hz
    double passHz = 300.0;         // channel filter flat to +/-passHz
    double stopHz = 500.0;         // and down by stopDb from +/-stopHz on
    double stopDb = 74.0;
    double targetOutputRateHz = 2500.0; // wished channel rate; the bank picks 1000..4000 S/s
};

class ChannelBank {
public:
    explicit ChannelBank(const ChannelBankConfig &config);
    ~ChannelBank();
    ChannelBank(const ChannelBank &) = delete;
    ChannelBank &operator=(const ChannelBank &) = delete;

    std::size_t channelCount() const;
    // Complex samples per second of every channel output.
    double outputRateHz() const;
    // Wideband samples per channel output sample.
    long decimation() const;
    // Channel output sample m (counted from the first sample fed) stands for
    // wideband sample m * decimation() - delaySamples().
    double delaySamples() const;
    // Zero samples to feed after the last real one so that its channel output
    // is out (used when flushing).
    std::size_t tailSamples() const;
    // Channel outputs produced since construction or reset().
    std::uint64_t outputCount() const;

    // Appends each channel's new output samples to out[c]; out is resized to
    // channelCount() when needed.  All channels grow by the same count.
    void process(const std::complex<float> *x, std::size_t n, std::vector<std::vector<std::complex<float>>> &out);
    // The same from interleaved 16-bit I/Q (full scale 32768), without a
    // float copy of the stream; outputs equal those of process() on the
    // samples divided by 32768.
    void processInt16(const std::int16_t *x, std::size_t n, std::vector<std::vector<std::complex<float>>> &out);
    // Back to the state of a new bank (history zero, counters 0).
    void reset();

    // Runs task(0) .. task(count - 1), on any threads, and returns when all
    // have run.  Given to setParallel() by a runner with a thread pool.
    using ParallelFor = std::function<void(std::size_t count, const std::function<void(std::size_t)> &task)>;
    // Lets the front end cut chunks into up to `slices` time slices run by
    // `run` (slices <= 1 or no run: everything on the calling thread).
    void setParallel(ParallelFor run, int slices);

    // Design figures, for tests and the benchmark.
    int frontDecimation() const; // R of the front end (1 = no front end)
    int frontTaps() const;
    int fftSize() const;    // N of the bank's forward FFT
    int narrowSize() const; // size of each channel's inverse FFT

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

// The front end's 16-bit mixer, (pr, pi) = x * (mr, mi) with x interleaved
// I/Q: the portable version and the AVX2 one (null where not built or not
// supported), for tests that hold them against each other.
using BankMixInt16Fn = void (*)(const std::int16_t *x, const float *mr, const float *mi, float *pr, float *pi,
                                std::size_t n);
void bankMixInt16Generic(const std::int16_t *x, const float *mr, const float *mi, float *pr, float *pi, std::size_t n);
BankMixInt16Fn bankMixInt16Avx2();

} // namespace bc
