// The network input's receive thread: which bytes of each datagram make a
// second, when a second is handed on and with which time, odd datagrams,
// stop and restart, busy ports.
#include "input/udp_listener.h"

#include "FreePort.h"
#include "UdpSender.h"
#include "WaitFor.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using bc::UdpListener;
using namespace std::chrono_literals;

struct Feed {
    std::vector<unsigned char> bytes;
    int32_t frames = 0;
    uint32_t unixSecond = 0;
};

uint32_t nowSecond()
{
    using namespace std::chrono;
    return uint32_t(duration_cast<seconds>(system_clock::now().time_since_epoch()).count());
}

class Listener : public ::testing::Test {
protected:
    UdpListener listener{[this](const unsigned char *frames, int32_t count, uint32_t t) {
        std::lock_guard<std::mutex> lock(mutex);
        feeds.push_back({std::vector<unsigned char>(frames, frames + size_t(count) * 4), count, t});
        cv.notify_all();
    }};
    std::mutex mutex;
    std::condition_variable cv;
    std::vector<Feed> feeds;
    int port = 0;

    // Starts the listener on a free port, chosen again when a test running
    // beside this one took it first.
    bool startOnFreePort()
    {
        port = testsupport::takeFreePort([this](std::uint16_t p) { return listener.start(p) == 0; });
        return port != 0;
    }

    ::testing::AssertionResult waitFeeds(std::size_t n, std::chrono::milliseconds limit = std::chrono::minutes(1))
    {
        std::unique_lock<std::mutex> lock(mutex);
        if (cv.wait_for(lock, limit, [&] { return feeds.size() >= n; }))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << feeds.size() << " of " << n << " seconds handed on; "
                                             << listener.datagramsHandled() << " datagrams handled";
    }
    std::size_t feedCount()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return feeds.size();
    }
    // Waits until the listener has finished with `n` datagrams in all, so
    // that whatever they were to do (fill slots, reach the sink, be dropped)
    // is done and can be checked, however slow the machine.
    ::testing::AssertionResult waitHandled(uint64_t n, std::chrono::milliseconds limit = std::chrono::minutes(1))
    {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (listener.datagramsHandled() < n && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(1ms);
        if (listener.datagramsHandled() >= n)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << listener.datagramsHandled() << " of " << n
                                             << " datagrams handled; " << feedCount() << " seconds handed on, "
                                             << (listener.listening() ? "listening" : "not listening");
    }
};

std::vector<unsigned char> datagram(std::size_t n, unsigned char first)
{
    std::vector<unsigned char> d(n);
    for (std::size_t i = 0; i < n; ++i)
        d[i] = static_cast<unsigned char>(first + i * 7);
    return d;
}

TEST(UdpListenerSlots, OneSecondIsTheSmallestWholeNumberOfSlots)
{
    EXPECT_EQ(UdpListener::slotsPerSecond(62500.0), 245u); // 62720 frames
    EXPECT_EQ(UdpListener::slotsPerSecond(256.0), 1u);
    EXPECT_EQ(UdpListener::slotsPerSecond(257.0), 2u);
    EXPECT_EQ(UdpListener::slotsPerSecond(1.0), 1u);
    EXPECT_EQ(UdpListener::slotsPerSecond(0.0), 0u);
    EXPECT_EQ(UdpListener::slotsPerSecond(-5.0), 0u);
    EXPECT_EQ(UdpListener::slotsPerSecond(NAN), 0u);
    EXPECT_EQ(UdpListener::slotsPerSecond(1e9), UdpListener::kMaxSlotsPerFeed);
}

TEST_F(Listener, A1028ByteStreamGivesSecondsOfItsLastBytesStampedAtTheFirstFrame)
{
    listener.setRate(62500.0);
    ASSERT_TRUE(startOnFreePort());
    livetest::UdpSender sender(port);
    const uint32_t before = nowSecond();
    std::vector<std::vector<unsigned char>> sent;
    for (int k = 0; k < 245 + 10; ++k) {
        sent.push_back(datagram(1028, static_cast<unsigned char>(k)));
        ASSERT_TRUE(sender.send(sent.back().data(), sent.back().size()));
        if (k % 32 == 31) { // stay within the socket's buffer, however slowly the listener reads
            ASSERT_TRUE(waitHandled(sent.size()));
        }
    }
    ASSERT_TRUE(waitHandled(sent.size()));
    const uint32_t after = nowSecond();
    std::lock_guard<std::mutex> lock(mutex);
    ASSERT_EQ(feeds.size(), 1u) << "the ten datagrams after the second wait for the next one";
    EXPECT_EQ(feeds[0].frames, 62720);
    EXPECT_GE(feeds[0].unixSecond, before);
    EXPECT_LE(feeds[0].unixSecond, after);
    for (int k = 0; k < 245; ++k)
        ASSERT_EQ(0, std::memcmp(feeds[0].bytes.data() + k * 1024, sent[k].data() + 4, 1024)) << "slot " << k;
}

TEST_F(Listener, OddDatagramsEachFillOneSlot)
{
    listener.setRate(1024.0); // four slots a second
    ASSERT_TRUE(startOnFreePort());
    livetest::UdpSender sender(port);
    const std::vector<std::size_t> sizes = {0, 7, 1027, 65507};
    std::vector<std::vector<unsigned char>> sent;
    for (std::size_t n : sizes) {
        sent.push_back(datagram(n, static_cast<unsigned char>(n)));
        ASSERT_TRUE(sender.send(sent.back().data(), n)) << n;
    }
    ASSERT_TRUE(waitFeeds(1));
    std::lock_guard<std::mutex> lock(mutex);
    ASSERT_EQ(feeds[0].frames, 1024);
    for (std::size_t k = 0; k < sizes.size(); ++k) {
        const unsigned char *slot = feeds[0].bytes.data() + k * 1024;
        const std::size_t take = std::min<std::size_t>(sizes[k], 1024);
        std::vector<unsigned char> expect(1024, 0);
        // The last `take` bytes of the datagram (the empty one has no data
        // pointer at all, so no memcpy).
        std::copy(sent[k].end() - std::ptrdiff_t(take), sent[k].end(), expect.begin());
        EXPECT_EQ(std::vector<unsigned char>(slot, slot + 1024), expect) << "datagram of " << sizes[k] << " bytes";
    }
}

TEST_F(Listener, NothingIsHandedOnBeforeARateAndANewRateStartsANewSecond)
{
    ASSERT_TRUE(startOnFreePort());
    livetest::UdpSender sender(port);
    const auto d = datagram(1024, 1);
    for (int k = 0; k < 8; ++k)
        sender.send(d.data(), d.size());
    ASSERT_TRUE(waitHandled(8));
    EXPECT_EQ(feedCount(), 0u) << "no band plan: dropped";

    listener.setRate(1024.0);
    for (int k = 0; k < 3; ++k)
        sender.send(d.data(), d.size());
    ASSERT_TRUE(waitHandled(11)) << "the three must be in slots of the old rate before it changes";
    listener.setRate(512.0); // two slots; the three above are forgotten
    const auto a = datagram(1024, 50), b = datagram(1024, 90);
    sender.send(a.data(), a.size());
    sender.send(b.data(), b.size());
    ASSERT_TRUE(waitFeeds(1));
    std::lock_guard<std::mutex> lock(mutex);
    ASSERT_EQ(feeds.size(), 1u);
    EXPECT_EQ(feeds[0].frames, 512);
    EXPECT_EQ(0, std::memcmp(feeds[0].bytes.data(), a.data(), 1024));
    EXPECT_EQ(0, std::memcmp(feeds[0].bytes.data() + 1024, b.data(), 1024));
}

TEST_F(Listener, StopIsHarmlessAndTheListenerStartsAgainOnTheSamePort)
{
    listener.stop();
    EXPECT_FALSE(listener.listening());
    listener.setRate(256.0); // one slot a second
    ASSERT_TRUE(startOnFreePort());
    EXPECT_TRUE(listener.listening());
    listener.stop();
    listener.stop();
    EXPECT_FALSE(listener.listening());

    // Stopped, the port is closed: a socket of the test's own binds it and
    // the datagram reaches that socket, not the listener.
    livetest::UdpSender sender(port);
    const auto d = datagram(1024, 3);
    {
        const int ours = livetest::bindOnLoopback(port);
        ASSERT_GE(ours, 0) << "stopped: the port is free";
        sender.send(d.data(), d.size());
        pollfd ready{ours, POLLIN, 0};
        EXPECT_EQ(::poll(&ready, 1, 60000), 1) << "the datagram came to the test's socket";
        ::close(ours);
    }
    EXPECT_EQ(feedCount(), 0u);

    ASSERT_EQ(listener.start(port), 0);
    ASSERT_EQ(listener.start(port), 0) << "a second start replaces the first";
    sender.send(d.data(), d.size());
    EXPECT_TRUE(waitFeeds(1));
    listener.stop();
}

TEST(UdpListenerSender, AddressTextIsDottedIpv4OrIpv6)
{
    struct Case {
        const char *text;
        bool ok;
    };
    const Case cases[] = {{"127.0.0.1", true},       {"192.168.1.20", true},    {"::1", true},
                          {"fe80::1", true},         {"::ffff:10.0.0.1", true}, {"1.2.3", false},
                          {"256.1.1.1", false},      {" 10.0.0.1", false},      {"receiver.local", false},
                          {"10.0.0.1:50000", false}, {"fe80::1%eth0", false}};
    std::array<unsigned char, 16> bytes;
    for (const Case &c : cases)
        EXPECT_EQ(UdpListener::parseAddress(c.text, bytes), c.ok) << c.text;
    std::array<unsigned char, 16> mapped;
    ASSERT_TRUE(UdpListener::parseAddress("10.0.0.1", bytes));
    ASSERT_TRUE(UdpListener::parseAddress("::ffff:10.0.0.1", mapped));
    EXPECT_EQ(bytes, mapped) << "IPv4 and its mapped form are one host";
}

TEST_F(Listener, OnlyTheChosenSendersDatagramsFillSlots)
{
    listener.setRate(256.0); // one slot a second
    ASSERT_TRUE(startOnFreePort());
    livetest::UdpSender receiver(port, "127.0.0.1"), stranger(port, "127.0.0.2");
    const auto ours = datagram(1024, 11), theirs = datagram(1024, 99);

    ASSERT_TRUE(listener.setSender("127.0.0.1"));
    stranger.send(theirs.data(), theirs.size());
    ASSERT_TRUE(waitHandled(1));
    EXPECT_EQ(feedCount(), 0u) << "a stranger's datagram is dropped";
    receiver.send(ours.data(), ours.size());
    ASSERT_TRUE(waitFeeds(1));

    EXPECT_FALSE(listener.setSender("not an address"));
    stranger.send(theirs.data(), theirs.size());
    ASSERT_TRUE(waitHandled(3));
    EXPECT_EQ(feedCount(), 1u) << "bad text keeps the previous choice";

    listener.stop();
    ASSERT_EQ(listener.start(port), 0);
    stranger.send(theirs.data(), theirs.size());
    ASSERT_TRUE(waitHandled(4));
    EXPECT_EQ(feedCount(), 1u) << "the choice holds across a restart";

    ASSERT_TRUE(listener.setSender("127.0.0.2"));
    stranger.send(theirs.data(), theirs.size());
    ASSERT_TRUE(waitFeeds(2));

    for (const char *any : {"", static_cast<const char *>(nullptr)}) {
        ASSERT_TRUE(listener.setSender("10.9.8.7"));
        ASSERT_TRUE(listener.setSender(any));
        const std::size_t before = feedCount();
        receiver.send(ours.data(), ours.size());
        ASSERT_TRUE(waitFeeds(before + 1)) << "no restriction after " << (any ? "\"\"" : "null");
    }
    std::lock_guard<std::mutex> lock(mutex);
    EXPECT_EQ(0, std::memcmp(feeds[0].bytes.data(), ours.data(), 1024));
    EXPECT_EQ(0, std::memcmp(feeds[1].bytes.data(), theirs.data(), 1024));
}

TEST_F(Listener, StopReturnsWhileEightSendersFloodThePortAndNothingIsHandedOnAfterIt)
{
    // Half the flood from the chosen receiver (its datagrams fill seconds for
    // the sink), half from a stranger (dropped at once, the fastest path).
    // The flood goes on until the test ends it, through the stop and after.
    listener.setRate(62500.0);
    ASSERT_TRUE(listener.setSender("127.0.0.1"));
    ASSERT_TRUE(startOnFreePort());
    struct Flood {
        std::atomic<bool> on{true};
        std::vector<std::thread> senders;
        void end()
        {
            on = false;
            for (std::thread &t : senders)
                t.join();
            senders.clear();
        }
        ~Flood() { end(); }
    } flood;
    for (int k = 0; k < 8; ++k)
        flood.senders.emplace_back([&, k] {
            livetest::UdpSender sender(port, k % 2 == 0 ? "127.0.0.1" : "127.0.0.2");
            const auto d = datagram(1028, static_cast<unsigned char>(k));
            while (flood.on.load())
                sender.send(d.data(), d.size());
        });
    // The flood is on once the listener has taken a good many datagrams.
    EXPECT_TRUE(waitHandled(listener.datagramsHandled() + 20000));

    // Stop on a thread of its own, so that a stop that cannot end during the
    // flood fails here with a message.  What the listener had done is noted
    // there the moment stop() returns.  (How long it takes is bench/udpstop's
    // figure, not this test's.)
    std::atomic<bool> stopped{false};
    uint64_t handledAtStop = 0;
    std::size_t feedsAtStop = 0;
    std::thread stopper([&] {
        listener.stop();
        handledAtStop = listener.datagramsHandled();
        feedsAtStop = feedCount();
        stopped = true;
    });
    const uint64_t handledBeforeStop = listener.datagramsHandled();
    const bool returned = testsupport::waitFor([&] { return stopped.load(); });
    EXPECT_TRUE(returned) << "stop() did not return during the flood: the listener went on from "
                          << handledBeforeStop << " to " << listener.datagramsHandled() << " datagrams handled";
    if (!returned)
        flood.end(); // a stop held up by the flood itself may end with it
    stopper.join();
    if (!returned)
        return;
    EXPECT_FALSE(listener.listening());
    EXPECT_GT(feedsAtStop, 0u) << "the receiver's datagrams made seconds during the flood";

    // The port is let go of: a socket of the test's own takes it while the
    // flood goes on, and receives what the senders send after the stop.
    const int ours = livetest::bindOnLoopback(port);
    ASSERT_GE(ours, 0) << "stopped: the port is free";
    int arrived = 0;
    const bool flowedOn = testsupport::waitFor([&] {
        unsigned char buffer[2048];
        while (::recv(ours, buffer, sizeof buffer, MSG_DONTWAIT) > 0)
            ++arrived;
        return arrived >= 100;
    });
    EXPECT_TRUE(flowedOn) << arrived << " datagrams of the flood after the stop arrived";
    flood.end();
    ::close(ours);
    EXPECT_EQ(listener.datagramsHandled(), handledAtStop) << "no datagram was taken after the stop";
    EXPECT_EQ(feedCount(), feedsAtStop) << "nothing was handed on after the stop";
}

TEST_F(Listener, BusyOrInvalidPortsFailWith201)
{
    EXPECT_EQ(listener.start(-1), UdpListener::kBindFailed);
    EXPECT_EQ(listener.start(65536), UdpListener::kBindFailed);
    for (bool shareable : {false, true}) {
        std::uint16_t held = 0;
        const int fd = testsupport::bindUdpOnFreePort(held, shareable);
        port = held;
        ASSERT_NE(port, 0);
        EXPECT_EQ(listener.start(port), UdpListener::kBindFailed) << "holder shareable: " << shareable;
        EXPECT_FALSE(listener.listening());
        ::close(fd);
    }
    EXPECT_EQ(listener.start(port), 0) << "the last holder's port, let go of";
}

} // namespace
