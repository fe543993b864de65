// Test peer: a UDP socket that sends datagrams to a port on 127.0.0.1 (from
// 127.0.0.1, or from another loopback address such as 127.0.0.2 to play a
// stranger).  Header-only; used by the live tests (their ports: FreePort.h).
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace livetest {

class UdpSender {
public:
    explicit UdpSender(int port, const char *from = nullptr) : m_fd(::socket(AF_INET, SOCK_DGRAM, 0))
    {
        if (from) {
            sockaddr_in source{};
            source.sin_family = AF_INET;
            ::inet_pton(AF_INET, from, &source.sin_addr);
            ::bind(m_fd, reinterpret_cast<sockaddr *>(&source), sizeof source);
        }
        m_to.sin_family = AF_INET;
        m_to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        m_to.sin_port = htons(uint16_t(port));
    }
    ~UdpSender() { ::close(m_fd); }
    UdpSender(const UdpSender &) = delete;
    UdpSender &operator=(const UdpSender &) = delete;

    bool send(const void *data, std::size_t n)
    {
        return ::sendto(m_fd, data, n, 0, reinterpret_cast<const sockaddr *>(&m_to), sizeof m_to) == ssize_t(n);
    }

private:
    int m_fd;
    sockaddr_in m_to{};
};

// A socket of the test's own bound to `port` on 127.0.0.1 (to show that a
// stopped input let go of its port and what is sent there now reaches this
// socket): its descriptor, or -1 when the port is still taken.  The caller
// closes it.
inline int bindOnLoopback(int port)
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(uint16_t(port));
    if (::bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0)
        return fd;
    ::close(fd);
    return -1;
}

} // namespace livetest
