#include "network/IqGatherer.h"

#include <algorithm>
#include <cstring>

void IqGatherer::reset(int64_t sampleRate)
{
    m_rate = sampleRate;
    m_index = 0;
    m_buffer.clear();
    m_buffer.shrink_to_fit();
    if (sampleRate >= MinimumRate)
        m_buffer.assign(std::size_t(sampleRate) * 20, 0);
}

bool IqGatherer::take(const char *data, int64_t size)
{
    if (!active() || size < 0)
        return false;
    const int64_t n = std::min(size, SlotBytes);
    unsigned char *slot = m_buffer.data() + m_index;
    std::memcpy(slot, data + (size - n), std::size_t(n));
    if (n < SlotBytes)
        std::memset(slot + n, 0, std::size_t(SlotBytes - n));
    m_index += SlotBytes;
    if (m_index < thresholdBytes())
        return false;
    if (m_feed)
        m_feed(int32_t(m_index / 4), m_buffer.data());
    m_index = 0;
    return true;
}
