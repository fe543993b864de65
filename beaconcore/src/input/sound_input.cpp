#include "input/sound_input.h"

#include "dsp/fractional_resampler.h"
#include "input/alsa_card.h"
#include "input/jack_thread_start.h"
#include "input/quiet_sound_system.h"
#include "input/scheduler_accounts.h"

#include <portaudio.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <complex>
#include <condition_variable>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <limits>
#include <optional>

#include <sys/syscall.h>
#include <unistd.h>

// ALSA's error.h declares snd_lib_error_set_local outside its C linkage block.
extern "C" {
#include <alsa/asoundlib.h>
}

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

// PortAudio's calls that touch its process-wide state (the list of open
// streams, the host API) from more than one thread: the application's and
// the close helpers'.  Never held around an abort, which may wait on a stalled
// device for as long as it stalls.  Never destroyed: a detached helper may
// still finish while the process exits.
std::mutex &portAudioCalls()
{
    static auto *m = new std::mutex;
    return *m;
}

// Every close still running on a helper in this process, by card: PortAudio
// stays initialised while any runs, and a start of the same card waits for it
// or is refused.  Never destroyed, like the mutex above.
class PendingCloses {
public:
    static PendingCloses &instance()
    {
        static auto *c = new PendingCloses;
        return *c;
    }

    uint64_t begin(const std::string &card, bool stalled)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_entries.push_back({++m_lastId, card, stalled});
        return m_lastId;
    }

    void end(uint64_t id)
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_entries.erase(
                std::remove_if(m_entries.begin(), m_entries.end(), [id](const Entry &e) { return e.id == id; }),
                m_entries.end());
        }
        m_done.notify_all();
    }

    int count()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return int(m_entries.size());
    }

    enum class Outcome { Closed, Stalled, StillClosing };

    // Until the card has no close running: Closed; at once Stalled when one
    // is of a stream lost to a stall (its abort waits on the stalled read);
    // StillClosing when a close is still running after `wait`.
    Outcome waitForCard(const std::string &card, std::chrono::milliseconds wait)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_done.wait_for(lock, wait, [&] { return state(card) != Outcome::StillClosing; });
        return state(card);
    }

    bool closing(const std::string &card)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return state(card) != Outcome::Closed;
    }

private:
    struct Entry {
        uint64_t id;
        std::string card;
        bool stalled;
    };

    Outcome state(const std::string &card) const // m_mutex held
    {
        Outcome o = Outcome::Closed;
        for (const Entry &e : m_entries)
            if (e.card == card)
                o = e.stalled ? Outcome::Stalled : (o == Outcome::Closed ? Outcome::StillClosing : o);
        return o;
    }

    std::mutex m_mutex;
    std::condition_variable m_done;
    std::vector<Entry> m_entries;
    uint64_t m_lastId = 0;
};

// The ALSA library's messages on this thread while it lives: PortAudio turns
// a failed open into one of its codes ("Illegal combination of I/O devices")
// and leaves the cause ("open ... for reading failed: No such file or
// directory") to the messages that ALSA prints.  They still go to stderr.
// ALSA hands a thread's messages to the handler that thread set, and one
// lives at a time, made and ended while its thread holds portAudioCalls():
// the one alive is a plain pointer that the lock guards.  (Not a
// thread_local: this library is loaded by path, so such a variable lives in
// a block that each thread allocates on first use, a block whose size the
// leak checker of a sanitizer build misreads at exit, as it did ALSA's.)
class AlsaMessages {
public:
    explicit AlsaMessages(const std::unique_lock<std::mutex> &portAudioCallsHeld)
        : m_previous(snd_lib_error_set_local(&record))
    {
        (void)portAudioCallsHeld;
        s_current = this;
    }
    ~AlsaMessages()
    {
        snd_lib_error_set_local(m_previous);
        s_current = nullptr;
    }
    AlsaMessages(const AlsaMessages &) = delete;
    AlsaMessages &operator=(const AlsaMessages &) = delete;

    // The last message, the cause of a failure being the last thing said.
    const std::string &last() const { return m_last; }

private:
    static void record(const char *file, int line, const char *function, int err, const char *fmt, va_list args)
    {
        char text[512];
        std::vsnprintf(text, sizeof text, fmt, args);
        std::string words = text;
        if (err != 0)
            words += std::string(": ") + snd_strerror(err);
        std::fprintf(stderr, "ALSA lib %s:%i:(%s) %s\n", file, line, function, words.c_str());
        if (s_current)
            s_current->m_last = std::move(words);
    }

    static AlsaMessages *s_current;
    snd_local_error_handler_t m_previous;
    std::string m_last;
};
AlsaMessages *AlsaMessages::s_current = nullptr;

// PortAudio's callbacks reach their own stream's capture and nothing else.  A
// stream whose close finishes late (a stalled device let go) finds its
// capture stopped and ends itself without writing; the one callback that
// passed its check just before the stop ends its write before the background
// thread takes the ring's last blocks (SoundCapture::Writer), so what it wrote
// is decoded with the rest of its stream and nothing is written after that.
struct SoundInputCallbacks {
    static int capture(const void *input, void *, unsigned long frames, const PaStreamCallbackTimeInfo *,
                       PaStreamCallbackFlags, void *user)
    {
        auto *capture = static_cast<SoundCapture *>(user);
        // The reading thread, once, for the background thread's stall checks.
        if (capture->reader() == 0)
            capture->noteReader(int(::syscall(SYS_gettid)));
        return capture->take(static_cast<const int16_t *>(input), frames, monotonicNow(), utcNow()) ? paContinue
                                                                                                    : paAbort;
    }

    static void finished(void *user) { static_cast<SoundCapture *>(user)->finished(); }
};

} // namespace

SoundInput::SoundInput(Sink sink, Backlog downstream, EndOfStream endOfStream)
    : m_sink(std::move(sink)), m_downstream(std::move(downstream)), m_endOfStream(std::move(endOfStream))
{}

SoundInput::~SoundInput() { quit(); }

int64_t SoundInput::buildDeviceList()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // PortAudio cannot list anew while a stream is open, still closing or
    // about to be opened.
    if (m_stream || m_waiting || closesPending() > 0)
        return int64_t(m_devices.size());
    // What the listing's probes find out is no failure: none of it reaches stderr.
    QuietSoundSystem quiet;
    startJackThreadsWhenRunning();
    terminatePortAudio();
    std::lock_guard<std::mutex> calls(portAudioCalls());
    if (Pa_Initialize() != paNoError) {
        Pa_Terminate(); // balances the failed initialisation's count
        return 0;
    }
    m_paReady = true;
    snd_config_t *alsaConfig = nullptr;
    if (snd_config_update_ref(&alsaConfig) < 0)
        alsaConfig = nullptr;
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
        const PaHostApiInfo *api = Pa_GetHostApiInfo(info->hostApi);
        d.card = api && api->type == paALSA ? alsaCardKey(alsaConfig, d.name)
                                            : "api" + std::to_string(info->hostApi) + ":" + d.name;
        m_devices.push_back(std::move(d));
    }
    if (alsaConfig)
        snd_config_unref(alsaConfig);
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
    m_quit.store(false);
    {
        std::lock_guard<std::mutex> current(m_currentMutex);
        m_looping = true;
    }
    m_thread = std::thread([this] { loop(); });
}

std::string SoundInput::statusText(int64_t status) const
{
    switch (status) {
    case kStatusOk:
        return "No error";
    case kStatusDeviceLost:
        return "The sound device went away, failed or stopped delivering sound";
    case kStatusNoSuchInput:
        return "No input device at that position";
    case kStatusStillClosing:
        return "The sound device is still closing its last stream (it stopped answering)";
    case kStatusStarting:
        return "The sound device is still closing its last stream; capture begins once it has let go";
    default:
        break;
    }
    // PortAudio's texts need no initialised library; its codes are ints.
    if (status >= 0 || status < std::numeric_limits<PaError>::min())
        return "Unknown status";
    std::string words = Pa_GetErrorText(static_cast<PaError>(status));
    std::lock_guard<std::mutex> lock(m_mutex);
    if (status == m_failedStart && !m_failedStartWords.empty())
        words += ": " + m_failedStartWords;
    return words;
}

void SoundInput::setLimits(const Limits &limits)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_limits = limits;
    m_silentAfterDelivery.store(limits.silentAfterDelivery, std::memory_order_release);
    m_firstDelivery.store(limits.firstDelivery, std::memory_order_release);
}

int SoundInput::closesPending() { return PendingCloses::instance().count(); }

bool SoundInput::cardClosing(const std::string &card) { return PendingCloses::instance().closing(card); }

std::shared_ptr<SoundCapture> SoundInput::currentCapture() const
{
    std::lock_guard<std::mutex> lock(m_currentMutex);
    return m_current;
}

void SoundInput::setCurrent(std::shared_ptr<SoundCapture> capture)
{
    std::lock_guard<std::mutex> lock(m_currentMutex);
    m_current = std::move(capture);
}

std::shared_ptr<SoundCapture> SoundInput::oldestCapture() const
{
    std::lock_guard<std::mutex> lock(m_currentMutex);
    return m_captures.empty() ? nullptr : m_captures.front();
}

void SoundInput::handedOver(const std::shared_ptr<SoundCapture> &capture)
{
    {
        std::lock_guard<std::mutex> lock(m_currentMutex);
        if (!m_captures.empty() && m_captures.front() == capture) {
            m_framesHandedOver += capture->framesQueued();
            m_captures.pop_front();
        }
    }
    m_handedOver.notify_all();
}

void SoundInput::waitUntilHandedOver()
{
    std::unique_lock<std::mutex> lock(m_currentMutex);
    m_handedOver.wait(lock, [this] { return m_captures.empty() || !m_looping; });
}

uint64_t SoundInput::framesHandedOver() const
{
    std::lock_guard<std::mutex> lock(m_currentMutex);
    return m_framesHandedOver;
}

void SoundInput::endWaiting(int64_t status)
{
    m_waiting.reset();
    m_startWaits.store(false, std::memory_order_release);
    m_startStatus.store(status, std::memory_order_release);
}

const SoundInput::Device *SoundInput::beginStart(int64_t inputPosition)
{
    endWaiting(kStatusOk);
    if (m_stream)
        closeStream(m_limits.stopWait);
    setCurrent(nullptr);
    m_failedStart = kStatusOk;
    m_failedStartWords.clear();
    if (!m_paReady)
        return nullptr;
    int64_t row = 0;
    for (const Device &d : m_devices) {
        if (d.inputChannels == 0)
            continue;
        if (row++ == inputPosition)
            return &d;
    }
    return nullptr;
}

int64_t SoundInput::start(int64_t inputPosition)
{
    createThread();
    std::lock_guard<std::mutex> lock(m_mutex);
    const Device *device = beginStart(inputPosition);
    int64_t status = kStatusNoSuchInput;
    // A stream of this card ended a moment ago may still be closing on its helper: opening the
    // card meanwhile races that close, and the new capture gets nothing.  Other cards do not
    // wait.
    if (device)
        status =
            PendingCloses::instance().waitForCard(device->card, m_limits.ownCloseWait) == PendingCloses::Outcome::Closed
                ? open(*device)
                : kStatusStillClosing;
    m_startStatus.store(status, std::memory_order_release);
    return status;
}

int64_t SoundInput::startWhenClosed(int64_t inputPosition, std::chrono::milliseconds closeWait)
{
    createThread();
    std::lock_guard<std::mutex> lock(m_mutex);
    const Device *device = beginStart(inputPosition);
    int64_t status = kStatusNoSuchInput;
    if (!device) {
    } else if (!PendingCloses::instance().closing(device->card)) {
        status = open(*device);
    } else if (closeWait.count() <= 0) {
        status = kStatusStillClosing;
    } else {
        // The background thread opens the card when its close has ended.
        constexpr std::chrono::milliseconds kLongest = std::chrono::hours(24);
        m_waiting = WaitingStart{*device, std::chrono::steady_clock::now() + std::min(closeWait, kLongest)};
        m_startWaits.store(true, std::memory_order_release);
        status = kStatusStarting;
    }
    m_startStatus.store(status, std::memory_order_release);
    return status;
}

void SoundInput::openWhenClosed()
{
    if (!m_startWaits.load(std::memory_order_acquire))
        return;
    // The application's call holding the lock may be the stop that ends this start.
    std::unique_lock<std::mutex> lock(m_mutex, std::try_to_lock);
    if (!lock.owns_lock() || !m_waiting)
        return;
    if (PendingCloses::instance().closing(m_waiting->device.card)) {
        if (std::chrono::steady_clock::now() >= m_waiting->giveUpAt)
            endWaiting(kStatusStillClosing);
        return;
    }
    const Device device = m_waiting->device;
    m_waiting.reset();
    m_startWaits.store(false, std::memory_order_release);
    endWaiting(open(device));
}

int64_t SoundInput::open(const Device &device)
{
    const auto failed = [&](PaError err, const std::string &alsaWords) {
        m_failedStart = int64_t(err);
        const PaHostErrorInfo *host = Pa_GetLastHostErrorInfo();
        m_failedStartWords = err == paUnanticipatedHostError && host && host->errorText && *host->errorText
                                 ? std::string(host->errorText)
                                 : alsaWords;
        return int64_t(err);
    };
    std::unique_lock<std::mutex> calls(portAudioCalls());
    std::optional<AlsaMessages> alsa(std::in_place, calls); // ended before the lock is let go
    const PaDeviceInfo *info = Pa_GetDeviceInfo(device.paIndex);
    PaStreamParameters in{};
    in.device = device.paIndex;
    in.channelCount = 1;
    in.sampleFormat = paInt16;
    in.suggestedLatency = info ? info->defaultHighInputLatency : 0.1;
    double rate = kRateHz;
    if (Pa_IsFormatSupported(&in, nullptr, kRateHz) != paFormatIsSupported && device.defaultRate >= 1000.0)
        rate = device.defaultRate;
    auto capture = std::make_shared<SoundCapture>(rate, monotonicNow(), kRingSlots);
    PaStream *stream = nullptr;
    PaError err = Pa_OpenStream(&stream, &in, nullptr, rate, kBufferFrames, paClipOff, SoundInputCallbacks::capture,
                                capture.get());
    if (err != paNoError)
        return failed(err, alsa->last());
    m_stream = stream;
    m_streamCard = device.card;
    m_streamCapture = capture;
    Pa_SetStreamFinishedCallback(stream, SoundInputCallbacks::finished);
    m_streamOpen.store(true, std::memory_order_release);
    capture->markStart(monotonicNow()); // the open may have taken a while
    {
        // Before the stream starts: the background thread reads every capture that may hold audio.
        std::lock_guard<std::mutex> current(m_currentMutex);
        m_captures.push_back(capture);
    }
    setCurrent(capture);
    err = Pa_StartStream(stream);
    const std::string alsaWords = alsa->last();
    alsa.reset();
    calls.unlock();
    if (err != paNoError) {
        failed(err, alsaWords);
        closeStream(m_limits.stopWait);
        setCurrent(nullptr);
        return int64_t(err);
    }
    return kStatusOk;
}

int64_t SoundInput::stop()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    endWaiting(kStatusOk);
    int64_t status = kStatusOk;
    // A close that does not finish within the wait goes on in the background: a slow device
    // is not a lost one.  Only what happened before the stop says that.
    if (m_stream && closeStream(m_limits.stopWait) && m_closeResult != paNoError)
        status = int64_t(m_closeResult);
    const std::shared_ptr<SoundCapture> last = currentCapture();
    if (last && last->lost())
        status = kStatusDeviceLost;
    setCurrent(nullptr);
    // What the capture holds goes to the decoder before this returns (the
    // callbacks end at once, the device's close does not matter here).
    waitUntilHandedOver();
    return status;
}

bool SoundInput::closeStream(std::chrono::milliseconds wait)
{
    const std::shared_ptr<SoundCapture> capture = std::move(m_streamCapture);
    m_streamCapture.reset();
    if (capture)
        capture->stop();
    m_closeResult = paNoError;
    if (!m_stream)
        return true;
    PaStream *stream = static_cast<PaStream *>(m_stream);
    m_stream = nullptr;
    m_streamOpen.store(false, std::memory_order_release);
    // Abort, not stop: stopping would wait for buffers that may never come.
    // Even an abort waits for a callback stuck in the device's read, so it
    // runs on a helper thread and the caller waits a bounded time.  The
    // helper touches only the stream, its capture and its own state; a
    // callback that comes after finds its capture stopped and ends itself.
    struct State {
        std::mutex mutex;
        std::condition_variable done;
        bool finished = false;
        PaError result = paNoError;
    };
    auto state = std::make_shared<State>();
    const uint64_t id = PendingCloses::instance().begin(m_streamCard, capture && capture->stalled());
    std::thread([stream, state, capture, id] {
        PaError e = Pa_IsStreamStopped(stream) == 1 ? paNoError : Pa_AbortStream(stream);
        PaError c;
        if (Pa_IsStreamStopped(stream) == 1) {
            std::lock_guard<std::mutex> calls(portAudioCalls());
            c = Pa_CloseStream(stream);
        } else {
            c = Pa_CloseStream(stream); // its own abort may wait again: never under the lock
        }
        {
            std::lock_guard<std::mutex> lock(state->mutex);
            state->result = e != paNoError ? e : c;
            state->finished = true;
        }
        state->done.notify_all();
        PendingCloses::instance().end(id);
    }).detach();
    std::unique_lock<std::mutex> lock(state->mutex);
    if (!state->done.wait_for(lock, wait, [&] { return state->finished; }))
        return false;
    m_closeResult = state->result;
    return true;
}

void SoundInput::watch(SchedulerAccounts &accounts)
{
    const std::shared_ptr<SoundCapture> capture = currentCapture();
    if (!capture)
        return;
    // A look every few milliseconds is enough (the loop turns faster while it drains a backlog).
    const double now = monotonicNow();
    if (capture != m_looked || now - m_lookedAt >= kLookSeconds) {
        m_looked = capture;
        m_lookedAt = now;
        capture->stallCheck(
            now, [&accounts, &capture] { return accounts.read(capture->reader()); },
            m_silentAfterDelivery.load(std::memory_order_relaxed), m_firstDelivery.load(std::memory_order_relaxed));
    }
    // A lost stream is ended at once, so that PortAudio's thread does not
    // keep running on it; never waiting on the application's calls.
    if (capture->lost() && m_streamOpen.load(std::memory_order_acquire)) {
        std::unique_lock<std::mutex> lock(m_mutex, std::try_to_lock);
        if (lock.owns_lock() && m_stream && m_streamCapture == capture)
            closeStream(std::chrono::milliseconds(0));
    }
}

void SoundInput::streamFinished()
{
    if (const std::shared_ptr<SoundCapture> capture = currentCapture())
        capture->finished();
}

bool SoundInput::lost() const
{
    const std::shared_ptr<SoundCapture> capture = currentCapture();
    return capture && capture->lost();
}

bool SoundInput::capturing() const
{
    const std::shared_ptr<SoundCapture> capture = currentCapture();
    return capture && capture->capturing();
}

int64_t SoundInput::volume() const
{
    const std::shared_ptr<SoundCapture> capture = currentCapture();
    return capture ? capture->peak() : 0;
}

int64_t SoundInput::backlogSeconds() const
{
    double seconds = m_downstream ? m_downstream() : 0.0;
    if (const std::shared_ptr<SoundCapture> capture = currentCapture())
        seconds += double(capture->ring().size()) * double(kBufferFrames) / capture->rateHz();
    return int64_t(std::floor(seconds));
}

bool SoundInput::endedCaptureUndecoded() const
{
    std::lock_guard<std::mutex> lock(m_currentMutex);
    return m_looping && std::any_of(m_captures.begin(), m_captures.end(),
                                    [](const std::shared_ptr<SoundCapture> &c) { return !c->capturing(); });
}

uint64_t SoundInput::droppedBlocks() const
{
    const std::shared_ptr<SoundCapture> capture = currentCapture();
    return capture ? capture->ring().dropped() : 0;
}

void SoundInput::loop()
{
    std::shared_ptr<SoundCapture> draining; // the oldest capture not yet handed over whole
    std::vector<int16_t> pending;
    pending.reserve(kFeedSamples + BlockRing::kSlotFrames * 2);
    double pendingT0 = 0.0;
    std::unique_ptr<dsp::FractionalResampler> resampler;
    double resamplerRate = 0.0;
    std::vector<std::complex<float>> cin, cout;
    int idleTicks = 0;
    SchedulerAccounts accounts;

    auto handOver = [&] {
        if (!pending.empty() && m_sink)
            m_sink(pending.data(), pending.size(), pendingT0);
        pending.clear();
    };

    while (!m_quit.load(std::memory_order_acquire)) {
        watch(accounts);
        openWhenClosed();
        // Captures are read one after the other, each to its end: the next
        // one's audio starts a hand-over of its own, with the time of its own
        // first sample, and a resampler of its own.
        if (std::shared_ptr<SoundCapture> oldest = oldestCapture(); oldest != draining) {
            handOver();
            resampler.reset();
            resamplerRate = 0.0;
            idleTicks = 0;
            draining = std::move(oldest);
        }
        const BlockRing::Slot *s = draining ? draining->ring().front() : nullptr;
        if (!s) {
            if (draining && draining->settled()) {
                // Stopped or lost, and no callback can write any more: once a
                // write that ended since the look above is read, the capture
                // is over.  Its decoding ends with it, before a stop returns.
                if (draining->ring().front())
                    continue;
                handOver();
                if (m_endOfStream)
                    m_endOfStream();
                handedOver(draining);
                draining.reset();
                continue;
            }
            // A short pause in the stream hands over what waits.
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
        draining->ring().pop();
        if (pending.size() >= kFeedSamples)
            handOver();
    }
    handOver();
    // quit() stopped the capture and waited for it first; a capture still
    // here is dropped with the thread, and nobody waits for it any more.
    {
        std::lock_guard<std::mutex> lock(m_currentMutex);
        m_captures.clear();
        m_looping = false;
    }
    m_handedOver.notify_all();
}

void SoundInput::terminatePortAudio()
{
    if (closesPending() > 0)
        return; // a stream still being closed needs PortAudio: it stays up
    m_devices.clear();
    if (m_paReady) {
        std::lock_guard<std::mutex> calls(portAudioCalls());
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
    {
        // Never started: no capture was ever read.
        std::lock_guard<std::mutex> current(m_currentMutex);
        m_captures.clear();
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    terminatePortAudio();
}

} // namespace bc
