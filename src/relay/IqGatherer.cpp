/*
 * Gathers one-second blocks of I/Q datagrams for the feed: reset sizes and clears the buffer, take
 * copies each datagram into the next slot and calls the feed when the second's slots are full.
 */
#include "relay/IqGatherer.h"

#include "beaconcore.h"

#include <algorithm>
#include <cstring>

static_assert(IqGatherer::SlotBytes == BEACONCORE_IQ_SLOT_BYTES, "one slot size with the library");

void IqGatherer::reset(int64_t sampleRate)
{
    // Every field is cleared before the rate check, so a refused rate or a failed calloc leaves
    // the gatherer inactive.
    m_rate = sampleRate;
    m_index = 0;
    m_slots = 0;
    m_buffer.reset();
    m_bytes = 0;
    if (!rateAccepted(sampleRate))
        return;
    m_buffer.reset(static_cast<unsigned char *>(std::calloc(std::size_t(sampleRate) * 20, 1)));
    if (!m_buffer)
        return;
    m_bytes = sampleRate * 20;
    m_slots = beaconcore_iq_slots_per_second(double(sampleRate));
}

bool IqGatherer::take(const char *data, int64_t size, uint32_t nowUtc)
{
    if (!active() || size < 0)
        return false;
    const int64_t filled = m_index / SlotBytes;
    m_stamp = beaconcore_iq_second_stamp(int32_t(filled), m_stamp, nowUtc);
    const int64_t n = std::min(size, SlotBytes);
    unsigned char *slot = m_buffer.get() + m_index;
    std::memcpy(slot, data + (size - n), std::size_t(n));
    if (n < SlotBytes)
        std::memset(slot + n, 0, std::size_t(SlotBytes - n));
    m_index += SlotBytes;
    if (filled + 1 < m_slots)
        return false;
    if (m_feed)
        m_feed(int32_t(m_index / BEACONCORE_IQ_FRAME_BYTES), m_buffer.get(), m_stamp);
    m_index = 0;
    return true;
}
