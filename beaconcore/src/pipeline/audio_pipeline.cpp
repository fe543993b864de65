/*
 * Moves audio decoding onto a SerialWorker: channel changes, sample blocks and flushes are posted
 * as jobs and run in order, and the decoder is made by the factory on the first job that needs it.
 * Sample blocks are copied, capped, weighted by their duration and droppable; setup and flush jobs
 * weigh nothing and are never dropped.
 */
#include "pipeline/audio_pipeline.h"

#include <cmath>

namespace bc {

AudioPipeline::AudioPipeline(MessageSink &sink, Factory factory) : m_sink(sink), m_factory(std::move(factory)) {}

AudioPipeline::~AudioPipeline() = default;

// With no factory, or one that returns null, every job here does nothing.
AudioDecoder *AudioPipeline::decoder()
{
    if (!m_decoder && m_factory)
        m_decoder = m_factory(m_sink);
    return m_decoder.get();
}

void AudioPipeline::clearChannels()
{
    m_worker.post({[this] {
                       // Flushing first lets the demodulators finish the old stream before its
                       // channels go.
                       if (AudioDecoder *d = decoder()) {
                           d->flush();
                           d->clearChannels();
                       }
                   },
                   0.0, false});
}

void AudioPipeline::addChannel(int baud, double tunedKHz, double channelKHz)
{
    if (!std::isfinite(tunedKHz) || !std::isfinite(channelKHz))
        return;
    m_worker.post({[this, baud, tunedKHz, channelKHz] {
                       if (AudioDecoder *d = decoder())
                           d->addChannel(baud, tunedKHz, channelKHz);
                   },
                   0.0, false});
}

bool AudioPipeline::ready() const
{
    // Ready while one more second of audio still fits within kQueueSeconds plus the worker's
    // slack.
    return m_worker.pendingWeight() + 1.0 <= kQueueSeconds + SerialWorker::kWeightSlack;
}

void AudioPipeline::feed(int32_t samples, const int16_t *block, int64_t unixSecond)
{
    if (samples <= 0)
        return;
    feedAt(std::size_t(samples), block, double(unixSecond));
}

void AudioPipeline::feedAt(std::size_t samples, const int16_t *block, double t0)
{
    if (!block || samples == 0)
        return;
    // A larger block is cut to its first kMaxSamplesPerFeed samples; the rest is lost.
    const std::size_t n = samples > std::size_t(kMaxSamplesPerFeed) ? std::size_t(kMaxSamplesPerFeed) : samples;
    auto copy = std::make_shared<std::vector<int16_t>>(block, block + n);
    SerialWorker::Job job;
    job.run = [this, copy, t0] {
        if (AudioDecoder *d = decoder())
            d->process(copy->data(), copy->size(), t0);
    };
    job.weight = double(n) / kSampleRate;
    job.droppable = true;
    m_worker.post(std::move(job), kQueueSeconds);
}

void AudioPipeline::drain()
{
    m_worker.post({[this] {
                       // Uses m_decoder directly, so a drain never creates a decoder.
                       if (m_decoder)
                           m_decoder->flush();
                   },
                   0.0, false});
    m_worker.drain();
}

} // namespace bc
