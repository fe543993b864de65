// Fake peers of the SdrDx relay on loopback, started and stopped by the test
// that owns them: SdrDx (its IPC server, which answers the centre and rate
// requests with scripted replies, its control connection to the relay from any
// loopback address, and its datagram port) and the network receiver (its
// control server and its I/Q sender, bound to any loopback address).  Main
// thread; every wait is bounded.
#pragma once

#include "FreePort.h"
#include "WaitFor.h"
#include <QCoreApplication>
#include <QDeadlineTimer>

#include <QHostAddress>
#include <QNetworkDatagram>
#include <QNetworkProxy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUdpSocket>

#include <functional>
#include <memory>

namespace fakepeers {

inline const QHostAddress kLoopback(QStringLiteral("127.0.0.1"));
// Another address of the loopback interface: a stranger on this machine.
inline const QHostAddress kStranger(QStringLiteral("127.0.0.2"));

using testsupport::waitFor;

// Runs events for `ms`: time passing is all a caller wants (an event of a
// random sequence, a pause between bursts), no condition is waited for.
inline void runFor(int ms)
{
    const QDeadlineTimer until(ms);
    while (!until.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

struct FakeSdrDx {
    // Reply texts; SdrDx ends each with a NUL.  An empty one is not sent (the
    // test answers by itself).
    QByteArray centreReply = "centf:305000";
    QByteArray rateReply = "srate:62500";

    QTcpServer ipcServer;
    std::unique_ptr<QTcpSocket> ipc;
    QByteArray requests; // everything the relay asked
    QTcpSocket control;  // SdrDx's control connection to the relay
    QUdpSocket datagrams;
    quint16 ipcPort = 0;
    quint16 sdrPort = 0; // where the relay listens for SdrDx and re-sends datagrams

    bool start()
    {
        // SdrDx is a program of its own: a proxy set in this process is not its.
        ipcServer.setProxy(QNetworkProxy::NoProxy);
        datagrams.setProxy(QNetworkProxy::NoProxy);
        // The relay listens for SdrDx over TCP on the port these datagrams go to.
        ipcPort = testsupport::listenOnFreePort(ipcServer, kLoopback);
        sdrPort = testsupport::takeFreePort([this](quint16 port) {
            if (port != ipcPort && datagrams.bind(kLoopback, port))
                return true;
            datagrams.close();
            return false;
        });
        if (!ipcPort || !sdrPort)
            return false;
        QObject::connect(&ipcServer, &QTcpServer::newConnection, [this] {
            ipc.reset(ipcServer.nextPendingConnection());
            QObject::connect(ipc.get(), &QTcpSocket::readyRead, [this] {
                const QByteArray got = ipc->readAll();
                requests += got;
                if (got.contains("center:0") && !centreReply.isEmpty())
                    reply(centreReply);
                if (got.contains("getsrate:0") && !rateReply.isEmpty())
                    reply(rateReply);
            });
        });
        return true;
    }

    // One reply as SdrDx sends it: the text and a NUL.
    void reply(const QByteArray &text) { ipc->write(text + '\0'); }

    // SdrDx's control connection, from `from`.
    bool connectControl(const QHostAddress &from = kLoopback)
    {
        control.abort();
        // SdrDx is a program of its own: a proxy set in this process is not its.
        control.setProxy(QNetworkProxy::NoProxy);
        if (!control.bind(from, 0))
            return false;
        control.connectToHost(kLoopback, sdrPort);
        return true;
    }

    // Datagrams re-sent to SdrDx so far (taken out of the socket).
    QList<QByteArray> received;
    int takeDatagrams()
    {
        while (datagrams.hasPendingDatagrams())
            received << datagrams.receiveDatagram().data();
        return int(received.size());
    }
};

struct FakeReceiver {
    QTcpServer controlServer;
    std::unique_ptr<QTcpSocket> control;
    QUdpSocket sender;
    quint16 port = 0; // its TCP port and the relay's local datagram port

    // On `address` (127.0.0.1, or another address of this machine).
    bool start(const QHostAddress &address = kLoopback)
    {
        controlServer.setProxy(QNetworkProxy::NoProxy); // a program of its own
        sender.setProxy(QNetworkProxy::NoProxy);
        // The relay binds its datagram socket to the same number.
        port = testsupport::listenOnFreePort(controlServer, address);
        return port && sender.bind(address, 0);
    }

    // Sends I/Q from another address from now on.
    bool sendFrom(const QHostAddress &from)
    {
        sender.close();
        sender.setProxy(QNetworkProxy::NoProxy);
        return sender.bind(from, 0);
    }

    void send(const QByteArray &datagram) { sender.writeDatagram(datagram, kLoopback, port); }

    bool accept()
    {
        if (!waitFor([&] { return controlServer.hasPendingConnections(); }))
            return false;
        control.reset(controlServer.nextPendingConnection());
        return true;
    }
};

} // namespace fakepeers
