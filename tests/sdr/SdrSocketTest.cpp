/*
 * Drives SdrSocket against a local QTcpServer that stands in for the receiver, with Window
 * recording what the socket reports to its listener. The test checks the request sent on connect.
 * It also checks that a reply arriving in two pieces still yields one name, and that the peer
 * closing gives one lost link and an error status carrying ECONNRESET's code and text.
 */
#include "WaitFor.h"
#include "sdr/SdrSocket.h"
#include "AscpTestUtil.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTcpServer>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include <functional>

namespace {
struct Window : SdrLinkListener {
    SdrSocket *socket = nullptr;
    QStringList names;
    int lost = 0;
    QString status;
    void didConnect() override { socket->link().requestInterfaceName(); }
    void setInterfaceName(const QString &n) override { names << n; }
    void setAfeDriClockFrequency(std::uint32_t) override {}
    void setStatusText(const QString &t) override { status = t; }
    void linkLost() override { ++lost; }
};

using testsupport::waitFor;
} // namespace

TEST(SdrSocket, AsksForTheNameOnConnectAndReportsTheReply)
{
    QTcpServer peer;
    // Port 0 lets the system pick a free port, read back through serverPort().
    ASSERT_TRUE(peer.listen(QHostAddress::LocalHost, 0));
    Window window;
    SdrSocket socket(window);
    // Must be set before connectToHost, because didConnect dereferences this pointer when the link
    // comes up.
    window.socket = &socket;
    socket.connectToHost(QHostAddress::LocalHost, peer.serverPort());
    ASSERT_TRUE(waitFor([&] { return peer.hasPendingConnections(); }))
        << "no connection; the socket in state " << int(socket.state()) << ", status \"" << window.status.toStdString()
        << "\"";
    QTcpSocket *receiver = peer.nextPendingConnection();
    ASSERT_TRUE(waitFor([&] { return receiver->bytesAvailable() >= 4; }))
        << "the 4-byte name request: " << receiver->bytesAvailable() << " bytes came";
    EXPECT_EQ(receiver->readAll(), hexBytes("04 20 01 00"));
    // The reply in two pieces.
    receiver->write(hexBytes("0B 00 01 00 4E 65"));
    // Flushing and processing events lets the first piece arrive alone, so a name is reported only
    // if the socket joins split reads.
    receiver->flush();
    QCoreApplication::processEvents();
    receiver->write(hexBytes("74 53 44 52 00"));
    ASSERT_TRUE(waitFor([&] { return !window.names.isEmpty(); }))
        << "no name reported; status \"" << window.status.toStdString() << "\", " << window.lost << " links lost";
    EXPECT_EQ(window.names, QStringList{"NetSDR"});
    // The receiver going away is reported with the socket's error code.
    receiver->close();
    ASSERT_TRUE(waitFor([&] { return !window.status.isEmpty(); }))
        << "no status after the receiver closed; the socket in state " << int(socket.state()) << ", " << window.lost
        << " links lost";
    EXPECT_EQ(window.status, QStringLiteral("Error: %1 (%2)").arg(ECONNRESET).arg(QString::fromLocal8Bit(std::strerror(ECONNRESET))));
    // Exactly one loss: the close must not be reported twice.
    EXPECT_EQ(window.lost, 1);
}

int main(int argc, char **argv)
{
    // Qt sockets need an application object before any test runs.
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
