#include "recording/IqFeed.h"

#include "engine/BeaconCore.h"
#include "model/AutoSave.h"
#include "recording/RecordingFile.h"

#include <algorithm>
#include <limits>

IqFeed::IqFeed(IqFeedHost &host, BeaconCore &core, AutoSave &autoSave)
    : m_host(host), m_core(core), m_autoSave(autoSave)
{}

IqFeed::~IqFeed() = default;

int IqFeed::frameBytes(int64_t bitsPerSample)
{
    switch (bitsPerSample) {
    case 16: return 4;
    case 24: return 6;
    case 32: return 8;
    default: return 0;
    }
}

void IqFeed::startFeed()
{
    m_stopRequested = false;
    m_running = true;
}

void IqFeed::tick()
{
    if (!m_block)
        m_block.reset(new unsigned char[kBlockBytes]);
    if (!m_running)
        return;
    if (m_core.ready_for_more_data() != 1)
        return;
    RecordingFile *recording = m_host.currentRecording();
    if (!recording)
        return;

    feedOneSecond(*recording);
    m_host.setSecondsIntoFile(m_host.secondsIntoFile() + 1);

    if (recording->atEndOfFile() || m_stopRequested)
        endRecording(*recording);
}

void IqFeed::feedOneSecond(RecordingFile &recording)
{
    const int frame = frameBytes(recording.bitsPerSample);
    if (frame == 0)
        return; // a width the library cannot take: nothing is read or fed

    // The rate comes from the file: a second may be far larger than the
    // block, so read at most the block and skip the rest of the second.
    const int64_t rate = std::max<int64_t>(0, recording.framesPerSecond);
    constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
    const int64_t secondBytes = rate > kMax / frame ? kMax : rate * frame;
    const int64_t wanted = std::min(secondBytes, kBlockBytes);
    const int64_t got = recording.readBytesInto(reinterpret_cast<char *>(m_block.get()), wanted);
    if (secondBytes > wanted && got == wanted)
        recording.skipBytes(secondBytes - wanted);

    const auto frames = static_cast<int32_t>(got / frame);
    const auto unixSecond = static_cast<uint32_t>(static_cast<uint64_t>(recording.startTimestamp)
                                                  + static_cast<uint64_t>(m_host.secondsIntoFile()));
    BeaconCore &core = m_core;
    switch (frame) {
    case 4: core.feed_new_data_16_bits(frames, m_block.get(), unixSecond); break;
    case 6: core.feed_new_data_24_bits(frames, m_block.get(), unixSecond); break;
    default: core.feed_new_data_32_bits(frames, m_block.get(), unixSecond); break;
    }
}

void IqFeed::endRecording(RecordingFile &recording)
{
    finish(&recording);
    // The library has finished this recording's decodes: they are complete
    // when the auto-save writes them.
    m_autoSave.tryToAutoSave();
}

void IqFeed::endForQuit()
{
    if (m_running)
        finish(m_host.currentRecording());
}

void IqFeed::finish(RecordingFile *recording)
{
    m_stopRequested = false;
    if (recording) {
        if (recording->sampleStream)
            recording->sampleStream->close();
        recording->sampleStream.reset();
        recording->startUtc = QDateTime();
        recording->endUtc = QDateTime();
        recording->lastBlock = QByteArray();
    }
    m_host.releaseRecording();
    m_running = false;
    m_host.iqFeedEnded();
    // Returns once every second fed so far is decoded and counted.
    m_core.stop_demod_tasks();
}
