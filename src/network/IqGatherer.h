// IqGatherer: the sample buffer of the network I/Q tap.  Each receiver
// datagram gives one 1024-byte slot (its last 1024 bytes, or all of it when
// shorter, the rest of the slot zeroed); once the slots reach one second of
// 4-byte frames (sample rate x 4 bytes) the whole buffer is handed to the
// feed callback and filling starts again at its beginning.  So a feed holds
// the smallest whole number of slots that reaches one second.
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

    // frames: bytes gathered / 4; block: the buffer's first byte.
    using Feed = std::function<void(int32_t frames, void *block)>;

    explicit IqGatherer(Feed feed = {}) : m_feed(std::move(feed)) {}

    void setFeed(Feed feed) { m_feed = std::move(feed); }

    // New buffer for `sampleRate` frames per second; fill position 0.
    void reset(int64_t sampleRate);

    // Stores one datagram's payload; returns true when it completed a feed.
    bool take(const char *data, int64_t size);
    bool take(const QByteArray &payload) { return take(payload.constData(), payload.size()); }

    static bool rateAccepted(int64_t rate) { return rate >= MinimumRate && rate <= MaximumRate; }
    bool active() const { return m_bytes > 0; }
    int64_t sampleRate() const { return m_rate; }
    // Bytes stored since the last feed: always a multiple of 1024.
    int64_t dataIndex() const { return m_index; }
    int64_t thresholdBytes() const { return m_rate * 4; }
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
    int64_t m_index = 0;
};
