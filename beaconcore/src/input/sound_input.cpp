#include "input/sound_input.h"

#include "dsp/fractional_resampler.h"

#include <portaudio.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <complex>
#include <cstring>
#include <ctime>
#include <limits>
#include <condition_variable>

namespace bc {

namespace {

double utcNow()
{
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts); // vDSO: no lock, no allocation
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

double monotonicNow()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

int paCallback(const void *input, void *, unsigned long frames, const PaStreamCallbackTimeInfo *, PaStreamCallbackFlags,
               void *user)
{
    auto *sound = static_cast<SoundInput *>(user);
    if (!sound->delivered(frames, monotonicNow()))
        return paAbort; // no card delivers faster than its clock: the source has ended
    if (input)
        sound->captured(static_cast<const int16_t *>(input), frames, utcNow());
    return paContinue;
}

// The end of a stream on a helper thread: the caller waits at most `wait` for
// it.  A device stuck in a read keeps PortAudio's abort waiting for as long
// as it likes; the helper owns the stream until then, and the shared state
// outlives whichever of the two finishes last.
struct CloseState {
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    PaError result = paNoError;
};
} // namespace

std::atomic<int> SoundInput::s_closing{0};

namespace {

// Told whenever a close helper has finished. Never destroyed: a detached helper may still
// finish while the process exits.
std::mutex &closingMutex()
{
    static auto *m = new std::mutex;
    return *m;
}
std::condition_variable &closingDone()
{
    static auto *c = new std::condition_variable;
    return *c;
}

void paFinished(void *user) { static_cast<SoundInput *>(user)->streamFinished(); }

} // namespace

SoundInput::SoundInput(Sink sink, Backlog downstream) : m_sink(std::move(sink)), m_downstream(std::move(downstream))
{
    for (auto &p : m_peaks)
        p.store(0, std::memory_order_relaxed);
}

SoundInput::~SoundInput() { quit(); }

int64_t SoundInput::buildDeviceList()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // PortAudio cannot list anew while a stream is open, or still closing.
    if (m_stream || s_closing.load(std::memory_order_acquire) > 0)
        return int64_t(m_devices.size());
    terminatePortAudio();
    if (Pa_Initialize() != paNoError) {
        Pa_Terminate(); // balances the failed initialisation's count
        return 0;
    }
    m_paReady = true;
    const int n = Pa_GetDeviceCount();
    for (int i = 0; i < n; ++i) {
        const PaDeviceInfo *info = Pa_GetDeviceInfo(i);
        if (!info)
            continue;
        Device d;
        d.paIndex = i;
        d.inputChannels = uint32_t(std::max(0, info->maxInputChannels));
        d.outputChannels = uint32_t(std::max(0, info->maxOutputChannels));
        d.defaultRate = info->defaultSampleRate;
        d.name = info->name ? info->name : "";
        m_devices.push_back(std::move(d));
    }
    return int64_t(m_devices.size());
}

void SoundInput::deviceInfo(int64_t index, void *info, char *name) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const bool valid = index >= 0 && index < int64_t(m_devices.size());
    if (info) {
        uint32_t v[6] = {};
        if (valid) {
            const Device &d = m_devices[std::size_t(index)];
            v[0] = uint32_t(d.paIndex);
            v[1] = d.inputChannels;
            v[2] = d.outputChannels;
            v[3] = d.inputChannels ? uint32_t(d.paIndex) : 0u;
            v[4] = d.outputChannels ? uint32_t(d.paIndex) : 0u;
            v[5] = 0; // no device here has a gain the library controls
        }
        std::memcpy(info, v, sizeof v);
    }
    if (name) {
        const std::string &text = valid ? m_devices[std::size_t(index)].name : std::string();
        const std::size_t n = std::min<std::size_t>(text.size(), 1023);
        std::memcpy(name, text.data(), n);
        name[n] = '\0';
    }
}

void SoundInput::createThread()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_thread.joinable())
        return;
    if (!m_ring)
        m_ring = std::make_unique<BlockRing>(kRingSlots);
    m_quit.store(false);
    m_thread = std::thread([this] { loop(); });
}

std::string SoundInput::statusText(int64_t status)
{
    switch (status) {
    case kStatusOk:
        return "No error";
    case kStatusDeviceLost:
        return "The sound device went away, failed or stopped delivering sound";
    case kStatusNoSuchInput:
        return "No input device at that position";
    default:
        break;
    }
    // PortAudio's texts need no initialised library; its codes are ints.
    if (status < 0 && status >= std::numeric_limits<PaError>::min())
        return Pa_GetErrorText(static_cast<PaError>(status));
    return "Unknown status";
}

int64_t SoundInput::start(int64_t inputPosition)
{
    createThread();
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_stream)
        closeStream(kStopWait);
    // A stream ended a moment ago (a lost device) may still be closing on its helper: opening
    // the device meanwhile races that close, and the new capture gets nothing.
    if (!waitForPendingCloses(kStartWait))
        return int64_t(paDeviceUnavailable); // the old stream still holds the device
    m_lost.store(false);
    const Device *device = nullptr;
    int64_t row = 0;
    for (const Device &d : m_devices) {
        if (d.inputChannels == 0)
            continue;
        if (row++ == inputPosition) {
            device = &d;
            break;
        }
    }
    if (!device || !m_paReady)
        return kStatusNoSuchInput;

    const PaDeviceInfo *info = Pa_GetDeviceInfo(device->paIndex);
    PaStreamParameters in{};
    in.device = device->paIndex;
    in.channelCount = 1;
    in.sampleFormat = paInt16;
    in.suggestedLatency = info ? info->defaultHighInputLatency : 0.1;
    double rate = kRateHz;
    if (Pa_IsFormatSupported(&in, nullptr, kRateHz) != paFormatIsSupported && device->defaultRate >= 1000.0)
        rate = device->defaultRate;
    PaStream *stream = nullptr;
    PaError err = Pa_OpenStream(&stream, &in, nullptr, rate, kBufferFrames, paClipOff, paCallback, this);
    if (err != paNoError)
        return int64_t(err);
    m_stream = stream;
    m_rate = rate;
    for (auto &p : m_peaks)
        p.store(0, std::memory_order_relaxed);
    m_liveRing.store(m_ring.get(), std::memory_order_release);
    m_streamRate.store(rate, std::memory_order_release);
    const double now = monotonicNow();
    m_startedAt.store(now, std::memory_order_release);
    m_lastDelivery.store(now, std::memory_order_release);
    m_framesDelivered.store(0, std::memory_order_release);
    Pa_SetStreamFinishedCallback(stream, paFinished);
    m_streamOpen.store(true, std::memory_order_release);
    m_capturing.store(true, std::memory_order_release);
    err = Pa_StartStream(stream);
    if (err != paNoError) {
        closeStream(kStopWait);
        return int64_t(err);
    }
    return kStatusOk;
}

int64_t SoundInput::stop()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    int64_t status = kStatusOk;
    if (m_stream) {
        const bool answered = closeStream(kStopWait);
        const PaError e = m_closeResult;
        if (!answered)
            m_lost.store(true, std::memory_order_release); // a device that no longer answers is lost
        else if (e != paNoError)
            status = int64_t(e);
    }
    if (m_lost.exchange(false))
        status = kStatusDeviceLost;
    for (auto &p : m_peaks)
        p.store(0, std::memory_order_relaxed);
    return status;
}

bool SoundInput::closeStream(std::chrono::milliseconds wait)
{
    m_capturing.store(false, std::memory_order_release);
    m_liveRing.store(nullptr, std::memory_order_release);
    m_closeResult = paNoError;
    if (!m_stream)
        return true;
    PaStream *stream = static_cast<PaStream *>(m_stream);
    m_stream = nullptr;
    m_streamOpen.store(false, std::memory_order_release);
    // Abort, not stop: stopping would wait for buffers that may never come.
    // Even an abort waits for a callback stuck in the device's read, so it
    // runs on a helper thread and the caller waits a bounded time.  The
    // helper touches only the stream and its own state; the callback, should
    // it ever return, finds no ring and writes only this object's atomics
    // (the object lives as long as the library).
    auto state = std::make_shared<CloseState>();
    s_closing.fetch_add(1, std::memory_order_acq_rel);
    std::thread([stream, state] {
        PaError e = Pa_IsStreamStopped(stream) == 1 ? paNoError : Pa_AbortStream(stream);
        const PaError c = Pa_CloseStream(stream);
        {
            std::lock_guard<std::mutex> lock(state->mutex);
            state->result = e != paNoError ? e : c;
            state->finished = true;
        }
        state->done.notify_all();
        {
            std::lock_guard<std::mutex> closing(closingMutex());
            s_closing.fetch_sub(1, std::memory_order_acq_rel);
        }
        closingDone().notify_all();
    }).detach();
    std::unique_lock<std::mutex> lock(state->mutex);
    if (!state->done.wait_for(lock, wait, [&] { return state->finished; }))
        return false;
    m_closeResult = state->result;
    return true;
}

bool SoundInput::waitForPendingCloses(std::chrono::milliseconds wait)
{
    std::unique_lock<std::mutex> lock(closingMutex());
    return closingDone().wait_for(lock, wait, [] { return s_closing.load(std::memory_order_acquire) == 0; });
}

bool SoundInput::delivered(unsigned long frames, double monotonicSeconds)
{
    m_lastDelivery.store(monotonicSeconds, std::memory_order_relaxed);
    const uint64_t total = m_framesDelivered.fetch_add(frames, std::memory_order_relaxed) + frames;
    const double elapsed = monotonicSeconds - m_startedAt.load(std::memory_order_relaxed);
    const double rate = m_streamRate.load(std::memory_order_relaxed);
    return double(total) <= rate * (elapsed + kEndedAfterSeconds + 1.0);
}

void SoundInput::watch()
{
    // A capture that delivers nothing for a while has lost its device (the
    // stream may stay open on a source that stalled or ended).
    if (capturing()
        && monotonicNow() - m_lastDelivery.load(std::memory_order_relaxed) > kEndedAfterSeconds
        && m_capturing.exchange(false, std::memory_order_acq_rel))
        m_lost.store(true, std::memory_order_release);
    // A lost stream is ended at once, so that PortAudio's thread does not
    // keep running on it; never waiting on the application's calls.
    if (m_lost.load(std::memory_order_acquire) && m_streamOpen.load(std::memory_order_acquire)) {
        std::unique_lock<std::mutex> lock(m_mutex, std::try_to_lock);
        if (lock.owns_lock() && m_stream)
            closeStream(std::chrono::milliseconds(0));
    }
}

void SoundInput::streamFinished()
{
    // Our own stop clears m_capturing first; otherwise the device went away.
    if (m_capturing.exchange(false, std::memory_order_acq_rel))
        m_lost.store(true, std::memory_order_release);
    for (auto &p : m_peaks)
        p.store(0, std::memory_order_relaxed);
}

void SoundInput::captured(const int16_t *samples, unsigned long n, double nowUtc)
{
    BlockRing *ring = m_liveRing.load(std::memory_order_acquire);
    if (!ring || !samples)
        return;
    const double rate = m_streamRate.load(std::memory_order_acquire);
    int32_t peak = 0;
    for (unsigned long i = 0; i < n; ++i) {
        const int32_t v = samples[i] < 0 ? -int32_t(samples[i]) : int32_t(samples[i]);
        peak = v > peak ? v : peak;
    }
    const uint32_t k = m_peakIndex.fetch_add(1, std::memory_order_relaxed) % kPeakSlots;
    m_peaks[k].store(peak, std::memory_order_relaxed);
    // The buffer's first sample was taken n samples before now.
    double t0 = nowUtc - double(n) / rate;
    while (n > 0) {
        const std::size_t part = std::min<std::size_t>(n, BlockRing::kSlotFrames);
        ring->push(samples, part, t0, rate);
        samples += part;
        n -= part;
        t0 += double(part) / rate;
    }
}

int64_t SoundInput::volume() const
{
    if (!capturing())
        return 0;
    int32_t peak = 0;
    for (const auto &p : m_peaks)
        peak = std::max(peak, p.load(std::memory_order_relaxed));
    return peak;
}

int64_t SoundInput::backlogSeconds() const
{
    double seconds = m_downstream ? m_downstream() : 0.0;
    if (BlockRing *ring = m_liveRing.load(std::memory_order_acquire))
        seconds += double(ring->size()) * double(kBufferFrames) / m_streamRate.load(std::memory_order_acquire);
    return int64_t(std::floor(seconds));
}

uint64_t SoundInput::droppedBlocks() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_ring ? m_ring->dropped() : 0;
}

void SoundInput::loop()
{
    BlockRing &ring = *m_ring;
    std::vector<int16_t> pending;
    pending.reserve(kFeedSamples + BlockRing::kSlotFrames * 2);
    double pendingT0 = 0.0;
    std::unique_ptr<dsp::FractionalResampler> resampler;
    double resamplerRate = 0.0;
    std::vector<std::complex<float>> cin, cout;
    int idleTicks = 0;

    auto handOver = [&] {
        if (!pending.empty() && m_sink)
            m_sink(pending.data(), pending.size(), pendingT0);
        pending.clear();
    };

    while (!m_quit.load(std::memory_order_acquire)) {
        watch();
        const BlockRing::Slot *s = ring.front();
        if (!s) {
            // A short pause in the stream (or its end) hands over what waits.
            if (++idleTicks >= 10)
                handOver();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            continue;
        }
        idleTicks = 0;
        if (pending.empty())
            pendingT0 = s->t0;
        if (s->rateHz == kRateHz) {
            pending.insert(pending.end(), s->samples, s->samples + s->count);
        } else if (s->rateHz > 0.0) {
            if (!resampler || resamplerRate != s->rateHz) {
                const double edge = 0.45 * std::min(s->rateHz, kRateHz);
                resampler = std::make_unique<dsp::FractionalResampler>(s->rateHz, kRateHz, edge,
                                                                       0.1 * std::min(s->rateHz, kRateHz));
                resamplerRate = s->rateHz;
            }
            cin.resize(s->count);
            for (std::size_t i = 0; i < s->count; ++i)
                cin[i] = std::complex<float>(float(s->samples[i]), 0.0f);
            cout.clear();
            resampler->process(cin.data(), cin.size(), cout);
            for (const auto &c : cout)
                pending.push_back(int16_t(std::clamp(std::lround(c.real()), -32768L, 32767L)));
        }
        ring.pop();
        if (pending.size() >= kFeedSamples)
            handOver();
    }
    handOver();
}

void SoundInput::terminatePortAudio()
{
    if (s_closing.load(std::memory_order_acquire) > 0)
        return; // a stream still being closed needs PortAudio: it stays up
    m_devices.clear();
    if (m_paReady) {
        Pa_Terminate();
        m_paReady = false;
    }
}

void SoundInput::quit()
{
    stop();
    m_quit.store(true, std::memory_order_release);
    if (m_thread.joinable())
        m_thread.join();
    // The ring stays: a stream whose close did not finish may still run its
    // callback, which must find valid memory.
    std::lock_guard<std::mutex> lock(m_mutex);
    terminatePortAudio();
}

} // namespace bc
