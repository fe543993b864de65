// What happens to a decoded message: the checks, duplicate suppression,
// matching to the station table, counting and unidentified events.  Messages
// enter where the demodulators deliver them (the MessageSink seam).
#include "beaconcore.h"
#include "core/engine.h"
#include "core/tally.h"
#include "model/Epoch.h"
#include "model/StationTable.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

namespace {

// (kT0 + 24) mod 3600 is 840 s, which message() turns into Z-count 1400.
constexpr double kT0 = 1700000016.0; // (kT0 + 24) mod 3600 is a whole number of Z-count units

// A message whose Z-count matches its time (offset 24 s), shifted by errorSec.
bc::DecodedMessage message(double channelKHz, int baud, int id, int type, double time, double errorSec = 0.0)
{
    bc::DecodedMessage m;
    m.channelKHz = channelKHz;
    m.baud = baud;
    m.stationId = id;
    m.type = type;
    m.time = time;
    // The expected Z-count time is the decode time plus 24 s, taken within the hour; errorSec
    // moves it away from that time.
    double z = std::fmod(time + 24.0 + errorSec, 3600.0);
    // std::fmod keeps the sign of its argument, so a negative result is moved back into 0..3600.
    if (z < 0)
        z += 3600.0;
    // Units are 0.6 s, and % 6000 folds a value that rounds up to 3600 s back to 0; for kT0 with
    // no error, 840 / 0.6 gives 1400.
    m.zcount = int(std::lround(z / 0.6)) % 6000;
    return m;
}

// Row 0 is 305 kHz, 100 Bd, ID 700 with reference IDs 701 and 702; row 1 is 305 kHz, 200 Bd, ID
// 710; rows 2 and 3 are both 310.5 kHz, 100 Bd, ID 720.
class TallyTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        stations.setMemoryBlock(StationTableMemory::create());
        add(305.0, 100, 700, 701, 702);
        add(305.0, 200, 710, 0, 0);
        add(310.5, 100, 720, 721, 722);
        add(310.5, 100, 720, 0, 0); // same ID again: the first in table order wins
        tally.setTable(stations.libraryAddress());
    }

    void add(double kHz, int baud, int id, int ref1, int ref2)
    {
        // Each row goes in at the current numStations and the count then grows by one, so rows
        // keep the order they were added in.
        const int64_t i = stations.numStations();
        stations.setFrequency(i, kHz);
        stations.setBaud(i, baud);
        stations.setID(i, id);
        stations.setRefID1(i, ref1);
        stations.setRefID2(i, ref2);
        stations.setNumStations(i + 1);
    }

    std::vector<uint32_t> times(int index)
    {
        std::vector<uint32_t> out(10000);
        // The vector is trimmed to the number of times getTimestamps reports.
        out.resize(std::size_t(tally.getTimestamps(index, out.data(), 10000)));
        return out;
    }

    bc::Settings settings;
    // The tally is built from settings, so settings must be declared first; the tests change
    // settings later and expect the tally to follow, without building a new one.
    bc::Tally tally{settings};
    StationTable stations;
};

TEST_F(TallyTest, ZcountMustAgreeWithTheDecodeTime)
{
    // Tolerance, offset and errorSec are in seconds; counted is whether the Z-count check should
    // pass.
    struct Case {
        int tolerance;
        int offset;
        double time;
        double errorSec;
        bool counted;
    } cases[] = {
        {15, 24, kT0, 30.0, false},
        {60, 24, kT0, 30.0, true},
        {15, 24, kT0, -30.0, false},
        {15, 24, kT0, 15.0, true},
        {15, 24, kT0, -15.0, true},
        {15, 24, kT0, 16.2, false},
        {15, 24, 3576.0 + 3600.0 * 400000, -1.2, true}, // expected 0 s, Z-count 3598.8 s: across the hour
        {15, 24, 3575.0 + 3600.0 * 400000, 2.4, true},  // expected 3599 s, Z-count 1.4 s
        {15, 0, kT0, 0.0, false},                       // offset 0 moves the expectation by 24 s
        {30, 0, kT0, 0.0, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << "tolerance " << c.tolerance << " offset " << c.offset << " error " << c.errorSec);
        settings.maxZcountError = c.tolerance;
        settings.zcountOffset = c.offset;
        const auto m = message(305.0, 100, 700, 9, c.time, c.errorSec);
        EXPECT_EQ(tally.zcountAccepted(m.zcount, m.time), c.counted);
    }
    // Z-counts outside 0..5999 are rejected whatever the time.
    EXPECT_FALSE(tally.zcountAccepted(6000, kT0));
    EXPECT_FALSE(tally.zcountAccepted(-1, kT0));

    settings.maxZcountError = 15;
    settings.zcountOffset = 24;
    // onMessage applies the same check: a message 30 s out is not counted at tolerance 15 but is
    // counted at 60.
    tally.onMessage(message(305.0, 100, 700, 9, kT0, 30.0));
    EXPECT_EQ(stations.getCount(0), 0);
    settings.maxZcountError = 60;
    tally.onMessage(message(305.0, 100, 700, 9, kT0, 30.0));
    EXPECT_EQ(stations.getCount(0), 1);
}

TEST_F(TallyTest, OnlyTypesSixAndNineUnlessAllTypesAreDecoded)
{
    // Each message is 10 s after the last, so none is taken as a duplicate; type 3 counts only
    // once decodeAll is set.
    tally.onMessage(message(305.0, 100, 700, 3, kT0));
    EXPECT_EQ(stations.getCount(0), 0);
    tally.onMessage(message(305.0, 100, 700, 6, kT0 + 10));
    tally.onMessage(message(305.0, 100, 700, 9, kT0 + 20));
    EXPECT_EQ(stations.getCount(0), 2);
    settings.decodeAll = 1;
    tally.onMessage(message(305.0, 100, 700, 3, kT0 + 30));
    EXPECT_EQ(stations.getCount(0), 3);
}

TEST_F(TallyTest, OneTransmissionCountsOnceTwoFramesNeverMerge)
{
    // A first frame, then a second delivery that is either the same
    // transmission heard by another demodulator or a frame of its own.
    struct Case {
        const char *what;
        // length is the message's word count; the d fields shift the second delivery away from the
        // first.
        int baud, type, length;
        double dKHz, dTimeSec;
        int dSequence;
        // Total expected across the station count and undelivered unidentified events.
        int counted;
    } cases[] = {
        {"other search offset", 100, 9, 5, 0.0, 0.01, 0, 1},
        {"neighbouring half-kHz channel, a bit earlier", 100, 9, 5, 0.5, -0.012, 0, 1},
        {"200 Bd null frames back to back share a Z-count", 200, 6, 0, 0.0, 0.3, 1, 2},
        {"200 Bd 2-word type 9 right after", 200, 9, 2, 0.0, 0.6, 1, 2},
        {"next null frame heard on the neighbouring channel", 200, 6, 0, 0.5, 0.3, 1, 2},
        {"same header one frame later", 100, 6, 0, 0.0, 0.6, 0, 2},
        {"a whole kHz away is another transmitter", 100, 9, 5, 1.0, 0.0, 0, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The tally's memory of recent messages and the station count are both reset, so each case
        // starts from nothing.
        tally.forgetRecent();
        const int index = c.baud == 100 ? 0 : 1;
        // 701 is a reference ID of row 0, and 710 is the ID of row 1.
        const int id = c.baud == 100 ? 701 : 710;
        stations.setCount(index, 0);
        auto first = message(305.0, c.baud, id, c.type, kT0);
        first.length = c.length;
        first.sequence = 7;
        auto second = first;
        second.channelKHz += c.dKHz;
        second.time += c.dTimeSec;
        // Sequence numbers run 0..7, so 7 + 1 wraps to 0.
        second.sequence = (first.sequence + c.dSequence) & 7;
        // second is a copy of first, so its Z-count is unchanged; only the channel, time and
        // sequence tell the two apart.
        ASSERT_EQ(second.zcount, first.zcount);
        settings.decodeAll = 1;
        tally.onMessage(first);
        tally.onMessage(second);
        // The sum is used because a delivery on a shifted channel may no longer match the station
        // and be kept as an unidentified event instead.
        EXPECT_EQ(int(stations.getCount(index)) + int(tally.undeliveredUnids()), c.counted);
        // Taking the events empties the queue, so the next case starts with no undelivered events.
        tally.takeUnids(std::vector<UnidRecord>(4).data(), 4);
    }
}

TEST_F(TallyTest, MatchingByFrequencyBaudAndAnyOfTheThreeIds)
{
    struct Case {
        const char *what;
        double channel;
        int baud;
        int id;
        int station; // -1: no station
    } cases[] = {
        {"transmitting ID", 305.0, 100, 700, 0},  {"reference ID 1", 305.0, 100, 701, 0},
        {"reference ID 2", 305.0, 100, 702, 0},   {"0.25 kHz off", 305.25, 100, 700, 0},
        {"0.5 kHz off", 305.5, 100, 700, -1},     {"other baud", 305.0, 200, 700, -1},
        {"200 baud station", 305.0, 200, 710, 1}, {"first in table order", 310.5, 100, 720, 2},
        {"unknown ID", 305.0, 100, 999, -1},
    };
    // Each case's message is 100 s after the last, so none is taken as a repeat of the one before.
    double t = kT0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<int64_t> before;
        for (int i = 0; i < 4; ++i)
            before.push_back(stations.getCount(i));
        t += 100;
        tally.onMessage(message(c.channel, c.baud, c.id, 9, t));
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(stations.getCount(i), before[std::size_t(i)] + (i == c.station ? 1 : 0)) << i;
    }
}

TEST_F(TallyTest, UnknownStationsBecomeEventsOnlyWhileAllTypesAreDecoded)
{
    // With decodeAll off, an unknown ID gives no event; once it is on, messages of types 9, 3 and
    // 6 all become events.
    tally.onMessage(message(306.0, 200, 999, 9, kT0));
    EXPECT_EQ(tally.undeliveredUnids(), 0u);
    settings.decodeAll = 1;
    tally.onMessage(message(306.0, 200, 999, 9, kT0 + 10));
    tally.onMessage(message(306.5, 100, 998, 3, kT0 + 20));
    tally.onMessage(message(306.5, 100, 997, 6, kT0 + 30));

    UnidRecord out[3] = {};
    // Events come out oldest first; a request for 2 leaves the third waiting for the next call.
    EXPECT_EQ(tally.takeUnids(out, 2), 2);
    EXPECT_EQ(out[0].id, 999u);
    EXPECT_EQ(out[0].frequency, 306.0f);
    EXPECT_EQ(out[0].baud, 200u);
    // The event's timestamp is the Unix time in whole seconds.
    EXPECT_EQ(out[0].timestamp, uint32_t(kT0 + 10));
    EXPECT_EQ(out[1].id, 998u);
    EXPECT_EQ(tally.takeUnids(out, 10), 1);
    EXPECT_EQ(out[0].id, 997u);
    EXPECT_EQ(tally.takeUnids(out, 10), 0) << "each event is handed out once";
}

TEST_F(TallyTest, UndeliveredEventsAreCappedDroppingTheOldest)
{
    settings.decodeAll = 1;
    const std::size_t extra = 5;
    for (std::size_t k = 0; k < bc::Tally::kMaxUnidEvents + extra; ++k)
        tally.onMessage(message(306.0, 100, int(k % 1000), 9, kT0 + double(k) * 0.6));
    EXPECT_EQ(tally.undeliveredUnids(), bc::Tally::kMaxUnidEvents);
    UnidRecord first;
    ASSERT_EQ(tally.takeUnids(&first, 1), 1);
    EXPECT_EQ(first.id, uint32_t(extra));
}

TEST_F(TallyTest, CountingKeepsTheTableAndTheListInStep)
{
    tally.onMessage(message(305.0, 100, 700, 9, kT0));
    tally.onMessage(message(305.0, 100, 700, 9, kT0 + 60));
    EXPECT_EQ(stations.getCount(0), 2);
    EXPECT_EQ(stations.getMaxCount(0), 2);
    // The table keeps the last time with the epoch offset added, while the list keeps plain Unix
    // times.
    EXPECT_EQ(stations.getLastTimestamp(0), kT0 + 60 + double(kSecondsFrom1904To1970));
    EXPECT_EQ(times(0), (std::vector<uint32_t>{uint32_t(kT0), uint32_t(kT0 + 60)}));

    // After the count is cleared in the table, the next decode starts the list again with only its
    // own time, and firstTimestamp follows it.
    stations.setCount(0, 0); // "Delete Timestamps"
    tally.onMessage(message(305.0, 100, 700, 9, kT0 + 120));
    EXPECT_EQ(stations.getCount(0), 1);
    EXPECT_GE(stations.getMaxCount(0), 1);
    EXPECT_EQ(times(0), std::vector<uint32_t>{uint32_t(kT0 + 120)});
    EXPECT_EQ(tally.firstTimestamp(0), int64_t(kT0 + 120));
}

TEST_F(TallyTest, ANewTableStartsWithEmptyLists)
{
    tally.onMessage(message(305.0, 100, 700, 9, kT0));
    StationTable other;
    other.setMemoryBlock(StationTableMemory::create());
    other.setNumStations(1);
    // Lists recorded against the old table are not carried over, so row 0 of the new table starts
    // empty even though row 0 of the old one had a time.
    tally.setTable(other.libraryAddress());
    EXPECT_TRUE(times(0).empty());
}

TEST_F(TallyTest, ConcurrentDecodesAndClearsStayConsistent)
{
    std::atomic<bool> go{true};
    std::vector<std::thread> workers;
    for (int w = 0; w < 3; ++w)
        workers.emplace_back([&, w] {
            // Three workers each decode 2000 messages, 0.6 s apart, starting 1000 s after one
            // another.
            for (int k = 0; k < 2000; ++k)
                tally.onMessage(message(305.0, 100, 700, 9, kT0 + 1000.0 * w + 0.6 * k));
        });
    // Meanwhile the app thread keeps clearing row 0's count.
    std::thread app([&] {
        while (go) {
            stations.setCount(0, 0);
            std::this_thread::yield();
        }
    });
    for (auto &t : workers)
        t.join();
    go = false;
    app.join();
    // Once all threads are joined, the list length must equal the table count and the maximum must
    // be at least the count; a table and list that fell out of step would break this.
    EXPECT_EQ(int64_t(times(0).size()), stations.getCount(0));
    EXPECT_GE(stations.getMaxCount(0), stations.getCount(0));
}

// The library's own instance, driven through its C functions and the seam.
TEST(TallyThroughTheLibrary, ClearedCountRestartsTheListAtTheNextDecode)
{
    StationTable stations;
    stations.setMemoryBlock(StationTableMemory::create());
    stations.setFrequency(0, 290.0);
    stations.setBaud(0, 200);
    stations.setID(0, 42);
    stations.setNumStations(1);
    // Uses the library's single engine, reached through the C functions and Engine::instance().
    set_station_list(stations.libraryAddress());

    uint32_t loaded[3] = {1600000000u, 1600000010u, 1600000020u};
    set_timestamps_for_station(0, loaded, 3);
    EXPECT_EQ(stations.getCount(0), 3);

    // The count is cleared with three times loaded; the next decode must leave exactly one time,
    // the new one.
    stations.setCount(0, 0);
    bc::Engine::instance().tally().onMessage(message(290.0, 200, 42, 9, kT0));
    EXPECT_EQ(stations.getCount(0), 1);
    uint32_t out[4] = {};
    ASSERT_EQ(get_timestamps_for_station(0, out, 4), 1);
    EXPECT_EQ(out[0], uint32_t(kT0));
    EXPECT_EQ(get_first_timestamp_for_station(0), int64_t(kT0));
    EXPECT_EQ(stations.getLastTimestamp(0), kT0 + double(kSecondsFrom1904To1970));

    // An unknown ID on 291 kHz becomes an event only once decodeAll is on, and get_unid_stations
    // hands it out just once.
    set_decodeAllMsgTypes(1);
    bc::Engine::instance().tally().onMessage(message(291.0, 200, 43, 9, kT0));
    std::vector<UnidRecord> unids(12500);
    EXPECT_EQ(get_unid_stations(unids.data(), 10000), 1);
    EXPECT_EQ(unids[0].id, 43u);
    EXPECT_EQ(get_unid_stations(unids.data(), 10000), 0);
    // decodeAll and the table are reset on the shared engine so later tests do not inherit them.
    set_decodeAllMsgTypes(0);
    set_station_list(nullptr);
}

// Decoding the same short recording a second time (stop, then feed it again)
// is a new stream: its messages count again rather than as duplicates of the
// first pass.
TEST(TallyThroughTheLibrary, ARecordingDecodedAgainAfterStopCountsAgain)
{
    StationTable stations;
    stations.setMemoryBlock(StationTableMemory::create());
    stations.setFrequency(0, 290.0);
    stations.setBaud(0, 200);
    stations.setID(0, 42);
    stations.setNumStations(1);
    set_station_list(stations.libraryAddress());

    const auto m = message(290.0, 200, 42, 9, kT0 + 600.0);
    // stop_demod_tasks after each pass ends the stream, so the identical message counts again
    // instead of being dropped as a duplicate.
    bc::Engine::instance().tally().onMessage(m);
    stop_demod_tasks();
    EXPECT_EQ(stations.getCount(0), 1);
    bc::Engine::instance().tally().onMessage(m);
    stop_demod_tasks();
    EXPECT_EQ(stations.getCount(0), 2);
    set_station_list(nullptr);
}

} // namespace
