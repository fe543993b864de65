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
// A run is what the start step begins: it takes the session's I/Q decoder
// (IqDecoderHolder) and the signal time, both as holds that belong to the run
// (a Start while another source holds the decoder is refused, refused()
// naming the holder, and so is a start step that finds it taken; a signal
// time that a recording still holds is taken once the recording lets go,
// seen by the status tick), and while it relays its status tick sets the
// signal time to the local clock.  Its life is one value, RelayRun::State,
// changed only by dispatch() through RelayRun::next, the one place where the
// holds are taken and given back: Start, Stop (which also ends a start still
// waiting for SdrDx, so that a late reply starts nothing), the IPC connection
// refused or failing (a start that waits shows why on SdrDx's line, in the
// system's words, with the address and port asked, and ends; a run goes on),
// SdrDx's rate reply, a start step that failed, SdrDx's control connection
// accepted or gone, the receiver's link refused or lost, the signal time
// freed, and Quit, after which nothing changes.  A rate reply during a run
// (SdrDx retuned) runs the start step again: SdrDx's control connection is
// dropped, its line says so, and the run listens for SdrDx again.  However a
// run ends, the receiver side and the listening for SdrDx close, the library
// finishes decoding what the run fed (stop_demod_tasks, while the run still
// holds the decoder, so nothing else feeds it) and the auto-save is asked,
// then both holds go, the relay is idle (Start enabled) and, when the user
// did not end it, the reason and the time stay on its line.  While a run
// relays, the auto-save is also asked every 6 s.  An idle relay relays
// nothing: what SdrDx still sends on a connection kept from the run is read
// and dropped.
//
// Reports what the window shows through statusChanged and weightChanged (one
// line per label, with its weight), stateChanged (the phase or the buttons),
// refused (a message box) and ticked, and remembers the last text and weight
// of every line, so that a window opened later shows them.  Gets the library
// binding passed in, and the program's auto-save through setAutoSave().  The
// program creates one (LiveRuns, in the app layer) and keeps it until Quit
// (quit()); the Network Interface window is a view that shows it while open,
// so a run goes on, with its sockets and timers (the status tick, the
// auto-save), while the window is closed.  Its sockets never use a proxy:
// SdrDx and the receiver are on the user's own machine and network.  UI
// thread throughout (the sockets' events, the timers and the library calls).
#pragma once

#include "model/EventsInOrder.h"
#include "model/IqDecoderHolder.h"
#include "model/Session.h"
#include "relay/IqGatherer.h"
#include "relay/NetworkRelayTexts.h"
#include "relay/RelayRun.h"
#include "relay/SdrDxIpc.h"

#include <QDateTime>
#include <QHostAddress>
#include <QObject>
#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>

class BeaconCore;
class QTcpServer;
class QTcpSocket;
class QTimer;
class QUdpSocket;

// Periods of the relay's timers in ms; tests shorten them.
struct RelayTimerPeriods {
    int autoSaveMs = 6000; // the same period as the SDR Interface's input
};

class SdrDxRelay : public QObject {
    Q_OBJECT
public:
    using State = RelayRun::Phase;
    // The status lines, one per label of the window.
    enum class Line { UdpSocket, Receiver, SdrDx, CentreFreq, SampleRate, Gathered, Dropped, TcpTraffic, UdpTraffic };
    Q_ENUM(Line)
    static constexpr int kLineCount = int(Line::UdpTraffic) + 1;
    enum class Weight { Normal, Bold, Unchanged };
    Q_ENUM(Weight)

    static constexpr int kTickMs = 100;  // status tick
    static constexpr int kFlashMs = 100; // traffic labels stay bold this long

    explicit SdrDxRelay(BeaconCore &core, QObject *parent = nullptr);
    ~SdrDxRelay() override;

    // New timer periods (tests); a running timer keeps running.
    void setPeriods(const RelayTimerPeriods &periods);

    // Asks for the program's auto-save of the decodes (AppContext's AutoSave; the decodes
    // decide whether anything is written): every period while a run relays, and once at
    // the end of every run, after the library has finished what the run fed.
    void setAutoSave(std::function<void()> autoSave) { m_autoSave = std::move(autoSave); }

    // The 0.5-kHz channel flag for the library, asked at every start step.
    void setHalfKHzChannelsSource(std::function<int32_t()> source) { m_halfKHzChannels = std::move(source); }

    // The session whose I/Q decoder and signal time a run holds; without it
    // (nullptr) a run holds neither and nothing is refused for the decoder.
    void setSession(Session *session) { m_session = session; }

    // Start pressed with these fields.  Ports that cannot work, or a decoder
    // another source holds, are refused (refused() with the reason; nothing
    // else happens) and false returned; after Quit nothing happens and false
    // is returned; otherwise SdrDx is asked again.
    bool start(const NetworkRelayTexts::Fields &fields);
    // Stop pressed: the run, or the start waiting for SdrDx, ends.
    void stop();
    // The program quits: whatever runs ends (decoded and saved as every end is)
    // and every socket closes; nothing changes after it.  Returns whether a run
    // existed.
    bool quit();
    // The status tick (statusTimer() runs it every 100 ms).
    void tick();

    State state() const { return m_run.phase; }
    const RelayRun::State &runState() const { return m_run; }
    RelayRun::Buttons buttons() const { return RelayRun::buttonsFor(m_run); }
    // Whether a run is under way (relaying, holding the decoder).
    bool hasRun() const { return m_run.phase == State::Relaying; }
    // When the last run ended by itself (invalid while none did).
    QDateTime endedAt() const { return m_endedAt; }
    // The fields of the last start() accepted.
    const NetworkRelayTexts::Fields &fields() const { return m_fields; }
    // What a line shows now: its last text and whether it is bold.
    QString lineText(Line line) const { return m_lines[std::size_t(line)].text; }
    bool lineBold(Line line) const { return m_lines[std::size_t(line)].bold; }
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
    QTimer *autoSaveTimer() const { return m_autoSaveTimer; }
    QTcpSocket *ipcSocket() const { return m_ipc; }
    QTcpSocket *sdrDxConnection() const { return m_sdrDx; }
    QUdpSocket *udpSocket() const { return m_udp; }

    // Where SdrDx runs: its IPC port, its control connection and its datagrams.
    static QHostAddress sdrDxAddress() { return QHostAddress(QHostAddress::LocalHost); }

signals:
    // The phase, or the buttons, changed.
    void stateChanged(SdrDxRelay::State state);
    // A line's new text, in the given weight.
    void statusChanged(SdrDxRelay::Line line, const QString &text, SdrDxRelay::Weight weight);
    // A line's weight alone (the traffic flashes).
    void weightChanged(SdrDxRelay::Line line, SdrDxRelay::Weight weight);
    void refused(const QString &message);
    void ticked();

private:
    struct Reason {
        Line line;
        QString text;
    };
    struct Shown {
        QString text;
        bool bold = false;
    };

    void show(Line line, const QString &text, Weight weight = Weight::Unchanged);
    void setWeight(Line line, Weight weight);
    // Every event goes through here; events raised while one is handled wait their turn.
    void dispatch(const RelayRun::Event &event);
    void process(const RelayRun::Event &event);
    void perform(RelayRun::EffectKind effect);
    // The run's holds as the state has them: taken before the effects, given back after them.
    void takeHoldsIfWanted();
    void giveBackHoldsIfDone();
    // After a transition: the holds, the auto-save timer and the buttons follow the state.
    void settle(const RelayRun::State &before);
    // A link's error: its line shows `text` when the state says so, and `kind` is dispatched.
    void linkFailed(RelayRun::EventKind kind, Line line, const QString &text);
    // A start step that could not go on: `line` shows `text`, the run ends with `why`.
    void startStepFailed(RelayRun::Ending why, Line line, const QString &text);
    void endRunEffect();
    void finishDecoding();
    void showEnding();
    void showError();
    void closeAll();
    void ipcDataAvailable();
    void ipcReply(const SdrDxIpc::Reply &reply);
    bool startStep();
    bool bindUdp();
    void closeReceiverSide();
    void receiverConnected();
    void receiverDataAvailable();
    void acceptSdrDx();
    void takeSdrDx();
    void turnAwaySdrDx();
    void sdrDxDataAvailable();
    void dropSdrDxConnection();
    void flashTcpTraffic();
    void readDatagrams();
    bool fromReceiver(const QHostAddress &sender) const;
    bool readDroppedCount(int64_t &seconds);
    void showDrops();
    void feed(int32_t frames, void *block, uint32_t unixSecond);

    // Whether the I/Q decoder is free or this run's.
    bool decoderFree() const;
    // Whether the signal time is free or this run's.
    bool signalTimeFree() const;
    void autoSaveTick();
    void publishSignalTime();

    BeaconCore &m_core;
    Session *m_session = nullptr;
    IqDecoderHolder::Hold m_decoderHold;       // from the start step to the run's end
    Session::SignalTimeHold m_signalTimeHold; // likewise
    RelayRun::State m_run;
    std::optional<Reason> m_ending; // the line and words of why the last run, start or link ended
    QDateTime m_endedAt;
    QString m_refusal; // what a refusal of Start says
    EventsInOrder<RelayRun::Event> m_events;
    std::array<Shown, kLineCount> m_lines;
    NetworkRelayTexts::Fields m_fields; // as accepted by the last start()
    std::function<int32_t()> m_halfKHzChannels;
    std::function<void()> m_autoSave;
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
    bool m_binding = false;

    SdrDxIpc::ReplyGatherer m_replies;

    QTcpSocket *m_ipc = nullptr;
    QTcpSocket *m_receiver = nullptr;
    QTcpServer *m_server = nullptr; // listens for SdrDx
    QTcpSocket *m_sdrDx = nullptr;  // SdrDx's connection, once the state has taken it
    QTcpSocket *m_arriving = nullptr; // accepted, waiting for the state to take it or turn it away
    QUdpSocket *m_udp = nullptr;
    QTimer *m_tick = nullptr;
    QTimer *m_tcpFlash = nullptr;
    QTimer *m_udpFlash = nullptr;
    QTimer *m_autoSaveTimer = nullptr; // runs while a run relays
};
