#include "recording/AudioFeed.h"

#include "engine/BeaconCore.h"

#include <QIODevice>

AudioFeed::AudioFeed(AudioFeedHost &host, BeaconCore &core) : m_host(host), m_core(core) {}

void AudioFeed::tick()
{
    if (!running)
        return;
    BeaconCore &core = m_core;
    if (core.ready_for_more_data_audio_tasks() <= 0)
        return;
    QIODevice *stream = m_host.audioReadStream();
    if (!stream)
        return;

    if (stream->atEnd()) {
        endFile(*stream);
        return;
    }

    m_lastBlock = stream->read(kSecondBytes); // a new block each second, the bytes read
    if (m_lastBlock.isEmpty()) {
        // Not at its end yet nothing to read: a read error.  Feeding empty
        // seconds would never end, so the file ends here.
        endFile(*stream);
        return;
    }
    const auto samples = static_cast<int32_t>(m_lastBlock.size() / 2);
    const int64_t second = m_host.audioStartTimestamp() + m_host.secondsIntoFile();
    m_handedOver = true;
    core.process_audio_demod(samples, reinterpret_cast<int16_t *>(m_lastBlock.data()), second);
    // Whole seconds of the file passed: the bytes left after the last whole
    // second (a header's worth) are no second of their own, so a file of 90
    // seconds ends at 90 of 90.
    m_host.setSecondsIntoFile(stream->pos() / kSecondBytes);
}

void AudioFeed::endFile(QIODevice &stream)
{
    running = false;
    stream.close();
    m_host.releaseAudioReadStream();
    m_host.audioFeedEnded();
}

void AudioFeed::endForQuit()
{
    if (running) {
        if (QIODevice *stream = m_host.audioReadStream()) {
            endFile(*stream);
        } else {
            running = false;
            m_host.audioFeedEnded();
        }
    }
    // A file stopped or ended a moment ago may still be decoding: that, too, is
    // counted before the save.
    if (m_handedOver) {
        m_core.finish_audio_demod_tasks();
        m_handedOver = false;
    }
}
