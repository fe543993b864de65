// A loopback port that fake peers can listen on with TCP and bind with UDP.
// It is chosen below the kernel's ephemeral range (32768 and up on Linux), so
// that no outgoing connection of a test running beside this one can take it
// as its source port between the choice and the listen.  Main thread only.
#pragma once

#include <QHostAddress>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QUdpSocket>

namespace testsupport {

// A port free for TCP and for UDP on any address, or 0.
inline quint16 freePort()
{
    for (int attempt = 0; attempt < 200; ++attempt) {
        const auto port = quint16(QRandomGenerator::global()->bounded(20000, 32000));
        QTcpServer tcp;
        if (!tcp.listen(QHostAddress::Any, port))
            continue;
        tcp.close();
        QUdpSocket udp;
        if (udp.bind(QHostAddress::AnyIPv4, port))
            return port;
    }
    return 0;
}

} // namespace testsupport
