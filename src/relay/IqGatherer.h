// IqGatherer: the sample buffer of the network I/Q tap.  It cuts the
// receiver's datagrams into seconds by the rule of beaconcore.h that the
// library's own UDP input follows: each datagram gives one 1024-byte slot
// (its last 1024 bytes, or all of it when shorter, the rest of the slot
// zeroed); once the slots make one second (the smallest whole number of slots
// that holds sample rate x 4 bytes) the whole buffer is handed to the feed
// callback, stamped with the UTC second at which its first datagram arrived,
// and filling starts again at its beginning.
//
// reset() makes a new zero-filled buffer of rate x 20 bytes.  A rate below 64
// per second cannot hold a second plus one slot in that size, and one above
// 10,000,000 would size a buffer from a reply nobody checked, so a rate
// outside that range leaves the gatherer inactive and allocates nothing:
// nothing is stored or fed.  The buffer comes from calloc, so the zeroes of a
// large one cost no time until a page is written.  Owned by the SdrDx relay;
// UI thread.
#pragma once

#include <QByteArray>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>

class IqGatherer {
public:
    static constexpr int64_t SlotBytes = 1024;
    static constexpr int64_t MinimumRate = 64;
    static constexpr int64_t MaximumRate = 10'000'000;

    // frames: bytes gathered / 4; block: the buffer's first byte; unixSecond:
    // when the second's first datagram arrived.
    using Feed = std::function<void(int32_t frames, void *block, uint32_t unixSecond)>;

    explicit IqGatherer(Feed feed = {}) : m_feed(std::move(feed)) {}

    void setFeed(Feed feed) { m_feed = std::move(feed); }

    // New buffer for `sampleRate` frames per second; fill position 0.
    void reset(int64_t sampleRate);

    // Stores one datagram's payload, arrived at `nowUtc` (Unix seconds);
    // returns true when it completed a feed.
    bool take(const char *data, int64_t size, uint32_t nowUtc);
    bool take(const QByteArray &payload, uint32_t nowUtc) { return take(payload.constData(), payload.size(), nowUtc); }

    static bool rateAccepted(int64_t rate) { return rate >= MinimumRate && rate <= MaximumRate; }
    bool active() const { return m_bytes > 0; }
    int64_t sampleRate() const { return m_rate; }
    // Bytes stored since the last feed: always a multiple of 1024.
    int64_t dataIndex() const { return m_index; }
    // Slots that make one second at the current rate (0 when inactive).
    int64_t slotsPerSecond() const { return m_slots; }
    int64_t bufferBytes() const { return m_bytes; }
    const unsigned char *buffer() const { return m_buffer.get(); }

private:
    struct Free {
        void operator()(unsigned char *p) const { std::free(p); }
    };
    Feed m_feed;
    std::unique_ptr<unsigned char[], Free> m_buffer;
    int64_t m_bytes = 0;
    int64_t m_rate = 0;
    int64_t m_slots = 0;
    int64_t m_index = 0;
    uint32_t m_stamp = 0; // of the second being gathered
};
