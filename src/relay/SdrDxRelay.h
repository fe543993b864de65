// SdrDxRelay: the relay between SdrDx, running on this machine, and the
// network receiver that SdrDx would otherwise control, without any widget.
//
// start() checks the ports and asks SdrDx on its IPC port (127.0.0.1) for the
// receiver's centre frequency and sample rate; the replies end with a NUL and
// are gathered until it arrives, however TCP splits them.  A rate reply from
// 64 to 10,000,000 per second runs the start step: the library's demodulators
// are set up, SdrDx's control connection is listened for on 127.0.0.1, the
// receiver's I/Q port is bound, and the receiver is connected; SdrDx's
// connection is relayed byte for byte to the receiver and back, and every I/Q
// datagram from the receiver's address is re-sent unchanged to SdrDx and
// gathered one second at a time (IqGatherer, the library's rule for seconds
// and their time stamps) into the library, which is never asked for
// readiness.  A later rate reply runs the start step again; stop() closes the
// receiver connection and the datagram socket, SdrDx's connection stays.
//
// Guards: only 127.0.0.1 may take the control connection and only the
// receiver's address may send I/Q (others are closed, or read and thrown
// away); waiting datagrams are read in bounded passes (DatagramDrain), so no
// sender can hold the UI thread; a rate reply outside the range starts and
// allocates nothing; a port that cannot be listened on or bound stops the
// start step before anything else is opened, leaves the relay idle and stays
// shown until the next Start or Stop.  The I/Q socket's receive buffer holds
// a second of the stream where the system allows (UdpReceiveBuffer).  What
// is lost is shown on the Dropped line at every status tick: the seconds the
// library dropped since the start step and the datagrams the kernel dropped
// at the socket.
//
// The relay holds the session's I/Q decoder (IqDecoderHolder, when given) from
// its start step to stop(): a Start while another source holds it is refused
// (refused() names the holder), and so is a start step that finds it taken.
//
// Reports what the window shows through statusChanged and weightChanged (one
// line per label, with its weight), stateChanged (the buttons), refused (a message box) and
// ticked.  Gets the library binding passed in.  Owned by the Network
// Interface window; UI thread throughout (the sockets' events, the timers and
// the library calls).
#pragma once

#include "model/IqDecoderHolder.h"
#include "relay/IqGatherer.h"
#include "relay/NetworkRelayTexts.h"
#include "relay/SdrDxIpc.h"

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

    static constexpr int kTickMs = 100;  // status tick
    static constexpr int kFlashMs = 100; // traffic labels stay bold this long

    explicit SdrDxRelay(BeaconCore &core, QObject *parent = nullptr);
    ~SdrDxRelay() override;

    // The 0.5-kHz channel flag for the library, asked at every start step.
    void setHalfKHzSource(std::function<int32_t()> source) { m_halfKHz = std::move(source); }

    // The session's holder of the I/Q decoder; without it (nullptr) nothing is refused for it.
    void setDecoderHolder(IqDecoderHolder *decoder) { m_decoder = decoder; }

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
    // Datagrams the kernel dropped at the I/Q socket since the start step, as
    // last read by the status tick.
    int64_t droppedDatagrams() const { return m_kernelDrops; }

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
    void ipcReply(const SdrDxIpc::Reply &reply);
    void startStep();
    bool bindUdp();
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
    void showDrops();
    void feed(int32_t frames, void *block, uint32_t unixSecond);

    // False, with refused() naming the holder, while another source holds the decoder.
    bool decoderAvailable();
    void releaseDecoder();

    BeaconCore &m_core;
    IqDecoderHolder *m_decoder = nullptr;
    IqDecoderHolder::Hold m_decoderHold; // from the start step to the run's end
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
    int64_t m_kernelDrops = 0;
    bool m_bindFailed = false; // the start step's bind failed: its error stays shown
    bool m_binding = false;

    SdrDxIpc::ReplyGatherer m_replies;

    QTcpSocket *m_ipc = nullptr;
    QTcpSocket *m_receiver = nullptr;
    QTcpServer *m_server = nullptr; // listens for SdrDx
    QTcpSocket *m_sdrDx = nullptr;  // SdrDx's connection, once accepted
    QUdpSocket *m_udp = nullptr;
    QTimer *m_tick = nullptr;
    QTimer *m_tcpFlash = nullptr;
    QTimer *m_udpFlash = nullptr;
};
