// WidebandDecoder: turns a complex baseband I/Q stream covering part of the
// beacon band into decoded messages for every channel of the plan.
//
// Owned by the I/Q pipeline; configure/process/flush are called from the
// pipeline's single feeder thread, in stream order.  Implementations may use
// their own worker threads but must deliver every message of the samples
// given to process() to the sink before flush() returns.
#pragma once

#include "base/message.h"

#include <complex>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace bc {

struct BandRequest {
    bool halfKHz = false;  // decode the x.5 kHz channels too
    double centreHz = 0.0; // RF frequency of DC in the complex stream, Hz
    double rateHz = 0.0;   // complex samples per second
};

struct StepPlan {
    std::vector<int> offsetsHz{0}; // demodulator offsets around every channel, Hz
    int searchStep = 1;
};

class WidebandDecoder {
public:
    virtual ~WidebandDecoder() = default;
    // Replace the channel plan.  State of the previous plan is dropped.
    virtual void configure(const BandRequest &band, const StepPlan &steps) = 0;
    // x: n complex samples (full scale about 1.0) continuing the stream; t0 is
    // the Unix time of x[0] taken from the stream, never from the clock.
    virtual void process(const std::complex<float> *x, std::size_t n, double t0) = 0;
    // The same stream as interleaved 16-bit I/Q (full scale 32768), for a
    // decoder that reads such samples without a float copy of them.  False
    // when it does not (the default): the caller then converts and calls
    // process().  When true, it decodes as process() would the samples
    // divided by 32768.
    virtual bool processInt16(const std::int16_t *x, std::size_t n, double t0)
    {
        (void)x, (void)n, (void)t0;
        return false;
    }
    // Deliver everything still buffered; the next process() starts afresh.
    virtual void flush() = 0;
};

// The decoder used by the library; defined by the signal path.
std::unique_ptr<WidebandDecoder> makeWidebandDecoder(MessageSink &sink);

} // namespace bc
