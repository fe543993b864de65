// Loopback ports for fake peers and for the program under test, got one way
// in every test: takeFreePort() hands a candidate to the caller's `take`,
// which listens or binds on it what the test needs; when `take` fails (a test
// running beside this one took the port between the choice and the listen)
// another candidate is tried.  A socket the test alone owns is better bound
// to port 0 and its port read back; takeFreePort() is for the numbers the
// program must take as well (a TCP port whose number is also its UDP port,
// a port typed into a window).
//
// Candidates lie below the kernel's ephemeral range (32768 and up on Linux),
// so that no outgoing connection of a test beside this one takes them as its
// source port.  Header-only, plain sockets (Qt or not); main thread only.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <functional>
#include <random>

namespace testsupport {

namespace detail {
// Whether a socket of `type` binds `port` on any address (closed again at once).
inline bool bindsOnAnyAddress(int type, std::uint16_t port)
{
    const int fd = ::socket(AF_INET, type, 0);
    if (fd < 0)
        return false;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_ANY);
    addr.sin_port = htons(port);
    const bool ok = ::bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0
                    && (type != SOCK_STREAM || ::listen(fd, 1) == 0);
    ::close(fd);
    return ok;
}
} // namespace detail

// A port free for TCP and for UDP on any address when this returns, or 0.
// Nothing holds it afterwards: give it to takeFreePort()'s way of taking it,
// or use it only where nothing must listen ("a port nobody answers on").
inline std::uint16_t freePortCandidate()
{
    static std::mt19937 random{std::random_device{}()};
    std::uniform_int_distribution<int> range(20000, 31999);
    for (int attempt = 0; attempt < 200; ++attempt) {
        const auto port = std::uint16_t(range(random));
        if (detail::bindsOnAnyAddress(SOCK_STREAM, port) && detail::bindsOnAnyAddress(SOCK_DGRAM, port))
            return port;
    }
    return 0;
}

// The port `take` succeeded on, or 0.  `take` must leave nothing behind when
// it fails (close what it opened), since it is called again on another port.
inline std::uint16_t takeFreePort(const std::function<bool(std::uint16_t)> &take)
{
    for (int attempt = 0; attempt < 50; ++attempt) {
        const std::uint16_t port = freePortCandidate();
        if (port && take(port))
            return port;
    }
    return 0;
}

// A plain UDP socket bound on any address at a free port (SO_REUSEADDR when
// `reuseAddress`), for a test that holds a port the program then asks for:
// its descriptor (the caller closes it) with `port` set, or -1.
inline int bindUdpOnFreePort(std::uint16_t &port, bool reuseAddress)
{
    int fd = -1;
    port = takeFreePort([&](std::uint16_t p) {
        fd = ::socket(AF_INET, SOCK_DGRAM, 0);
        const int one = 1;
        if (reuseAddress)
            ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_ANY);
        addr.sin_port = htons(p);
        if (::bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0)
            return true;
        ::close(fd);
        return false;
    });
    return port ? fd : -1;
}

// A Qt TCP server listening on `address` at a port free for UDP too.
template<typename TcpServer, typename Address>
std::uint16_t listenOnFreePort(TcpServer &server, const Address &address)
{
    return takeFreePort([&](std::uint16_t port) { return server.listen(address, port); });
}

} // namespace testsupport
