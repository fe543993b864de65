// drainDatagrams: the library's one way of reading what waits on a datagram
// socket.  It reads without blocking until the socket is empty, but never
// more than a bounded number of datagrams nor for longer than a bounded time,
// and it asks before every datagram whether its owner wants it to stop, so
// that a sender (or eight) flooding the port can neither hold the receive
// thread in the loop nor keep a stop request waiting.  Whatever the limits
// leave in the socket is read on the next pass; what the socket cannot hold
// meanwhile the kernel drops (the decoder counts the seconds it misses).
//
// Pure function over a socket and callbacks; runs on the caller's thread
// (the receive thread of the input that owns the socket).
#pragma once

#include <sys/socket.h>

#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstring>

namespace bc {

struct DrainLimits {
    std::size_t maxDatagrams = 256;
    std::chrono::steady_clock::duration maxTime = std::chrono::milliseconds(20);
};

enum class DrainEnd {
    Empty,   // nothing more waits
    Limit,   // count or time used up: more may wait
    Stopped, // the owner asked to stop
};

// stop(): true when the owner wants the loop to end now.
// take(data, length, from): one datagram (data valid for the call only).
template<typename Stop, typename Take>
DrainEnd drainDatagrams(int fd, unsigned char *buffer, std::size_t bufferBytes, const DrainLimits &limits, Stop &&stop,
                        Take &&take)
{
    const auto deadline = std::chrono::steady_clock::now() + limits.maxTime;
    for (std::size_t n = 0;; ++n) {
        if (stop())
            return DrainEnd::Stopped;
        if (n >= limits.maxDatagrams || std::chrono::steady_clock::now() >= deadline)
            return DrainEnd::Limit;
        sockaddr_storage from;
        socklen_t fromLen = sizeof from;
        std::memset(&from, 0, sizeof from);
        const ssize_t got =
            ::recvfrom(fd, buffer, bufferBytes, MSG_DONTWAIT, reinterpret_cast<sockaddr *>(&from), &fromLen);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return DrainEnd::Empty; // EAGAIN, or an error report the read has now cleared
        }
        take(static_cast<const unsigned char *>(buffer), std::size_t(got), from);
    }
}

} // namespace bc
