// AudioDecoder: decodes USB audio (44100 samples/s, 16-bit mono) of a receiver
// tuned to tunedKHz, on the audio channels that the caller sets up.
//
// Owned by the audio pipeline; every call comes from one thread at a time.
#pragma once

#include "base/message.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace bc {

class AudioDecoder {
public:
    virtual ~AudioDecoder() = default;
    virtual void clearChannels() = 0;
    // One demodulator for channelKHz at baud; audio frequency = channel - tuned.
    virtual void addChannel(int baud, double tunedKHz, double channelKHz) = 0;
    // samples continue the stream; t0 = Unix time of samples[0].
    virtual void process(const int16_t *samples, std::size_t n, double t0) = 0;
    virtual void flush() = 0;
};

std::unique_ptr<AudioDecoder> makeAudioDecoder(MessageSink &sink);

} // namespace bc
