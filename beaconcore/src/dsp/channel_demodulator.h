// ChannelDemodulator: one beacon channel at one baud and one search offset.
// Takes the channel's complex baseband (DC = the channel's nominal frequency,
// already band-limited by the channel bank to about +/-400 Hz) and delivers
// every RTCM SC-104 message whose words pass parity to a MessageSink.
//
// A pure kernel: no threads, clocks or globals.  Owned by whoever runs the
// channel (the band runner, the audio decoder, tests); process() is called
// from one thread at a time with the stream in order, in chunks of any size.
#pragma once

#include "base/message.h"

#include <complex>
#include <cstddef>
#include <memory>

namespace bc {

class ChannelDemodulator {
public:
    // inputRateHz: complex samples per second of the channel stream, 1000..8000
    //              (need not be a multiple of the baud).
    // baud:        100 or 200.
    // channelKHz:  nominal channel, reported in every message.
    // offsetHz:    search offset; the demodulator listens at channel + offset.
    ChannelDemodulator(double inputRateHz, int baud, double channelKHz, double offsetHz);
    ~ChannelDemodulator();
    ChannelDemodulator(ChannelDemodulator &&) noexcept;
    ChannelDemodulator &operator=(ChannelDemodulator &&) noexcept;

    // x: n samples continuing the stream; t0: Unix time of x[0] (from the stream).
    void process(const std::complex<float> *x, std::size_t n, double t0, MessageSink &sink);
    // Forget all state (carrier, timing, word sync); the next sample starts afresh.
    void reset();
    // The stream's real samples end at input position endSample (samples of
    // this demodulator's input since reset(), fractional).  What process()
    // gets after this is the filters' tail: symbols whose boundary lies more
    // than half a bit past it are not words of the stream, so a frame counts
    // only when every one of its bits was received.  Cleared by reset().
    void endStream(double endSample);

    // Soft repair of words that fail parity: flip at most this many weak
    // symbols per word (0 = strict parity, 1 or 2).
    static constexpr int kDefaultRepairFlips = 1;
    void setSoftRepair(int maxFlipsPerWord);
    // Carrier frequency the demodulator tracks, Hz relative to channel + offset.
    double trackedCarrierHz() const;
    // Diagnostics and benchmarks: also hand every soft symbol (sign =
    // decision, |c| about 1 for a clean signal times its amplitude) with the
    // stream time of its bit boundary to tap.  Null to stop.
    class SymbolTap {
    public:
        virtual ~SymbolTap() = default;
        virtual void onSymbol(float c, double time) = 0;
    };
    void setSymbolTap(SymbolTap *tap);

    int baud() const;
    double channelKHz() const;
    double offsetHz() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace bc
