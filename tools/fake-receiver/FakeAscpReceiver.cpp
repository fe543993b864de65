/*
 * Emulates a network receiver over TCP and UDP. A QTcpServer accepts one control client, and
 * onReadyRead cuts its byte stream into messages using the length header. handle logs each
 * message, acts on it and answers through reply. reply either writes at once or queues the bytes
 * for writeTrickle to send one per millisecond. Set items change shared state (run mode, centre,
 * rate, gains, UDP port), and startStream reads that state when a run begins. While running,
 * streamTick fires every 5 ms and sends as many 1028-byte I/Q datagrams as the sample clock makes
 * due, taking samples from a dgpsgen BandSynthesizer built for that run.
 */
#include "FakeAscpReceiver.h"

#include <dgpsgen/band.h>

#include <QDateTime>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUdpSocket>

#include <algorithm>
#include <cmath>
#include <complex>

namespace {

// Pacing period of the stream timer. At the default 62500 Hz, 312.5 frames fall due per tick, so
// one 256-frame datagram goes out and the remaining 56.5 frames carry over to the next tick.
constexpr int kStreamTickMs = 5;
// AD6620 input clock of the SDR-14 and SDR-IQ.
constexpr double kAd6620ClockHz = 66666667.0;
// Registers 0x300..0x30D are kept in m_ad6620 at index address minus kAd6620First, which gives 14
// entries.
constexpr int kAd6620First = 0x300, kAd6620Last = 0x30D;
// Each of these registers holds a decimation stage minus one. The output rate is the AD6620 clock
// divided by the product of the three stages.
constexpr int kAd6620Cic2 = 0x306, kAd6620Cic5 = 0x308, kAd6620Rcf = 0x30A;

constexpr quint16 kItemName = 0x0001, kItemSerial = 0x0002, kItemRunMode = 0x0018, kItemCentre = 0x0020,
                  kItemRfGain = 0x0038, kItemIfGain = 0x0040, kItemFilter = 0x0044, kItemClock = 0x00B0,
                  kItemRate = 0x00B8, kItemUdpInterface = 0x00C5;

// Builds the value from the highest byte down, so the byte at offset comes out least significant.
// Bytes past the end of m read as zero, so a short message yields a smaller value instead of a
// read beyond the buffer. For example, bytes 48 A8 04 00 at offset 5 with width 4 give 0x0004A848
// = 305224.
quint64 readLe(const QByteArray &m, int offset, int width)
{
    quint64 v = 0;
    for (int i = width - 1; i >= 0; --i)
        v = (v << 8) | quint8(offset + i < m.size() ? m[offset + i] : 0);
    return v;
}

// Only the low width bytes of v are written, least significant first; any higher bytes are
// dropped.
void appendLe(QByteArray &out, quint64 v, int width)
{
    for (int i = 0; i < width; ++i)
        out.append(char((v >> (8 * i)) & 0xff));
}

// A control item message: header with the 13-bit length, type, item, payload.
QByteArray controlMessage(quint8 type, quint16 item, const QByteArray &payload)
{
    // The length counts the 4 header bytes plus the payload and is masked to 13 bits, leaving the
    // top three bits of the 16-bit header word for the type. For example, a 7-byte name payload
    // gives length 11 and header bytes 0B 00 for type 0x00.
    const int length = 4 + int(payload.size());
    QByteArray m;
    appendLe(m, quint64(length & 0x1fff) | (quint64(type) << 8), 2);
    appendLe(m, item, 2);
    return m + payload;
}

// Total length of the message whose header starts `bytes`.
int messageLength(const QByteArray &bytes)
{
    // The caller must hold at least two bytes. The low 13 bits of the first two bytes form the
    // length.
    const int length = quint8(bytes[0]) | ((quint8(bytes[1]) & 0x1f) << 8);
    // A zero length with the top bit of byte 1 set is read as the fixed 8194-byte data item.
    if (length == 0 && (quint8(bytes[1]) & 0x80))
        return 8194; // the long data item
    // Lengths of 0 or 1 become 2, so the parse loop in onReadyRead always consumes at least the
    // header and cannot loop without progress.
    return std::max(length, 2);
}

// Renders bytes as uppercase hex pairs separated by spaces, as in the log text.
QString hex(const QByteArray &b) { return QString::fromLatin1(b.toHex(' ')).toUpper(); }

// Readable names used by describe. Unknown codes become the generic word "item".
QString itemName(quint16 item)
{
    switch (item) {
    case kItemName: return QStringLiteral("interface name");
    case kItemSerial: return QStringLiteral("serial number");
    case kItemRunMode: return QStringLiteral("run mode");
    case kItemCentre: return QStringLiteral("centre frequency");
    case kItemRfGain: return QStringLiteral("RF gain");
    case kItemIfGain: return QStringLiteral("IF gain");
    case kItemFilter: return QStringLiteral("filter mode");
    case kItemClock: return QStringLiteral("sample clock");
    case kItemRate: return QStringLiteral("sample rate");
    case kItemUdpInterface: return QStringLiteral("UDP interface");
    default: return QStringLiteral("item");
    }
}

} // namespace

// The default band holds two stations. m_ad6620 starts all zero, so a reset release before any
// other register write computes a decimation of 1 and a rate of about 66.67 MHz.
FakeAscpReceiver::FakeAscpReceiver(QObject *parent)
    : QObject(parent), m_server(new QTcpServer(this)), m_udp(new QUdpSocket(this)), m_streamTimer(new QTimer(this)),
      m_trickleTimer(new QTimer(this)), m_stations({{290.0, 100, 705, 20.0}, {295.0, 200, 326, 20.0}}),
      m_ad6620(std::size_t(kAd6620Last - kAd6620First + 1), 0)
{
    // m_sinceStart timestamps the log entries. m_monotonic backs the default sample clock.
    m_sinceStart.start();
    m_monotonic.start();
    m_clock = [this] { return m_monotonic.nsecsElapsed(); };
    // A precise timer keeps the 5 ms ticks close to their period. Any drift is still absorbed,
    // because each tick computes what is due from the clock rather than counting ticks.
    m_streamTimer->setTimerType(Qt::PreciseTimer);
    m_streamTimer->setInterval(kStreamTickMs);
    // One byte of m_trickle goes out per millisecond while split replies are on.
    m_trickleTimer->setInterval(1);
    connect(m_server, &QTcpServer::newConnection, this, &FakeAscpReceiver::onNewConnection);
    connect(m_streamTimer, &QTimer::timeout, this, &FakeAscpReceiver::streamTick);
    connect(m_trickleTimer, &QTimer::timeout, this, &FakeAscpReceiver::writeTrickle);
}

FakeAscpReceiver::~FakeAscpReceiver() { close(); }

bool FakeAscpReceiver::listen(quint16 port, const QHostAddress &address) { return m_server->listen(address, port); }

quint16 FakeAscpReceiver::port() const { return m_server->serverPort(); }

// Used by the destructor too. It leaves the log and the counters intact.
void FakeAscpReceiver::close()
{
    m_server->close();
    if (m_client) {
        QTcpSocket *client = m_client;
        m_client = nullptr;
        // Detaching the socket's signals before abort keeps onDisconnected from running for it.
        // Clearing m_client first makes reply and onReadyRead return early.
        client->disconnect(this);
        client->abort();
        client->deleteLater();
    }
    m_trickle.clear();
    m_trickleTimer->stop();
    // Stops the stream timer and frees the synthesizer even when not in run mode.
    setRunning(false);
}

void FakeAscpReceiver::setInterfaceName(const QByteArray &name) { m_name = name; }

// An empty function object restores the default monotonic clock.
void FakeAscpReceiver::setSampleClock(SampleClock clock)
{
    if (clock)
        m_clock = std::move(clock);
    else
        m_clock = [this] { return m_monotonic.nsecsElapsed(); };
}

void FakeAscpReceiver::setFrozen(bool frozen)
{
    if (m_frozen == frozen)
        return;
    m_frozen = frozen;
    // startStream rebuilds the synthesizer with a fresh seed and restarts the frame count from the
    // clock's present. The datagram sequence number is not reset, so it continues across the
    // pause.
    if (!frozen && m_running)
        startStream(); // resume at the clock's present, not with a backlog
}

bool FakeAscpReceiver::hasClient() const { return m_client && m_client->state() == QAbstractSocket::ConnectedState; }

// Precedence is the explicit override, then the port named in the client's UDP interface item,
// then this server's TCP port.
quint16 FakeAscpReceiver::udpDestinationPort() const
{
    if (m_udpPortOverride)
        return m_udpPortOverride;
    if (m_udpPortFromClient)
        return m_udpPortFromClient;
    return port();
}

QList<FakeAscpReceiver::LogEntry> FakeAscpReceiver::messages() const
{
    QList<LogEntry> out;
    for (const LogEntry &e : m_log)
        if (e.kind == LogEntry::Message)
            out.append(e);
    return out;
}

// Connection events leave bytes, type and item at their defaults.
void FakeAscpReceiver::logEvent(LogEntry::Kind kind, const QString &text)
{
    LogEntry entry;
    entry.kind = kind;
    entry.msecsSinceStart = m_sinceStart.elapsed();
    entry.text = text;
    m_log.append(entry);
    emit messageLogged(entry);
}

// Drains every pending connection in one call. Each accepted socket replaces the previous client
// in turn.
void FakeAscpReceiver::onNewConnection()
{
    while (QTcpSocket *socket = m_server->nextPendingConnection()) {
        // Counts refused connections as well as kept ones.
        ++m_accepted;
        const QString peer = socket->peerAddress().toString() + QLatin1Char(':') + QString::number(socket->peerPort());
        if (m_refuse) {
            logEvent(LogEntry::Refused, QStringLiteral("connection from %1 refused").arg(peer));
            socket->close();
            socket->deleteLater();
            continue;
        }
        if (m_client) { // one client at a time: the newcomer wins
            QTcpSocket *old = m_client;
            m_client = nullptr;
            old->disconnect(this);
            old->abort();
            old->deleteLater();
            setRunning(false);
            logEvent(LogEntry::Disconnected, QStringLiteral("client dropped for a new one"));
            emit clientDisconnected();
        }
        // Per-connection state starts fresh: no partial message, no queued split bytes and no
        // client-named UDP port carry over. A running trickle timer stops itself on its next tick
        // when it finds m_trickle empty.
        m_client = socket;
        m_inbox.clear();
        m_trickle.clear();
        m_udpPortFromClient = 0;
        // Disables Nagle's algorithm so that small replies leave at once instead of being
        // coalesced.
        socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        connect(socket, &QTcpSocket::readyRead, this, &FakeAscpReceiver::onReadyRead);
        connect(socket, &QTcpSocket::disconnected, this, &FakeAscpReceiver::onDisconnected);
        logEvent(LogEntry::Connected, QStringLiteral("client %1 connected").arg(peer));
        emit clientConnected();
    }
}

void FakeAscpReceiver::onDisconnected()
{
    // Only the current client's disconnection counts. Sockets that were replaced or closed here
    // had their signals detached, and this check ignores any other sender.
    auto *socket = qobject_cast<QTcpSocket *>(sender());
    if (!socket || socket != m_client)
        return;
    m_client = nullptr;
    socket->deleteLater();
    m_trickle.clear();
    m_trickleTimer->stop();
    setRunning(false); // a receiver stops streaming when its controller goes
    logEvent(LogEntry::Disconnected, QStringLiteral("client disconnected"));
    emit clientDisconnected();
}

void FakeAscpReceiver::onReadyRead()
{
    if (!m_client)
        return;
    m_inbox += m_client->readAll();
    // Handles every complete message in the buffer. A message split across reads waits until the
    // rest arrives; for example, with 6 bytes buffered and a header length of 10, the loop breaks
    // and keeps the 6 bytes.
    while (m_inbox.size() >= 2) {
        const int length = messageLength(m_inbox);
        if (m_inbox.size() < length)
            break;
        const QByteArray message = m_inbox.left(length);
        m_inbox.remove(0, length);
        handle(message);
    }
}

void FakeAscpReceiver::handle(const QByteArray &message)
{
    LogEntry entry;
    entry.msecsSinceStart = m_sinceStart.elapsed();
    entry.bytes = message;
    // The type is the top three bits of byte 1, matching the bits that controlMessage puts above
    // the 13-bit length.
    entry.type = quint8(message[1]) & 0xe0;
    // Only these types carry a 16-bit code at bytes 2–3: a control item, or a register address for
    // 0xA0.
    if (entry.type == 0x00 || entry.type == 0x20 || entry.type == 0xa0)
        entry.item = quint16(readLe(message, 2, 2));
    entry.text = describe(message);
    m_log.append(entry);
    emit messageLogged(entry);

    if (entry.type == 0x00) { // set control item: act on it, echo it as the acknowledgement
        switch (entry.item) {
        // The mode byte is at offset 5, after the byte at offset 4. A value of 2 runs, and any
        // other value stops.
        case kItemRunMode: setRunning(quint8(readLe(message, 5, 1)) == 2); break;
        // The frequency is 4 bytes for SDR-14 and SDR-IQ names and 5 bytes for every other name.
        case kItemCentre: m_centreHz = qint64(readLe(message, 5, isSdr14Family() ? 4 : 5)); break;
        case kItemRate:
            // A zero rate is ignored, so the last rate stays in force.
            if (readLe(message, 5, 4) > 0)
                m_rateHz = double(readLe(message, 5, 4));
            break;
        case kItemRfGain: m_rfGain = qint8(readLe(message, 5, 1)); break;
        case kItemIfGain: m_ifGain = qint8(readLe(message, 5, 1)); break;
        case kItemUdpInterface:
            // IP address (4 bytes) then port, after the channel byte.
            m_udpPortFromClient = quint16(readLe(message, message.size() - 2, 2));
            break;
        default: break;
        }
        // Every set message is echoed whole, including items that are not acted on.
        reply(message);
        return;
    }
    if (entry.type == 0x20) { // request control item
        QByteArray answer;
        switch (entry.item) {
        case kItemName: {
            if (m_burstBytes > 0) {
                // Unsolicited data items, all lengths both framings read alike:
                // long 8194-byte items, then short ones below 256 bytes.
                int left = m_burstBytes;
                while (left > 0) {
                    // Full 8194-byte items carry header bytes 00 80, which messageLength reads as
                    // the long data item.
                    if (left >= 8194) {
                        QByteArray item(8194, char(0x5a));
                        item[0] = 0x00;
                        item[1] = char(0x80);
                        answer += item;
                        left -= 8194;
                    } else {
                        // Smaller items carry their own length in byte 0. A remainder below 4 is
                        // raised to 4, so the total can exceed m_burstBytes by up to 3. For
                        // example, 10000 gives one 8194-byte item, then seven 255-byte items (1785
                        // bytes), then one 21-byte item.
                        const int n = std::clamp(left, 4, 255);
                        QByteArray item(n, char(0x33));
                        item[0] = char(n);
                        item[1] = char(0x80);
                        answer += item;
                        left -= n;
                    }
                }
            }
            // The name reply comes after any burst in the same buffer and is NUL-terminated.
            answer += controlMessage(0x00, kItemName, m_name + QByteArray(1, '\0'));
            // Appending the clock reply to the same buffer makes it go out in the same reply call
            // as the name.
            if (m_nameAndClock) {
                // One zero byte precedes the 4-byte little-endian clock.
                QByteArray clock(1, '\0');
                appendLe(clock, m_clockHz, 4);
                answer += controlMessage(0x00, kItemClock, clock);
            }
            break;
        }
        case kItemSerial:
            answer = controlMessage(0x00, kItemSerial, QByteArrayLiteral("FK000001") + QByteArray(1, '\0'));
            break;
        case kItemClock: {
            QByteArray clock(1, '\0');
            appendLe(clock, m_clockHz, 4);
            answer = controlMessage(0x00, kItemClock, clock);
            break;
        }
        case kItemRunMode: {
            QByteArray state;
            // The fourth payload byte is 2 while running and 1 otherwise, followed by two zero
            // bytes.
            state.append(char(0x81)).append(char(m_running ? 2 : 1)).append(2, '\0');
            answer = controlMessage(0x00, kItemRunMode, state);
            break;
        }
        default:
            answer = QByteArray::fromHex("0200"); // NAK: not supported here
            break;
        }
        reply(answer);
        return;
    }
    if (entry.type == 0xa0) { // AD6620 register write: value, then acknowledge
        const int address = entry.item;
        // Addresses outside the register range are not stored but are still acknowledged.
        if (address >= kAd6620First && address <= kAd6620Last)
            m_ad6620[std::size_t(address - kAd6620First)] = qint32(readLe(message, 4, 4));
        // Only a write of 8 to the first register recomputes the rate, using the three stage
        // registers as they stand.
        if (address == kAd6620First && readLe(message, 4, 4) == 8) {
            // Reset released: the load is complete and fixes the output rate.
            const auto reg = [&](int a) { return double(m_ad6620[std::size_t(a - kAd6620First)] + 1); };
            const double decimation = reg(kAd6620Cic2) * reg(kAd6620Cic5) * reg(kAd6620Rcf);
            if (decimation >= 1.0)
                m_rateHz = kAd6620ClockHz / decimation;
        }
        // A fixed acknowledgement is sent for every register write, whatever the address.
        reply(QByteArray::fromHex("036000"));
        return;
    }
    // Keep-alives and acknowledgements from the client: nothing to answer.
}

void FakeAscpReceiver::reply(const QByteArray &bytes)
{
    // Replies are dropped when no client is connected.
    if (!m_client)
        return;
    if (m_split) {
        // Split replies join the queue. Back-to-back replies therefore keep their order and go out
        // byte by byte.
        m_trickle += bytes;
        if (!m_trickleTimer->isActive())
            m_trickleTimer->start();
        return;
    }
    m_client->write(bytes);
    m_client->flush();
}

void FakeAscpReceiver::writeTrickle()
{
    // The timer stops itself once the queue is empty or the client is gone. reply restarts it.
    if (!m_client || m_trickle.isEmpty()) {
        m_trickleTimer->stop();
        return;
    }
    m_client->write(m_trickle.left(1));
    m_client->flush();
    m_trickle.remove(0, 1);
}

bool FakeAscpReceiver::isSdr14Family() const
{
    // The match ignores case, so "sdr-iq" also selects the 4-byte frequency form.
    const QByteArray n = m_name.toUpper();
    return n == "SDR-14" || n == "SDR-IQ";
}

QString FakeAscpReceiver::describe(const QByteArray &m) const
{
    const quint8 type = quint8(m[1]) & 0xe0;
    // A 3-byte message of type 0x60 is shown as a keep-alive, using its third byte.
    if (type == 0x60 && m.size() == 3)
        return QStringLiteral("ack data item %1 (keep-alive)").arg(quint8(m[2]));
    // Size checks keep the readLe fields inside the message. Shorter messages fall through to the
    // raw hex form.
    if (type == 0xa0 && m.size() >= 8)
        return QStringLiteral("AD6620 write 0x%1 = %2")
            .arg(readLe(m, 2, 2), 3, 16, QLatin1Char('0'))
            .arg(qint32(readLe(m, 4, 4)));
    if ((type == 0x00 || type == 0x20) && m.size() >= 4) {
        const quint16 item = quint16(readLe(m, 2, 2));
        QString text = QStringLiteral("%1 0x%2 %3")
                           .arg(type == 0x00 ? QStringLiteral("set") : QStringLiteral("request"))
                           .arg(item, 4, 16, QLatin1Char('0'))
                           .arg(itemName(item));
        if (type == 0x00) {
            switch (item) {
            case kItemRunMode:
                text += quint8(readLe(m, 5, 1)) == 2 ? QStringLiteral(" run") : QStringLiteral(" stop");
                break;
            case kItemCentre:
                text += QStringLiteral(" %1 Hz").arg(readLe(m, 5, isSdr14Family() ? 4 : 5));
                // Marks a 10-byte or longer SDR-14-family centre message, because only 4 of its
                // bytes are read.
                if (m.size() >= 10 && isSdr14Family())
                    text += QStringLiteral(" (SDR-14 form)");
                break;
            case kItemRate: text += QStringLiteral(" %1 Hz").arg(readLe(m, 5, 4)); break;
            case kItemRfGain:
            case kItemIfGain: text += QStringLiteral(" %1").arg(qint8(readLe(m, 5, 1))); break;
            default: break;
            }
        }
        return text + QStringLiteral(" [") + hex(m) + QLatin1Char(']');
    }
    // Unrecognised messages show at most their first 16 bytes, so an 8194-byte data item stays on
    // one short line.
    return QStringLiteral("message [") + hex(m.left(16))
           + (m.size() > 16 ? QStringLiteral(" ...]") : QStringLiteral("]"));
}

void FakeAscpReceiver::setRunning(bool running)
{
    // Stopping while already stopped still stops the timer and frees the synthesizer, but emits
    // nothing. Starting while already running is ignored and does not restart the stream.
    if (running == m_running) {
        if (running)
            return;
        stopStream();
        return;
    }
    m_running = running;
    if (running)
        startStream();
    else
        stopStream();
    // Emitted only when the run state actually changes.
    emit runningChanged(running);
}

void FakeAscpReceiver::startStream()
{
    // The rate is fixed for the run. Later rate sets or AD6620 loads apply from the next
    // startStream.
    m_streamRate = m_rateHz;
    dgpsgen::BandConfig cfg;
    cfg.sampleRate = m_streamRate;
    cfg.centreHz = double(m_centreHz);
    // Wall-clock start of the run, in seconds, given to the synthesizer.
    cfg.startUnix = double(QDateTime::currentMSecsSinceEpoch()) / 1000.0;
    cfg.gpsUtcOffsetS = m_gpsUtc;
    cfg.noise = m_noise;
    // The seed changes with each run. Setting the low bit makes it odd, so it is never zero.
    cfg.seed = quint64(m_sinceStart.nsecsElapsed()) | 1u;
    for (const Station &s : m_stations) {
        const double offsetHz = s.kHz * 1000.0 - double(m_centreHz);
        // For example, at 62500 Hz the limit is 28125 Hz. Around the default 305000 Hz centre, the
        // 290 kHz station (offset -15000 Hz) and the 295 kHz station (offset -10000 Hz) are both
        // kept.
        if (std::abs(offsetHz) > 0.45 * m_streamRate) // keep clear of the band edges
            continue;
        dgpsgen::StationConfig st;
        st.channelKHz = s.kHz;
        st.baud = s.baud;
        st.stationId = s.stationId;
        st.ebn0Db = s.ebn0Db;
        st.firstMessageAtS = 0.05;
        cfg.stations.push_back(st);
    }
    m_band = std::make_unique<dgpsgen::BandSynthesizer>(cfg);
    // Datagrams go to the control client's address, or to localhost when no client is connected.
    m_destination = m_client ? m_client->peerAddress() : QHostAddress(QHostAddress::LocalHost);
    m_framesPassed = 0;
    m_framesSkipped = 0;
    // Frames due are counted from this instant on the configured clock.
    m_streamStartNs = m_clock();
    m_streamTimer->start();
}

void FakeAscpReceiver::stopStream()
{
    m_streamTimer->stop();
    m_band.reset();
}

bool FakeAscpReceiver::streaming() const { return m_streamTimer->isActive(); }

void FakeAscpReceiver::streamTick()
{
    // Counts every tick, including frozen or idle ones, so a test can wait for ticks.
    ++m_streamTicks;
    if (!m_band || m_frozen)
        return;
    // A clock reading before the start counts as zero elapsed time, not as a negative frame count.
    const double elapsedS = double(std::max<qint64>(0, m_clock() - m_streamStartNs)) * 1e-9;
    quint64 due = quint64(elapsedS * m_streamRate);
    // For example, a 2 s stall at 62500 Hz makes 125000 frames due with 0 passed. The backlog
    // exceeds 31250, so the stream resumes at 93750 and counts 93750 frames as skipped.
    if (double(due) - double(m_framesPassed) > kMaxCatchUpS * m_streamRate) {
        const quint64 resume = due - quint64(kMaxCatchUpS * m_streamRate);
        m_framesSkipped += resume - m_framesPassed;
        m_framesPassed = resume;
    }
    std::complex<float> samples[kFramesPerDatagram];
    QByteArray datagram(kDatagramBytes, '\0');
    const quint16 port = udpDestinationPort();
    // Only whole datagrams are sent; frames short of 256 wait for a later tick.
    while (m_framesPassed + kFramesPerDatagram <= due) {
        m_band->generate(samples, kFramesPerDatagram);
        char *d = datagram.data();
        d[0] = 0x04;
        d[1] = char(0x84);
        d[2] = char(m_sequence & 0xff);
        d[3] = char(m_sequence >> 8);
        for (int i = 0; i < kFramesPerDatagram; ++i) {
            // Scales a float to 16-bit full scale and rounds it. Values beyond ±1 saturate instead
            // of wrapping.
            const auto toInt16 = [](float v) {
                return qint16(std::clamp(std::lround(double(v) * 32767.0), -32768L, 32767L));
            };
            const qint16 iv = toInt16(samples[i].real()), qv = toInt16(samples[i].imag());
            d[4 + 4 * i] = char(iv & 0xff);
            d[5 + 4 * i] = char((iv >> 8) & 0xff);
            d[6 + 4 * i] = char(qv & 0xff);
            d[7 + 4 * i] = char((qv >> 8) & 0xff);
        }
        m_udp->writeDatagram(datagram, m_destination, port);
        ++m_datagrams;
        // The receiver's sequence runs 1..65535 and skips 0 when it wraps.
        m_sequence = quint16(m_sequence + 1) == 0 ? 1 : quint16(m_sequence + 1);
        m_framesPassed += kFramesPerDatagram;
    }
}
