// ProxyInTheWay: while it lives, the process's default proxy is an HTTP proxy
// at a loopback port where nothing listens, as http_proxy or all_proxy in
// the environment would make it; any socket that uses the default proxy then
// fails to connect to any address but a loopback one.  Header-only; main
// thread.
#pragma once

#include "FreePort.h"

#include <QHostAddress>
#include <QNetworkInterface>
#include <QNetworkProxy>

namespace testsupport {

// An IPv4 address of this machine that is not a loopback one (Qt never proxies loopback,
// so only such an address shows whether a socket would go through a proxy); null when the
// machine has none.  Traffic to it stays on this machine.
inline QHostAddress ownNonLoopbackAddress()
{
    for (const QHostAddress &a : QNetworkInterface::allAddresses())
        if (a.protocol() == QAbstractSocket::IPv4Protocol && !a.isLoopback() && !a.isLinkLocal())
            return a;
    return QHostAddress();
}

class ProxyInTheWay {
public:
    ProxyInTheWay()
        : m_before(QNetworkProxy::applicationProxy())
    {
        QNetworkProxy::setApplicationProxy(
            QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), freePortCandidate()));
    }
    ~ProxyInTheWay() { QNetworkProxy::setApplicationProxy(m_before); }
    ProxyInTheWay(const ProxyInTheWay &) = delete;
    ProxyInTheWay &operator=(const ProxyInTheWay &) = delete;

private:
    QNetworkProxy m_before;
};

} // namespace testsupport
