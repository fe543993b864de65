#include "sdr/SdrSocket.h"

SdrSocket::SdrSocket(SdrLinkListener &listener, QObject *parent)
    : QTcpSocket(parent), m_link(listener, [this](const QByteArray &message) {
          // Without a connection the message is dropped, never retried.
          if (state() == QAbstractSocket::ConnectedState)
              write(message);
      })
{
    connect(this, &QTcpSocket::connected, this, [this] { m_link.connected(); });
    connect(this, &QTcpSocket::readyRead, this, [this] { m_link.dataAvailable(readAll()); });
    connect(this, &QTcpSocket::errorOccurred, this,
            [this](QAbstractSocket::SocketError code) { m_link.error(int(code)); });
}
