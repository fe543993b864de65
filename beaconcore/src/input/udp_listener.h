// UdpListener: holds the UDP port on which a network receiver sends its I/Q
// stream.  The socket is bound and held; the stream itself is not read yet,
// so the library answers as with no receiver connected.
//
// Owned by the Engine; start/stop may come from any thread (one lock).
#pragma once

#include <cstdint>
#include <mutex>

namespace bc {

class UdpListener {
public:
    static constexpr int64_t kSocketOptionFailed = 200;
    static constexpr int64_t kBindFailed = 201;

    ~UdpListener();
    // 0 on success; kSocketOptionFailed or kBindFailed.  A second start
    // releases the previous port first.
    int64_t start(int32_t port);
    void stop();
    bool listening() const;

private:
    void closeLocked();
    mutable std::mutex m_mutex;
    int m_fd = -1;
};

} // namespace bc
