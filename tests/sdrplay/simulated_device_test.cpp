// The simulated SDRplay receiver through the real libbeaconcore and the
// application's binding, as the SDR Interface window drives it: the device
// is reported, its gains follow the calls, a run decodes the first stations
// of the table live at the clock's time with the spectrum and level
// following, and stopping ends the stream.
#include "WaitFor.h"
#include "engine/BeaconCore.h"
#include "model/StationTable.h"

#include <QDir>
#include <QSet>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using testsupport::waitFor;

int64_t nowUnix()
{
    using namespace std::chrono;
    return duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
}

struct Row {
    double kHz;
    int baud;
    int id;
    int refId;
    bool onAir; // among the first stations the plan decodes
};
// Table order matters: the device transmits the first stations on the
// whole-kHz grid, one per frequency, up to three.
const Row kRows[] = {
    {283.5, 100, 481, 741, false},                                // half-kHz channel: not decoded with this plan
    {284.0, 200, 320, 440, true},  {284.0, 100, 367, 534, false}, // its frequency is taken
    {285.0, 100, 350, 500, true},  {286.0, 200, 918, 310, true},
    {290.0, 100, 452, 705, false}, // fourth: not on the air
};
constexpr int kRowCount = int(sizeof kRows / sizeof kRows[0]);

// Ids of this process's threads now.  Linux hands out thread ids in turn, so
// an id that appears after a moment belongs to a thread started after it.
QSet<QString> threadIds()
{
    const QStringList ids = QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    return QSet<QString>(ids.begin(), ids.end());
}

class SimulatedSdrPlay : public ::testing::Test {
protected:
    void SetUp() override
    {
        stations.setMemoryBlock(StationTableMemory::create());
        for (int i = 0; i < kRowCount; ++i) {
            stations.setFrequency(i, kRows[i].kHz);
            stations.setBaud(i, kRows[i].baud);
            stations.setID(i, kRows[i].id);
            stations.setRefID1(i, kRows[i].refId);
            stations.setRefID2(i, kRows[i].refId);
        }
        stations.setNumStations(kRowCount);
        lib.set_station_list(stations.libraryAddress());
        lib.set_zcount_offset(18);
        lib.set_decodeSteps(0, 0, 1, 1);
        lib.SdrPlayReInit(0, 0, 40);
    }
    void TearDown() override { lib.start_dgps_sdrplay_listening(0); }

    std::vector<uint32_t> spectrum()
    {
        std::vector<uint32_t> rows(1024);
        lib.get_dgps_spectrum(rows.data());
        return rows;
    }

    // What the stream had done when a wait gave up: each station's count (by
    // kHz), the peak level and the seconds the decoder dropped.
    std::string seen()
    {
        std::ostringstream out;
        out << "counted:";
        for (int i = 0; i < kRowCount; ++i)
            out << " " << kRows[i].kHz << " kHz " << stations.getCount(i) << (i + 1 < kRowCount ? "," : "");
        out << "; peak " << lib.readMaxVal() << "; the decoder dropped " << lib.get_dropped_seconds() << " s";
        return out.str();
    }
    // The window's Run for an SDRplay receiver.
    void run()
    {
        lib.setDemodObjects(0, 305000.0, 62500.0);
        ASSERT_EQ(lib.start_sdrplay_receive(0), 0);
    }
    BeaconCore lib{QStringLiteral(BEACONCORE_LIB)};
    StationTable stations;
};

TEST_F(SimulatedSdrPlay, OneDeviceIsReportedAndItsGainsFollowTheCalls)
{
    char info[1024], name[1024];
    std::memset(info, 'x', sizeof info);
    std::memset(name, 'x', sizeof name);
    lib.GetSdrPlayDevice(info, name);
    EXPECT_STREQ(name, "SDRplay (simulated)");
    EXPECT_NE(std::memchr(info, '\0', sizeof info), nullptr);
    EXPECT_EQ(lib.SdrPlay_get_gRdB(), 40);
    EXPECT_EQ(lib.SdrPlay_get_lnaGRdB(), 0);

    struct Call {
        bool agc;        // SdrPlaySetAgc, else SdrPlayReInit
        int64_t a, b, c; // the three arguments in the window's order
        int64_t result, gRdB, lnaGRdB;
    };
    const Call calls[] = {
        {false, 1, 2, 30, 0, 30, 12}, // manual: LNA state 2, 30 dB
        {false, 1, 7, 30, 3, 30, 12}, // no LNA state 7: nothing changes
        {false, 1, 0, 19, 3, 30, 12}, // below the range of gain reduction
        {false, 1, 0, 60, 3, 30, 12}, // above it
        {false, 0, 0, 0, 3, 30, 12},  // empty fields read as 0
        {true, 1, -30, 0, 0, 50, 0},  // AGC to -30 dBFS settles at 50 dB
        {true, 1, -30, 4, 0, 20, 37}, // a deeper LNA state needs less reduction (clamped at 20)
        {true, 1, -80, 0, 3, 20, 37}, // set point out of range
        {true, 0, 0, 3, 0, 20, 18},   // AGC off keeps the reduction, takes the LNA state
        {false, 0, 6, 59, 0, 59, 61},
    };
    for (const Call &c : calls) {
        const int64_t r = c.agc ? lib.SdrPlaySetAgc(c.a, c.b, c.c) : lib.SdrPlayReInit(c.a, c.b, c.c);
        SCOPED_TRACE(::testing::Message() << (c.agc ? "SetAgc(" : "ReInit(") << c.a << "," << c.b << "," << c.c << ")");
        EXPECT_EQ(r, c.result);
        EXPECT_EQ(lib.SdrPlay_get_gRdB(), c.gRdB);
        EXPECT_EQ(lib.SdrPlay_get_lnaGRdB(), c.lnaGRdB);
    }
}

TEST_F(SimulatedSdrPlay, ARunDecodesTheFirstStationsOfTheTableLiveUntilStopped)
{
    lib.setDemodObjects(0, 305000.0, 62500.0);
    EXPECT_EQ(lib.start_sdrplay_receive(0), 1) << "not selected yet";
    char info[1024], name[1024];
    lib.GetSdrPlayDevice(info, name);
    ASSERT_EQ(lib.start_dgps_sdrplay_listening(1), 0);
    const int64_t wallStart = nowUnix();
    // Run, as run() does, with the threads before the stream starts noted:
    // the stream's thread is among those started after (with the decoders'
    // workers, which start on the plan and the first blocks, and stay).
    lib.setDemodObjects(0, 305000.0, 62500.0);
    const QSet<QString> beforeRun = threadIds();
    ASSERT_EQ(lib.start_sdrplay_receive(0), 0);
    const QSet<QString> started = threadIds() - beforeRun;
    ASSERT_FALSE(started.isEmpty()) << "the device's stream";

    const auto onAirCounted = [&] {
        for (int i = 0; i < kRowCount; ++i)
            if (kRows[i].onAir && stations.getCount(i) == 0)
                return false;
        return true;
    };
    EXPECT_TRUE(waitFor(onAirCounted)) << "every station on the air is counted; " << seen();
    const int64_t wallEnd = nowUnix();
    for (int i = 0; i < kRowCount; ++i) {
        SCOPED_TRACE(kRows[i].kHz);
        if (!kRows[i].onAir) {
            EXPECT_EQ(stations.getCount(i), 0);
            continue;
        }
        EXPECT_GE(lib.get_first_timestamp_for_station(i), wallStart - 1);
        EXPECT_LE(lib.get_last_timestamp_for_station(i), wallEnd + 1);
    }

    // Level and spectrum follow the band: the stations stand above the noise.
    EXPECT_GT(lib.readMaxVal(), 1000);
    const std::vector<uint32_t> shown = spectrum();
    const auto bin = [](double kHz) { return std::size_t(std::lround(512 + (kHz * 1000.0 - 305000.0) / 48.828125)); };
    for (double kHz : {284.0, 285.0, 286.0})
        EXPECT_GT(shown[bin(kHz)], shown[bin(300.0)] + 20) << kHz;

    // Stop: the stream ends with the demodulation.  When Stop returns, the
    // stream's thread is gone, so nothing can move afterwards.  (How long Stop
    // takes is a benchmark's figure, not this test's.)
    lib.stop_demod_tasks();
    EXPECT_LT((threadIds() & started).size(), started.size()) << "the stream's thread is gone";
    const std::vector<uint32_t> still = spectrum();
    const int64_t peak = lib.readMaxVal();
    std::vector<uint32_t> counts;
    for (int i = 0; i < kRowCount; ++i)
        counts.push_back(stations.getCount(i));
    EXPECT_EQ(spectrum(), still);
    EXPECT_EQ(lib.readMaxVal(), peak);
    for (int i = 0; i < kRowCount; ++i)
        EXPECT_EQ(stations.getCount(i), counts[std::size_t(i)]) << kRows[i].kHz;
}

TEST_F(SimulatedSdrPlay, TheLevelFollowsTheGainAndReleasingTheDeviceEndsTheStream)
{
    // The level is the peak of the newest block: a random figure, and never above full scale
    // (32768).  So it is compared far below full scale, with room for its spread: at 55 dB of
    // reduction the peaks stay under a tenth of full scale, and 15 dB more gain gives about 5.6
    // times the level, more than twice what is asked.  (Near full scale it would not: at 40 dB
    // about one start in a thousand has a first peak above half scale, which no gain can double.)
    ASSERT_EQ(lib.SdrPlayReInit(0, 0, 55), 0);
    ASSERT_EQ(lib.start_dgps_sdrplay_listening(1), 0);
    run();
    ASSERT_TRUE(waitFor([&] { return lib.readMaxVal() > 0; })) << "no level at 55 dB; " << seen();
    const int64_t at55 = lib.readMaxVal();
    ASSERT_EQ(lib.SdrPlayReInit(0, 0, 40), 0);
    int64_t at40 = 0;
    EXPECT_TRUE(waitFor([&] { return (at40 = lib.readMaxVal()) > 2 * at55; }))
        << "level at 55 dB: " << at55 << ", at 40 dB: " << at40;

    // Retuning while receiving, and starting again on a running stream, keep it going.
    lib.setDemodObjects(0, 305000.0, 125000.0);
    ASSERT_EQ(lib.start_sdrplay_receive(0), 0);
    const std::vector<uint32_t> before = spectrum();
    EXPECT_TRUE(waitFor([&] { return spectrum() != before; })) << "the restarted stream shows; " << seen();

    // Releasing the device ends its stream: selected again, it streams again.
    lib.start_dgps_sdrplay_listening(0);
    EXPECT_EQ(lib.start_sdrplay_receive(0), 1) << "released: select it again first";
    ASSERT_EQ(lib.start_dgps_sdrplay_listening(1), 0);
    EXPECT_EQ(lib.start_sdrplay_receive(0), 0);
    lib.start_dgps_sdrplay_listening(0);
}

TEST_F(SimulatedSdrPlay, ClosingTheSoundInputLeavesTheStreamRunningAndCounting)
{
    ASSERT_EQ(lib.start_dgps_sdrplay_listening(1), 0);
    run();
    const auto counted = [&] {
        uint32_t sum = 0;
        for (int i = 0; i < kRowCount; ++i)
            sum += stations.getCount(i);
        return sum;
    };
    ASSERT_TRUE(waitFor([&] { return counted() > 0; })) << seen();

    // What the Audio Input Configuration window does at opening and closing.
    lib.CreateDgpsBackgroundThread();
    lib.set_sound_input_decodeSteps(0, 0, 1, 1);
    lib.StopSoundInput();
    lib.QuitDgpsStuff();

    const uint32_t before = counted();
    const std::vector<uint32_t> shown = spectrum();
    EXPECT_TRUE(waitFor([&] { return spectrum() != shown; })) << "the stream goes on; " << seen();
    EXPECT_TRUE(waitFor([&] { return counted() > before; })) << "and is still decoded beyond " << before << "; " << seen();
    EXPECT_EQ(lib.start_sdrplay_receive(0), 0) << "the device is still selected";
    lib.start_dgps_sdrplay_listening(0);
}

} // namespace
