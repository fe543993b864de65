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
// set up with set_up_audio_demod).  A stream that ends on its own is
// noticed within a second: through PortAudio's finished callback (a device
// unplugged or failing), by the background thread when nothing arrives for
// kEndedAfterSeconds (a device that stalls with its stream open), or by the
// callback when data comes faster than real time (a source that has ended and
// reads as endless data).  The capture stops, the stream is ended, lost()
// turns true and the next stop() reports kStatusDeviceLost.  Closing a
// stream never waits long on the device: it runs on a helper thread and
// stop() gives up after kStopWait; start() first waits (at most kStartWait) for
// any such close to finish, so that it never opens a device still being let go.
//
// Owned by the Engine.  The public calls come from the application's thread
// (one at a time, serialised by a mutex); the callback runs on PortAudio's
// thread and the sink on the background thread.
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
    // A capture that delivers nothing for this long has lost its device.
    static constexpr double kEndedAfterSeconds = 0.8;
    // The longest stop() waits for a device to let go of its stream.
    static constexpr std::chrono::milliseconds kStopWait{300};
    // The longest start() waits for an earlier stream to finish closing.
    static constexpr std::chrono::milliseconds kStartWait{500};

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
    // A status of start() or stop() in words: PortAudio's text for its codes.
    static std::string statusText(int64_t status);
    // Returns within kStopWait whatever the device does; kStatusDeviceLost
    // when the stream had ended by itself or did not let go in time.
    int64_t stop();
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

    // PortAudio's finished callback (any thread): the stream has ended.
    void streamFinished();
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
    // Waits at most `wait` until no stream is closing on a helper; false if one still is.
    static bool waitForPendingCloses(std::chrono::milliseconds wait);
    void terminatePortAudio();

    Sink m_sink;
    Backlog m_downstream;

    mutable std::mutex m_mutex; // the application's calls
    bool m_paReady = false;
    std::vector<Device> m_devices;
    void *m_stream = nullptr; // PaStream
    int m_closeResult = 0;    // PaError of the last close that finished
    double m_rate = kRateHz;  // of the open stream
    std::unique_ptr<BlockRing> m_ring;

    std::atomic<bool> m_capturing{false};
    std::atomic<bool> m_lost{false};
    std::atomic<bool> m_quit{false};
    std::atomic<bool> m_streamOpen{false}; // m_stream is set (for the background thread)
    std::atomic<double> m_startedAt{0.0};   // monotonic seconds of the last start
    std::atomic<double> m_lastDelivery{0.0};
    std::atomic<uint64_t> m_framesDelivered{0};
    // Streams being closed on helper threads, in the whole process: PortAudio
    // stays initialised while any is.
    static std::atomic<int> s_closing;
    std::atomic<double> m_streamRate{kRateHz};
    std::atomic<BlockRing *> m_liveRing{nullptr};
    static constexpr int kPeakSlots = 8;
    std::atomic<int32_t> m_peaks[kPeakSlots];
    std::atomic<uint32_t> m_peakIndex{0};
    std::thread m_thread;
};

} // namespace bc
