// bench_udp_stop [--rounds N] [--senders N]: how long UdpListener::stop()
// takes while senders flood its port on loopback.
//
// Each round starts the listener on a free port, with the sender set to
// 127.0.0.1 and a 62.5 kHz rate, starts the senders (half from 127.0.0.1,
// whose datagrams fill seconds, half from 127.0.0.2, dropped at once), waits
// until the listener has taken 20000 datagrams, then times stop().  Prints
// each round's stop time and the smallest, median and largest, in ms.
#include "common/bench_tools.h"
#include "input/udp_listener.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <random>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Sends one datagram again and again to 127.0.0.1:port from `from` until told to end.
void flood(int port, const char *from, const std::atomic<bool> &on)
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in source{};
    source.sin_family = AF_INET;
    ::inet_pton(AF_INET, from, &source.sin_addr);
    ::bind(fd, reinterpret_cast<sockaddr *>(&source), sizeof source);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    to.sin_port = htons(uint16_t(port));
    std::vector<unsigned char> d(1028, 0x5a);
    while (on.load(std::memory_order_relaxed))
        ::sendto(fd, d.data(), d.size(), 0, reinterpret_cast<sockaddr *>(&to), sizeof to);
    ::close(fd);
}

// Starts `listener` on a port below the ephemeral range, trying others when one is taken.
int startOnSomePort(bc::UdpListener &listener)
{
    std::mt19937 random{std::random_device{}()};
    std::uniform_int_distribution<int> range(20000, 31999);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const int port = range(random);
        if (listener.start(port) == 0)
            return port;
    }
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    int rounds = 20;
    int senders = 8;
    if (!bench::Options("[--rounds N] [--senders N]")
             .integer("--rounds", rounds)
             .integer("--senders", senders)
             .parse(argc, argv))
        return 2;

    std::vector<double> stopMs;
    for (int round = 0; round < rounds; ++round) {
        std::atomic<uint64_t> fed{0};
        bc::UdpListener listener([&](const unsigned char *, int32_t, uint32_t) { ++fed; });
        listener.setRate(62500.0);
        listener.setSender("127.0.0.1");
        const int port = startOnSomePort(listener);
        if (port == 0) {
            std::fprintf(stderr, "no free port\n");
            return 1;
        }
        std::atomic<bool> on{true};
        std::vector<std::thread> pool;
        for (int k = 0; k < senders; ++k)
            pool.emplace_back(flood, port, k % 2 == 0 ? "127.0.0.1" : "127.0.0.2", std::cref(on));
        const auto giveUp = Clock::now() + std::chrono::seconds(20);
        while (listener.datagramsHandled() < 20000 && Clock::now() < giveUp)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));

        const auto t0 = Clock::now();
        listener.stop();
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
        on = false;
        for (std::thread &t : pool)
            t.join();
        stopMs.push_back(ms);
        std::printf("round %2d: stop %.3f ms (%llu datagrams taken, %llu seconds handed on)\n", round + 1, ms,
                    static_cast<unsigned long long>(listener.datagramsHandled()),
                    static_cast<unsigned long long>(fed.load()));
    }
    std::sort(stopMs.begin(), stopMs.end());
    if (!stopMs.empty())
        std::printf("stop during a flood of %d senders, %d rounds: min %.3f ms, median %.3f ms, max %.3f ms\n", senders,
                    rounds, stopMs.front(), stopMs[stopMs.size() / 2], stopMs.back());
    return 0;
}
