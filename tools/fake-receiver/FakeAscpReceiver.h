// FakeAscpReceiver: a network-attached ASCP receiver in software, for trying
// and testing the SDR Interface window without hardware.
//
// A TCP server on loopback that takes one control connection at a time (a
// new client replaces the old one), cuts what the client sends into ASCP
// messages, logs each with its arrival time, and answers as a receiver does:
// the interface name (and an AFEDRI sample clock) on request, an echo of
// every set control item, an acknowledgement of every AD6620 register write.
// While the client has it in run mode it streams UDP I/Q datagrams
// (04 84, 16-bit sequence, 256 int16 I/Q frames: 1028 bytes) to the client's
// address at the set rate, paced by its sample clock (a monotonic clock, or
// one a test drives), with a band of DGPS stations from dgpsgen plus noise at
// the set centre frequency.  Knobs make it misbehave the ways the window must
// survive.
//
// Owned by whoever creates it (a test, or the fake-receiver tool); lives on
// the thread that creates it and runs from that thread's event loop.  Not
// thread-safe.
#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QList>
#include <QMetaType>
#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QTcpServer;
class QTcpSocket;
class QTimer;
class QUdpSocket;

namespace dgpsgen {
class BandSynthesizer;
}

class FakeAscpReceiver : public QObject {
    Q_OBJECT
public:
    // One station of the streamed band.
    struct Station {
        double kHz = 300.0;   // carrier, absolute; placed relative to the set centre frequency
        int baud = 100;       // 100 or 200
        int stationId = 0;    // 10-bit header station ID
        double ebn0Db = 20.0; // against the noise (dgpsgen's definition)
    };

    // One message received from the client, or a connection event.
    struct LogEntry {
        enum Kind { Message, Connected, Refused, Disconnected };
        Kind kind = Message;        // connection events have no bytes, type or item
        qint64 msecsSinceStart = 0; // since the fake was created
        QByteArray bytes;           // the whole message, header included
        quint8 type = 0;            // ASCP type: byte 1 & 0xE0 (0x00 set, 0x20 request, 0x60 ack, 0xA0 data)
        quint16 item = 0;           // control item code (types 0x00/0x20), register address (0xA0), else 0
        QString text;               // one readable line, e.g. "set 0x0038 RF gain -10 [06 00 38 00 00 F6]"
    };

    static constexpr int kFramesPerDatagram = 256;
    static constexpr int kDatagramBytes = 4 + 4 * kFramesPerDatagram; // 1028
    // Behind its sample clock by more than this (a stalled event loop), the
    // stream skips ahead to this far behind instead of flooding the client.
    static constexpr double kMaxCatchUpS = 0.5;

    // Nanoseconds on any monotonic scale.
    using SampleClock = std::function<qint64()>;

    explicit FakeAscpReceiver(QObject *parent = nullptr);
    ~FakeAscpReceiver() override;

    // Listens on 127.0.0.1 (or another loopback address); port 0: any free port.
    bool listen(quint16 port = 0, const QHostAddress &address = QHostAddress(QHostAddress::LocalHost));
    quint16 port() const;
    // Stops listening, drops the client and the stream.
    void close();

    // ---- Knobs: any time, effective from the next message or datagram ----
    // Text of the interface-name reply (default "NetSDR"): "NetSDR", "SDR-IP",
    // "SDR-14", "SDR-IQ", "AFEDRI-SDR", "AFE822x-SDR" or any text.
    void setInterfaceName(const QByteArray &name);
    QByteArray interfaceName() const { return m_name; }
    // Sample clock reported to the clock request 0x00B0 (default 80000000 Hz).
    void setSampleClockHz(quint32 hz) { m_clockHz = hz; }
    // Every reply written one byte at a time, 1 ms apart.
    void setSplitReplies(bool on) { m_split = on; }
    // The name reply followed by the clock reply in the same write.
    void setNameAndClockInOneWrite(bool on) { m_nameAndClock = on; }
    // > 0: unsolicited data items totalling at least this many bytes go out
    // in the same write just before the name reply (use > 10000).
    void setBurstBytes(int bytes) { m_burstBytes = bytes; }
    // Run mode without datagrams (the stream stops; the link stays up).
    void setFrozen(bool frozen);
    bool frozen() const { return m_frozen; }
    // Every connection is closed as soon as it is accepted.
    void setRefuseConnections(bool on) { m_refuse = on; }
    // Destination port of the datagrams; 0 (default): the port the client
    // names in a UDP interface item 0x00C5, else this server's TCP port (the
    // window uses one port number for both).
    void setUdpPort(quint16 port) { m_udpPortOverride = port; }
    // The streamed band (default: 290 kHz 100 baud ID 705 and 295 kHz 200
    // baud ID 326, stations of the shipped listing).  Stations outside the
    // streamed bandwidth are left out.  Applies from the next run.
    void setStations(const QList<Station> &stations) { m_stations = stations; }
    QList<Station> stations() const { return m_stations; }
    // White noise under the stations (default on).
    void setNoise(bool on) { m_noise = on; }
    // GPS - UTC in seconds for the Z-counts (default 18).
    void setGpsUtcOffset(int seconds) { m_gpsUtc = seconds; }
    // The clock that paces the stream (default: a monotonic clock): at each
    // tick of its timer the stream sends every whole datagram that the set
    // rate makes due since the run began by this clock.  A test drives it by
    // hand; it applies from the next run.
    void setSampleClock(SampleClock clock);

    // ---- What happened ----
    // Messages and connection events in order of arrival.
    QList<LogEntry> log() const { return m_log; }
    // Only the messages.
    QList<LogEntry> messages() const;
    void clearLog() { m_log.clear(); }
    bool hasClient() const;
    int connectionsAccepted() const { return m_accepted; }
    bool isRunning() const { return m_running; }
    qint64 centreFrequencyHz() const { return m_centreHz; } // last set (default 305000)
    double sampleRateHz() const { return m_rateHz; }        // last set or AD6620 load (default 62500)
    int rfGain() const { return m_rfGain; }
    int ifGain() const { return m_ifGain; }
    quint64 datagramsSent() const { return m_datagrams; }
    // Frames the current run skipped to catch up with its clock: never sent.
    quint64 framesSkipped() const { return m_framesSkipped; }
    // The stream's pacing timer is running (run mode, frozen or not), and how
    // often it has fired since the fake was created: a test that wants to know
    // that nothing was sent waits for ticks, not for time.
    bool streaming() const;
    quint64 streamTicks() const { return m_streamTicks; }
    quint16 udpDestinationPort() const;

signals:
    // Every entry as it is appended to log(): messages and connection events.
    void messageLogged(const FakeAscpReceiver::LogEntry &entry);
    void clientConnected();
    void clientDisconnected();
    void runningChanged(bool running);

private:
    void onNewConnection();
    void onReadyRead();
    void onDisconnected();
    void handle(const QByteArray &message);
    void logEvent(LogEntry::Kind kind, const QString &text);
    void reply(const QByteArray &bytes);
    void writeTrickle();
    void startStream();
    void stopStream();
    void setRunning(bool running);
    void streamTick();
    QString describe(const QByteArray &message) const;
    bool isSdr14Family() const;

    QTcpServer *m_server;
    QTcpSocket *m_client = nullptr;
    QUdpSocket *m_udp;
    QTimer *m_streamTimer;
    QTimer *m_trickleTimer;
    QElapsedTimer m_sinceStart;

    QByteArray m_name = "NetSDR";
    quint32 m_clockHz = 80000000;
    bool m_split = false;
    bool m_nameAndClock = false;
    int m_burstBytes = 0;
    bool m_frozen = false;
    bool m_refuse = false;
    quint16 m_udpPortOverride = 0;
    quint16 m_udpPortFromClient = 0;
    QList<Station> m_stations;
    bool m_noise = true;
    int m_gpsUtc = 18;

    QByteArray m_inbox;   // bytes of a message not yet complete
    QByteArray m_trickle; // split replies still to write
    QList<LogEntry> m_log;
    int m_accepted = 0;
    bool m_running = false;
    qint64 m_centreHz = 305000;
    double m_rateHz = 62500.0;
    int m_rfGain = 0;
    int m_ifGain = 0;
    std::vector<std::int64_t> m_ad6620; // registers 0x300..0x30D as last written

    // The running stream.
    std::unique_ptr<dgpsgen::BandSynthesizer> m_band;
    SampleClock m_clock;
    QElapsedTimer m_monotonic; // the default clock
    qint64 m_streamStartNs = 0;
    double m_streamRate = 0.0;
    quint64 m_framesPassed = 0; // frames of the run behind it: sent or skipped
    quint64 m_framesSkipped = 0;
    quint16 m_sequence = 0;
    quint64 m_datagrams = 0;
    quint64 m_streamTicks = 0;
    QHostAddress m_destination;
};

Q_DECLARE_METATYPE(FakeAscpReceiver::LogEntry)
