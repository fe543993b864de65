// IqGatherer: the sample buffer of the network I/Q tap.  Each receiver
// datagram gives one 1024-byte slot (its last 1024 bytes, or all of it when
// shorter, the rest of the slot zeroed); once the slots reach one second of
// 4-byte frames (sample rate x 4 bytes) the whole buffer is handed to the
// feed callback and filling starts again at its beginning.  So a feed holds
// the smallest whole number of slots that reaches one second.
//
// reset() makes a new zero-filled buffer of rate x 20 bytes.  A rate below 64
// per second cannot hold a second plus one slot in that size, so such a rate
// leaves the gatherer inactive: datagrams are counted as seen but nothing is
// stored or fed.  Owned by the Network Interface window; UI thread.
#pragma once

#include <QByteArray>

#include <cstdint>
#include <functional>
#include <vector>

class IqGatherer {
public:
    static constexpr int64_t SlotBytes = 1024;
    static constexpr int64_t MinimumRate = 64;

    // frames: bytes gathered / 4; block: the buffer's first byte.
    using Feed = std::function<void(int32_t frames, void *block)>;

    explicit IqGatherer(Feed feed = {}) : m_feed(std::move(feed)) {}

    void setFeed(Feed feed) { m_feed = std::move(feed); }

    // New buffer for `sampleRate` frames per second; fill position 0.
    void reset(int64_t sampleRate);

    // Stores one datagram's payload; returns true when it completed a feed.
    bool take(const char *data, int64_t size);
    bool take(const QByteArray &payload) { return take(payload.constData(), payload.size()); }

    bool active() const { return !m_buffer.empty(); }
    int64_t sampleRate() const { return m_rate; }
    // Bytes stored since the last feed: always a multiple of 1024.
    int64_t dataIndex() const { return m_index; }
    int64_t thresholdBytes() const { return m_rate * 4; }
    int64_t bufferBytes() const { return int64_t(m_buffer.size()); }
    const unsigned char *buffer() const { return m_buffer.data(); }

private:
    Feed m_feed;
    std::vector<unsigned char> m_buffer;
    int64_t m_rate = 0;
    int64_t m_index = 0;
};
