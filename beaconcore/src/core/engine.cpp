#include "core/engine.h"

#include <algorithm>
#include <cmath>

namespace bc {

Engine::Engine()
    : m_tally(m_settings), m_iq(m_tally, [](MessageSink &sink) { return makeWidebandDecoder(sink); }),
      m_audio(m_tally, [](MessageSink &sink) { return makeAudioDecoder(sink); }),
      m_udp([this](const unsigned char *frames, int32_t count, uint32_t unixSecond) {
          std::lock_guard<std::mutex> gate(m_udpGateMutex);
          if (m_udpDecodes)
              feedIq(16, count, frames, unixSecond);
          else
              m_udpIgnoredSeconds.fetch_add(1);
      }),
      m_sound([this](const int16_t *samples, std::size_t n, double t0) { m_audio.feedAt(n, samples, t0); },
              [this] { return m_audio.pendingSeconds(); }, [this] { m_audio.drain(); })
{
    SimulatedSky sky;
    sky.table = [this] { return m_tally.table(); };
    sky.gpsUtcOffsetS = [this] { return int(m_settings.zcountOffset.load()); };
    m_sdrplay = makeSdrPlayDevice(std::move(sky));
}

int64_t Engine::startSdrPlay()
{
    double centre, rate;
    bool half;
    {
        std::lock_guard<std::mutex> lock(m_liveMutex);
        centre = m_liveCentre;
        rate = m_liveRate;
        half = m_liveHalfKHz;
    }
    return m_sdrplay->startStreaming(
        centre, rate, half,
        [this](const int16_t *frames, int32_t count, uint32_t unixSecond) { feedIq(16, count, frames, unixSecond); });
}

int64_t Engine::startUdp(int32_t port)
{
    // Off before the socket opens: a stream already at the port must not reach
    // a decoder that someone else may hold.
    setUdpDecoding(false);
    return m_udp.start(port);
}

Engine &Engine::instance()
{
    static Engine *engine = new Engine; // deliberately never destroyed
    return *engine;
}

void Engine::setBand(bool halfKHz, double centreHz, double rateHz)
{
    // The same test the pipeline applies: an unusable plan decodes nothing
    // and shows nothing.
    const bool valid = std::isfinite(centreHz) && std::isfinite(rateHz) && rateHz >= 1.0 && rateHz <= 1e9;
    m_iq.configure(halfKHz, centreHz, rateHz, m_settings.steps());
    {
        std::lock_guard<std::mutex> lock(m_liveMutex);
        m_liveRate = valid ? rateHz : 0.0;
        m_liveCentre = valid ? centreHz : 0.0;
        m_liveHalfKHz = halfKHz;
        m_liveFormat.reset();
        m_spectrum.configure(m_liveRate, valid ? centreHz : 0.0);
    }
    m_udp.setRate(valid ? rateHz : 0.0);
    // A receiving SDRplay device is retuned to the new plan.
    if (m_sdrplay->streaming())
        startSdrPlay();
}

void Engine::feedIq(int bits, int32_t frames, const void *block, uint32_t unixSecond)
{
    m_iq.feed(bits, frames, block, unixSecond);
    showInSpectrum(bits, frames, block);
}

void Engine::showInSpectrum(int bits, int32_t frames, const void *block)
{
    if (!block || frames <= 0)
        return;
    std::lock_guard<std::mutex> lock(m_liveMutex);
    if (m_liveRate <= 0.0)
        return;
    // Only the newest frames the display's transform uses are converted: a
    // feed of a fast recording is far longer, and this runs on the caller.
    const std::size_t fed = std::size_t(std::min(frames, IqPipeline::kMaxFramesPerFeed));
    const std::size_t n = std::min(fed, spectrumFftSize(m_liveRate));
    const SampleFormat named = formatOfWidth(bits);
    const unsigned char *tail = static_cast<const unsigned char *>(block) + (fed - n) * frameBytes(named);
    m_liveSamples.resize(n);
    convertFrames(m_liveFormat.of(named, tail, n), tail, n, m_liveSamples.data());
    m_spectrum.push(m_liveSamples.data(), n);
}

} // namespace bc
