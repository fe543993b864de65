// AscpPeer: a minimal network receiver for the SDR controller tests. A TCP server on
// 127.0.0.1 (or another address of this machine) that cuts what the client sends into ASCP messages (one list per connection),
// answers the interface-name request with a configurable name and the AFEDRI clock request
// with a configurable clock, and can send any bytes it is told to. Test thread only.
#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QNetworkProxy>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>

#include <cstdint>

class AscpPeer : public QObject {
public:
    explicit AscpPeer(QString name = QStringLiteral("NetSDR"),
                      const QHostAddress &address = QHostAddress(QStringLiteral("127.0.0.1")))
        : m_name(std::move(name))
    {
        m_server.setProxy(QNetworkProxy::NoProxy); // a program of its own: this process's proxy is not its
        m_server.listen(address, 0);
        QObject::connect(&m_server, &QTcpServer::newConnection, this, [this] { accept(); });
    }

    quint16 port() const { return m_server.serverPort(); }
    void setName(const QString &name) { m_name = name; }
    void setClock(std::uint32_t hz) { m_clockHz = hz; }
    // Bytes sent before the name reply (to test framing of long replies).
    void setPrefix(const QByteArray &bytes) { m_prefix = bytes; }
    // Leaves the name request unanswered.
    void setSilent(bool silent) { m_silent = silent; }
    // Answers the clock request with these bytes instead of a well-formed reply.
    void setClockReply(const QByteArray &bytes) { m_clockReply = bytes; }
    // Writes bytes to the connected client.
    void send(const QByteArray &bytes)
    {
        if (m_client)
            m_client->write(bytes);
    }

    // The receiver drops the control link (it went away, or its network did).
    void dropClient()
    {
        if (m_client)
            m_client->abort();
    }

    // Every message received, per connection.
    QList<QList<QByteArray>> connections;
    int closedConnections = 0;

    QList<QByteArray> all() const
    {
        QList<QByteArray> out;
        for (const auto &c : connections)
            out += c;
        return out;
    }
    bool connected() const { return m_client && m_client->state() == QAbstractSocket::ConnectedState; }

    static QByteArray reply(std::uint16_t item, const QByteArray &payload)
    {
        QByteArray m;
        const int length = 4 + int(payload.size());
        m.append(char(length & 0xFF)).append(char((length >> 8) & 0x1F));
        m.append(char(item & 0xFF)).append(char(item >> 8));
        return m + payload;
    }

private:
    void accept()
    {
        while (QTcpSocket *s = m_server.nextPendingConnection()) {
            m_client = s;
            m_buffer.clear();
            connections.append(QList<QByteArray>());
            const int index = int(connections.size()) - 1;
            QObject::connect(s, &QTcpSocket::readyRead, this, [this, s, index] { read(s, index); });
            QObject::connect(s, &QTcpSocket::disconnected, this, [this] { ++closedConnections; });
        }
    }

    void read(QTcpSocket *s, int index)
    {
        m_buffer += s->readAll();
        while (m_buffer.size() >= 2) {
            const int length = std::uint8_t(m_buffer[0]) | ((std::uint8_t(m_buffer[1]) & 0x1F) << 8);
            if (length < 2 || m_buffer.size() < length)
                break;
            const QByteArray message = m_buffer.left(length);
            m_buffer.remove(0, length);
            connections[index].append(message);
            answer(s, message);
        }
    }

    void answer(QTcpSocket *s, const QByteArray &message)
    {
        if (message.size() < 4 || std::uint8_t(message[1]) != 0x20)
            return;
        const int item = std::uint8_t(message[2]) | (std::uint8_t(message[3]) << 8);
        if (item == 0x0001 && m_silent) {
            return;
        } else if (item == 0x00B0 && !m_clockReply.isEmpty()) {
            s->write(m_clockReply);
        } else if (item == 0x0001) {
            QByteArray name = m_name.toLatin1();
            name.append('\0');
            s->write(m_prefix + reply(0x0001, name));
        } else if (item == 0x00B0) {
            QByteArray clock(1, '\0');
            for (int k = 0; k < 4; ++k)
                clock.append(char((m_clockHz >> (8 * k)) & 0xFF));
            s->write(reply(0x00B0, clock));
        }
    }

    QTcpServer m_server;
    QTcpSocket *m_client = nullptr;
    QByteArray m_buffer;
    QString m_name;
    QByteArray m_prefix;
    QByteArray m_clockReply;
    bool m_silent = false;
    std::uint32_t m_clockHz = 80000000;
};
