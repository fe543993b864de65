// BandDecoder: the WidebandDecoder of the library.  Turns the I/Q stream into
// every channel of the plan with one ChannelBank and runs each channel's
// demodulators (100 and 200 baud at every search offset) on a pool of worker
// threads: channels in parallel, time in order within a channel.
//
// Owned by the I/Q pipeline; configure/process/flush come from its single
// feeder thread.  process() channelises on the calling thread and hands the
// channel outputs to the pool in batches of about half a second, so the next
// block is channelised while the previous batch is demodulated; at most one
// batch is in flight (bounded memory).  flush() waits for everything.
//
// The pool has std::thread::hardware_concurrency() workers unless the
// environment variable BEACONCORE_THREADS gives another count (benchmarks).
#pragma once

#include "pipeline/wideband_decoder.h"

#include <complex>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace bc {

// One demodulator of a channel stream, as the runner sees it.
class ChannelKernel {
public:
    virtual ~ChannelKernel() = default;
    virtual void process(const std::complex<float> *x, std::size_t n, double t0, MessageSink &sink) = 0;
    // Forget all state; the next sample starts a new stream.
    virtual void reset() = 0;
    // The real samples end at position endSample of this kernel's input
    // (since reset, fractional); what follows is the filters' tail, whose
    // frames are not the stream's.
    virtual void endStream(double endSample) { (void)endSample; }
};

// Makes the demodulator for one channel, baud and search offset; the channel
// stream has rateHz complex samples per second.
using ChannelKernelFactory =
    std::function<std::unique_ptr<ChannelKernel>(double rateHz, int baud, double channelKHz, double offsetHz)>;

// The library's demodulator (ChannelDemodulator) behind the runner's seam.
std::unique_ptr<ChannelKernel> makeDemodulatorKernel(double rateHz, int baud, double channelKHz, double offsetHz);

// The channels of the plan: 283.0..325.0 kHz on the 1 kHz grid, plus the
// x.5 channels when band.halfKHz, that lie inside the stream's band with room
// for the channel filter.  Ascending, kHz.
std::vector<double> planChannels(const BandRequest &band);

// Channel rate the runner asks of its bank (the lowest the bank offers: the
// demodulators cost about in proportion to it).
constexpr double kBandChannelRateWishHz = 1000.0;

// Worker count: BEACONCORE_THREADS when set to 1..256, else the hardware's.
int bandWorkerCount();

class BandDecoder : public WidebandDecoder {
public:
    BandDecoder(MessageSink &sink, ChannelKernelFactory factory, int workers = bandWorkerCount());
    ~BandDecoder() override;

    void configure(const BandRequest &band, const StepPlan &steps) override;
    void process(const std::complex<float> *x, std::size_t n, double t0) override;
    void flush() override;
    // Mixes 16-bit samples as they are: always true.
    bool processInt16(const std::int16_t *x, std::size_t n, double t0) override;

    // For tests and the benchmark.
    std::size_t channelCount() const;
    std::size_t demodulatorCount() const;
    double channelRateHz() const;
    int workerCount() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace bc
