// bench_relay_loss [seconds] [stall-ms]: how much of a receiver's I/Q stream
// the SdrDx relay loses at its socket while its own thread is held up.
//
// On loopback: a fake receiver (TCP server, and a sender thread pacing
// 1028-byte datagrams at 2,000,000 frames per second, 7812.5 a second in
// 1 ms bursts), a fake SdrDx (IPC replies "centf:305000", "srate:2000000";
// its datagram port read by a thread of its own that never stalls), and the
// relay over the real library.  Once a second a timer on the relay's thread
// spins for the stall (60 ms by default), as a busy window would.  At the end
// it prints the datagrams sent, those re-sent to SdrDx, the loss in percent,
// the kernel's drops at the relay's socket and at SdrDx's (so a loss is
// placed), and the relay's last "Dropped" line.
#include "engine/BeaconCore.h"
#include "relay/SdrDxRelay.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUdpSocket>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <linux/sock_diag.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <thread>

namespace {

constexpr double kFramesPerSecond = 2'000'000.0;
constexpr int kFramesPerDatagram = 256;

quint16 freeLoopbackPort()
{
    for (int attempt = 0; attempt < 200; ++attempt) {
        const auto port = quint16(QRandomGenerator::global()->bounded(20000, 32000));
        QTcpServer tcp;
        QUdpSocket udp;
        if (tcp.listen(QHostAddress::Any, port) && udp.bind(QHostAddress::AnyIPv4, port))
            return port;
    }
    return 0;
}

// Datagrams the kernel dropped at a socket (its receive buffer full).
long kernelDrops(int fd)
{
    uint32_t info[SK_MEMINFO_VARS] = {};
    socklen_t len = sizeof info;
    return ::getsockopt(fd, SOL_SOCKET, SO_MEMINFO, info, &len) == 0 ? long(info[SK_MEMINFO_DROPS]) : -1;
}

sockaddr_in loopback(quint16 port)
{
    sockaddr_in a;
    std::memset(&a, 0, sizeof a);
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return a;
}

void addNs(timespec &t, long ns)
{
    t.tv_nsec += ns;
    while (t.tv_nsec >= 1'000'000'000L) {
        t.tv_nsec -= 1'000'000'000L;
        ++t.tv_sec;
    }
}

// Paced sender: ASCP data items (2-byte header, 2-byte sequence number, 1024
// bytes of samples), sent in bursts every millisecond so that the average is
// exactly the stream's rate.
void sendPaced(quint16 port, double seconds, std::atomic<long> &sent)
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    const sockaddr_in to = loopback(port);
    unsigned char d[1028];
    std::memset(d, 0, sizeof d);
    d[0] = 0x04;
    d[1] = 0x84;
    const double perSecond = kFramesPerSecond / kFramesPerDatagram;
    const long total = long(perSecond * seconds);
    timespec next;
    clock_gettime(CLOCK_MONOTONIC, &next);
    const timespec start = next;
    uint16_t seq = 0;
    long n = 0;
    while (n < total) {
        addNs(next, 1'000'000L);
        clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, nullptr);
        const double elapsed = double(next.tv_sec - start.tv_sec) + double(next.tv_nsec - start.tv_nsec) * 1e-9;
        const long due = std::min(total, long(elapsed * perSecond));
        for (; n < due; ++n) {
            d[2] = uint8_t(seq & 0xff);
            d[3] = uint8_t(seq >> 8);
            seq = seq == 0xffff ? 1 : uint16_t(seq + 1);
            ::sendto(fd, d, sizeof d, 0, reinterpret_cast<const sockaddr *>(&to), sizeof to);
        }
        sent.store(n, std::memory_order_relaxed);
    }
    ::close(fd);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const double seconds = argc > 1 ? std::atof(argv[1]) : 20.0;
    const int stallMs = argc > 2 ? std::atoi(argv[2]) : 60;

    BeaconCore::setLibraryPath(QStringLiteral(BEACONCORE_LIB));
    const quint16 ipcPort = freeLoopbackPort(), receiverPort = freeLoopbackPort(), sdrDxPort = freeLoopbackPort();
    QTcpServer ipcServer, receiverServer;
    if (!ipcPort || !receiverPort || !sdrDxPort || receiverPort == sdrDxPort || ipcPort == sdrDxPort
        || !ipcServer.listen(QHostAddress::LocalHost, ipcPort)
        || !receiverServer.listen(QHostAddress::LocalHost, receiverPort)) {
        std::fprintf(stderr, "no free loopback ports\n");
        return 1;
    }
    std::unique_ptr<QTcpSocket> ipc;
    QObject::connect(&ipcServer, &QTcpServer::newConnection, [&] {
        ipc.reset(ipcServer.nextPendingConnection());
        QObject::connect(ipc.get(), &QTcpSocket::readyRead, [&] {
            const QByteArray got = ipc->readAll();
            if (got.contains("center:0"))
                ipc->write(QByteArray("centf:305000", 13));
            if (got.contains("getsrate:0"))
                ipc->write(QByteArray("srate:2000000", 14));
        });
    });

    // SdrDx's datagram port, read by a thread that never stalls.
    const int sdrDxFd = ::socket(AF_INET, SOCK_DGRAM, 0);
    const int big = 64 * 1024 * 1024;
    if (::setsockopt(sdrDxFd, SOL_SOCKET, SO_RCVBUFFORCE, &big, sizeof big) != 0)
        ::setsockopt(sdrDxFd, SOL_SOCKET, SO_RCVBUF, &big, sizeof big);
    const sockaddr_in sdrDxAddr = loopback(sdrDxPort);
    if (::bind(sdrDxFd, reinterpret_cast<const sockaddr *>(&sdrDxAddr), sizeof sdrDxAddr) != 0) {
        std::fprintf(stderr, "cannot bind SdrDx's port\n");
        return 1;
    }
    timeval tv{0, 200000};
    ::setsockopt(sdrDxFd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    std::atomic<bool> done{false};
    std::atomic<long> relayed{0};
    std::thread sdrDxReader([&] {
        unsigned char buf[2048];
        while (!done.load()) {
            if (::recv(sdrDxFd, buf, sizeof buf, 0) > 0)
                relayed.fetch_add(1, std::memory_order_relaxed);
        }
    });

    SdrDxRelay relay(BeaconCore::instance());
    QString droppedLine;
    QObject::connect(&relay, &SdrDxRelay::statusChanged, [&](SdrDxRelay::Line line, const QString &text, auto) {
        if (line == SdrDxRelay::Line::Dropped)
            droppedLine = text;
    });
    NetworkRelayTexts::Fields fields;
    fields.ip = QStringLiteral("127.0.0.1");
    fields.port = QString::number(receiverPort);
    fields.sdrDxPortSdr = QString::number(sdrDxPort);
    fields.sdrDxPortIpc = QString::number(ipcPort);
    relay.start(fields);

    QElapsedTimer wait;
    wait.start();
    while (relay.state() != SdrDxRelay::State::Relaying && wait.elapsed() < 5000)
        app.processEvents(QEventLoop::AllEvents, 5);
    if (relay.state() != SdrDxRelay::State::Relaying) {
        std::fprintf(stderr, "the relay did not start\n");
        return 1;
    }
    QTcpSocket sdrDxControl;
    sdrDxControl.connectToHost(QHostAddress::LocalHost, quint16(fields.sdrDxPortSdr.toUInt()));

    int rcvbuf = 0;
    socklen_t len = sizeof rcvbuf;
    ::getsockopt(int(relay.udpSocket()->socketDescriptor()), SOL_SOCKET, SO_RCVBUF, &rcvbuf, &len);

    QTimer busy;
    busy.setInterval(1000);
    QObject::connect(&busy, &QTimer::timeout, [&] {
        QElapsedTimer spin;
        spin.start();
        while (spin.elapsed() < stallMs) {
        }
    });
    busy.start();

    std::atomic<long> sent{0};
    std::thread sender([&] { sendPaced(receiverPort, seconds, sent); });
    const auto senderDone = [&] { return sent.load() >= long(kFramesPerSecond / kFramesPerDatagram * seconds); };
    while (!senderDone())
        app.processEvents(QEventLoop::AllEvents, 5);
    sender.join();
    busy.stop();
    // Let the relay drain what waits and show its last counts.
    QElapsedTimer tail;
    tail.start();
    long last = -1;
    while (tail.elapsed() < 1500) {
        app.processEvents(QEventLoop::AllEvents, 5);
        if (relayed.load() != last) {
            last = relayed.load();
            tail.restart();
        }
    }
    relay.tick();
    app.processEvents();
    const long relayDrops = kernelDrops(int(relay.udpSocket()->socketDescriptor()));
    const long sdrDxDrops = kernelDrops(sdrDxFd);
    done.store(true);
    sdrDxReader.join();
    ::close(sdrDxFd);

    const long s = sent.load(), r = relayed.load();
    std::printf("stream: 2 MS/s, %.0f s, 1028-byte datagrams; stall %d ms once a second\n", seconds, stallMs);
    std::printf("relay receive buffer (SO_RCVBUF): %d bytes\n", rcvbuf);
    std::printf("sent %ld, relayed %ld, lost %ld (%.2f %%)\n", s, r, s - r, s ? 100.0 * double(s - r) / double(s) : 0.0);
    std::printf("dropped by the kernel at the relay's socket %ld (%.2f %%), at SdrDx's %ld\n", relayDrops,
                s ? 100.0 * double(relayDrops) / double(s) : 0.0, sdrDxDrops);
    std::printf("relay's Dropped line: \"%s\"\n", droppedLine.toUtf8().constData());
    relay.stop();
    return 0;
}
