#include "relay/UdpReceiveBuffer.h"

#include "beaconcore.h"

#include <QLoggingCategory>

#include <linux/sock_diag.h>
#include <sys/socket.h>

#include <algorithm>
#include <climits>

// Silent below Warning, as every category of the program, unless asked for
// (QT_LOGGING_RULES); a receive buffer the system caps is a warning that says
// what to raise net.core.rmem_max to.
Q_LOGGING_CATEGORY(lcRelaySocket, "mdgps.relay.socket", QtWarningMsg)

namespace UdpReceiveBuffer {

int64_t bytesForOneSecond(int64_t rate)
{
    const int64_t datagrams = beaconcore_iq_slots_per_second(double(std::max(rate, kFastestRate)));
    return datagrams * kQueuedDatagramBytes;
}

int64_t raise(qintptr socket, int64_t bytes)
{
    const int fd = int(socket);
    // The kernel doubles what it is given (room for its own bookkeeping) and
    // reports the doubled size, which is what the datagrams may fill.
    const int ask = int(std::min<int64_t>(bytes / 2 + 1, INT_MAX / 2));
    if (::setsockopt(fd, SOL_SOCKET, SO_RCVBUFFORCE, &ask, sizeof ask) != 0)
        ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &ask, sizeof ask); // capped at net.core.rmem_max
    int granted = 0;
    socklen_t len = sizeof granted;
    if (::getsockopt(fd, SOL_SOCKET, SO_RCVBUF, &granted, &len) != 0)
        return 0;
    if (granted < bytes)
        qCWarning(lcRelaySocket).nospace()
            << "the I/Q socket's receive buffer is " << granted << " bytes, " << bytes
            << " would hold a second of the stream; raise net.core.rmem_max to " << bytes / 2 + 1
            << " or more so that a busy moment loses no datagram";
    return granted;
}

bool kernelDrops(qintptr socket, int64_t &drops)
{
#ifdef SO_MEMINFO
    // The kernel's count of datagrams dropped at this socket: the counter
    // that SO_RXQ_OVFL would attach to each datagram, read here at any time
    // without touching the datagrams themselves.
    uint32_t info[SK_MEMINFO_VARS] = {};
    socklen_t len = sizeof info;
    if (::getsockopt(int(socket), SOL_SOCKET, SO_MEMINFO, info, &len) == 0
        && len > SK_MEMINFO_DROPS * sizeof(uint32_t)) {
        drops = info[SK_MEMINFO_DROPS];
        return true;
    }
#endif
    drops = 0;
    return false;
}

} // namespace UdpReceiveBuffer
