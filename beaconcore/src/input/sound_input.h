// SoundInput: live capture from a sound card with PortAudio (its ALSA host
// API on Linux) for the audio demodulators.
//
// buildDeviceList() (re)initialises PortAudio and caches every device it
// lists; start(position) opens the position-th device that has inputs, mono,
// 16-bit, at 44100 samples/s when the device takes it, else at its own
// default rate (resampled to 44100 on the background thread).  PortAudio's
// callback copies each buffer with its UTC capture time into a BlockRing: it
// never blocks, locks or allocates.  The background thread (createThread())
// drains the ring in order, resamples when needed and hands about 0.1 s at a
// time to the sink, which posts it to the audio pipeline (the demodulators
// set up with set_up_audio_demod).
//
// A capture is lost only on evidence that it ended: PortAudio's finished
// callback (a device unplugged or failing), no audio for
// Limits::silentAfterDelivery once audio has come (a device that stalls with
// its stream open; a healthy card delivers every 23 ms) or none at all within
// Limits::firstDelivery of the start, or data faster than real time (a source
// that has ended and reads as endless data).  The capture stops, the
// background thread ends the stream, lost() turns true and the next stop()
// reports kStatusDeviceLost.
//
// Closing a stream never blocks the caller for long: PortAudio's abort waits
// for a callback stuck in the device's read, so it runs on a helper thread.
// stop() waits Limits::stopWait for the close's own result and otherwise lets
// it finish in the background: a slow close is not a lost device.  A close
// still running holds back only a start of its own device: one whose stream
// was lost to a stall is refused at once with kStatusStillClosing, any other
// is waited for (at most Limits::ownCloseWait, then refused the same way);
// every other device starts at once.
//
// Owned by the Engine.  The public calls come from the application's thread
// (one at a time, serialised by a mutex); the callback runs on PortAudio's
// thread, the closes on their helpers and the sink on the background thread.
#pragma once

#include "beaconcore.h"
#include "input/block_ring.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace bc {

struct SoundInputCallbacks;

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
        // How long start() waits for a close of the same device (not lost to
        // a stall) before it calls the device still closing.
        std::chrono::milliseconds ownCloseWait{3000};
    };

    struct Device {
        int paIndex = -1;
        uint32_t inputChannels = 0;
        uint32_t outputChannels = 0;
        double defaultRate = 0.0;
        std::string name;
    };

    // samples: n mono 16-bit samples at kRateHz; t0: Unix time of samples[0].
    using Sink = std::function<void(const int16_t *samples, std::size_t n, double t0)>;
    // Seconds of captured audio queued beyond the ring (the pipeline's queue).
    using Backlog = std::function<double()>;

    SoundInput(Sink sink, Backlog downstream);
    ~SoundInput();
    SoundInput(const SoundInput &) = delete;
    SoundInput &operator=(const SoundInput &) = delete;

    int64_t buildDeviceList();
    // Six native u32 (id, inputs, outputs, input id, output id, variable
    // gain) into info and the NUL-terminated name (at most 1023 bytes) into
    // name; an index out of range writes zeros and an empty name.
    void deviceInfo(int64_t index, void *info, char *name) const;
    void createThread();
    int64_t start(int64_t inputPosition);
    // A status of start() or stop() in words: PortAudio's text for its codes,
    // and for the status of the last failed start, the host's own words of
    // its cause (what ALSA said while opening) after a colon.
    std::string statusText(int64_t status) const;
    // Returns within Limits::stopWait whatever the device does;
    // kStatusDeviceLost only when the capture had ended by itself before.
    int64_t stop();
    void setLimits(const Limits &limits);
    // Streams of this process whose close still runs on a helper.
    static int closesPending();
    // True once the capture has ended by itself since the last start (the
    // device went away, stalled or its source ended); stop() clears it.
    bool lost() const { return m_lost.load(std::memory_order_acquire); }
    // Peak |sample| of the last ~0.2 s captured, 0..32768; 0 when not capturing.
    int64_t volume() const;
    bool capturing() const { return m_capturing.load(std::memory_order_acquire); }
    // A stream is open: started and not yet ended by stop() or, once lost, by the background
    // thread (whose close may still be running on its helper).
    bool streamOpen() const { return m_streamOpen.load(std::memory_order_acquire); }
    // Whole seconds of captured audio not yet decoded.
    int64_t backlogSeconds() const;
    // Blocks the callback could not queue since the last start.
    uint64_t droppedBlocks() const;
    // Stops capture, ends the background thread and releases PortAudio.
    void quit();

    // PortAudio's finished callback (any thread): the open stream has ended.
    void streamFinished();
    // Per stream: the open stream's number; a stream closed meanwhile (a
    // helper's close that finished late) finds another and touches nothing.
    uint64_t generation() const { return m_generation.load(std::memory_order_acquire); }
    // The callback's work, public for the real-time path's tests.
    void captured(const int16_t *samples, unsigned long n, double nowUtc);
    // Counts n frames delivered at a monotonic time; false when the source
    // delivers faster than any clock would (a source that has ended and
    // reads as endless data), which ends the stream.
    bool delivered(unsigned long frames, double monotonicSeconds);

private:
    void loop();
    // The background thread's check of the running capture.
    void watch();
    // Ends the open stream (m_mutex held); waits for it at most `wait`.
    // False when the device did not let go in time; the stream is the
    // helper's then.  The result of a close that finished: m_closeResult.
    bool closeStream(std::chrono::milliseconds wait);
    void terminatePortAudio();

    // Audio beyond real time, in seconds, that no card delivers (its buffers
    // hold less): a source that has ended and reads as endless data.
    static constexpr double kAheadOfRealTimeSeconds = 1.8;

    // What a stream's callbacks are handed: the owner and the stream's
    // generation.  Shared with the stream's close helper, so that it outlives
    // the last callback.
    struct StreamContext {
        SoundInput *owner;
        uint64_t generation;
    };
    friend struct SoundInputCallbacks;

    Sink m_sink;
    Backlog m_downstream;

    mutable std::mutex m_mutex; // the application's calls
    bool m_paReady = false;
    std::vector<Device> m_devices;
    void *m_stream = nullptr; // PaStream
    int m_streamDevice = -1;  // PortAudio's index of its device
    std::shared_ptr<StreamContext> m_context; // its callbacks' context
    int m_closeResult = 0;    // PaError of the last close that finished
    Limits m_limits;          // the waits; the silences are copied into atomics below
    int64_t m_failedStart = kStatusOk; // status of the last start, when it failed
    std::string m_failedStartWords;    // and the host's words of its cause
    double m_rate = kRateHz;  // of the open stream
    std::unique_ptr<BlockRing> m_ring;

    std::atomic<bool> m_capturing{false};
    std::atomic<bool> m_lost{false};
    std::atomic<bool> m_stalled{false}; // lost because the device stopped delivering
    std::atomic<uint64_t> m_generation{0};
    std::atomic<double> m_silentAfterDelivery{Limits{}.silentAfterDelivery};
    std::atomic<double> m_firstDelivery{Limits{}.firstDelivery};
    std::atomic<bool> m_quit{false};
    std::atomic<bool> m_streamOpen{false}; // m_stream is set (for the background thread)
    std::atomic<double> m_startedAt{0.0};   // monotonic seconds of the last start
    std::atomic<double> m_lastDelivery{0.0};
    std::atomic<uint64_t> m_framesDelivered{0};
    std::atomic<double> m_streamRate{kRateHz};
    std::atomic<BlockRing *> m_liveRing{nullptr};
    static constexpr int kPeakSlots = 8;
    std::atomic<int32_t> m_peaks[kPeakSlots];
    std::atomic<uint32_t> m_peakIndex{0};
    std::thread m_thread;
};

} // namespace bc
