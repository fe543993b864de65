#include "recording/AudioFeed.h"

#include "engine/BeaconCore.h"
#include "model/AutoSave.h"

#include <QIODevice>

AudioFeed::AudioFeed(AudioFeedHost &host, BeaconCore &core, AutoSave &autoSave)
    : m_host(host), m_core(core), m_autoSave(autoSave)
{}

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
        endFile(stream);
        // The library has finished this file's decodes: they are complete
        // when the auto-save writes them.
        m_autoSave.tryToAutoSave();
        return;
    }

    m_lastBlock = stream->read(kSecondBytes); // a new block each second, the bytes read
    if (m_lastBlock.isEmpty()) {
        // Not at its end yet nothing to read: a read error.  Feeding empty
        // seconds would never end, so the file ends here, and what was
        // decoded of it is kept as at its end.
        endFile(stream);
        m_autoSave.tryToAutoSave();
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

void AudioFeed::endFile(QIODevice *stream)
{
    running = false;
    if (stream) {
        stream->close();
        m_host.releaseAudioReadStream();
    }
    finishHandedOver();
    m_host.audioFeedEnded();
}

void AudioFeed::finishHandedOver()
{
    if (!m_handedOver)
        return;
    m_core.finish_audio_demod_tasks();
    m_handedOver = false;
}

void AudioFeed::endForQuit()
{
    if (running)
        endFile(m_host.audioReadStream());
    else
        // A file stopped a moment ago may still be decoding: that, too, is
        // counted before the save.
        finishHandedOver();
}
