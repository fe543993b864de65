// The binding: every call looks its function up by name, a missing file or
// function raises FunctionNotFoundException at that call, and arguments and
// results pass through unchanged (checked against the recording probe).
#include "engine/BeaconCore.h"
#include "model/AppPaths.h"

#include "ProbeLog.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(Binding, MissingLibraryRaisesAtTheCall)
{
    // The new temporary directory is empty, so the library path below names no file.
    QTemporaryDir dir;
    // Constructing the binding does not throw; the lookup and its failure happen at each call.
    BeaconCore lib(dir.path() + QStringLiteral("/lib/libbeaconcore.so"));
    try {
        lib.ready_for_more_data();
        // This line is reached only if the call returned normally instead of throwing.
        FAIL() << "no exception";
    } catch (const FunctionNotFoundException &e) {
        EXPECT_EQ(e.function(), QStringLiteral("ready_for_more_data"));
    }
    // A failed lookup does not leave a usable function behind: the next call, to another function,
    // raises too.
    EXPECT_THROW(lib.stop_demod_tasks(), FunctionNotFoundException) << "and again at the next call";
}

TEST(Binding, MissingFunctionRaisesNamingIt)
{
    // The results 1015 and 997 are the argument plus 1000, the sum that set_max_zcount_error in
    // partial_library.cpp computes.
    BeaconCore lib(QStringLiteral(PARTIAL_LIBRARY));
    EXPECT_EQ(lib.set_max_zcount_error(15), 1015) << "the function that exists works";
    try {
        // get_unid_stations is absent from that library, so the lookup fails before the null
        // buffer could matter.
        lib.get_unid_stations(nullptr, 10000);
        FAIL() << "no exception";
    } catch (const FunctionNotFoundException &e) {
        EXPECT_EQ(e.function(), QStringLiteral("get_unid_stations"));
        EXPECT_NE(std::string(e.what()).find("get_unid_stations"), std::string::npos);
    }
    EXPECT_EQ(lib.set_max_zcount_error(-3), 997) << "still usable after a failed lookup";
}

TEST(Binding, SharedInstanceFollowsTheConfiguredPath)
{
    // The path is set before instance() is used, because the shared instance takes whichever path
    // is configured.
    BeaconCore::setLibraryPath(QStringLiteral(BEACONCORE_PROBE_PATH));
    EXPECT_EQ(BeaconCore::instance().libraryPath(), QStringLiteral(BEACONCORE_PROBE_PATH));
    EXPECT_EQ(BeaconCore::instance().ready_for_more_data(), 1);
}

class ProbeTest : public ::testing::Test {
protected:
    // Members are constructed in declaration order, so dir exists before the session is built from
    // its path, and the session exists before lib.
    QTemporaryDir dir;
    probe::ProbeSession session{dir.path().toStdString()};
    BeaconCore lib{QStringLiteral(BEACONCORE_PROBE_PATH)};
};

TEST_F(ProbeTest, ArgumentsArriveExactly)
{
    // Negative values, and the float and string arguments below, check that the binding passes
    // values through without conversion.
    lib.set_decodeSteps(-3, 5, 1, 1);
    lib.setDemodObjects(1, 300000.0, 250000.0);
    // The probe records 299.7 as 299.69999999999999, with 17 significant digits, so the exact
    // double that arrived is checked rather than a rounded one.
    lib.set_up_audio_demod(200, 299.7, 301.5);
    lib.SdrPlayReInit(1, 4, 40);
    lib.GetSoundDeviceInfo(2, nullptr, nullptr);
    lib.process_audio_demod(3, nullptr, -5);
    lib.set_udp_sender_address("192.168.1.20");
    // A null string is recorded as null, distinct from a quoted empty string.
    lib.set_udp_sender_address(nullptr);
    EXPECT_EQ(session.lines(), (std::vector<std::string>{
                                   "set_decodeSteps(-3,5,1,1)",
                                   "setDemodObjects(1,300000,250000)",
                                   "set_up_audio_demod(200,299.69999999999999,301.5)",
                                   "SdrPlayReInit(1,4,40)",
                                   "GetSoundDeviceInfo(2,null,null)",
                                   "process_audio_demod(3,null,-5)",
                                   "set_udp_sender_address(\"192.168.1.20\")",
                                   "set_udp_sender_address(null)",
                               }));
}

TEST_F(ProbeTest, FedBytesAreFingerprinted)
{
    std::vector<int16_t> block = {1, -1, 2, -2, 3, -3};
    // 4294967295 is the largest unsigned 32-bit value, so any narrowing or change of sign in the
    // binding would show. The expected fingerprint covers all 12 bytes of the six samples.
    lib.feed_new_data_16_bits(3, block.data(), 4294967295u);
    const std::string expected = "feed_new_data_16_bits(3,ptr,4294967295) fnv1a=" + probe::fnv1aText(block.data(), 12);
    EXPECT_EQ(session.calls("feed_new_data_16_bits"), std::vector<std::string>{expected});
}

TEST_F(ProbeTest, ScriptedResultsAndBlocks)
{
    // Before any script is set the probe answers 1, 1 and 0.
    EXPECT_EQ(lib.ready_for_more_data(), 1) << "default readiness";
    EXPECT_EQ(lib.ready_for_more_data_audio_tasks(), 1);
    EXPECT_EQ(lib.readMaxVal(), 0);

    UnidRecord record{305, 305.5f, 200, 1700000000u};
    // The results map gives each function a sequence of return values, and the block entry
    // supplies the record's raw bytes as hex.
    session.setScript(
        {{"ready_for_more_data", {0, 1}}, {"start_dgps_udp_listening", {201}}, {"get_unid_stations", {1, 0}}},
        {{"get_unid_stations[0]", {probe::hex(&record, sizeof record)}}});
    EXPECT_EQ(lib.ready_for_more_data(), 0);
    EXPECT_EQ(lib.ready_for_more_data(), 1);
    EXPECT_EQ(lib.ready_for_more_data(), 1) << "the last value repeats";
    EXPECT_EQ(lib.start_dgps_udp_listening(50000), 201);

    std::vector<UnidRecord> block(2, UnidRecord{0, 0.0f, 0, 0});
    // With a stated capacity of 1, only block[0] is written; block[1] keeps its zeros.
    EXPECT_EQ(lib.get_unid_stations(block.data(), 1), 1);
    EXPECT_EQ(block[0].id, 305u);
    EXPECT_EQ(block[0].frequency, 305.5f);
    EXPECT_EQ(block[0].timestamp, 1700000000u);
    EXPECT_EQ(block[1].id, 0u);

    // An empty script drops the sequences, so the results go back to the defaults.
    session.setScript({});
    EXPECT_EQ(lib.ready_for_more_data(), 1) << "a new script starts afresh";
    // names() lists the calls in order, so its last entry is the call just made.
    EXPECT_EQ(session.names().back(), "ready_for_more_data");
}

TEST_F(ProbeTest, ScriptedBlockNeverExceedsTheStatedCapacity)
{
    const uint32_t times[3] = {1, 2, 3};
    session.setScript({{"get_timestamps_for_station", {3}}},
                      {{"get_timestamps_for_station[0]", {probe::hex(times, sizeof times)}}});
    // out[2] holds a sentinel that must come back unchanged even though three timestamps are
    // scripted.
    uint32_t out[3] = {0, 0, 0xDEADBEEF};
    // The binding passes the result 3 through unchanged, even though it exceeds the capacity of 2.
    EXPECT_EQ(lib.get_timestamps_for_station(0, out, 2), 3) << "the script's result, as written";
    EXPECT_EQ(out[1], 2u);
    EXPECT_EQ(out[2], 0xDEADBEEFu);
}

} // namespace
