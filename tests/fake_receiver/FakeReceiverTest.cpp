// FakeAscpReceiver on loopback, driven by a plain TCP client and a UDP
// socket as the SDR Interface window and the library would be: what it
// answers (and how it splits or bunches its replies), what it logs, and the
// I/Q datagrams it streams in run mode, with the stations where the centre
// frequency puts them, paced by a sample clock the test drives.  (The rate
// the stream reaches on the wall clock is bench/fakestream's figure.)
#include "FreePort.h"
#include "WaitFor.h"
#include "FakeAscpReceiver.h"

#include "HeadlessMain.h"

#include <QCoreApplication>
#include <QNetworkDatagram>
#include <QTcpSocket>
#include <QUdpSocket>

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <functional>

#include <sys/socket.h>

namespace {

using testsupport::waitFor;

QByteArray bytes(const char *hexText) { return QByteArray::fromHex(hexText); }

// A client of the fake: collects every read separately.
struct Client {
    QTcpSocket socket;
    QList<QByteArray> reads;

    explicit Client(quint16 port)
    {
        QObject::connect(&socket, &QTcpSocket::readyRead, [this] { reads.append(socket.readAll()); });
        socket.connectToHost(QHostAddress(QHostAddress::LocalHost), port);
    }
    ::testing::AssertionResult connected()
    {
        if (waitFor([&] { return socket.state() == QAbstractSocket::ConnectedState; }))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "the client's socket stays in state " << int(socket.state())
                                             << ", error \"" << socket.errorString().toStdString() << "\"";
    }
    void send(const char *hexText)
    {
        socket.write(bytes(hexText));
        socket.flush();
    }
    QByteArray received() const
    {
        QByteArray all;
        for (const QByteArray &r : reads)
            all += r;
        return all;
    }
    ::testing::AssertionResult receivedAtLeast(int n)
    {
        if (waitFor([&] { return received().size() >= n; }))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << received().size() << " of " << n << " bytes came back: "
                                             << received().toHex(' ').toStdString() << "; the socket in state "
                                             << int(socket.state());
    }
};

// The UDP side: datagrams arriving on a port of 127.0.0.1.
struct StreamSink {
    QUdpSocket socket;
    QList<QByteArray> datagrams;

    StreamSink()
    {
        QObject::connect(&socket, &QUdpSocket::readyRead, [this] {
            while (socket.hasPendingDatagrams())
                datagrams.append(socket.receiveDatagram().data());
        });
    }
    bool bind(quint16 port)
    {
        if (socket.bind(QHostAddress(QHostAddress::LocalHost), port)) {
            keepEverything();
            return true;
        }
        socket.close();
        return false;
    }

private:
    // A receive buffer for many seconds of the stream, so that a stall of the test's thread
    // loses nothing in the kernel (the default holds about 0.4 s).  Beyond net.core.rmem_max
    // only with CAP_NET_ADMIN; otherwise as much as the system allows.
    void keepEverything()
    {
        const int fd = int(socket.socketDescriptor());
        const int bytes = 32 * 1024 * 1024;
        if (::setsockopt(fd, SOL_SOCKET, SO_RCVBUFFORCE, &bytes, sizeof bytes) != 0)
            ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &bytes, sizeof bytes);
    }
};

// The fake listening on a TCP port whose number `sink` binds for UDP, as a
// client that names no port of its own receives the stream.
bool listenWithSink(FakeAscpReceiver &fake, StreamSink &sink)
{
    return testsupport::takeFreePort([&](quint16 port) {
        if (fake.listen(port) && sink.bind(port))
            return true;
        fake.close();
        return false;
    }) != 0;
}

// Power of the stream's I/Q near offsetHz from the centre: a DFT bin of
// each 1024-frame block (122 Hz wide at 125000/s), averaged over the blocks.
double powerAt(const QList<QByteArray> &datagrams, double offsetHz, double rate)
{
    constexpr int kBlock = 1024;
    double total = 0;
    int blocks = 0;
    std::complex<double> sum = 0;
    int n = 0;
    for (const QByteArray &d : datagrams) {
        for (int i = 0; i < FakeAscpReceiver::kFramesPerDatagram; ++i) {
            const auto *p = reinterpret_cast<const qint16 *>(d.constData() + 4 + 4 * i);
            sum += std::complex<double>(p[0], p[1]) * std::polar(1.0, -2.0 * M_PI * offsetHz * double(n) / rate);
            if (++n == kBlock) {
                total += std::norm(sum) / kBlock;
                ++blocks;
                sum = 0;
                n = 0;
            }
        }
    }
    return blocks ? total / blocks : 0.0;
}

// The pacing timer has fired `n` more times: each tick sends what the clock makes due.
::testing::AssertionResult ticks(const FakeAscpReceiver &fake, quint64 n)
{
    const quint64 from = fake.streamTicks();
    if (waitFor([&] { return fake.streamTicks() >= from + n; }))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << fake.streamTicks() - from << " of " << n << " pacing ticks; the fake "
                                         << (fake.isRunning() ? "runs" : "does not run") << ", "
                                         << (fake.streaming() ? "streams" : "does not stream");
}

TEST(FakeAscpReceiver, ANetSdrSessionIsAnsweredLoggedAndStreamedAtTheSetRate)
{
    FakeAscpReceiver fake;
    qint64 clockNs = 5'000'000'000; // the stream's sample clock, moved by hand below
    fake.setSampleClock([&clockNs] { return clockNs; });
    StreamSink sink; // by default the datagrams go to the client's port number
    ASSERT_TRUE(listenWithSink(fake, sink));
    ASSERT_NE(fake.port(), 0);
    Client client(fake.port());
    ASSERT_TRUE(client.connected());

    client.send("04200100");
    ASSERT_TRUE(client.receivedAtLeast(11));
    EXPECT_EQ(client.received(), bytes("0B0001004E657453445200"));

    // The window's Run for a NetSDR: filter, RF gain, centre, rate (125000/s, not the fake's
    // default), run; a keep-alive between.
    client.reads.clear();
    client.send("060044000000"
                "0600380000F6"
                "036000"
                "0A0020000068A7040000"
                "0900B8000048E80100");
    client.send("0800180081020000");
    const QByteArray echoes = bytes("060044000000"
                                    "0600380000F6"
                                    "0A0020000068A7040000"
                                    "0900B8000048E80100"
                                    "0800180081020000");
    ASSERT_TRUE(client.receivedAtLeast(int(echoes.size())));
    EXPECT_EQ(client.received(), echoes) << "set items echoed, the keep-alive unanswered";
    EXPECT_TRUE(fake.isRunning());
    EXPECT_EQ(fake.rfGain(), -10);
    EXPECT_EQ(fake.centreFrequencyHz(), 305000);
    EXPECT_EQ(fake.sampleRateHz(), 125000.0);

    const QList<FakeAscpReceiver::LogEntry> log = fake.messages();
    ASSERT_EQ(fake.log().first().kind, FakeAscpReceiver::LogEntry::Connected);
    const QList<quint16> items = {0x0001, 0x0044, 0x0038, 0x0000, 0x0020, 0x00B8, 0x0018};
    ASSERT_EQ(log.size(), items.size());
    for (int i = 0; i < log.size(); ++i) {
        EXPECT_EQ(log[i].item, items[i]) << i;
        if (i > 0) {
            EXPECT_GE(log[i].msecsSinceStart, log[i - 1].msecsSinceStart);
        }
    }
    EXPECT_EQ(log[3].type, 0x60);
    EXPECT_EQ(log[2].bytes, bytes("0600380000F6"));
    EXPECT_TRUE(log[2].text.contains(QStringLiteral("RF gain -10"))) << log[2].text.toStdString();
    EXPECT_TRUE(log[6].text.contains(QStringLiteral("run"))) << log[6].text.toStdString();

    // Each tick sends every whole datagram of 256 frames that the set rate (125000 frames a
    // second) makes due since the run began by the sample clock, and none before.  A clock more
    // than half a second ahead (an event loop that stalled) is caught up with half a second's
    // worth, the rest skipped, not sent as a flood.
    struct Step {
        qint64 clockMs; // since the run began
        quint64 datagrams, skippedFrames;
        const char *what;
    };
    const Step steps[] = {
        {0, 0, 0, "the clock has not moved: nothing is due"},
        {400, 195, 0, "50000 frames due: 195 whole datagrams (49920 frames)"},
        {800, 390, 0, "100000 frames due: 390 datagrams"},
        {1200, 585, 0, "150000 frames due: 585 datagrams (149760 frames)"},
        {1200, 585, 0, "the clock stands: nothing more"},
        {11200, 829, 1187740, "1400000 due at once: 62500 of them sent (244 datagrams), the 1187740 before skipped"},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.what);
        clockNs = 5'000'000'000 + step.clockMs * 1'000'000;
        ASSERT_TRUE(ticks(fake, 10));
        EXPECT_EQ(fake.datagramsSent(), step.datagrams);
        EXPECT_EQ(fake.framesSkipped(), step.skippedFrames);
        EXPECT_TRUE(waitFor([&] { return quint64(sink.datagrams.size()) == fake.datagramsSent(); }))
            << sink.datagrams.size() << " of " << fake.datagramsSent() << " datagrams arrived";
    }
    // Every datagram whole, with 256 frames, numbered in order across the skip.
    for (int i = 0; i < sink.datagrams.size(); ++i) {
        const QByteArray &d = sink.datagrams[i];
        ASSERT_EQ(d.size(), 4 + 4 * 256);
        ASSERT_EQ(quint8(d[0]), 0x04);
        ASSERT_EQ(quint8(d[1]), 0x84);
        if (i > 0) {
            ASSERT_EQ(quint16(quint8(d[2]) | quint8(d[3]) << 8),
                      quint16(quint8(sink.datagrams[i - 1][2]) | quint8(sink.datagrams[i - 1][3]) << 8) + 1);
        }
    }
    // The default stations, 290 and 295 kHz, sit 15 and 10 kHz below the centre.
    const QList<QByteArray> some = sink.datagrams.mid(0, 600);
    const double quiet = powerAt(some, 5000.0, 125000.0);
    EXPECT_GT(powerAt(some, -15000.0, 125000.0), 10 * quiet);
    EXPECT_GT(powerAt(some, -10000.0, 125000.0), 10 * quiet);

    // Stop: the stream ends. Every datagram sent arrives, and a request answered
    // after the stop finds no more sent.
    client.send("0800180081010000");
    ASSERT_TRUE(waitFor([&] { return !fake.isRunning(); }))
        << "the stop item did not end the run: " << fake.messages().size() << " messages logged";
    EXPECT_FALSE(fake.streaming());
    const quint64 sent = fake.datagramsSent();
    EXPECT_TRUE(waitFor([&] { return quint64(sink.datagrams.size()) == sent; }))
        << sink.datagrams.size() << " of " << sent << " datagrams arrived";
    client.reads.clear();
    client.send("04200100");
    ASSERT_TRUE(client.receivedAtLeast(11));
    EXPECT_EQ(fake.datagramsSent(), sent);
    EXPECT_EQ(quint64(sink.datagrams.size()), sent);
}

TEST(FakeAscpReceiver, AnSdr14TakesTheAd6620LoadAndItsCentreFrequencyForm)
{
    FakeAscpReceiver fake;
    fake.setInterfaceName("SDR-14");
    ASSERT_TRUE(fake.listen());
    Client client(fake.port());
    ASSERT_TRUE(client.connected());
    // Decimations 8 x 30 x 5 (the registers hold each minus one), then reset released.
    client.send("09A00003090000000009A00603070000000009A00803"
                "1D0000000009A00A03040000000009A000030800000000");
    client.send("0A0020000068A7040001");
    const QByteArray expected = bytes("036000036000036000036000036000"
                                      "0A0020000068A7040001");
    ASSERT_TRUE(client.receivedAtLeast(int(expected.size())));
    EXPECT_EQ(client.received(), expected);
    EXPECT_NEAR(fake.sampleRateHz(), 55555.56, 0.01);
    EXPECT_EQ(fake.centreFrequencyHz(), 305000);
    EXPECT_EQ(fake.messages().first().item, 0x0300);
    EXPECT_TRUE(fake.messages().first().text.startsWith(QStringLiteral("AD6620 write 0x300 = 9")));
}

TEST(FakeAscpReceiver, RepliesComeSplitBunchedOrBehindABurstAsAsked)
{
    const QByteArray name = bytes("0F0001004146454452492D53445200"); // "AFEDRI-SDR"
    const QByteArray clock = bytes("0900B0000000B4C404");            // 80 MHz
    struct Case {
        const char *what;
        std::function<void(FakeAscpReceiver &)> knob;
        int burst;
        bool withClock;
    };
    const Case cases[] = {
        {"plain", [](FakeAscpReceiver &) {}, 0, false},
        {"split", [](FakeAscpReceiver &f) { f.setSplitReplies(true); }, 0, false},
        {"name and clock", [](FakeAscpReceiver &f) { f.setNameAndClockInOneWrite(true); }, 0, true},
        {"burst", [](FakeAscpReceiver &f) { f.setBurstBytes(12000); }, 12000, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        FakeAscpReceiver fake;
        fake.setInterfaceName("AFEDRI-SDR");
        c.knob(fake);
        ASSERT_TRUE(fake.listen());
        Client client(fake.port());
        ASSERT_TRUE(client.connected());
        client.send("04200100");
        const QByteArray expectedTail = c.withClock ? name + clock : name;
        ASSERT_TRUE(client.receivedAtLeast(int(c.burst + expectedTail.size())));
        // A second request's answer marks the end of the first's: nothing came between.
        client.send("0420B000");
        ASSERT_TRUE(client.receivedAtLeast(int(c.burst + expectedTail.size() + clock.size())));
        const QByteArray all = client.received();
        ASSERT_TRUE(all.endsWith(expectedTail + clock)) << "the clock request is answered, after the name alone";
        const QByteArray got = all.left(all.size() - clock.size());
        if (!c.burst) {
            EXPECT_EQ(got, expectedTail);
        }
        if (c.what == std::string("split")) {
            EXPECT_GE(client.reads.size(), 3) << "written a byte at a time";
        }
        if (c.burst) {
            // Whole data items whose length both framings read alike: 8194-byte
            // items (00 80) and items under 256 bytes.
            int at = 0;
            const int fillerEnd = int(got.size() - expectedTail.size());
            EXPECT_GE(fillerEnd, c.burst);
            while (at < fillerEnd) {
                const int length = quint8(got[at]) == 0 ? 8194 : quint8(got[at]);
                ASSERT_EQ(quint8(got[at + 1]), 0x80) << at;
                at += length;
            }
            EXPECT_EQ(at, fillerEnd);
        }
    }
}

TEST(FakeAscpReceiver, AFrozenStreamSendsNothingAndARefusingReceiverClosesAtOnce)
{
    FakeAscpReceiver fake;
    fake.setFrozen(true);
    fake.setUdpPort(0);
    StreamSink sink;
    ASSERT_TRUE(listenWithSink(fake, sink));
    Client client(fake.port());
    ASSERT_TRUE(client.connected());
    client.send("0800180081020000");
    ASSERT_TRUE(waitFor([&] { return fake.isRunning(); }))
        << "the run item did not start the run: " << fake.messages().size() << " messages logged";
    // Sixty ticks of the pacing timer, each of which would have sent what was due.
    const quint64 ticks = fake.streamTicks();
    ASSERT_TRUE(waitFor([&] { return fake.streamTicks() >= ticks + 60; }))
        << fake.streamTicks() - ticks << " of 60 pacing ticks";
    EXPECT_EQ(fake.datagramsSent(), 0u) << "run mode, frozen";
    fake.setFrozen(false);
    EXPECT_TRUE(waitFor([&] { return sink.datagrams.size() >= 10; }))
        << sink.datagrams.size() << " of 10 datagrams arrived, " << fake.datagramsSent() << " sent";

    fake.setRefuseConnections(true);
    const int accepted = fake.connectionsAccepted();
    Client refused(fake.port());
    QAbstractSocket::SocketError error = QAbstractSocket::UnknownSocketError;
    QObject::connect(&refused.socket, &QTcpSocket::errorOccurred, [&](QAbstractSocket::SocketError e) { error = e; });
    EXPECT_TRUE(waitFor([&] { return error != QAbstractSocket::UnknownSocketError; }))
        << "the refused client saw no error; its socket in state " << int(refused.socket.state()) << ", "
        << fake.connectionsAccepted() - accepted << " connections accepted since";
    EXPECT_EQ(fake.connectionsAccepted(), accepted + 1);
    EXPECT_EQ(fake.log().last().kind, FakeAscpReceiver::LogEntry::Refused);
    EXPECT_TRUE(fake.hasClient()) << "the refused connection did not replace the client";

    // The client goes: the stream stops and the log says so.
    client.socket.disconnectFromHost();
    EXPECT_TRUE(waitFor([&] { return !fake.isRunning(); }))
        << "the fake runs on after its client left; it has " << (fake.hasClient() ? "a" : "no") << " client";
    EXPECT_EQ(fake.log().last().kind, FakeAscpReceiver::LogEntry::Disconnected);
}

} // namespace

int main(int argc, char **argv) { return testsupport::runHeadless<QCoreApplication>(argc, argv); }
