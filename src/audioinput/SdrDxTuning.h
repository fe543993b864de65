// SdrDxTuning: follows the tuning of the SdrDx receiver program for live
// sound-input decoding.  bind() listens on a UDP port of 127.0.0.1 (SdrDx
// runs on the same machine; nobody else may retune the capture), and every
// "freq"/"highd" value of a datagram from a loopback sender is reported in
// arrival order; each value restarts a one-second single-shot countdown,
// so a burst of messages gives one restartDue() a second after the last.
//
// Owned by AudioInputController; the socket and timer live on the UI thread.
#pragma once

#include <QObject>
#include <QString>

class QHostAddress;
class QTimer;
class QUdpSocket;

class SdrDxTuning : public QObject {
    Q_OBJECT
public:
    static constexpr int kRestartDelayMs = 1000;

    explicit SdrDxTuning(QObject *parent = nullptr);

    // Binds port (1..65535) on 127.0.0.1; true when bound.
    bool bind(quint16 port);
    void close();
    bool isBound() const;
    quint16 localPort() const;
    QHostAddress localAddress() const;
    bool restartPending() const;

signals:
    void tunedFrequency(double kHz);
    void bandwidth(double kHz);
    void restartDue();
    // The socket's error code (QAbstractSocket::SocketError).
    void socketError(int code);

private:
    void readDatagrams();

    QUdpSocket *m_socket;
    QTimer *m_restart;
    bool m_binding = false;
};
