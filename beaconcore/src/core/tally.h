// Tally: what happens to a decoded message.  It applies the checks (message
// type, Z-count against the decode time), counts a message that several
// demodulators decoded only once (one transmission: same station ID, type,
// Z-count and sequence number, starting within half a frame of each other in
// stream time on the same or a neighbouring channel; consecutive frames of a
// station often share a Z-count, never a start), matches it to a station of the shared
// table and counts it there (count by compare-and-swap, the station's list
// of decode times, maxCount, lastTimestamp), or else records an
// unidentified-station event.  It also serves the per-station time lists and
// the unidentified-event queue of the C interface.
//
// Owned by the Engine (one per process).  onMessage() is called from decoder
// worker threads, the other calls from the application's thread; one mutex
// guards the lists and queues, the table fields are atomics.
#pragma once

#include "beaconcore.h"
#include "base/message.h"
#include "core/settings.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <vector>

namespace bc {

class Tally : public MessageSink {
public:
    static constexpr std::size_t kMaxUnidEvents = 100000;  // undelivered events kept
    static constexpr double kDuplicateFrameFraction = 0.5; // start times closer than this many frames
    static constexpr double kDuplicateChannelKHz = 0.5;    // neighbouring channels
    static constexpr double kMatchToleranceKHz = 0.25;     // station frequency vs channel

    explicit Tally(const Settings &settings);

    void onMessage(const DecodedMessage &msg) override;

    // The application's table (may be null).  A different table starts with empty time lists.
    void setTable(void *block);
    StationTableBlock *table() const { return m_table.load(std::memory_order_acquire); }

    int64_t getTimestamps(int32_t index, uint32_t *out, int32_t capacity);
    int64_t setTimestamps(int32_t index, const uint32_t *times, int32_t n);
    int64_t firstTimestamp(int32_t index);
    int64_t lastTimestamp(int32_t index);
    int64_t takeUnids(void *block, int32_t maxRecords);

    // Pure checks, exposed for tests.
    bool typeAccepted(int type) const;
    bool zcountAccepted(int zcount, double time) const;

    std::size_t undeliveredUnids() const;
    // The stream ended: messages seen so far are no longer duplicates of what
    // comes next (the same recording decoded again counts again).
    void forgetRecent();

private:
    struct Recent {
        double channelKHz;
        double time;
        int baud, stationId, type, zcount, sequence, length;
    };
    bool isDuplicate(const DecodedMessage &msg); // records msg when new; caller holds m_mutex
    int matchStation(const StationTableBlock *t, const DecodedMessage &msg) const;
    void countFor(StationTableBlock *t, int index, uint32_t when);   // caller holds m_mutex
    void trimToCount(StationRecord *r, std::vector<uint32_t> &list); // caller holds m_mutex
    // A station's decode times trimmed to its count; null without a record.  Caller holds m_mutex.
    std::vector<uint32_t> *trimmedTimes(int32_t index);
    // The earliest (last == false) or latest decode time of a station, 0 when none.
    int64_t edgeTimestamp(int32_t index, bool last);
    StationRecord *recordAt(int32_t index) const;

    const Settings &m_settings;
    std::atomic<StationTableBlock *> m_table{nullptr};

    mutable std::mutex m_mutex;
    std::vector<std::vector<uint32_t>> m_times; // per station index, oldest first
    std::deque<Recent> m_recent;                // accepted messages, for duplicate detection
    std::deque<UnidRecord> m_unids;             // undelivered events, oldest first
};

} // namespace bc
