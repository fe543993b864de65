// The bounded pass over a datagram socket: its count and time bounds, the
// stop checked before every datagram (a handler closing the socket, the
// caller's request), and the next pass coming from the event loop alone
// until the socket is dry.  Loopback only.
#include "sockets/DatagramDrain.h"

#include "WaitFor.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QHostAddress>
#include <QNetworkDatagram>
#include <QThread>
#include <QUdpSocket>
#include <QVariant>

#include <chrono>

namespace {

const QHostAddress kLoopback(QStringLiteral("127.0.0.1"));

class DatagramDrainTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(socket.bind(kLoopback, 0));
        const int big = 4 * 1024 * 1024;
        socket.setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, big);
        ASSERT_TRUE(sender.bind(kLoopback, 0));
    }
    // Sends n datagrams and waits until the socket reports them waiting
    // (without running events: no pass may take them meanwhile).  The limit
    // is only for a hang, as waitFor's.
    void send(int n)
    {
        for (int k = 0; k < n; ++k)
            sender.writeDatagram(QByteArray(64, char(k)), kLoopback, socket.localPort());
        QDeadlineTimer deadline(std::chrono::minutes(1));
        while (!socket.hasPendingDatagrams() && !deadline.hasExpired())
            QThread::msleep(1);
    }
    QUdpSocket socket, sender;
};

TEST_F(DatagramDrainTest, APassStopsAtItsCountItsTimeOrAStop)
{
    send(600);
    int seen = 0;
    EXPECT_EQ(DatagramDrain::pass(socket, [&](const QNetworkDatagram &) { ++seen; }, [] { return false; },
                                  DatagramDrain::kPassDatagrams, 60000),
              DatagramDrain::kPassDatagrams);
    EXPECT_EQ(seen, DatagramDrain::kPassDatagrams);

    // A slow handler: the pass ends once its time is spent, after one datagram at least.
    const int slow = DatagramDrain::pass(socket, [](const QNetworkDatagram &) { QThread::msleep(3); });
    EXPECT_GE(slow, 1);
    EXPECT_LE(slow, 3);

    // The caller's stop request, asked before every datagram.
    int taken = 0;
    EXPECT_EQ(DatagramDrain::pass(socket, [&](const QNetworkDatagram &) { ++taken; }, [&] { return taken == 5; }),
              5);

    // A handler that closes the socket ends the pass there.
    EXPECT_EQ(DatagramDrain::pass(socket, [&](const QNetworkDatagram &) { socket.close(); }), 1);
    EXPECT_EQ(DatagramDrain::pass(socket, [](const QNetworkDatagram &) {}), 0);
}

// Passes run from readyRead only, with nothing scheduled by hand: the socket
// reports the datagrams a pass left until none is left.
TEST_F(DatagramDrainTest, WhatAPassLeavesComesBackFromTheEventLoop)
{
    int seen = 0, passes = 0;
    QObject::connect(&socket, &QUdpSocket::readyRead, [&] {
        ++passes;
        seen += DatagramDrain::pass(socket, [](const QNetworkDatagram &) {});
    });
    send(1000);
    EXPECT_TRUE(testsupport::waitFor([&] { return seen >= 1000; }))
        << seen << " of 1000 datagrams taken in " << passes << " passes; "
        << (socket.hasPendingDatagrams() ? "more" : "none") << " pending";
    EXPECT_EQ(seen, 1000);
    EXPECT_GE(passes, 1000 / DatagramDrain::kPassDatagrams);
    EXPECT_FALSE(socket.hasPendingDatagrams());
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
