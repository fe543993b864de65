#include "relay/SdrDxRelay.h"

#include "engine/BeaconCore.h"
#include "sockets/DatagramDrain.h"
#include "model/IqDecoderHolder.h"
#include "relay/SdrDxIpc.h"
#include "ui/NetworkFields.h"
#include "relay/UdpReceiveBuffer.h"

#include <QNetworkDatagram>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUdpSocket>

#include <algorithm>

namespace Texts = NetworkRelayTexts;

namespace {
// Only called with ports that passed Texts::portProblem.
quint16 portOf(const QString &field) { return quint16(Texts::portFromField(field)); }

// A peer's address as the user knows it: an IPv4 peer of a dual-stack socket as plain IPv4.
QString addressText(const QHostAddress &address)
{
    bool isV4 = false;
    const quint32 v4 = address.toIPv4Address(&isV4);
    return isV4 ? QHostAddress(v4).toString() : address.toString();
}
} // namespace

SdrDxRelay::SdrDxRelay(BeaconCore &core, QObject *parent) : QObject(parent), m_core(core)
{
    // What the window's labels show before anything happens.
    m_lines[std::size_t(Line::UdpSocket)].text = Texts::NotBound;
    m_lines[std::size_t(Line::Receiver)].text = QStringLiteral("Not Connected to SDR");
    m_lines[std::size_t(Line::SdrDx)].text = Texts::SdrDxNotConnected;
    m_lines[std::size_t(Line::CentreFreq)].text = QStringLiteral("Center Freq:");
    m_lines[std::size_t(Line::SampleRate)].text = QStringLiteral("Sample Rate:");
    m_lines[std::size_t(Line::Gathered)].text = QStringLiteral("-");
    m_lines[std::size_t(Line::TcpTraffic)].text = QStringLiteral("TCP Traffic");
    m_lines[std::size_t(Line::UdpTraffic)].text = QStringLiteral("UDP Traffic");

    m_gatherer.setFeed([this](int32_t frames, void *block, uint32_t unixSecond) { feed(frames, block, unixSecond); });

    m_ipc = new QTcpSocket(this);
    connect(m_ipc, &QTcpSocket::connected, this, [this] { m_ipc->write(SdrDxIpc::centreRequest()); });
    connect(m_ipc, &QTcpSocket::readyRead, this, [this] { ipcDataAvailable(); });

    m_receiver = new QTcpSocket(this);
    connect(m_receiver, &QTcpSocket::connected, this, [this] { receiverConnected(); });
    connect(m_receiver, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError error) {
        // Refused or lost, the receiver's link ends the run: nothing more can be relayed.
        if (hasRun())
            endRun(Reason{Line::Receiver, Texts::sdrTcpError(error)});
        else
            show(Line::Receiver, Texts::sdrTcpError(error));
    });
    connect(m_receiver, &QTcpSocket::readyRead, this, [this] { receiverDataAvailable(); });

    m_server = new QTcpServer(this);
    connect(m_server, &QTcpServer::newConnection, this, [this] { acceptSdrDx(); });

    m_udp = new QUdpSocket(this);
    connect(m_udp, &QUdpSocket::readyRead, this, [this] { readDatagrams(); });
    connect(m_udp, &QUdpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError error) {
        if (!m_binding) // a failed bind is the start step's to show
            show(Line::UdpSocket, Texts::udpError(error));
    });

    m_tick = new QTimer(this);
    m_tick->setInterval(kTickMs);
    connect(m_tick, &QTimer::timeout, this, [this] { tick(); });
    m_tick->start();
    m_tcpFlash = new QTimer(this);
    m_tcpFlash->setSingleShot(true);
    m_tcpFlash->setInterval(kFlashMs);
    connect(m_tcpFlash, &QTimer::timeout, this, [this] { setWeight(Line::TcpTraffic, Weight::Normal); });
    m_udpFlash = new QTimer(this);
    m_udpFlash->setSingleShot(true);
    m_udpFlash->setInterval(kFlashMs);
    connect(m_udpFlash, &QTimer::timeout, this, [this] { setWeight(Line::UdpTraffic, Weight::Normal); });
}

// A relay deleted during its run (with its window at quit, or with the
// session's live runs) gives the holds back as its members go.
SdrDxRelay::~SdrDxRelay() = default;

void SdrDxRelay::show(Line line, const QString &text, Weight weight)
{
    Shown &shown = m_lines[std::size_t(line)];
    shown.text = text;
    if (weight != Weight::Unchanged)
        shown.bold = weight == Weight::Bold;
    emit statusChanged(line, text, weight);
}

void SdrDxRelay::setWeight(Line line, Weight weight)
{
    if (weight != Weight::Unchanged)
        m_lines[std::size_t(line)].bold = weight == Weight::Bold;
    emit weightChanged(line, weight);
}

bool SdrDxRelay::decoderAvailable()
{
    if (!m_session)
        return true;
    const IqDecoderHolder &decoder = m_session->iqDecoder();
    if (decoder.isFree() || decoder.isHeldBy(m_decoderHold))
        return true;
    emit refused(decoder.refusal());
    return false;
}

void SdrDxRelay::setState(State state)
{
    if (m_state == state)
        return;
    m_state = state;
    emit stateChanged(state);
}

bool SdrDxRelay::start(const Texts::Fields &fields)
{
    const QString problem = Texts::portProblem(fields);
    if (!problem.isEmpty()) {
        emit refused(problem);
        return false;
    }
    if (!decoderAvailable())
        return false;
    m_fields = fields;
    m_bindFailed = false;
    m_centre = 0;
    m_rate = 0;
    show(Line::CentreFreq, QStringLiteral("Center Freq:"));
    show(Line::SampleRate, QStringLiteral("Sample Rate:"));
    if (m_state == State::Idle)
        setState(State::Asking);
    // A new connection each time, so its connected event asks for the centre again.
    m_ipc->abort();
    m_replies.clear();
    m_ipc->connectToHost(sdrDxAddress(), portOf(fields.sdrDxPortIpc));
    return true;
}

void SdrDxRelay::ipcDataAvailable()
{
    for (const QByteArray &text : m_replies.add(m_ipc->readAll()))
        ipcReply(SdrDxIpc::parseReply(text));
}

void SdrDxRelay::ipcReply(const SdrDxIpc::Reply &reply)
{
    switch (reply.kind) {
    case SdrDxIpc::ReplyKind::Centre:
        m_centre = reply.value;
        show(Line::CentreFreq, Texts::centreFreq(m_centre));
        m_ipc->write(SdrDxIpc::rateRequest());
        break;
    case SdrDxIpc::ReplyKind::Rate:
        m_rate = reply.value;
        show(Line::SampleRate, Texts::sampleRate(m_rate));
        // A rate no receiver sends would size the buffer from an unchecked
        // reply: shown, and nothing started.
        if (IqGatherer::rateAccepted(m_rate))
            startStep();
        break;
    case SdrDxIpc::ReplyKind::Other: break;
    }
}

void SdrDxRelay::startStep()
{
    // Taken since Start was pressed (SdrDx answers later): the relay goes idle.
    if (!decoderAvailable()) {
        closeReceiverSide();
        setState(State::Idle);
        return;
    }
    if (m_session && !m_decoderHold)
        m_decoderHold = m_session->iqDecoder().acquire(IqDecoderHolder::Source::Relay);
    if (m_session && !m_signalTimeHold)
        m_signalTimeHold = m_session->takeSignalTime(Session::SignalTimeSource::NetworkRelay);
    try {
        m_core.setDemodObjects(m_halfKHzChannels ? m_halfKHzChannels() : 0, double(m_centre), double(m_rate));
    } catch (...) {
        endRun(); // a missing library or function ends the start step here, and the run
        throw;
    }
    m_gatherer.reset(m_rate);
    m_dropCountKnown = readDroppedCount(m_dropBase);
    m_dropped = 0;
    m_kernelDrops = 0;
    show(Line::Dropped, QString());
    m_sdrDxPort = portOf(m_fields.sdrDxPortSdr);
    m_receiverHost = QHostAddress(m_fields.ip.trimmed());

    // SdrDx's socket either listens or carries one connection: a new start
    // step drops an earlier connection and listens again.  Listening and
    // binding come first, so a taken port leaves nothing half started: the
    // relay is idle, and the port's error stays shown until Start or Stop.
    dropSdrDxConnection();
    m_server->close();
    if (!m_server->listen(sdrDxAddress(), m_sdrDxPort)) {
        endRun(Reason{Line::SdrDx, Texts::sdrDxTcpError(m_server->serverError())});
        return;
    }
    if (!bindUdp()) {
        m_server->close();
        m_bindFailed = true;
        endRun(Reason{Line::UdpSocket, Texts::udpError(m_udp->error())});
        return;
    }

    m_receiver->abort();
    show(Line::Receiver, Texts::NotConnectedToSdr);
    m_receiver->connectToHost(m_fields.ip, portOf(m_fields.port));
    setState(State::Relaying);
}

bool SdrDxRelay::bindUdp()
{
    m_udp->close();
    // Not shared: a second socket on the port would silently take part of
    // the stream, so a port in use must fail here.
    m_binding = true;
    const bool bound = m_udp->bind(QHostAddress::AnyIPv4, portOf(m_fields.port), QAbstractSocket::DontShareAddress);
    m_binding = false;
    if (bound)
        UdpReceiveBuffer::raise(m_udp->socketDescriptor(), UdpReceiveBuffer::bytesForOneSecond(m_rate));
    return bound;
}

void SdrDxRelay::stop()
{
    m_bindFailed = false;
    show(Line::UdpSocket, Texts::NotBound);
    show(Line::SdrDx, Texts::SdrDxNotConnected, Weight::Normal);
    endRun();
}

void SdrDxRelay::endRun(const std::optional<Reason> &why)
{
    const bool hadRun = hasRun();
    closeReceiverSide();
    m_signalTimeHold.reset();
    m_decoderHold.reset();
    if (why)
        show(why->line, why->text, Weight::Normal);
    setState(State::Idle);
    if (hadRun)
        emit runEnded();
    if (m_windowless)
        deleteLater(); // no window shows it, and nothing runs any more
}

void SdrDxRelay::closeReceiverSide()
{
    m_receiver->abort();
    m_udp->close();
    show(Line::Receiver, Texts::NotConnectedToSdr, Weight::Normal);
}

void SdrDxRelay::receiverConnected()
{
    if (m_receiver->state() == QAbstractSocket::ConnectedState)
        show(Line::Receiver, Texts::connectedToSdr(addressText(m_receiver->peerAddress())), Weight::Bold);
    else
        show(Line::Receiver, Texts::NotConnectedToSdr, Weight::Normal);
}

void SdrDxRelay::receiverDataAvailable()
{
    const QByteArray bytes = m_receiver->readAll();
    if (m_sdrDx)
        m_sdrDx->write(bytes);
    flashTcpTraffic();
}

void SdrDxRelay::acceptSdrDx()
{
    while (QTcpSocket *peer = m_server->nextPendingConnection()) {
        // SdrDx runs here and connects from 127.0.0.1; anyone else is turned
        // away and the listening goes on for SdrDx.
        if (!NetworkFields::isLocalSender(peer->peerAddress())) {
            peer->abort();
            peer->deleteLater();
            continue;
        }
        // One connection, as SdrDx makes: the listening ends when it is accepted.
        m_server->close();
        dropSdrDxConnection();
        m_sdrDx = peer;
        peer->setParent(this);
        connect(peer, &QTcpSocket::readyRead, this, [this] { sdrDxDataAvailable(); });
        connect(peer, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError error) {
            if (!m_sdrDx)
                return;
            // SdrDx gone: whatever the receiver sends has nowhere to go, so the run ends.
            if (hasRun())
                endRun(Reason{Line::SdrDx, Texts::sdrDxTcpError(error)});
            else
                show(Line::SdrDx, Texts::sdrDxTcpError(error));
        });
        show(Line::SdrDx, Texts::sdrDxConnected(addressText(peer->peerAddress())), Weight::Bold);
        if (peer->bytesAvailable() > 0)
            sdrDxDataAvailable();
        return;
    }
}

void SdrDxRelay::sdrDxDataAvailable()
{
    if (!m_sdrDx)
        return;
    m_receiver->write(m_sdrDx->readAll());
    flashTcpTraffic();
}

void SdrDxRelay::dropSdrDxConnection()
{
    if (!m_sdrDx)
        return;
    QTcpSocket *old = m_sdrDx;
    m_sdrDx = nullptr;
    old->disconnect(this);
    old->abort();
    old->deleteLater();
}

void SdrDxRelay::flashTcpTraffic()
{
    setWeight(Line::TcpTraffic, Weight::Bold);
    m_tcpFlash->start();
}

bool SdrDxRelay::fromReceiver(const QHostAddress &sender) const
{
    // The address field may name a host: then the receiver connection's peer
    // is its address, once connected.
    QHostAddress receiver = m_receiverHost;
    if (receiver.isNull() && m_receiver->state() == QAbstractSocket::ConnectedState)
        receiver = m_receiver->peerAddress();
    return !receiver.isNull() && sender.isEqual(receiver, QHostAddress::TolerantConversion);
}

void SdrDxRelay::readDatagrams()
{
    // One bounded pass per readyRead; what is left raises readyRead again
    // after the events queued meanwhile.
    const QHostAddress sdrDx = sdrDxAddress();
    DatagramDrain::pass(*m_udp, [&](const QNetworkDatagram &datagram) {
        if (!fromReceiver(datagram.senderAddress()))
            return; // neither relayed nor decoded
        const QByteArray payload = datagram.data();
        m_udp->writeDatagram(payload, sdrDx, m_sdrDxPort);
        m_gatherer.take(payload, Texts::unixSecondNow());
        m_gotUdpData = true;
    });
}

void SdrDxRelay::feed(int32_t frames, void *block, uint32_t unixSecond)
{
    m_core.feed_new_data_16_bits(frames, block, unixSecond);
}

bool SdrDxRelay::readDroppedCount(int64_t &seconds)
{
    // A library from before the count relays as well, without it.
    try {
        seconds = m_core.get_dropped_seconds();
        return true;
    } catch (const FunctionNotFoundException &) {
        seconds = 0;
        return false;
    }
}

void SdrDxRelay::tick()
{
    if (m_bindFailed) {
        // The failed bind stays shown until Start or Stop.
    } else if (m_udp->state() == QAbstractSocket::BoundState) {
        show(Line::UdpSocket, Texts::boundToPort(m_udp->localPort(), m_udp->localAddress().toString()), Weight::Bold);
    } else {
        show(Line::UdpSocket, Texts::NotBound, Weight::Normal);
    }
    show(Line::Gathered, QString::number(m_gatherer.dataIndex()));
    if (m_gotUdpData) {
        m_gotUdpData = false;
        show(Line::UdpTraffic, Texts::UdpTraffic, Weight::Bold);
        m_udpFlash->start();
    }
    if (m_state == State::Relaying) {
        showDrops();
        publishSignalTime();
    }
    emit ticked();
}

void SdrDxRelay::publishSignalTime()
{
    if (!m_session)
        return;
    // Taken at the start step, or later if a recording still held it then.
    if (!m_signalTimeHold)
        m_signalTimeHold = m_session->takeSignalTime(Session::SignalTimeSource::NetworkRelay);
    m_session->setSignalTime(m_signalTimeHold, Texts::localClockSeconds1904());
}

void SdrDxRelay::showDrops()
{
    int64_t seconds = m_dropped;
    if (m_dropCountKnown) {
        int64_t now = 0;
        m_dropCountKnown = readDroppedCount(now);
        if (m_dropCountKnown)
            seconds = std::max<int64_t>(0, now - m_dropBase);
    }
    int64_t datagrams = m_kernelDrops;
    if (m_udp->state() == QAbstractSocket::BoundState)
        UdpReceiveBuffer::kernelDrops(m_udp->socketDescriptor(), datagrams);
    if (seconds == m_dropped && datagrams == m_kernelDrops)
        return;
    m_dropped = seconds;
    m_kernelDrops = datagrams;
    show(Line::Dropped, Texts::dropped(seconds, datagrams));
}
