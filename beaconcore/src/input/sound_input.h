// SoundInput: live capture from a sound card with PortAudio (its ALSA host
// API on Linux) for the audio demodulators.
//
// buildDeviceList() (re)initialises PortAudio and caches every device it
// lists, with the card behind it (alsaCardKey: one card listed under several
// names is one card); start(position) opens the position-th device that has
// inputs, mono, 16-bit, at 44100 samples/s when the device takes it, else at
// its own default rate (resampled to 44100 on the background thread).  Every
// stream gets a SoundCapture of its own: PortAudio's callback copies each
// buffer with its UTC capture time into that capture's ring and never
// blocks, locks or allocates, and a late callback of an old stream can reach
// only its own capture.  The background thread (createThread()) drains the
// rings in order, each capture's to its end, resamples when needed and hands
// about 0.1 s at a time to the sink, which posts it to the audio pipeline
// (the demodulators set up with set_up_audio_demod); when a capture is over
// (stopped or lost) it hands over its last samples and calls the end of
// stream, which decodes everything and ends the stream's decoding.  stop()
// returns once that is done for the capture it stopped, so whatever the
// capture got before the stop has been counted when it returns.
//
// A capture is lost only on evidence that it ended: PortAudio's finished
// callback (a device unplugged or failing), silence of
// Limits::silentAfterDelivery once audio has come (a device that stalls with
// its stream open; a healthy card delivers every 23 ms) or of
// Limits::firstDelivery before any, or data faster than real time (a source
// that has ended and reads as endless data).  Silence is the time the device
// was given to deliver, not the wall clock: a reading thread that waits for a
// processor, a machine whose processors are contended (whatever feeds the
// card, a sound server say, may be waiting for one) or a background thread
// kept from looking is no silence of the card, but for a share that still
// finds a stall on a machine busy all the time (SoundCapture::stallCheck).
// The capture stops, the background thread ends the stream, lost() turns true
// and the next stop() reports kStatusDeviceLost; once the background thread
// has handed that capture's audio over and its end of stream has returned,
// endedCaptureUndecoded() turns false.
//
// Closing a stream never blocks the caller for long: PortAudio's abort waits
// for a callback stuck in the device's read, so it runs on a helper thread.
// stop() waits Limits::stopWait for the close's own result and otherwise lets
// it finish in the background: a slow close is not a lost device.  A close
// still running holds back only a start of its own card; every other card
// starts at once.  startWhenClosed() never waits for it: the start waits on
// the background thread, which opens the card as soon as the close has ended
// (startStatus() says kStatusStarting meanwhile) or gives up after the wait
// its caller allows (kStatusStillClosing); a stop, a start or quit() ends the
// wait.  start() keeps the older way: it waits for such a close at most
// Limits::ownCloseWait on the caller's thread, and refuses at once when the
// close is of a stream lost to a stall (its abort waits on the stalled read).
//
// Owned by the Engine.  The public calls come from the application's thread
// (one at a time, serialised by a mutex, which the background thread also
// takes, without waiting for it, to open a card whose start waited); the
// callbacks run on PortAudio's thread, the closes on their helpers, and the
// sink and the end of stream on the background thread.
#pragma once

#include "beaconcore.h"
#include "input/block_ring.h"
#include "input/sound_capture.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace bc {

class SchedulerAccounts;

class SoundInput {
public:
    static constexpr double kRateHz = 44100.0;     // what the demodulators take
    static constexpr std::size_t kRingSlots = 256; // >= 4 s of 1024-sample buffers at 48 kHz
    static constexpr unsigned long kBufferFrames = 1024;
    static constexpr std::size_t kFeedSamples = 4410; // 0.1 s per hand-over to the sink

    // Statuses of start() and stop(), as beaconcore.h names them; PortAudio's
    // own error codes (negative) pass through unchanged.
    static constexpr int64_t kStatusOk = BEACONCORE_SOUND_OK;
    static constexpr int64_t kStatusDeviceLost = BEACONCORE_SOUND_DEVICE_LOST; // the stream ended by itself
    static constexpr int64_t kStatusNoSuchInput = BEACONCORE_SOUND_NO_SUCH_INPUT;
    static constexpr int64_t kStatusStillClosing = BEACONCORE_SOUND_STILL_CLOSING; // the device holds its last stream
    static constexpr int64_t kStatusStarting = BEACONCORE_SOUND_STARTING;          // a start waits for that close

    // What the capture waits for before it decides.  The defaults are far
    // from a loaded machine's scheduling delays (a close takes about 35 ms,
    // 300 ms in its tail under load); tests and benchmarks set their own.
    struct Limits {
        // Silence after the first audio that means the device stalled (a
        // healthy card delivers every 1024 frames, 23 ms).
        double silentAfterDelivery = 0.8;
        // No audio at all this long after a start: the device never delivered.
        double firstDelivery = 10.0;
        // How long stop() waits for the close's result before leaving it to
        // finish in the background.
        std::chrono::milliseconds stopWait{200};
        // How long start() waits for a close of the same card (not lost to
        // a stall) before it calls the card still closing.
        std::chrono::milliseconds ownCloseWait{3000};
    };

    struct Device {
        int paIndex = -1;
        uint32_t inputChannels = 0;
        uint32_t outputChannels = 0;
        double defaultRate = 0.0;
        std::string name;
        std::string card; // alsaCardKey() of an ALSA device; "api<n>:<name>" on another host API
    };

    // samples: n mono 16-bit samples at kRateHz; t0: Unix time of samples[0].
    using Sink = std::function<void(const int16_t *samples, std::size_t n, double t0)>;
    // Seconds of captured audio queued beyond the ring (the pipeline's queue).
    using Backlog = std::function<double()>;
    // A capture is over: decode everything handed to the sink and end the
    // stream's decoding (what its last samples still hold comes out);
    // returns when done.  On the background thread.
    using EndOfStream = std::function<void()>;

    SoundInput(Sink sink, Backlog downstream, EndOfStream endOfStream);
    ~SoundInput();
    SoundInput(const SoundInput &) = delete;
    SoundInput &operator=(const SoundInput &) = delete;

    int64_t buildDeviceList();
    // Six native u32 (id, inputs, outputs, input id, output id, variable
    // gain) into info and the NUL-terminated name (at most 1023 bytes) into
    // name; an index out of range writes zeros and an empty name.
    void deviceInfo(int64_t index, void *info, char *name) const;
    void createThread();
    // Starts capture on the inputPosition-th device with inputs; waits for a
    // close of its card still running (see above).
    int64_t start(int64_t inputPosition);
    // The same, never waiting: kStatusStarting when a close of the card still
    // runs (the background thread opens the card once it has ended, or gives
    // up closeWait after this call); kStatusStillClosing at once when
    // closeWait is not positive.
    int64_t startWhenClosed(int64_t inputPosition, std::chrono::milliseconds closeWait);
    // kStatusStarting while a start waits for its card; otherwise the result
    // of the last start (kStatusOk once capture began, kStatusStillClosing
    // when the wait was given up, a PortAudio code when the card would not
    // open), kStatusOk after a stop.
    int64_t startStatus() const { return m_startStatus.load(std::memory_order_acquire); }
    // A status of start() or stop() in words: PortAudio's text for its codes,
    // and for the status of the last failed start, the host's own words of
    // its cause (what ALSA said while opening) after a colon.
    std::string statusText(int64_t status) const;
    // Stops the capture; returns once the background thread has handed all
    // of its audio to the sink and the end of stream has returned (the
    // decoder has counted it): within Limits::stopWait whatever the device
    // does, plus the time the decoder takes for what is still queued.
    // kStatusDeviceLost only when the capture had ended by itself before.
    int64_t stop();
    void setLimits(const Limits &limits);
    // Streams of this process whose close still runs on a helper.
    static int closesPending();
    // A close of this card (a Device::card) still runs on a helper.
    static bool cardClosing(const std::string &card);
    // True once the capture has ended by itself since the last start (the
    // device went away, stalled or its source ended); stop() clears it.
    bool lost() const;
    // Peak |sample| of the last ~0.2 s captured, 0..32768; 0 when not capturing.
    int64_t volume() const;
    bool capturing() const;
    // A stream is open: started and not yet ended by stop() or, once lost, by the background
    // thread (whose close may still be running on its helper).
    bool streamOpen() const { return m_streamOpen.load(std::memory_order_acquire); }
    // Whole seconds of captured audio not yet decoded.
    int64_t backlogSeconds() const;
    // A capture that is over (stopped, or ended by itself) has audio the
    // background thread has not yet handed to the sink whole, or its end of
    // stream has not yet returned: what it captured is not all decoded.
    bool endedCaptureUndecoded() const;
    // Blocks the callback could not queue since the last start.
    uint64_t droppedBlocks() const;
    // Frames of every capture over so far (stopped or lost) that the
    // background thread has handed to the sink, as captured (before any
    // resampling).
    uint64_t framesHandedOver() const;
    // Stops capture, ends the background thread and releases PortAudio.
    void quit();

    // What PortAudio's finished callback does when the open stream ends by
    // itself (a device unplugged): for tests, which have no device to pull.
    void streamFinished();

private:
    void loop();
    // The background thread's check of the running capture, with the
    // scheduler's accounts it reads when it needs them.
    void watch(SchedulerAccounts &accounts);
    // The background thread's part of startWhenClosed(): opens the card once
    // its close has ended, or gives up.
    void openWhenClosed();
    // The first steps of every start (m_mutex held): ends a start that waits
    // and the open stream, forgets the last capture and failure; the device
    // at the position, or null.
    const Device *beginStart(int64_t inputPosition);
    // Opens and starts a stream on the device (m_mutex held; its card has no
    // close running); kStatusOk or PortAudio's code.
    int64_t open(const Device &device);
    // Ends the open stream (m_mutex held); waits for it at most `wait`.
    // False when the device did not let go in time; the stream is the
    // helper's then.  The result of a close that finished: m_closeResult.
    bool closeStream(std::chrono::milliseconds wait);
    // Ends a start that waits for its card with this result (m_mutex held).
    void endWaiting(int64_t status);
    // The capture that lost(), volume() and backlogSeconds() report on and
    // the background thread reads: the open stream's, or the last one's
    // until the next stop() or start(); null when there is none.
    std::shared_ptr<SoundCapture> currentCapture() const;
    void setCurrent(std::shared_ptr<SoundCapture> capture);
    // The oldest capture whose audio is not yet handed over whole, or null.
    std::shared_ptr<SoundCapture> oldestCapture() const;
    // The background thread is done with that capture.
    void handedOver(const std::shared_ptr<SoundCapture> &capture);
    // Until every capture is handed over (or the background thread has ended).
    void waitUntilHandedOver();
    void terminatePortAudio();

    // A start that waits for a close of its card.
    struct WaitingStart {
        Device device;
        std::chrono::steady_clock::time_point giveUpAt;
    };

    Sink m_sink;
    Backlog m_downstream;
    EndOfStream m_endOfStream;

    mutable std::mutex m_mutex; // the application's calls
    bool m_paReady = false;
    std::vector<Device> m_devices;
    void *m_stream = nullptr;                      // PaStream
    std::string m_streamCard;                      // the card of its device
    std::shared_ptr<SoundCapture> m_streamCapture; // what its callbacks write
    int m_closeResult = 0;                         // PaError of the last close that finished
    Limits m_limits;                               // the waits; the silences are copied into atomics below
    int64_t m_failedStart = kStatusOk; // status of the last start, when it failed
    std::string m_failedStartWords;    // and the host's words of its cause
    std::optional<WaitingStart> m_waiting;

    mutable std::mutex m_currentMutex; // the members below, down to m_looping
    std::shared_ptr<SoundCapture> m_current;
    // Every capture opened whose audio the background thread has not yet
    // handed over whole, oldest first (the open one last).
    std::deque<std::shared_ptr<SoundCapture>> m_captures;
    uint64_t m_framesHandedOver = 0;
    bool m_looping = false; // the background thread runs
    std::condition_variable m_handedOver;

    std::atomic<int64_t> m_startStatus{kStatusOk};
    std::atomic<bool> m_startWaits{false}; // m_waiting is set (the background thread looks without the lock)
    std::atomic<double> m_silentAfterDelivery{Limits{}.silentAfterDelivery};
    std::atomic<double> m_firstDelivery{Limits{}.firstDelivery};
    // The background thread's last look at a capture (watch()).
    static constexpr double kLookSeconds = 0.005;
    std::shared_ptr<SoundCapture> m_looked;
    double m_lookedAt = 0.0;

    std::atomic<bool> m_quit{false};
    std::atomic<bool> m_streamOpen{false}; // m_stream is set (for the background thread)
    std::thread m_thread;
};

} // namespace bc
