// libbeaconcore.so as the application uses it: loaded by the binding, with a
// real station table block, and hammered with bad arguments.
#include "engine/BeaconCore.h"
#include "model/StationTable.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

// Sentinel written into output slots a call must not touch; a slot that still holds it afterwards
// shows the call stayed inside the length it was given.
constexpr uint32_t kCanary = 0xDEADBEEF;

// Each test builds a fresh table of four stations (300 to 303 kHz, 100 Bd, IDs 500 to 503) and
// hands its block to the library loaded through the binding.
class SharedLibrary : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The table needs its memory block before any setter can store a row.
        stations.setMemoryBlock(StationTableMemory::create());
        for (int i = 0; i < 4; ++i) {
            stations.setFrequency(i, 300.0 + i);
            stations.setBaud(i, 100.0);
            stations.setID(i, 500 + i);
        }
        // The count is set only after all four rows are filled, and the block is handed to the
        // library only after that, so the library starts with four complete records.
        stations.setNumStations(4);
        lib.set_station_list(stations.libraryAddress());
    }

    BeaconCore lib{QStringLiteral(BEACONCORE_LIB)};
    StationTable stations;
};

TEST_F(SharedLibrary, LoadedTimesShowInTheTableAndComeBackNewestWhenCapped)
{
    uint32_t times[3] = {1700000000u, 1700000100u, 1700000200u};
    // Loading three times sets both the count and the last timestamp in the table; the table keeps
    // that time as the Unix time plus a fixed offset of 2082844800 s.
    lib.set_timestamps_for_station(3, times, 3);
    EXPECT_EQ(stations.getCount(3), 3);
    EXPECT_GE(stations.getMaxCount(3), 3);
    EXPECT_EQ(stations.getLastTimestamp(3), 1700000200.0 + 2082844800.0);

    // Asking for 2 of the 3 times returns the newest two, 1700000100 and 1700000200, and leaves
    // the third slot holding the canary.
    uint32_t out[3] = {0, 0, kCanary};
    EXPECT_EQ(lib.get_timestamps_for_station(3, out, 2), 2);
    EXPECT_EQ(out[0], 1700000100u);
    EXPECT_EQ(out[1], 1700000200u);
    EXPECT_EQ(out[2], kCanary);

    uint32_t all[5] = {};
    // A buffer larger than the list gets all three times in their loaded order, and the call
    // returns 3 rather than 5.
    EXPECT_EQ(lib.get_timestamps_for_station(3, all, 5), 3);
    EXPECT_EQ(std::vector<uint32_t>(all, all + 3), std::vector<uint32_t>(times, times + 3));
    EXPECT_EQ(lib.get_first_timestamp_for_station(3), 1700000000);
    EXPECT_EQ(lib.get_last_timestamp_for_station(3), 1700000200);
    EXPECT_EQ(stations.getCount(2), 0) << "other stations untouched";
}

TEST_F(SharedLibrary, ClearingTheCountEmptiesTheList)
{
    uint32_t times[2] = {1700000000u, 1700000001u};
    lib.set_timestamps_for_station(1, times, 2);
    // The count is cleared in the table itself, not through the library; the library still reports
    // an empty list and 0 for the first and last times.
    stations.setCount(1, 0);
    uint32_t out[2] = {kCanary, kCanary};
    EXPECT_EQ(lib.get_timestamps_for_station(1, out, 2), 0);
    EXPECT_EQ(out[0], kCanary);
    EXPECT_EQ(lib.get_first_timestamp_for_station(1), 0);
    EXPECT_EQ(lib.get_last_timestamp_for_station(1), 0);
}

TEST_F(SharedLibrary, FeedThenStopReturnsIdleAndReady)
{
    // With nothing queued, both readiness queries report 1.
    EXPECT_EQ(lib.ready_for_more_data(), 1) << "idle";
    EXPECT_EQ(lib.ready_for_more_data_audio_tasks(), 1);
    lib.setDemodObjects(1, 305000.0, 250000.0);
    // Each sample is two values: 2 int16 for 16-bit data, 6 bytes for 24-bit data and 8 bytes for
    // 32-bit data, so each buffer holds one second at 250000 samples per second.
    std::vector<int16_t> second(2 * 250000, 100);
    std::vector<unsigned char> second24(6 * 250000, 1), second32(8 * 250000, 0);
    lib.feed_new_data_16_bits(250000, second.data(), 1700000000u);
    // Zeroing the buffer right after the feed would change what gets decoded if the library still
    // read the caller's memory.
    std::fill(second.begin(), second.end(), 0); // the library copied the block
    lib.feed_new_data_24_bits(250000, second24.data(), 1700000001u);
    lib.stop_demod_tasks();
    EXPECT_EQ(lib.ready_for_more_data(), 1);
    lib.feed_new_data_32_bits(250000, second32.data(), 1700000002u);
    lib.stop_demod_tasks();
    EXPECT_EQ(lib.ready_for_more_data(), 1);

    lib.clear_audio_demods();
    lib.set_up_audio_demod(100, 300.0, 301.0);
    std::vector<int16_t> audio(44100, 7);
    lib.process_audio_demod(44100, audio.data(), 1700000000);
    // The audio path is only checked for not crashing, so the readiness result only has to be
    // non-negative here.
    EXPECT_GE(lib.ready_for_more_data_audio_tasks(), 0);
}

// A feeder that never asks readiness (the network relay) outruns a decoder
// held back by a heavy search plan: the oldest queued seconds go, and the
// count says so, in whole seconds rounded up (blocks here are a quarter of a
// second).  The count only ever grows, across stops.
TEST_F(SharedLibrary, DroppedSecondsCountWhatAFeederThatNeverAsksLoses)
{
    constexpr int32_t kRate = 62500;
    // A block is 15625 samples, a quarter of a second, stored as 31250 int16 values.
    constexpr int32_t kBlock = kRate / 4;
    std::vector<int16_t> block(2 * kBlock, 0);
    for (std::size_t k = 0; k < block.size(); ++k)
        block[k] = int16_t((k * 7919) % 2001 - 1000);
    lib.set_decodeSteps(-10, 10, 1, 1); // 21 offsets on every channel
    lib.setDemodObjects(1, 305000.0, kRate);

    // The dropped count only grows over the life of the library, so this test measures the change
    // from its value now.
    const int64_t before = lib.get_dropped_seconds();
    constexpr int kFed = 40; // ten seconds, back to back
    for (uint32_t k = 0; k < kFed; ++k)
        lib.feed_new_data_16_bits(kBlock, block.data(), 1700000000u + k / 4);
    const int64_t dropped = lib.get_dropped_seconds() - before;
    EXPECT_GE(dropped, 1);
    // With three seconds held in the queue, at most 10 - 3 = 7 seconds can be lost.
    EXPECT_LE(dropped, 7) << "three seconds fit the queue";

    lib.stop_demod_tasks();
    EXPECT_EQ(lib.get_dropped_seconds() - before, dropped) << "a stop leaves the count alone";
    // Going back to a single offset keeps the heavy plan from slowing whatever the library decodes
    // next.
    lib.set_decodeSteps(0, 0, 1, 1);
}

TEST_F(SharedLibrary, NoUnidentifiedEventsWithoutDecodes)
{
    std::vector<unsigned char> block(200000, 0xAB);
    // 10000 is the most events the call may write; with no decodes it returns 0 and leaves the
    // 0xAB fill in place.
    EXPECT_EQ(lib.get_unid_stations(block.data(), 10000), 0);
    EXPECT_EQ(block[0], 0xAB);
}

TEST_F(SharedLibrary, BadArgumentsNeitherCrashNorWrite)
{
    uint32_t times[4] = {kCanary, kCanary, kCanary, kCanary};
    // Indices below zero, equal to numStations, far beyond it and at both int extremes must all be
    // refused with 0.
    for (int32_t index : {-1, 4, 920, 921, INT_MAX, INT_MIN}) {
        SCOPED_TRACE(index);
        EXPECT_EQ(lib.get_timestamps_for_station(index, times, 4), 0);
        EXPECT_EQ(lib.set_timestamps_for_station(index, times, 4), 0);
        EXPECT_EQ(lib.get_first_timestamp_for_station(index), 0);
        EXPECT_EQ(lib.get_last_timestamp_for_station(index), 0);
    }
    EXPECT_EQ(stations.getCount(4), 0) << "record past numStations untouched";
    // A null buffer or a zero or negative length returns 0 and writes nothing, and station 0 stays
    // empty.
    EXPECT_EQ(lib.get_timestamps_for_station(0, nullptr, 4), 0);
    EXPECT_EQ(lib.get_timestamps_for_station(0, times, 0), 0);
    EXPECT_EQ(lib.get_timestamps_for_station(0, times, -5), 0);
    lib.set_timestamps_for_station(0, nullptr, 3);
    lib.set_timestamps_for_station(0, times, -1);
    EXPECT_EQ(stations.getCount(0), 0);
    for (uint32_t t : times)
        EXPECT_EQ(t, kCanary);

    EXPECT_EQ(lib.get_unid_stations(nullptr, 10000), 0);
    EXPECT_EQ(lib.get_unid_stations(times, -1), 0);

    // A NaN frequency and a negative or infinite rate are rejected, so the feed that follows has
    // no plan to run and is dropped.
    lib.setDemodObjects(0, NAN, 250000.0);
    lib.setDemodObjects(0, 305000.0, -1.0);
    lib.setDemodObjects(0, 305000.0, INFINITY);
    lib.feed_new_data_16_bits(1000, times, 0); // ignored: no valid plan
    // A valid plan follows, so the null, negative and zero-length feeds are refused by the feed
    // calls themselves.
    lib.setDemodObjects(0, 305000.0, 250000.0);
    lib.feed_new_data_16_bits(100, nullptr, 0);
    lib.feed_new_data_24_bits(-100, times, 0);
    lib.feed_new_data_32_bits(0, times, 0);
    lib.process_audio_demod(100, nullptr, 0);
    lib.process_audio_demod(-1, reinterpret_cast<int16_t *>(times), 0);
    lib.set_up_audio_demod(100, NAN, 300.0);
    lib.stop_demod_tasks();
    EXPECT_EQ(lib.ready_for_more_data(), 1);

    // Extreme ranges with a zero or negative step must return without crashing.
    lib.set_decodeSteps(INT_MIN, INT_MAX, 0, -1);
    lib.set_decodeSteps(INT_MIN, INT_MAX, INT_MAX, 0);
    lib.set_max_zcount_error(-5);
    lib.set_max_zcount_error(15);

    // The spectrum fills exactly 1024 slots, all zero before any data is fed; the 1025th slot
    // checks that nothing is written past them.
    std::vector<uint32_t> spectrum(1025, kCanary);
    lib.get_dgps_spectrum(spectrum.data());
    for (int k = 0; k < 1024; ++k)
        ASSERT_EQ(spectrum[k], 0u); // nothing fed: an empty view
    EXPECT_EQ(spectrum[1024], kCanary);
    lib.get_dgps_spectrum(nullptr);
    EXPECT_EQ(lib.readMaxVal(), 0);

    // The 'x' fill shows how far each string is written: the 19-character name ends with its
    // terminator at index 19, so index 20 stays 'x'.
    char info[1024], name[1024];
    std::memset(info, 'x', sizeof info);
    std::memset(name, 'x', sizeof name);
    lib.GetSdrPlayDevice(info, name);
    EXPECT_STREQ(name, "SDRplay (simulated)");
    EXPECT_EQ(name[20], 'x');
    lib.GetSdrPlayDevice(nullptr, nullptr);
    EXPECT_GE(lib.BuildSoundDeviceList(), 0); // whatever sound devices this machine has
    std::memset(info, 'x', sizeof info);
    // For an unknown device the info text ends with its terminator at index 23, and byte 24 is
    // untouched.
    lib.GetSoundDeviceInfo(-7, info, name);
    EXPECT_EQ(info[23], 0);
    EXPECT_EQ(info[24], 'x');
    lib.GetSoundDeviceInfo(0, nullptr, nullptr);
    // StartSoundInput returns 2 for an input that does not exist; stopping when nothing was
    // started returns 0.
    EXPECT_EQ(lib.StartSoundInput(-1), 2); // no such input
    EXPECT_EQ(lib.StopSoundInput(), 0);
    EXPECT_EQ(lib.check_not_done_processing_audio(), 0);

    // After the table is taken away, every station lookup returns 0.
    lib.set_station_list(nullptr);
    EXPECT_EQ(lib.get_timestamps_for_station(0, times, 4), 0);
}

TEST_F(SharedLibrary, UdpListenerReportsBindFailures)
{
    // Ports outside 0..65535 fail with the same code 201 as a failed bind.
    EXPECT_EQ(lib.start_dgps_udp_listening(-1), 201);
    EXPECT_EQ(lib.start_dgps_udp_listening(70000), 201);

    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_ANY);
    // Port 0 lets the system pick a free port, which getsockname then reports; holding that port
    // makes the library's bind fail until the socket is closed.
    addr.sin_port = 0;
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr), 0);
    socklen_t len = sizeof addr;
    ASSERT_EQ(::getsockname(fd, reinterpret_cast<sockaddr *>(&addr), &len), 0);
    const int busyPort = ntohs(addr.sin_port);
    EXPECT_EQ(lib.start_dgps_udp_listening(busyPort), 201);
    ::close(fd);
    EXPECT_EQ(lib.start_dgps_udp_listening(busyPort), 0) << "free again";
    lib.stop_dgps_udp_listening();
    // Stopping twice in a row must be harmless.
    lib.stop_dgps_udp_listening();
}

} // namespace
