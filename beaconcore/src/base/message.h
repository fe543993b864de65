// DecodedMessage: one RTCM SC-104 message whose words all passed parity, as a
// demodulator delivers it; MessageSink: where demodulators deliver them.
//
// This is the seam between the signal path (channel bank, MSK demodulators,
// word sync) and the bookkeeping (checks, matching, counting).  Sinks may be
// called from any worker thread and must be thread-safe.
#pragma once

#include <cstdint>

namespace bc {

struct DecodedMessage {
    double channelKHz = 0.0; // nominal channel of the demodulator, kHz (0.5 kHz grid)
    double offsetHz = 0.0;   // search offset of the demodulator that decoded it, Hz
    int baud = 0;            // 100 or 200
    int stationId = 0;       // 10-bit station ID of the header
    int type = 0;            // 6-bit message type
    int zcount = 0;          // 13-bit modified Z-count, units of 0.6 s (0..5999)
    int sequence = 0;        // 3-bit sequence number
    int length = 0;          // number of data words (N)
    int health = 0;          // 3-bit station health
    double time = 0.0;       // stream time of the first preamble bit, Unix seconds
    float quality = 0.0f;    // demodulator's soft confidence, 0..1 (informational)
};

class MessageSink {
public:
    virtual ~MessageSink() = default;
    virtual void onMessage(const DecodedMessage &msg) = 0;
};

} // namespace bc
