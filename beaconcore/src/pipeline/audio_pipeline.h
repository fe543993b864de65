// AudioPipeline: takes 16-bit mono audio (44100 samples/s) from the C
// interface, copies it into a bounded queue and returns; its feeder thread
// hands it, in order, to the AudioDecoder together with the channel set-up
// calls, so that a set-up always applies to the audio fed after it.
//
// Owned by the Engine.  Public calls come from the application's thread and,
// for feedAt() and pendingSeconds(), from the sound input's capture thread;
// they only queue work on the SerialWorker, which serialises them.  The
// decoder runs only on the feeder thread.  ready() is true while another second
// fits within kQueueSeconds; audio fed beyond that drops the oldest queued
// seconds (counted).
#pragma once

#include "pipeline/audio_decoder.h"
#include "pipeline/serial_worker.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace bc {

class AudioPipeline {
public:
    using Factory = std::function<std::unique_ptr<AudioDecoder>(MessageSink &)>;
    static constexpr double kSampleRate = 44100.0;
    static constexpr double kQueueSeconds = 4.0;
    static constexpr int32_t kMaxSamplesPerFeed = 60 * 44100; // larger feeds are cut

    AudioPipeline(MessageSink &sink, Factory factory);
    ~AudioPipeline();

    // Delivers what the old channels still hold, then removes them.
    void clearChannels();
    void addChannel(int baud, double tunedKHz, double channelKHz);
    bool ready() const;
    void feed(int32_t samples, const int16_t *block, int64_t unixSecond);
    // The same for live capture: t0 is the UTC time of block[0], with its fraction.
    void feedAt(std::size_t samples, const int16_t *block, double t0);
    // Seconds of audio queued or being decoded.
    double pendingSeconds() const { return m_worker.pendingWeight(); }
    // Decode everything fed and flush; returns when idle.
    void drain();
    // Decode everything fed so far, without a flush (a capture goes on feeding).
    void waitForFed() { m_worker.drain(); }

    bool idle() const { return m_worker.idle(); }
    uint64_t droppedBlocks() const { return m_worker.droppedJobs(); }

private:
    AudioDecoder *decoder(); // feeder thread only

    MessageSink &m_sink;
    Factory m_factory;
    std::unique_ptr<AudioDecoder> m_decoder;
    SerialWorker m_worker; // last: its thread stops before the members above go
};

} // namespace bc
