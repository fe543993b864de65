// bench_fake_stream [--seconds S] [--rate HZ]: the rate at which the fake network receiver
// (tools/fake-receiver) streams on the wall clock.
//
// A client on loopback sets the rate (62500 frames a second by default) and run mode, as the
// SDR Interface window does; a UDP socket with a large receive buffer takes the datagrams.
// From the first datagram on, for S seconds (10 by default) of the wall clock, it counts the
// datagrams that arrive and the gaps in their sequence numbers.  Prints the datagrams a
// second against the set rate's (rate / 256), in percent, with the fake's own counts: the
// datagrams it sent, the frames it skipped to catch up with its clock, its timer's ticks.
#include "common/bench_tools.h"

#include "FakeAscpReceiver.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QNetworkDatagram>
#include <QTcpSocket>
#include <QUdpSocket>

#include <sys/socket.h>

#include <cstdio>

namespace {

// A set control item: 13-bit length and type 0, the item, then the payload.
QByteArray setItem(quint16 item, const QByteArray &payload)
{
    const int length = 4 + int(payload.size());
    QByteArray m;
    m.append(char(length & 0xff)).append(char((length >> 8) & 0x1f));
    m.append(char(item & 0xff)).append(char(item >> 8));
    return m + payload;
}

QByteArray littleEndian(quint32 v)
{
    QByteArray b;
    for (int k = 0; k < 4; ++k)
        b.append(char((v >> (8 * k)) & 0xff));
    return b;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    double seconds = 10.0, rate = 62500.0;
    if (!bench::Options("[--seconds S] [--rate HZ]")
             .number("--seconds", seconds)
             .number("--rate", rate)
             .parse(argc, argv))
        return 2;

    FakeAscpReceiver fake;
    QUdpSocket sink;
    if (!fake.listen() || !sink.bind(QHostAddress(QHostAddress::LocalHost), 0)) {
        std::fprintf(stderr, "no loopback port\n");
        return 1;
    }
    const int big = 32 * 1024 * 1024; // a stall of this thread loses nothing in the kernel
    if (::setsockopt(int(sink.socketDescriptor()), SOL_SOCKET, SO_RCVBUFFORCE, &big, sizeof big) != 0)
        ::setsockopt(int(sink.socketDescriptor()), SOL_SOCKET, SO_RCVBUF, &big, sizeof big);
    fake.setUdpPort(sink.localPort());

    QElapsedTimer clock;
    quint64 received = 0, gaps = 0;
    int lastSequence = -1;
    QObject::connect(&sink, &QUdpSocket::readyRead, [&] {
        while (sink.hasPendingDatagrams()) {
            const QByteArray d = sink.receiveDatagram().data();
            if (!clock.isValid())
                clock.start();
            if (clock.elapsed() >= qint64(seconds * 1000))
                continue;
            ++received;
            if (d.size() >= 4) {
                const int sequence = quint8(d[2]) | quint8(d[3]) << 8;
                if (lastSequence >= 0 && sequence != (lastSequence + 1) % 65536
                    && !(lastSequence == 65535 && sequence == 1))
                    ++gaps;
                lastSequence = sequence;
            }
        }
    });

    QTcpSocket client;
    client.connectToHost(QHostAddress(QHostAddress::LocalHost), fake.port());
    if (!client.waitForConnected(10000)) {
        std::fprintf(stderr, "the fake receiver did not answer\n");
        return 1;
    }
    client.write(setItem(0x00B8, QByteArray(1, '\0') + littleEndian(quint32(rate))));
    client.write(QByteArray::fromHex("0800180081020000")); // run mode, complex
    client.flush();

    const quint64 ticksBefore = fake.streamTicks();
    while (!clock.isValid() || clock.elapsed() < qint64(seconds * 1000))
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    const quint64 ticks = fake.streamTicks() - ticksBefore;
    client.write(QByteArray::fromHex("0800180081010000"));
    client.flush();

    const double expected = rate / FakeAscpReceiver::kFramesPerDatagram;
    const double perSecond = double(received) / seconds;
    std::printf("set rate %.0f frames/s: %.2f datagrams/s\n", rate, expected);
    std::printf("received %llu datagrams in %.1f s: %.2f datagrams/s, %.1f %% of the set rate; %llu sequence gaps\n",
                static_cast<unsigned long long>(received), seconds, perSecond, 100.0 * perSecond / expected,
                static_cast<unsigned long long>(gaps));
    std::printf("the fake sent %llu datagrams, skipped %llu frames to catch up, its timer ticked %llu times\n",
                static_cast<unsigned long long>(fake.datagramsSent()),
                static_cast<unsigned long long>(fake.framesSkipped()), static_cast<unsigned long long>(ticks));
    return 0;
}
