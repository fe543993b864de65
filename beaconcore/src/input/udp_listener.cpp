#include "input/udp_listener.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

namespace bc {

UdpListener::~UdpListener()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    closeLocked();
}

void UdpListener::closeLocked()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

int64_t UdpListener::start(int32_t port)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    closeLocked();
    if (port < 0 || port > 65535)
        return kBindFailed;
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return kSocketOptionFailed;
    const int one = 1;
    if (::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one) != 0) {
        ::close(fd);
        return kSocketOptionFailed;
    }
    sockaddr_in addr;
    std::memset(&addr, 0, sizeof addr);
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_ANY);
    addr.sin_port = htons(uint16_t(port));
    if (::bind(fd, reinterpret_cast<const sockaddr *>(&addr), sizeof addr) != 0) {
        ::close(fd);
        return kBindFailed;
    }
    m_fd = fd;
    return 0;
}

void UdpListener::stop()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    closeLocked();
}

bool UdpListener::listening() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_fd >= 0;
}

} // namespace bc
