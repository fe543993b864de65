// AudioChannelDecoder: the AudioDecoder of the library.  USB audio of a
// receiver tuned to tunedKHz (44100 samples/s, 16-bit mono) holds channel h
// at audio frequency (h - tuned) x 1000 Hz; one ChannelBank brings every
// set-up channel to DC at about 2.7 kS/s and feeds that channel's
// demodulators (the bauds the caller set up, search offset 0).
//
// Owned by the audio pipeline; every call comes from its one thread, and the
// demodulators run on that thread too (a few channels of audio are cheap).
#pragma once

#include "pipeline/audio_decoder.h"
#include "pipeline/band_decoder.h"

#include <memory>

namespace bc {

class AudioChannelDecoder : public AudioDecoder {
public:
    static constexpr double kRateHz = 44100.0;

    AudioChannelDecoder(MessageSink &sink, ChannelKernelFactory factory);
    ~AudioChannelDecoder() override;

    void clearChannels() override;
    // Channels whose audio frequency lies outside 0..21000 Hz are ignored;
    // a repeated (baud, channel) pair adds nothing.
    void addChannel(int baud, double tunedKHz, double channelKHz) override;
    void process(const int16_t *samples, std::size_t n, double t0) override;
    void flush() override;

    std::size_t demodulatorCount() const;
    double channelRateHz() const; // 0 before the first process()

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace bc
