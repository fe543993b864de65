// SoundCapture: one sound stream's capture, written by that stream's PortAudio
// callbacks alone: its ring of captured blocks, its delivery count, its recent
// peaks, the thread that reads the device, and whether it still captures or
// ended by itself.
//
// SoundInput makes one for every stream it opens and hands its address to the
// stream's callbacks, so a callback reaches only its own stream's capture.
// A callback announces itself (Writer) before it checks that the capture
// still runs, and leaves when its write is done; stop() ends the capture, and
// once settled() no callback can write any more: a callback that passed its
// check just before the stop has finished its write into this capture's own
// ring (never into the next stream's), and every later one writes nothing.
// The background thread reads the ring to its end after that, so the last
// block captured before a stop is decoded, and nothing comes after it.
//
// Whether the device stalled is decided by the background thread's looks
// (stallCheck()), on what the sound system and the scheduler show rather than
// on the wall clock alone: silence is the time the device was given to
// deliver and did not.  Each of the scheduler's accounts bounds that time,
// and the smallest bound counts:
// - the reading thread's: time it spent waiting for a processor is none (a
//   starved reader may have had audio to read all along);
// - the machine's (the kernel's pressure account of the processors): time in
//   which some thread of the machine waited for a processor is, but for
//   kUncontendedShare of it, none either: the thread that feeds the card may
//   be one of them (a sound server in user space, starved as the reader can
//   be), and while it waits the reader blocks as on a stalled card;
// - of a look that comes late (the background thread itself was held) only
//   kLongestLookSeconds counts.
// The accounts are read only at looks that find no new frame, and a silence
// is counted from the first such look on, whose accounts are its starting
// point: a card that delivers costs no reading of them.  A healthy card on a
// busy machine is therefore never silent for long; a stalled card still is,
// on a busy machine later (up to 1 / kUncontendedShare times).
//
// Shared (shared_ptr) by SoundInput, the stream's close helper and the
// background thread that drains the ring, so that it outlives the stream's
// last callback.  Writer, write(), noteReader() and finished() run on
// PortAudio's thread and never block, lock or allocate; stallCheck() runs on
// the background thread alone; stop() and the readers on any thread.
#pragma once

#include "input/block_ring.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>

namespace bc {

class SoundCapture {
public:
    // Recent peaks kept, one per buffer: about 0.2 s of 1024-frame buffers.
    static constexpr int kPeakSlots = 8;
    // Of a look at the capture that comes this long or longer after the last
    // one, only this much counts as silence (seconds).  The background thread
    // looks every few milliseconds; a look later than this means that it was
    // kept from running.
    static constexpr double kLongestLookSeconds = 0.1;
    // Of time in which the machine's processors were contended, this share
    // still counts as silence, so that a stall is found on a machine that is
    // busy all the time.
    static constexpr double kUncontendedShare = 0.1;

    // rateHz: the stream's sample rate; startedAt: monotonic seconds of the
    // stream's start (markStart() may move it); ringSlots: blocks the ring
    // holds (BlockRing).
    SoundCapture(double rateHz, double startedAt, std::size_t ringSlots);
    SoundCapture(const SoundCapture &) = delete;
    SoundCapture &operator=(const SoundCapture &) = delete;

    // One callback's turn at the capture, from before its check to after its
    // write: while one is under way the capture is not settled().
    class Writer {
    public:
        explicit Writer(SoundCapture &capture);
        ~Writer();
        Writer(const Writer &) = delete;
        Writer &operator=(const Writer &) = delete;
        // The capture still ran when the turn began: the callback may write.
        bool allowed() const { return m_allowed; }

    private:
        SoundCapture &m_capture;
        bool m_allowed;
    };

    // The stream starts now (monotonic seconds): the delivery checks count
    // from here.  Before the stream runs.
    void markStart(double monotonicNow);
    // The callback's work on a buffer of n frames taken at monotonicNow and
    // utcNow (seconds; samples null: a buffer without data): while the
    // capture runs, write() it.  False when the stream should end: its
    // capture was stopped or lost, or write() refused the buffer.
    bool take(const int16_t *samples, unsigned long n, double monotonicNow, double utcNow)
    {
        const Writer turn(*this);
        return turn.allowed() && write(samples, n, monotonicNow, utcNow);
    }
    // take()'s second step, inside a Writer's turn that was allowed: counts
    // the delivery, keeps the buffer's peak and queues it in the ring.  False,
    // and the capture lost, when the stream delivers faster than any card
    // does (a source that has ended and reads as endless data).
    bool write(const int16_t *samples, unsigned long n, double monotonicNow, double utcNow);
    // The thread that reads the device (its kernel thread id), told by the
    // first callback; 0 until then.
    void noteReader(int threadId) { m_reader.store(threadId, std::memory_order_relaxed); }
    int reader() const { return m_reader.load(std::memory_order_relaxed); }
    // PortAudio's finished callback: a stream that ends while it still
    // captures ended by itself (a device unplugged or failing).
    void finished();
    // Our own end of the capture (a stop or a new start); true when it was
    // still capturing.  Not a loss.
    bool stop();
    // The scheduler's account of the thread that reads the device, at a look.
    struct ReaderAccount {
        bool known = false;         // false: none (no reader yet, or no account readable)
        bool runnable = false;      // running or waiting for a processor at the look
        double ranSeconds = 0.0;    // on a processor since it began
        double waitedSeconds = 0.0; // waiting for a processor since it began (waits that ended)
    };
    // The scheduler's account of the whole machine, at a look.
    struct MachineAccount {
        bool known = false;            // false: the kernel keeps none (or it is not readable)
        double contendedSeconds = 0.0; // time in which some thread waited for a processor, since boot
    };
    struct Accounts {
        ReaderAccount reader;
        MachineAccount machine;
    };
    // Reads the accounts now; called by stallCheck() only when it needs them.
    using AccountsReader = std::function<Accounts()>;
    // The background thread's look at the capture at monotonicNow.  Silence
    // (see above) of afterDelivery seconds once audio came, or of first
    // seconds before any, means the device stalled: the capture ends as lost
    // and stalled.  True when it ended so now.
    bool stallCheck(double monotonicNow, const AccountsReader &accounts, double afterDelivery, double first);

    bool capturing() const { return m_capturing.load(std::memory_order_seq_cst); }
    // No longer capturing and no callback's turn under way: nothing more
    // will be written.
    bool settled() const { return !capturing() && m_writers.load(std::memory_order_seq_cst) == 0; }
    // Ended by itself (finished, stalled, or faster than real time).
    bool lost() const { return m_lost.load(std::memory_order_acquire); }
    // Lost because the device stopped delivering: its close may wait on the
    // stalled read for as long as the stall lasts.
    bool stalled() const { return m_stalled.load(std::memory_order_acquire); }
    // Peak |sample| of the last kPeakSlots buffers, 0..32768; 0 once ended.
    int32_t peak() const;
    uint64_t framesDelivered() const { return m_frames.load(std::memory_order_relaxed); }
    // Frames queued in the ring (all delivered but those the full ring refused).
    uint64_t framesQueued() const { return m_queued.load(std::memory_order_relaxed); }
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
    std::atomic<int> m_writers{0};
    std::atomic<bool> m_lost{false};
    std::atomic<bool> m_stalled{false};
    std::atomic<int> m_reader{0};
    std::atomic<uint64_t> m_frames{0};
    std::atomic<uint64_t> m_queued{0};
    std::atomic<int32_t> m_peaks[kPeakSlots];
    std::atomic<uint32_t> m_peakIndex{0};

    // The background thread's own (stallCheck()).
    double m_lookedAt;                     // monotonic seconds of the last look (or the start)
    std::optional<Accounts> m_accountsSeen; // at the last look, while a silence is counted
    uint64_t m_framesSeen = 0;              // frames delivered at the last look
    double m_silence = 0.0;                 // seconds of silence since frames last came
};

} // namespace bc
