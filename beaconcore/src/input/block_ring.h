// BlockRing: a bounded single-producer single-consumer queue of captured
// audio blocks, safe to fill from a real-time audio callback: push() never
// blocks, never allocates and never takes a lock (every slot is allocated by
// the constructor); when the consumer falls behind, the newest block is
// refused and counted, so the consumer always sees the audio in order.
//
// Owned by SoundInput.  push() from one producer thread at a time (the
// PortAudio callback), front()/pop() from one consumer thread at a time (the
// background thread); size() and dropped() from any thread.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace bc {

class BlockRing {
public:
    static constexpr std::size_t kSlotFrames = 4096; // samples per slot, mono

    struct Slot {
        int16_t samples[kSlotFrames];
        std::size_t count = 0; // samples in use
        double t0 = 0.0;       // Unix time (UTC) of samples[0]
        double rateHz = 0.0;   // samples per second of this block
    };

    // capacity: slots (at least 2; one stays empty to tell full from empty).
    explicit BlockRing(std::size_t capacity) : m_slots(capacity < 2 ? 2 : capacity) {}
    BlockRing(const BlockRing &) = delete;
    BlockRing &operator=(const BlockRing &) = delete;

    // Copies n (<= kSlotFrames) samples in; false (and counted) when full.
    bool push(const int16_t *samples, std::size_t n, double t0, double rateHz)
    {
        const std::size_t head = m_head.load(std::memory_order_relaxed);
        const std::size_t next = (head + 1) % m_slots.size();
        if (next == m_tail.load(std::memory_order_acquire)) {
            m_dropped.fetch_add(1, std::memory_order_relaxed);
            return false;
        }
        Slot &s = m_slots[head];
        if (n > kSlotFrames)
            n = kSlotFrames;
        for (std::size_t i = 0; i < n; ++i)
            s.samples[i] = samples[i];
        s.count = n;
        s.t0 = t0;
        s.rateHz = rateHz;
        m_head.store(next, std::memory_order_release);
        return true;
    }

    // The oldest block, or nullptr when empty; valid until pop().
    const Slot *front() const
    {
        const std::size_t tail = m_tail.load(std::memory_order_relaxed);
        if (tail == m_head.load(std::memory_order_acquire))
            return nullptr;
        return &m_slots[tail];
    }
    void pop()
    {
        const std::size_t tail = m_tail.load(std::memory_order_relaxed);
        if (tail != m_head.load(std::memory_order_acquire))
            m_tail.store((tail + 1) % m_slots.size(), std::memory_order_release);
    }
    // Blocks waiting (approximate while the two sides run).
    std::size_t size() const
    {
        const std::size_t head = m_head.load(std::memory_order_acquire);
        const std::size_t tail = m_tail.load(std::memory_order_acquire);
        return (head + m_slots.size() - tail) % m_slots.size();
    }
    std::size_t capacity() const { return m_slots.size() - 1; }
    uint64_t dropped() const { return m_dropped.load(std::memory_order_relaxed); }

private:
    std::vector<Slot> m_slots;
    alignas(64) std::atomic<std::size_t> m_head{0}; // next slot to fill (producer)
    alignas(64) std::atomic<std::size_t> m_tail{0}; // oldest filled slot (consumer)
    std::atomic<uint64_t> m_dropped{0};
};

} // namespace bc
