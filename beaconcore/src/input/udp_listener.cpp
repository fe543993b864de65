#include "input/udp_listener.h"

#include "input/datagram_drain.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <vector>

namespace bc {

namespace {
// Room for a few seconds of a fast stream while the receive thread is busy
// handing a second on (the kernel caps it at its own limit).
constexpr int kReceiveBufferBytes = 8 * 1024 * 1024;
constexpr std::size_t kMaxDatagramBytes = 65536;
// One pass over the socket: about 0.25 MB of a typical stream, and short
// enough that a stop request is seen within milliseconds during a flood.
const DrainLimits kDrainLimits{256, std::chrono::milliseconds(20)};

// The sender of a datagram as the 16 bytes of an IPv6 address.
std::array<unsigned char, 16> senderBytes(const sockaddr_storage &from)
{
    std::array<unsigned char, 16> out{};
    if (from.ss_family == AF_INET6) {
        const auto &a = reinterpret_cast<const sockaddr_in6 &>(from);
        std::memcpy(out.data(), &a.sin6_addr, 16);
    } else if (from.ss_family == AF_INET) {
        const auto &a = reinterpret_cast<const sockaddr_in &>(from);
        out[10] = out[11] = 0xff;
        std::memcpy(out.data() + 12, &a.sin_addr, 4);
    }
    return out;
}

// Counts one handled datagram when it goes out of scope, whichever way the
// handling ends.
class HandledOnExit {
public:
    explicit HandledOnExit(std::atomic<uint64_t> &count) : m_count(count) {}
    ~HandledOnExit() { m_count.fetch_add(1, std::memory_order_release); }
    HandledOnExit(const HandledOnExit &) = delete;
    HandledOnExit &operator=(const HandledOnExit &) = delete;

private:
    std::atomic<uint64_t> &m_count;
};

uint32_t utcSecondNow()
{
    using namespace std::chrono;
    return uint32_t(duration_cast<seconds>(system_clock::now().time_since_epoch()).count());
}
} // namespace

UdpListener::UdpListener(Sink sink) : m_sink(std::move(sink)) {}

UdpListener::~UdpListener() { stop(); }

std::size_t UdpListener::slotsPerSecond(double rateHz)
{
    return std::size_t(beaconcore_iq_slots_per_second(rateHz));
}

bool UdpListener::parseAddress(const char *text, std::array<unsigned char, 16> &out)
{
    if (!text)
        return false;
    in_addr v4;
    in6_addr v6;
    if (::inet_pton(AF_INET, text, &v4) == 1) {
        out.fill(0);
        out[10] = out[11] = 0xff;
        std::memcpy(out.data() + 12, &v4, 4);
        return true;
    }
    if (::inet_pton(AF_INET6, text, &v6) == 1) {
        std::memcpy(out.data(), &v6, 16);
        return true;
    }
    return false;
}

bool UdpListener::setSender(const char *address)
{
    if (!address || address[0] == '\0') {
        std::lock_guard<std::mutex> lock(m_senderMutex);
        m_senderSet = false;
        return true;
    }
    std::array<unsigned char, 16> bytes;
    if (!parseAddress(address, bytes))
        return false;
    std::lock_guard<std::mutex> lock(m_senderMutex);
    m_sender = bytes;
    m_senderSet = true;
    return true;
}

void UdpListener::setRate(double rateHz)
{
    std::lock_guard<std::mutex> lock(m_rateMutex);
    m_rate = rateHz;
    ++m_rateGeneration;
}

int64_t UdpListener::start(int32_t port)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    stopLocked();
    if (port < 0 || port > 65535)
        return kBindFailed;
    // No SO_REUSEADDR: on a UDP port it would let a second socket share the
    // port and silently take part of the stream.  A busy port must fail.
    // One dual-stack socket takes IPv4 and IPv6 receivers alike; a host
    // without IPv6 gets a plain IPv4 socket.
    int fd = ::socket(AF_INET6, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    const bool v6 = fd >= 0;
    if (!v6)
        fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return kSocketOptionFailed;
    const int size = kReceiveBufferBytes;
    const int no = 0;
    if (::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &size, sizeof size) != 0
        || (v6 && ::setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &no, sizeof no) != 0)) {
        ::close(fd);
        return kSocketOptionFailed;
    }
    int bound;
    if (v6) {
        sockaddr_in6 addr;
        std::memset(&addr, 0, sizeof addr);
        addr.sin6_family = AF_INET6;
        addr.sin6_addr = in6addr_any;
        addr.sin6_port = htons(uint16_t(port));
        bound = ::bind(fd, reinterpret_cast<const sockaddr *>(&addr), sizeof addr);
    } else {
        sockaddr_in addr;
        std::memset(&addr, 0, sizeof addr);
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_ANY);
        addr.sin_port = htons(uint16_t(port));
        bound = ::bind(fd, reinterpret_cast<const sockaddr *>(&addr), sizeof addr);
    }
    if (bound != 0) {
        ::close(fd);
        return kBindFailed;
    }
    const int wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wake < 0) {
        ::close(fd);
        return kSocketOptionFailed;
    }
    m_fd = fd;
    m_wakeFd = wake;
    m_thread = std::thread([this, fd, wake] { run(fd, wake); });
    return BEACONCORE_UDP_LISTENING;
}

void UdpListener::stop()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    stopLocked();
}

void UdpListener::stopLocked()
{
    if (m_thread.joinable()) {
        m_stopping.store(true, std::memory_order_release);
        const uint64_t one = 1;
        ssize_t w;
        do
            w = ::write(m_wakeFd, &one, sizeof one);
        while (w < 0 && errno == EINTR);
        m_thread.join();
    }
    if (m_fd >= 0)
        ::close(m_fd);
    if (m_wakeFd >= 0)
        ::close(m_wakeFd);
    m_fd = m_wakeFd = -1;
    m_stopping.store(false, std::memory_order_release);
}

bool UdpListener::listening() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_fd >= 0;
}

void UdpListener::run(int fd, int wakeFd)
{
    std::vector<unsigned char> datagram(kMaxDatagramBytes);
    std::vector<unsigned char> second; // slots gathered towards one second
    std::size_t slots = 0, filled = 0;
    uint64_t generation = ~uint64_t(0);
    uint32_t firstFrameTime = 0;

    const auto stopping = [this] { return m_stopping.load(std::memory_order_acquire); };
    const auto take = [&](const unsigned char *data, std::size_t len, const sockaddr_storage &from) {
        const HandledOnExit handled(m_handled);
        {
            std::lock_guard<std::mutex> lock(m_senderMutex);
            if (m_senderSet && senderBytes(from) != m_sender)
                return; // not our receiver: not even a slot
        }
        {
            std::lock_guard<std::mutex> lock(m_rateMutex);
            if (m_rateGeneration != generation) {
                generation = m_rateGeneration;
                slots = slotsPerSecond(m_rate);
                filled = 0;
            }
        }
        if (slots == 0)
            return; // no band plan yet: nothing to decode against
        if (second.size() != slots * kSlotBytes)
            second.assign(slots * kSlotBytes, 0);
        firstFrameTime = beaconcore_iq_second_stamp(int32_t(filled), firstFrameTime, utcSecondNow());
        const std::size_t part = len < kSlotBytes ? len : kSlotBytes;
        unsigned char *slot = second.data() + filled * kSlotBytes;
        if (part > 0)
            std::memcpy(slot, data + (len - part), part);
        std::memset(slot + part, 0, kSlotBytes - part);
        if (++filled == slots) {
            if (m_sink)
                m_sink(second.data(), int32_t(slots * kSlotBytes / kFrameBytes), firstFrameTime);
            filled = 0;
        }
    };

    while (!stopping()) {
        pollfd fds[2] = {{fd, POLLIN, 0}, {wakeFd, POLLIN, 0}};
        const int ready = ::poll(fds, 2, -1);
        if (ready < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        if (fds[1].revents != 0)
            return;
        if (fds[0].revents & (POLLNVAL))
            return;
        // A bounded pass, then back to poll, which also sees a stop request.
        if (drainDatagrams(fd, datagram.data(), datagram.size(), kDrainLimits, stopping, take) == DrainEnd::Stopped)
            return;
    }
}

} // namespace bc
