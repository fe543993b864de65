// The real libbeaconcore, loaded through the application's binding, fed by a
// test sender that plays a synthetic band of two stations as the network
// receiver's 1028-byte UDP datagrams on loopback: the stations are counted
// at the clock's time, the spectrum and peak follow the input and stand
// still without it, and the listener stops and starts again.
//
// The UDP input never asks whether the decoder has room: a decoder that a
// starved machine keeps from a processor drops its oldest queued seconds
// (get_dropped_seconds), and with them perhaps every frame of a short
// recording.  A test that needs decodes therefore waits for them while a
// stream flows in real time (Stream), as a receiver sends it, and says how
// many seconds went out and how many the full queue dropped when it gives up.
#include "WaitFor.h"
#include "engine/BeaconCore.h"
#include "model/StationTable.h"

#include "FreePort.h"
#include "UdpSender.h"

#include <dgpsgen/band.h>

#include <gtest/gtest.h>

#include <poll.h>

#include <algorithm>
#include <atomic>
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

constexpr double kRate = 62500.0;
constexpr double kCentreHz = 300000.0;
constexpr int kFramesPerDatagram = 256;

struct Station {
    double kHz;
    int baud;
    int id;
};
const Station kStations[] = {{295.0, 100, 123}, {310.0, 200, 456}};

using testsupport::waitFor;

int64_t nowUnix()
{
    using namespace std::chrono;
    return duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
}

// The two stations in noise, beginning at the clock's present second.
dgpsgen::BandConfig bandConfig(uint64_t seed)
{
    dgpsgen::BandConfig cfg;
    cfg.sampleRate = kRate;
    cfg.centreHz = kCentreHz;
    cfg.startUnix = double(nowUnix());
    cfg.gpsUtcOffsetS = 18;
    cfg.seed = seed;
    for (const Station &s : kStations) {
        dgpsgen::StationConfig st;
        st.channelKHz = s.kHz;
        st.baud = s.baud;
        st.stationId = s.id;
        st.ebn0Db = 25.0;
        st.firstMessageAtS = 0.1;
        cfg.stations.push_back(st);
    }
    return cfg;
}

// n complex samples as interleaved 16-bit I/Q.
void toInt16(const std::complex<float> *x, size_t n, int16_t *out)
{
    for (size_t i = 0; i < n; ++i) {
        out[2 * i] = int16_t(std::clamp(std::lround(x[i].real() * 32767.0f), -32768L, 32767L));
        out[2 * i + 1] = int16_t(std::clamp(std::lround(x[i].imag() * 32767.0f), -32768L, 32767L));
    }
}

// Interleaved 16-bit I/Q of `seconds` of the two stations in noise, starting
// at the clock's present second.
std::vector<int16_t> makeBand(double seconds)
{
    dgpsgen::BandSynthesizer band(bandConfig(7));
    std::vector<std::complex<float>> x(size_t(seconds * kRate));
    band.generate(x.data(), x.size());
    std::vector<int16_t> out(2 * x.size());
    toInt16(x.data(), x.size(), out.data());
    return out;
}

// Plays frames [from, to) (at most its length) of `band` as 1028-byte datagrams (a 4-byte
// sequence header, then 256 frames), `speed` times faster than real time.
void play(int port, const std::vector<int16_t> &band, size_t from, size_t to, double speed,
          const char *source = nullptr)
{
    livetest::UdpSender sender(port, source);
    unsigned char datagram[4 + 4 * kFramesPerDatagram];
    const auto start = Clock::now();
    uint32_t sequence = 0;
    to = std::min(to, band.size() / 2);
    for (size_t f = from; f + kFramesPerDatagram <= to; f += kFramesPerDatagram) {
        std::memcpy(datagram, &sequence, 4);
        ++sequence;
        std::memcpy(datagram + 4, band.data() + 2 * f, 4 * kFramesPerDatagram);
        sender.send(datagram, sizeof datagram);
        const auto due = start + std::chrono::duration<double>(double(f - from + kFramesPerDatagram) / kRate / speed);
        std::this_thread::sleep_until(std::chrono::time_point_cast<Clock::duration>(due));
    }
}

// The receiver streaming the two stations to `port` (from `source`, else
// from 127.0.0.1) in real time, from the clock's present second on, on a
// thread of its own until stop() or the end of the object.  However long a
// test waits for its decodes, the band keeps to the clock (its Z-counts stay
// within the library's tolerance) and seconds that a full decoder queue
// drops are followed by more.
class Stream {
public:
    Stream(int port, uint64_t seed, const char *source = nullptr)
        : m_thread([this, port, seed, source] { run(port, seed, source); })
    {
    }
    ~Stream() { stop(); }
    Stream(const Stream &) = delete;
    Stream &operator=(const Stream &) = delete;

    void stop()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
    }
    double secondsSent() const { return double(m_datagrams.load()) * kFramesPerDatagram / kRate; }

private:
    void run(int port, uint64_t seed, const char *source)
    {
        livetest::UdpSender sender(port, source);
        dgpsgen::BandSynthesizer band(bandConfig(seed));
        std::complex<float> x[kFramesPerDatagram];
        unsigned char datagram[4 + 4 * kFramesPerDatagram];
        int16_t frames[2 * kFramesPerDatagram];
        const auto start = Clock::now();
        for (uint32_t sequence = 0; !m_stop; ++sequence) {
            band.generate(x, kFramesPerDatagram);
            toInt16(x, kFramesPerDatagram, frames);
            std::memcpy(datagram, &sequence, 4);
            std::memcpy(datagram + 4, frames, sizeof frames);
            sender.send(datagram, sizeof datagram);
            ++m_datagrams;
            const auto due = start + std::chrono::duration<double>(double(sequence + 1) * kFramesPerDatagram / kRate);
            std::this_thread::sleep_until(std::chrono::time_point_cast<Clock::duration>(due));
        }
    }

    std::atomic<bool> m_stop{false};
    std::atomic<uint64_t> m_datagrams{0};
    std::thread m_thread;
};

class LiveStream : public ::testing::Test {
protected:
    void SetUp() override
    {
        stations.setMemoryBlock(StationTableMemory::create());
        for (int i = 0; i < 2; ++i) {
            stations.setFrequency(i, kStations[i].kHz);
            stations.setBaud(i, kStations[i].baud);
            stations.setID(i, kStations[i].id);
        }
        stations.setNumStations(2);
        lib.set_station_list(stations.libraryAddress());
        lib.set_zcount_offset(18);
        lib.set_max_zcount_error(30); // the sender may run ahead of the clock
        lib.set_decodeSteps(0, 0, 1, 1);
        lib.setDemodObjects(0, kCentreHz, kRate);
        droppedBefore = lib.get_dropped_seconds();
    }
    void TearDown() override
    {
        lib.stop_dgps_udp_listening();
        lib.stop_demod_tasks();
        lib.set_udp_sender_address(nullptr);
    }

    std::vector<uint32_t> spectrum()
    {
        std::vector<uint32_t> rows(1024);
        lib.get_dgps_spectrum(rows.data());
        return rows;
    }

    uint32_t counted() { return stations.getCount(0) + stations.getCount(1); }

    // What a wait for decodes saw: each station's count, the seconds sent and
    // the seconds the decoder's full queue dropped (a machine that kept the
    // decoder from a processor, not a fault of the input).
    std::string decodes(double secondsSent)
    {
        std::ostringstream out;
        out << "counted " << stations.getCount(0) << " at " << kStations[0].kHz << " kHz and "
            << stations.getCount(1) << " at " << kStations[1].kHz << " kHz, of " << secondsSent
            << " s sent; the full decoder queue dropped " << lib.get_dropped_seconds() - droppedBefore << " s";
        return out.str();
    }

    BeaconCore lib{QStringLiteral(BEACONCORE_LIB)};
    StationTable stations;
    int port = 0;
    int64_t droppedBefore = 0;

    // Starts the network input on a free port, chosen again when a test
    // running beside this one took it first.
    bool listenOnFreePort()
    {
        port = testsupport::takeFreePort([this](std::uint16_t p) { return lib.start_dgps_udp_listening(p) == 0; });
        lib.set_udp_decoding(1);
        return port != 0;
    }
};

TEST_F(LiveStream, BothStationsAreCountedAtTheClocksTime)
{
    const int64_t wallStart = nowUnix();
    ASSERT_TRUE(listenOnFreePort());
    {
        Stream stream(port, 7);
        ASSERT_TRUE(waitFor([&] { return stations.getCount(0) > 0 && stations.getCount(1) > 0; }))
            << "both stations (100 and 200 baud) are counted: " << decodes(stream.secondsSent());
    }
    const int64_t wallEnd = nowUnix();
    for (int i = 0; i < 2; ++i) {
        EXPECT_GE(lib.get_first_timestamp_for_station(i), wallStart - 1) << i;
        EXPECT_LE(lib.get_last_timestamp_for_station(i), wallEnd + 1) << i;
    }
}

// A listening input whose caller does not hold the decoder: its seconds are
// read and counted as dropped, and neither the stations nor the spectrum see
// them; the same input, once its decoding is on, counts them.
TEST_F(LiveStream, TheStreamReachesTheDecoderOnlyWhileItsDecodingIsOn)
{
    const std::vector<int16_t> band = makeBand(4.0);
    port = testsupport::takeFreePort([this](std::uint16_t p) { return lib.start_dgps_udp_listening(p) == 0; });
    ASSERT_NE(port, 0);
    const int64_t ignoredBefore = lib.get_udp_ignored_seconds();
    play(port, band, 0, band.size() / 2, 4.0);
    ASSERT_TRUE(waitFor([&] { return lib.get_udp_ignored_seconds() - ignoredBefore >= 3; }))
        << "the input read the stream: " << lib.get_udp_ignored_seconds() - ignoredBefore
        << " of 4 s sent counted as ignored; peak " << lib.readMaxVal();
    lib.stop_demod_tasks(); // anything fed would now be counted
    lib.setDemodObjects(0, kCentreHz, kRate);
    EXPECT_EQ(stations.getCount(0), 0);
    EXPECT_EQ(stations.getCount(1), 0);
    EXPECT_EQ(spectrum(), std::vector<uint32_t>(1024, 0u));

    lib.set_udp_decoding(1);
    const int64_t ignoredWhileOff = lib.get_udp_ignored_seconds();
    {
        Stream stream(port, 7);
        ASSERT_TRUE(waitFor([&] { return stations.getCount(0) > 0 && stations.getCount(1) > 0; }))
            << "decoding on, both stations are counted: " << decodes(stream.secondsSent()) << "; "
            << lib.get_udp_ignored_seconds() - ignoredWhileOff << " s ignored meanwhile";
    }
    EXPECT_EQ(lib.get_udp_ignored_seconds(), ignoredWhileOff);

    // A new start begins with its decoding off again.
    ASSERT_EQ(lib.start_dgps_udp_listening(port), 0);
    const int64_t ignoredAfterRestart = lib.get_udp_ignored_seconds();
    const int64_t droppedAfterRestart = lib.get_dropped_seconds();
    const uint32_t countedAfterRestart = counted();
    play(port, band, 0, size_t(3 * kRate), 4.0);
    ASSERT_TRUE(waitFor([&] { return lib.get_udp_ignored_seconds() > ignoredAfterRestart; }))
        << "restarted, the input ignores the stream again: none of 3 s sent counted as ignored; "
        << counted() - countedAfterRestart << " more counted, " << lib.get_dropped_seconds() - droppedAfterRestart
        << " s more dropped by the decoder queue";
}

TEST_F(LiveStream, SpectrumAndPeakStandStillWithoutDataAndMoveWithIt)
{
    const std::vector<int16_t> band = makeBand(5.5);
    const std::vector<uint32_t> idle = spectrum();
    EXPECT_EQ(spectrum(), idle);
    EXPECT_EQ(idle, std::vector<uint32_t>(1024, 0u)) << "nothing received yet: an empty view";
    EXPECT_EQ(lib.readMaxVal(), 0);

    // The stream in real time, a second at a time (245 datagrams fill the
    // listener's second), each shown once it is whole, then most of a third.
    ASSERT_TRUE(listenOnFreePort());
    const size_t secondFrames = 245 * kFramesPerDatagram;
    // Bins that show anything: how much of a spectrum that stayed put was drawn.
    const auto lit = [](const std::vector<uint32_t> &rows) {
        return std::count_if(rows.begin(), rows.end(), [](uint32_t row) { return row != 0; });
    };
    play(port, band, 0, secondFrames, 1.0);
    std::vector<uint32_t> first = idle;
    ASSERT_TRUE(waitFor([&] { return (first = spectrum()) != idle; }))
        << "the first whole second is shown: " << lit(first) << " of 1024 bins lit, peak " << lib.readMaxVal();
    play(port, band, secondFrames, 2 * secondFrames, 1.0);
    std::vector<uint32_t> second = first;
    ASSERT_TRUE(waitFor([&] { return (second = spectrum()) != first; }))
        << "the second whole second is shown: the view stayed as the first showed it (" << lit(second)
        << " of 1024 bins lit), peak " << lib.readMaxVal();
    const size_t played = 2 * secondFrames + 200 * kFramesPerDatagram;
    play(port, band, 2 * secondFrames, played, 1.0);
    EXPECT_NE(first, idle);
    EXPECT_NE(second, first) << "the view follows the stream";
    const int64_t peak = lib.readMaxVal();
    EXPECT_GT(peak, 1000);
    EXPECT_LE(peak, 32768);
    // Station lines stand well above the noise between them.
    const auto bin = [](double kHz) { return size_t(std::lround(512 + (kHz * 1000.0 - 305000.0) / 48.828125)); };
    EXPECT_GT(second[bin(295.0)], second[bin(300.0)] + 20);
    EXPECT_GT(second[bin(310.0)], second[bin(300.0)] + 20);

    // `second` shows the second whole second; the rest of the third waited in
    // the listener.  Stop ends the listener's thread: whatever it took has
    // been handed on when Stop returns, and nothing arrives after it.
    lib.stop_dgps_udp_listening();
    const std::vector<uint32_t> still = spectrum();
    EXPECT_EQ(still, second) << "the third second, never whole, is not shown";
    EXPECT_EQ(spectrum(), still) << "bit-identical while nothing arrives";
    EXPECT_EQ(lib.readMaxVal(), peak);

    // Stopped, the port is let go of: two more whole seconds go to a socket
    // of the test's own instead.
    const int ours = livetest::bindOnLoopback(port);
    ASSERT_GE(ours, 0) << "stopped: the port is free";
    play(port, band, played, band.size() / 2, 4.0);
    pollfd ready{ours, POLLIN, 0};
    EXPECT_EQ(::poll(&ready, 1, 60000), 1) << "the stream came to the test's socket";
    ::close(ours);
    EXPECT_EQ(spectrum(), still) << "stopped: the stream is not received";
    lib.get_dgps_spectrum(nullptr);
}

TEST_F(LiveStream, AStrangersStreamIsNotDecodedOnlyTheReceiversIs)
{
    const std::vector<int16_t> band = makeBand(4.0);
    EXPECT_EQ(lib.set_udp_sender_address("127.0.0.1"), 0);
    EXPECT_EQ(lib.set_udp_sender_address("127.0.0.1:50000"), 1) << "no address: refused";
    ASSERT_TRUE(listenOnFreePort());

    play(port, band, 0, band.size() / 2, 2.0, "127.0.0.2");
    // Stop ends the listener's thread, and the decoders' end decodes what
    // was fed: whatever of the stranger's stream got through shows by then.
    // (That the listener drops each of a stranger's datagrams is proven
    // datagram by datagram in its own test.)
    lib.stop_dgps_udp_listening();
    lib.stop_demod_tasks();
    EXPECT_EQ(stations.getCount(0) + stations.getCount(1), 0);
    EXPECT_EQ(lib.readMaxVal(), 0) << "nothing of the stranger's stream reached the decoder";
    EXPECT_EQ(spectrum(), std::vector<uint32_t>(1024, 0u));

    ASSERT_EQ(lib.start_dgps_udp_listening(port), 0);
    lib.set_udp_decoding(1);
    Stream stream(port, 7, "127.0.0.1");
    ASSERT_TRUE(waitFor([&] { return counted() > 0; }))
        << "the receiver's own stream is decoded: " << decodes(stream.secondsSent());
}

TEST_F(LiveStream, StopThenStartAgainReceivesAndABusyPortFails)
{
    ASSERT_TRUE(listenOnFreePort());
    EXPECT_EQ(lib.start_dgps_udp_listening(port), 0) << "restart on the port it holds";
    lib.stop_dgps_udp_listening();
    lib.stop_dgps_udp_listening();
    ASSERT_EQ(lib.start_dgps_udp_listening(port), 0);

    std::uint16_t other = 0;
    const int fd = testsupport::bindUdpOnFreePort(other, true);
    ASSERT_NE(other, 0);
    EXPECT_EQ(lib.start_dgps_udp_listening(other), 201);
    ::close(fd);

    ASSERT_EQ(lib.start_dgps_udp_listening(port), 0);
    lib.set_udp_decoding(1);
    const std::vector<int16_t> band = makeBand(1.2);
    const int64_t ignored = lib.get_udp_ignored_seconds();
    play(port, band, 0, band.size() / 2, 4.0);
    ASSERT_TRUE(waitFor([&] { return lib.readMaxVal() > 0; }))
        << "the restarted listener receives: 1.2 s sent, no peak shown; " << lib.get_udp_ignored_seconds() - ignored
        << " s ignored";
}

// Whether something holds the UDP port (a bind of our own fails).
bool portHeld(int port)
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_ANY);
    addr.sin_port = htons(uint16_t(port));
    const bool held = ::bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0;
    ::close(fd);
    return held;
}

TEST_F(LiveStream, ClosingTheSoundInputLeavesTheNetworkInputReceivingAndCounting)
{
    ASSERT_TRUE(listenOnFreePort());
    {
        Stream stream(port, 7);
        ASSERT_TRUE(waitFor([&] { return counted() > 0; }))
            << "the network input counts before the sound input opens: " << decodes(stream.secondsSent());
    }

    // What the Audio Input Configuration window does at opening and closing.
    lib.CreateDgpsBackgroundThread();
    lib.set_sound_input_decodeSteps(0, 0, 1, 1);
    lib.StopSoundInput();
    lib.QuitDgpsStuff();
    EXPECT_TRUE(portHeld(port)) << "the network input still holds its port";

    lib.stop_demod_tasks(); // what was fed before is decoded and counted
    const uint32_t before = counted();
    const std::vector<uint32_t> shown = spectrum();
    // Another seed: the view of this stream's seconds cannot repeat the last
    // one shown before.
    Stream stream(port, 8);
    ASSERT_TRUE(waitFor([&] { return counted() > before; }))
        << "counts still rise from " << before << " after the sound input closed: " << decodes(stream.secondsSent());
    EXPECT_NE(spectrum(), shown) << "the spectrum still follows the stream";
}

TEST_F(LiveStream, FedBlocksShowInTheSpectrumToo)
{
    const std::vector<int16_t> band = makeBand(1.0);
    const std::vector<uint32_t> idle = spectrum();
    lib.feed_new_data_16_bits(int32_t(band.size() / 2), const_cast<int16_t *>(band.data()), uint32_t(nowUnix()));
    const std::vector<uint32_t> shown = spectrum();
    EXPECT_NE(shown, idle);
    EXPECT_EQ(spectrum(), shown);
    const int64_t peak16 = lib.readMaxVal();
    EXPECT_GT(peak16, 1000);

    // The same band as float32 frames gives the same view, near enough.
    std::vector<float> asFloat(band.size());
    for (size_t i = 0; i < band.size(); ++i)
        asFloat[i] = float(band[i]) / 32768.0f;
    lib.setDemodObjects(0, kCentreHz, kRate);
    lib.feed_new_data_32_bits(int32_t(band.size() / 2), asFloat.data(), uint32_t(nowUnix()));
    const std::vector<uint32_t> shown32 = spectrum();
    for (int i = 0; i < 1024; ++i)
        ASSERT_NEAR(double(shown32[i]), double(shown[i]), 1.0) << i;
    EXPECT_NEAR(double(lib.readMaxVal()), double(peak16), 1.0);

    lib.setDemodObjects(0, NAN, kRate); // no usable plan: nothing to show
    lib.feed_new_data_16_bits(int32_t(band.size() / 2), const_cast<int16_t *>(band.data()), 0);
    EXPECT_EQ(spectrum(), std::vector<uint32_t>(1024, 0u));
    EXPECT_EQ(lib.readMaxVal(), 0);
}

} // namespace
