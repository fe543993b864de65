// SoundCapture: one sound stream's capture, written by that stream's PortAudio
// callbacks alone: its ring of captured blocks, its delivery count and time,
// its recent peaks, and whether it still captures or ended by itself.
//
// SoundInput makes one for every stream it opens and hands its address to the
// stream's callbacks, so a callback reaches only its own stream's capture.  A
// late callback of a stream being closed (one that passed its check just
// before the stop and a new start) writes into its own stream's ring and
// counts, never into the next stream's: the check and the write need no
// common step with the start, and every ring keeps its single producer.
//
// Shared (shared_ptr) by SoundInput, the stream's close helper and the
// background thread that drains the ring, so that it outlives the stream's
// last callback.  take() and finished() run on PortAudio's thread and never
// block, lock or allocate; stop(), stallCheck() and the readers run on any
// thread.
#pragma once

#include "input/block_ring.h"

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace bc {

class SoundCapture {
public:
    // Recent peaks kept, one per buffer: about 0.2 s of 1024-frame buffers.
    static constexpr int kPeakSlots = 8;

    // rateHz: the stream's sample rate; startedAt: monotonic seconds of the
    // stream's start (markStart() may move it); ringSlots: blocks the ring
    // holds (BlockRing).
    SoundCapture(double rateHz, double startedAt, std::size_t ringSlots);
    SoundCapture(const SoundCapture &) = delete;
    SoundCapture &operator=(const SoundCapture &) = delete;

    // The stream starts now (monotonic seconds): the delivery checks count
    // from here.  Before the stream runs.
    void markStart(double monotonicNow);
    // The callback's work on a buffer of n frames taken at monotonicNow and
    // utcNow (seconds; samples null: a buffer without data): while the
    // capture runs, write() it.  False when the stream should end: its
    // capture was stopped or lost, or write() refused the buffer.
    bool take(const int16_t *samples, unsigned long n, double monotonicNow, double utcNow)
    {
        return capturing() && write(samples, n, monotonicNow, utcNow);
    }
    // take()'s second step, into this capture alone (a callback whose check
    // passed just before a stop writes here, never into the next stream's
    // capture): counts the delivery, keeps the buffer's peak and queues it in
    // the ring.  False, and the capture lost, when the stream delivers faster
    // than any card does (a source that has ended and reads as endless data).
    bool write(const int16_t *samples, unsigned long n, double monotonicNow, double utcNow);
    // PortAudio's finished callback: a stream that ends while it still
    // captures ended by itself (a device unplugged or failing).
    void finished();
    // Our own end of the capture (a stop or a new start); true when it was
    // still capturing.  Not a loss.
    bool stop();
    // The background thread's look at the capture at monotonicNow: no audio
    // for afterDelivery seconds once audio came, or none within first seconds
    // of the start, means the device stalled; the capture ends as lost and
    // stalled.  True when it ended so now.
    bool stallCheck(double monotonicNow, double afterDelivery, double first);

    bool capturing() const { return m_capturing.load(std::memory_order_acquire); }
    // Ended by itself (finished, stalled, or faster than real time).
    bool lost() const { return m_lost.load(std::memory_order_acquire); }
    // Lost because the device stopped delivering: its close may wait on the
    // stalled read for as long as the stall lasts.
    bool stalled() const { return m_stalled.load(std::memory_order_acquire); }
    // Peak |sample| of the last kPeakSlots buffers, 0..32768; 0 once ended.
    int32_t peak() const;
    uint64_t framesDelivered() const { return m_frames.load(std::memory_order_relaxed); }
    double rateHz() const { return m_rate; }
    BlockRing &ring() { return m_ring; }
    const BlockRing &ring() const { return m_ring; }

private:
    // Audio beyond real time, in seconds, that no card delivers (its buffers
    // hold less): a source that has ended and reads as endless data.
    static constexpr double kAheadOfRealTimeSeconds = 1.8;

    // Ends the capture as lost when it still captured; true when it did.
    bool lose(bool stalled);

    const double m_rate;
    std::atomic<double> m_startedAt;
    BlockRing m_ring;
    std::atomic<bool> m_capturing{true};
    std::atomic<bool> m_lost{false};
    std::atomic<bool> m_stalled{false};
    std::atomic<double> m_lastDelivery;
    std::atomic<uint64_t> m_frames{0};
    std::atomic<int32_t> m_peaks[kPeakSlots];
    std::atomic<uint32_t> m_peakIndex{0};
};

} // namespace bc
