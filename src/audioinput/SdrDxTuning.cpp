/*
 * Listens on a loopback UDP port for SdrDx tuning messages. It emits each tuned frequency or
 * bandwidth it parses and restarts a single-shot timer for each one, so restartDue fires
 * kRestartDelayMs after the last value. bind() closes any earlier socket before binding the new
 * port. Socket errors raised during a bind are kept out of socketError. Datagrams from a sender
 * that is not local are dropped.
 */
#include "audioinput/SdrDxTuning.h"

#include "audioinput/SdrDxTuningMessage.h"
#include "sockets/DatagramDrain.h"
#include "ui/NetworkFields.h"

#include <QHostAddress>
#include <QNetworkDatagram>
#include <QTimer>
#include <QUdpSocket>

SdrDxTuning::SdrDxTuning(QObject *parent) : QObject(parent), m_socket(new QUdpSocket(this)), m_restart(new QTimer(this))
{
    m_restart->setObjectName(QStringLiteral("sdrDxRestartTimer"));
    m_restart->setSingleShot(true);
    m_restart->setInterval(kRestartDelayMs);
    connect(m_restart, &QTimer::timeout, this, &SdrDxTuning::restartDue);
    connect(m_socket, &QUdpSocket::readyRead, this, &SdrDxTuning::readDatagrams);
    connect(m_socket, &QUdpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError e) {
        if (!m_binding) // a failed bind is reported by bind()'s result
            emit socketError(int(e));
    });
}

bool SdrDxTuning::bind(quint16 port)
{
    // Closing first lets a new port replace the old one. The socket binds to LocalHost only, never
    // to other interfaces.
    m_socket->close();
    m_binding = true;
    const bool bound = m_socket->bind(QHostAddress(QHostAddress::LocalHost), port);
    m_binding = false;
    return bound;
}

void SdrDxTuning::close() { m_socket->close(); }

bool SdrDxTuning::isBound() const { return m_socket->state() == QAbstractSocket::BoundState; }

quint16 SdrDxTuning::localPort() const { return m_socket->localPort(); }

QHostAddress SdrDxTuning::localAddress() const { return m_socket->localAddress(); }

bool SdrDxTuning::restartPending() const { return m_restart->isActive(); }

void SdrDxTuning::readDatagrams()
{
    // One bounded pass per readyRead, so a flood cannot hold the UI thread;
    // what is left raises readyRead again.  A handler that closes the socket
    // ends the pass.
    DatagramDrain::pass(*m_socket, [this](const QNetworkDatagram &datagram) {
        // A sender that is not local is dropped before its data is parsed.
        if (!NetworkFields::isLocalSender(datagram.senderAddress()))
            return;
        for (const SdrDxTuningMessage::Value &v : SdrDxTuningMessage::parse(datagram.data())) {
            if (v.kind == SdrDxTuningMessage::Value::TunedFrequency)
                emit tunedFrequency(v.kHz);
            else
                emit bandwidth(v.kHz);
            // Each value restarts the single-shot timer, so a burst of values gives one
            // restartDue, a delay after the last one.
            m_restart->start();
        }
    });
}
