/*
 * Filters each decoded message by type and Z-count, drops repeats of one transmission, then counts
 * it against the matching station of the application's table or queues an unidentified event.
 * onMessage runs the checks that need no shared state outside the lock, then takes m_mutex for the
 * duplicate test, the match and the count. Each station's decode-time list is trimmed lazily to
 * the table's count, because the application may zero that count at any time. Readers of the lists
 * trim before answering.
 */
#include "core/tally.h"

#include "base/station_table.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace bc {

namespace {
constexpr std::size_t kRecentKept = 4096;
constexpr double kRecentSpanSec = 60.0;

// Converts stream seconds to a table timestamp: zero, negative or NaN give 0, values at or past
// the 32-bit limit saturate, and the rest are floored (12.9 gives 12).
uint32_t toUnixSecond(double t)
{
    if (!(t > 0.0))
        return 0;
    if (t >= 4294967295.0)
        return 4294967295u;
    return uint32_t(std::floor(t));
}
} // namespace

Tally::Tally(const Settings &settings) : m_settings(settings), m_times(BEACONCORE_MAX_STATIONS) {}

bool Tally::typeAccepted(int type) const
{
    // Only types 6 and 9 pass unless decodeAll is non-zero.
    return m_settings.decodeAll.load(std::memory_order_relaxed) != 0 || type == 6 || type == 9;
}

bool Tally::zcountAccepted(int zcount, double time) const
{
    if (zcount < 0 || zcount >= 6000 || !std::isfinite(time))
        return false;
    // Z-counts run 0..5999 in 0.6 s steps, one hour in all, so both sides are compared within the
    // hour. Example: time 100 with offset 24 expects 124 s; Z-count 200 is 120 s, an error of 4,
    // which the default tolerance of 15 accepts.
    const double zSeconds = zcount * 0.6;
    double expected = std::fmod(time + double(m_settings.zcountOffset.load(std::memory_order_relaxed)), 3600.0);
    if (expected < 0)
        expected += 3600.0;
    double d = std::fabs(zSeconds - expected);
    // Measures distance around the hour: 1 s against 3599 s is 2 s, not 3598.
    d = std::min(d, 3600.0 - d);
    // A hair of slack so that a tolerance of N accepts an error of exactly N
    // despite the 0.6 s units not being exact in binary.
    return d <= double(m_settings.maxZcountError.load(std::memory_order_relaxed)) + 1e-6;
}

bool Tally::isDuplicate(const DecodedMessage &msg)
{
    // Two frames of one station cannot start closer than the first one lasts,
    // while two demodulators hearing one frame agree on its start to a bit or
    // two: half a frame tells them apart with room on both sides.
    const double frameSec = 30.0 * (2 + std::max(0, msg.length)) / std::max(1, msg.baud);
    // Example: length 20 at 100 baud gives 30 * 22 / 100 = 6.6 s and a window of 3.3 s.
    const double window = kDuplicateFrameFraction * frameSec;
    // All fields except channel and time must match exactly; the channels may differ by up to 0.5
    // kHz.
    for (const Recent &r : m_recent) {
        if (r.stationId == msg.stationId && r.type == msg.type && r.zcount == msg.zcount && r.sequence == msg.sequence
            && r.length == msg.length && r.baud == msg.baud
            && std::fabs(r.channelKHz - msg.channelKHz) <= kDuplicateChannelKHz + 1e-6
            && std::fabs(r.time - msg.time) < window)
            return true;
    }
    // Entries far from this message in stream time can no longer match anything
    // near it; entries arrive roughly in stream order, so prune from the front.
    while (!m_recent.empty()
           && (m_recent.size() >= kRecentKept || std::fabs(m_recent.front().time - msg.time) > kRecentSpanSec))
        m_recent.pop_front();
    // Only non-duplicates are recorded, and the pruning above bounds the deque to 4096 entries
    // within 60 s of stream time of the newest.
    m_recent.push_back(
        {msg.channelKHz, msg.time, msg.baud, msg.stationId, msg.type, msg.zcount, msg.sequence, msg.length});
    return false;
}

int Tally::matchStation(const StationTableBlock *t, const DecodedMessage &msg) const
{
    const int n = table::numStations(t);
    // The first station that fits wins: frequency within 0.25 kHz of the channel, baud within 0.5,
    // and the message's station ID equal to the record's id, refID1 or refID2.
    for (int i = 0; i < n; ++i) {
        const StationRecord &r = t->records[i];
        const float freq = table::loadFloat(&r.frequency);
        if (!(std::fabs(double(freq) - msg.channelKHz) <= kMatchToleranceKHz + 1e-4))
            continue;
        if (!(std::fabs(double(table::loadFloat(&r.baud)) - double(msg.baud)) < 0.5))
            continue;
        if (table::loadInt(&r.refID1) == msg.stationId || table::loadInt(&r.refID2) == msg.stationId
            || table::loadInt(&r.id) == msg.stationId)
            return i;
    }
    return -1;
}

void Tally::trimToCount(StationRecord *r, std::vector<uint32_t> &list)
{
    // The application clears `count` by writing 0; drop the oldest times so the
    // list always holds exactly the counted decodes.
    const uint32_t count = table::load32(&r->count);
    // Example: a count of 2 with five times keeps the newest two; a count of 0 empties the list.
    if (count < list.size())
        list.erase(list.begin(), list.end() - std::ptrdiff_t(count));
}

void Tally::countFor(StationTableBlock *t, int index, uint32_t when)
{
    StationRecord *r = &t->records[index];
    std::vector<uint32_t> &list = m_times[std::size_t(index)];
    uint32_t current = table::load32(&r->count);
    // Compare-and-swap loop: the application may rewrite count between the load and the swap, so
    // each retry first trims the list to the count just seen. The count saturates at UINT32_MAX
    // instead of wrapping.
    for (;;) {
        if (current < list.size())
            list.erase(list.begin(), list.end() - std::ptrdiff_t(current));
        const uint32_t next = current == UINT32_MAX ? current : current + 1;
        if (table::casCount(r, current, next))
            break;
    }
    // maxCount only rises, and it follows the list length rather than the count.
    list.push_back(when);
    const uint32_t len = uint32_t(std::min<std::size_t>(list.size(), UINT32_MAX));
    if (table::load32(&r->maxCount) < len)
        table::store32(&r->maxCount, len);
    table::store32(&r->lastTimestamp, when);
}

void Tally::onMessage(const DecodedMessage &msg)
{
    if (!typeAccepted(msg.type) || !zcountAccepted(msg.zcount, msg.time))
        return;
    const uint32_t when = toUnixSecond(msg.time);
    std::lock_guard<std::mutex> lock(m_mutex);
    if (isDuplicate(msg))
        return;
    StationTableBlock *t = table();
    const int index = t ? matchStation(t, msg) : -1;
    if (index >= 0) {
        countFor(t, index, when);
        return;
    }
    // Unmatched messages become events only when decodeAll is on; this includes every message
    // while no table is set. The queue drops its oldest events beyond 100000.
    if (m_settings.decodeAll.load(std::memory_order_relaxed) == 0)
        return;
    UnidRecord u;
    u.id = uint32_t(msg.stationId);
    u.frequency = float(msg.channelKHz);
    u.baud = uint32_t(msg.baud);
    u.timestamp = when;
    m_unids.push_back(u);
    while (m_unids.size() > kMaxUnidEvents)
        m_unids.pop_front();
}

void Tally::setTable(void *block)
{
    auto *t = static_cast<StationTableBlock *>(block);
    std::lock_guard<std::mutex> lock(m_mutex);
    // Setting the same table again keeps the lists; a different table, or null, starts them empty.
    if (t != m_table.load(std::memory_order_relaxed)) {
        for (auto &list : m_times)
            list.clear();
    }
    m_table.store(t, std::memory_order_release);
}

StationRecord *Tally::recordAt(int32_t index) const
{
    StationTableBlock *t = table();
    // A missing table or an out-of-range index gives null, and every caller turns that into 0.
    if (!t || index < 0 || index >= table::numStations(t))
        return nullptr;
    return &t->records[index];
}

std::vector<uint32_t> *Tally::trimmedTimes(int32_t index)
{
    StationRecord *r = recordAt(index);
    if (!r)
        return nullptr;
    std::vector<uint32_t> &list = m_times[std::size_t(index)];
    trimToCount(r, list);
    return &list;
}

int64_t Tally::getTimestamps(int32_t index, uint32_t *out, int32_t capacity)
{
    if (!out || capacity <= 0)
        return 0;
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<uint32_t> *times = trimmedTimes(index);
    if (!times)
        return 0;
    const std::vector<uint32_t> &list = *times;
    // Copies the newest n times, oldest of them first; a capacity of 3 with five times returns the
    // last three.
    const std::size_t n = std::min<std::size_t>(list.size(), std::size_t(capacity));
    std::copy(list.end() - std::ptrdiff_t(n), list.end(), out);
    return int64_t(n);
}

int64_t Tally::setTimestamps(int32_t index, const uint32_t *times, int32_t n)
{
    if (n < 0 || (n > 0 && !times))
        return 0;
    std::lock_guard<std::mutex> lock(m_mutex);
    StationRecord *r = recordAt(index);
    if (!r)
        return 0;
    // The given times replace the list, sorted ascending. count becomes n, maxCount rises to n if
    // lower, and lastTimestamp takes the newest. Returns 0 in every case.
    std::vector<uint32_t> list(times, times + n);
    std::stable_sort(list.begin(), list.end());
    m_times[std::size_t(index)] = list;
    table::store32(&r->count, uint32_t(n));
    if (table::load32(&r->maxCount) < uint32_t(n))
        table::store32(&r->maxCount, uint32_t(n));
    if (!list.empty())
        table::store32(&r->lastTimestamp, list.back());
    return 0;
}

int64_t Tally::edgeTimestamp(int32_t index, bool last)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const std::vector<uint32_t> *list = trimmedTimes(index);
    if (!list || list->empty())
        return 0;
    return int64_t(last ? list->back() : list->front());
}

int64_t Tally::firstTimestamp(int32_t index) { return edgeTimestamp(index, false); }

int64_t Tally::lastTimestamp(int32_t index) { return edgeTimestamp(index, true); }

int64_t Tally::takeUnids(void *block, int32_t maxRecords)
{
    if (!block || maxRecords <= 0)
        return 0;
    std::lock_guard<std::mutex> lock(m_mutex);
    // Delivers and removes up to maxRecords events, oldest first, as raw UnidRecord bytes, so the
    // block must have room for that many records.
    const std::size_t n = std::min<std::size_t>(m_unids.size(), std::size_t(maxRecords));
    auto *out = static_cast<unsigned char *>(block);
    for (std::size_t k = 0; k < n; ++k) {
        std::memcpy(out + k * sizeof(UnidRecord), &m_unids.front(), sizeof(UnidRecord));
        m_unids.pop_front();
    }
    return int64_t(n);
}

void Tally::forgetRecent()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Clearing lets the same messages count again.
    m_recent.clear();
}

std::size_t Tally::undeliveredUnids() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_unids.size();
}

} // namespace bc
