// SdrDxRelay: the relay between SdrDx, running on this machine, and the
// network receiver that SdrDx would otherwise control, without any widget.
//
// start() checks the ports and asks SdrDx on its IPC port (127.0.0.1) for the
// receiver's centre frequency and sample rate.  A rate reply from 64 to
// 10,000,000 per second runs the start step: the library's demodulators are
// set up, SdrDx's control connection is listened for on 127.0.0.1 and relayed
// byte for byte to the receiver and back, and every I/Q datagram from the
// receiver's address is re-sent unchanged to SdrDx and gathered one second at
// a time (IqGatherer) into the library, which is never asked for readiness.
// A later rate reply runs the start step again; stop() closes the receiver
// connection and the datagram socket, SdrDx's connection stays.
//
// Guards: only 127.0.0.1 may take the control connection and only the
// receiver's address may send I/Q (others are closed, or read and thrown
// away); a pass over waiting datagrams ends after kPassDatagrams or kPassMs
// and the next pass comes from the event loop, so no sender can hold the UI
// thread; a rate
// reply outside the range starts and allocates nothing; a failed listen is
// shown and leaves the relay idle.  The library's count of dropped seconds is
// read at every start step and at every status tick, and the difference shown.
//
// Reports what the window shows through statusChanged and weightChanged (one
// line per label, with its weight), stateChanged (the buttons), refused (a message box) and
// ticked.  Gets the library binding passed in.  Owned by the Network
// Interface window; UI thread throughout (the sockets' events, the timers and
// the library calls).
#pragma once

#include "network/IqGatherer.h"
#include "network/NetworkRelayTexts.h"

#include <QHostAddress>
#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>

class BeaconCore;
class QTcpServer;
class QTcpSocket;
class QTimer;
class QUdpSocket;

class SdrDxRelay : public QObject {
    Q_OBJECT
public:
    enum class State { Idle, Asking, Relaying };
    Q_ENUM(State)
    // The status lines, one per label of the window.
    enum class Line { UdpSocket, Receiver, SdrDx, CentreFreq, SampleRate, Gathered, Dropped, TcpTraffic, UdpTraffic };
    Q_ENUM(Line)
    enum class Weight { Normal, Bold, Unchanged };
    Q_ENUM(Weight)

    static constexpr int kPassDatagrams = 256; // datagrams handled in one pass at most
    static constexpr int kPassMs = 5;          // time one pass may take, in ms
    static constexpr int kTickMs = 100;        // status tick
    static constexpr int kFlashMs = 100;       // traffic labels stay bold this long

    explicit SdrDxRelay(BeaconCore &core, QObject *parent = nullptr);
    ~SdrDxRelay() override;

    // The 0.5-kHz channel flag for the library, asked at every start step.
    void setHalfKHzSource(std::function<int32_t()> source) { m_halfKHz = std::move(source); }

    // Start pressed with these fields.  Ports that cannot work are refused
    // (refused() with the reason; nothing else happens) and false returned;
    // otherwise SdrDx is asked again.
    bool start(const NetworkRelayTexts::Fields &fields);
    // Stop pressed.
    void stop();
    // The status tick (statusTimer() runs it every 100 ms).
    void tick();

    State state() const { return m_state; }
    int64_t centreFreq() const { return m_centre; }
    int64_t sampleRate() const { return m_rate; } // as SdrDx last reported it
    const IqGatherer &gatherer() const { return m_gatherer; }
    bool gotUdpData() const { return m_gotUdpData; }
    // Seconds the library dropped since the last start step.
    int64_t droppedSeconds() const { return m_dropped; }

    QTimer *statusTimer() const { return m_tick; }
    QTcpSocket *ipcSocket() const { return m_ipc; }
    QTcpSocket *sdrDxConnection() const { return m_sdrDx; }
    QUdpSocket *udpSocket() const { return m_udp; }

    // Where SdrDx runs: its IPC port, its control connection and its datagrams.
    static QHostAddress sdrDxAddress() { return QHostAddress(QHostAddress::LocalHost); }

signals:
    void stateChanged(SdrDxRelay::State state);
    // A line's new text, in the given weight.
    void statusChanged(SdrDxRelay::Line line, const QString &text, SdrDxRelay::Weight weight);
    // A line's weight alone (the traffic flashes).
    void weightChanged(SdrDxRelay::Line line, SdrDxRelay::Weight weight);
    void refused(const QString &message);
    void ticked();

private:
    void show(Line line, const QString &text, Weight weight = Weight::Unchanged)
    {
        emit statusChanged(line, text, weight);
    }
    void setState(State state);
    void ipcDataAvailable();
    void startStep();
    void closeReceiverSide();
    void receiverConnected();
    void receiverDataAvailable();
    void acceptSdrDx();
    void sdrDxDataAvailable();
    void dropSdrDxConnection();
    void flashTcpTraffic();
    void readDatagrams();
    bool fromReceiver(const QHostAddress &sender) const;
    bool readDroppedCount(int64_t &seconds);
    void feed(int32_t frames, void *block);

    BeaconCore &m_core;
    NetworkRelayTexts::Fields m_fields; // as accepted by the last start()
    std::function<int32_t()> m_halfKHz;
    State m_state = State::Idle;
    int64_t m_centre = 0;
    int64_t m_rate = 0;
    IqGatherer m_gatherer;
    bool m_gotUdpData = false;

    QHostAddress m_receiverHost; // from the address field; null when it names a host
    quint16 m_sdrDxPort = 0;

    bool m_dropCountKnown = false; // false when the library lacks the count
    int64_t m_dropBase = 0;
    int64_t m_dropped = 0;

    QTcpSocket *m_ipc = nullptr;
    QTcpSocket *m_receiver = nullptr;
    QTcpServer *m_server = nullptr; // listens for SdrDx
    QTcpSocket *m_sdrDx = nullptr;  // SdrDx's connection, once accepted
    QUdpSocket *m_udp = nullptr;
    QTimer *m_tick = nullptr;
    QTimer *m_tcpFlash = nullptr;
    QTimer *m_udpFlash = nullptr;
};
