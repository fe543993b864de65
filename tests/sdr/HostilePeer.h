// HostilePeer: an ASCP "receiver" on 127.0.0.1 that misbehaves flat out, on a thread of its
// own with a blocking socket so that its flood does not share the event loop it is meant to
// stall. It accepts one client, then writes its pattern over and over as fast as the client
// takes it, until finish() or stop(); it never reads a byte of what the client sends. Its
// receive buffer is kept small, so that a client writing to it fills the kernel's buffers
// quickly and its own queue shows what it does with the rest; its send buffer too, so that
// what it has written and the client has not taken yet is little more than the client's own
// receive buffer holds. Created and stopped by the test's thread.
#pragma once

#include <QByteArray>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <thread>

class HostilePeer {
public:
    explicit HostilePeer(const QByteArray &pattern)
    {
        // Whole patterns in every write, so that nothing is cut mid-message.
        while (m_chunk.size() < 64 * 1024)
            m_chunk += pattern;
        m_listenFd = ::socket(AF_INET, SOCK_STREAM, 0);
        // Both inherited by the accepted client's socket.
        const int small = 4096;
        ::setsockopt(m_listenFd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
        ::setsockopt(m_listenFd, SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = 0;
        if (::bind(m_listenFd, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0 && ::listen(m_listenFd, 1) == 0) {
            socklen_t len = sizeof a;
            ::getsockname(m_listenFd, reinterpret_cast<sockaddr *>(&a), &len);
            m_port = ntohs(a.sin_port);
        }
        m_thread = std::thread([this] { run(); });
    }
    ~HostilePeer() { stop(); }

    quint16 port() const { return m_port; }
    // Bytes of the pattern the client has taken so far.
    std::uint64_t bytesWritten() const { return m_written.load(); }
    // The client closed or reset the connection.
    bool clientGone() const { return m_gone.load(); }
    // Ends the flood cleanly: what was written reaches the client, then the end of the
    // stream (closing with unread bytes would reset the connection and drop what the client
    // has not read yet). writingDone() turns true once nothing more is written.
    void finish() { m_finish = true; }
    bool writingDone() const { return m_writingDone.load(); }

    void stop()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        if (m_listenFd >= 0)
            ::close(m_listenFd);
        m_listenFd = -1;
    }

private:
    // Waits for `events` on fd for up to 20 ms; false when stopping.
    bool ready(int fd, short events)
    {
        while (!m_stop) {
            pollfd p{fd, events, 0};
            if (::poll(&p, 1, 20) > 0)
                return true;
        }
        return false;
    }

    void run()
    {
        if (!ready(m_listenFd, POLLIN))
            return;
        const int fd = ::accept(m_listenFd, nullptr, nullptr);
        if (fd < 0)
            return;
        std::size_t at = 0;
        while (!m_finish && ready(fd, POLLOUT)) {
            const ssize_t n = ::send(fd, m_chunk.constData() + at, std::size_t(m_chunk.size()) - at,
                                     MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n < 0 && (errno == EAGAIN || errno == EINTR))
                continue;
            if (n <= 0) {
                m_gone = true;
                break;
            }
            m_written += std::uint64_t(n);
            at = (at + std::size_t(n)) % std::size_t(m_chunk.size());
        }
        if (m_finish) {
            ::shutdown(fd, SHUT_WR);
            m_writingDone = true;
            char sink[4096];
            while (ready(fd, POLLIN) && ::recv(fd, sink, sizeof sink, 0) > 0) {
            }
        }
        ::close(fd);
    }

    QByteArray m_chunk;
    int m_listenFd = -1;
    quint16 m_port = 0;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_gone{false};
    std::atomic<bool> m_finish{false};
    std::atomic<bool> m_writingDone{false};
    std::atomic<std::uint64_t> m_written{0};
    std::thread m_thread;
};
