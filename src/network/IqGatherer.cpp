/*
 * Gathers I/Q datagrams into a buffer one 1024-byte slot each. Once the buffer reaches one second
 * of 4-byte frames, the whole buffer is passed to the feed callback.
 */
#include "network/IqGatherer.h"

#include <algorithm>
#include <cstring>

void IqGatherer::reset(int64_t sampleRate)
{
    m_rate = sampleRate;
    m_index = 0;
    m_buffer.reset();
    m_bytes = 0;
    // The state is cleared before the rate check, so a refused rate leaves m_bytes at 0 and
    // active() false.
    if (!rateAccepted(sampleRate))
        return;
    m_buffer.reset(static_cast<unsigned char *>(std::calloc(std::size_t(sampleRate) * 20, 1)));
    if (m_buffer)
        m_bytes = sampleRate * 20;
}

bool IqGatherer::take(const char *data, int64_t size)
{
    if (!active() || size < 0)
        return false;
    // A 1500-byte datagram keeps bytes 476 to 1499.
    const int64_t n = std::min(size, SlotBytes);
    unsigned char *slot = m_buffer.get() + m_index;
    std::memcpy(slot, data + (size - n), std::size_t(n));
    if (n < SlotBytes)
        std::memset(slot + n, 0, std::size_t(SlotBytes - n));
    m_index += SlotBytes;
    // At rate 1000 the threshold is 4000 bytes, so the fourth slot (4096 bytes) triggers a feed of
    // 1024 frames.
    if (m_index < thresholdBytes())
        return false;
    if (m_feed)
        m_feed(int32_t(m_index / 4), m_buffer.get());
    m_index = 0;
    return true;
}
