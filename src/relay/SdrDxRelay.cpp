#include "relay/SdrDxRelay.h"

#include "engine/BeaconCore.h"
#include "sockets/DatagramDrain.h"
#include "model/IqDecoderHolder.h"
#include "relay/SdrDxIpc.h"
#include "ui/NetworkFields.h"
#include "relay/UdpReceiveBuffer.h"

#include <QNetworkDatagram>
#include <QNetworkProxy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUdpSocket>

#include <algorithm>
#include <utility>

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

    // SdrDx runs on this machine and the receiver on the user's network: no proxy ever
    // stands between them and the relay, whatever the environment says.
    m_ipc = new QTcpSocket(this);
    m_ipc->setProxy(QNetworkProxy::NoProxy);
    connect(m_ipc, &QTcpSocket::connected, this, [this] { m_ipc->write(SdrDxIpc::centreRequest()); });
    connect(m_ipc, &QTcpSocket::readyRead, this, [this] { ipcDataAvailable(); });
    connect(m_ipc, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError error) {
        // SdrDx not running, listening elsewhere, or gone: a start that waits for it ends.
        linkFailed(RelayRun::EventKind::IpcFailed, Line::SdrDx,
                   Texts::sdrDxIpcError(error, sdrDxAddress().toString(), Texts::portFromField(m_fields.sdrDxPortIpc)));
    });

    m_receiver = new QTcpSocket(this);
    m_receiver->setProxy(QNetworkProxy::NoProxy);
    connect(m_receiver, &QTcpSocket::connected, this, [this] { receiverConnected(); });
    connect(m_receiver, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError error) {
        linkFailed(RelayRun::EventKind::ReceiverLost, Line::Receiver, Texts::sdrTcpError(error));
    });
    connect(m_receiver, &QTcpSocket::readyRead, this, [this] { receiverDataAvailable(); });

    m_server = new QTcpServer(this);
    m_server->setProxy(QNetworkProxy::NoProxy);
    connect(m_server, &QTcpServer::newConnection, this, [this] { acceptSdrDx(); });

    m_udp = new QUdpSocket(this);
    m_udp->setProxy(QNetworkProxy::NoProxy);
    connect(m_udp, &QUdpSocket::readyRead, this, [this] { readDatagrams(); });
    connect(m_udp, &QUdpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError error) {
        if (!m_binding) // a failed bind is the start step's to show
            show(Line::UdpSocket, Texts::udpError(error));
    });

    m_tick = new QTimer(this);
    m_tick->setInterval(kTickMs);
    connect(m_tick, &QTimer::timeout, this, [this] { tick(); });
    m_tick->start();
    m_autoSaveTimer = new QTimer(this);
    m_autoSaveTimer->setInterval(RelayTimerPeriods().autoSaveMs);
    connect(m_autoSaveTimer, &QTimer::timeout, this, [this] { autoSaveTick(); });
    m_tcpFlash = new QTimer(this);
    m_tcpFlash->setSingleShot(true);
    m_tcpFlash->setInterval(kFlashMs);
    connect(m_tcpFlash, &QTimer::timeout, this, [this] { setWeight(Line::TcpTraffic, Weight::Normal); });
    m_udpFlash = new QTimer(this);
    m_udpFlash->setSingleShot(true);
    m_udpFlash->setInterval(kFlashMs);
    connect(m_udpFlash, &QTimer::timeout, this, [this] { setWeight(Line::UdpTraffic, Weight::Normal); });
}

// Quit ends the run before the program goes (quit()); a relay destroyed with
// a run (a test's) gives the holds back as its members go.
SdrDxRelay::~SdrDxRelay() = default;

void SdrDxRelay::setPeriods(const RelayTimerPeriods &periods) { m_autoSaveTimer->setInterval(periods.autoSaveMs); }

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

bool SdrDxRelay::decoderFree() const
{
    if (!m_session)
        return true;
    const IqDecoderHolder &decoder = m_session->iqDecoder();
    return decoder.isFree() || decoder.isHeldBy(m_decoderHold);
}

bool SdrDxRelay::signalTimeFree() const
{
    return !m_session || m_session->signalTimeSource() == Session::SignalTimeSource::None || bool(m_signalTimeHold);
}

// ---- the one way the state changes ----

void SdrDxRelay::dispatch(const RelayRun::Event &event)
{
    m_events.run(event, [this](const RelayRun::Event &next) { process(next); });
}

void SdrDxRelay::process(const RelayRun::Event &event)
{
    const RelayRun::State before = m_run;
    const RelayRun::Transition t = RelayRun::next(m_run, event);
    m_run = t.state;
    if (before.hold && !m_run.hold && m_run.lastEnd != RelayRun::Ending::None)
        m_endedAt = QDateTime::currentDateTime();
    takeHoldsIfWanted();
    try {
        for (const RelayRun::Effect &effect : t.effects)
            perform(effect.kind);
    } catch (...) {
        settle(before);
        throw;
    }
    settle(before);
}

void SdrDxRelay::settle(const RelayRun::State &before)
{
    giveBackHoldsIfDone();
    const bool saving = m_run.phase == State::Relaying && !m_run.quit;
    if (saving && !m_autoSaveTimer->isActive())
        m_autoSaveTimer->start();
    else if (!saving)
        m_autoSaveTimer->stop();
    if (before.phase != m_run.phase || !(RelayRun::buttonsFor(before) == RelayRun::buttonsFor(m_run)))
        emit stateChanged(m_run.phase);
}

void SdrDxRelay::takeHoldsIfWanted()
{
    if (!m_session)
        return;
    if (m_run.hold && !m_decoderHold)
        m_decoderHold = m_session->iqDecoder().acquire(IqDecoderHolder::Source::Relay);
    if (m_run.signalTime && !m_signalTimeHold)
        m_signalTimeHold = m_session->takeSignalTime(Session::SignalTimeSource::NetworkRelay);
}

void SdrDxRelay::giveBackHoldsIfDone()
{
    if (!m_run.signalTime)
        m_signalTimeHold.reset();
    if (!m_run.hold)
        m_decoderHold.reset();
}

void SdrDxRelay::linkFailed(RelayRun::EventKind kind, Line line, const QString &text)
{
    m_ending = Reason{line, text};
    dispatch({kind});
}

void SdrDxRelay::perform(RelayRun::EffectKind effect)
{
    switch (effect) {
    case RelayRun::EffectKind::RefusePorts: emit refused(m_refusal); break;
    case RelayRun::EffectKind::RefuseDecoder:
        if (m_session)
            emit refused(m_session->iqDecoder().refusal());
        break;
    case RelayRun::EffectKind::AskSdrDx:
        // A new connection each time, so its connected event asks for the centre again.
        m_ipc->abort();
        m_replies.clear();
        m_ipc->connectToHost(sdrDxAddress(), portOf(m_fields.sdrDxPortIpc));
        break;
    case RelayRun::EffectKind::DropSdrDx:
        dropSdrDxConnection();
        show(Line::SdrDx, Texts::SdrDxNotConnected, Weight::Normal);
        break;
    case RelayRun::EffectKind::StartStep: startStep(); break;
    case RelayRun::EffectKind::TakeSdrDx: takeSdrDx(); break;
    case RelayRun::EffectKind::TurnAwaySdrDx: turnAwaySdrDx(); break;
    case RelayRun::EffectKind::EndRun: endRunEffect(); break;
    case RelayRun::EffectKind::FinishDecoding: finishDecoding(); break;
    case RelayRun::EffectKind::ShowEnding: showEnding(); break;
    case RelayRun::EffectKind::ShowError: showError(); break;
    case RelayRun::EffectKind::CloseAll: closeAll(); break;
    }
}

bool SdrDxRelay::start(const Texts::Fields &fields)
{
    RelayRun::Event e{RelayRun::EventKind::Start};
    m_refusal = Texts::portProblem(fields);
    e.portsUsable = m_refusal.isEmpty();
    e.decoderFree = decoderFree();
    const bool accepted = e.portsUsable && e.decoderFree && m_run.phase != State::Relaying && !m_run.quit;
    if (accepted) {
        m_fields = fields;
        m_centre = 0;
        m_rate = 0;
        show(Line::CentreFreq, QStringLiteral("Center Freq:"));
        show(Line::SampleRate, QStringLiteral("Sample Rate:"));
    }
    dispatch(e);
    return accepted;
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
        // The rate is asked for a start or a run; an idle relay only shows what SdrDx says.
        if (m_run.phase != State::Idle)
            m_ipc->write(SdrDxIpc::rateRequest());
        break;
    case SdrDxIpc::ReplyKind::Rate:
        m_rate = reply.value;
        show(Line::SampleRate, Texts::sampleRate(m_rate));
        {
            // A rate no receiver sends would size the buffer from an unchecked
            // reply: shown, and nothing started.
            RelayRun::Event e{RelayRun::EventKind::RateReply};
            e.rateAccepted = IqGatherer::rateAccepted(m_rate);
            e.decoderFree = decoderFree();
            e.signalTimeFree = signalTimeFree();
            dispatch(e);
        }
        break;
    case SdrDxIpc::ReplyKind::Other: break;
    }
}

bool SdrDxRelay::startStep()
{
    try {
        m_core.setDemodObjects(m_halfKHzChannels ? m_halfKHzChannels() : 0, double(m_centre), double(m_rate));
    } catch (...) {
        // A missing library or function ends the start step here, and the run.
        RelayRun::Event e{RelayRun::EventKind::StartStepFailed};
        e.why = RelayRun::Ending::StartFailed;
        m_ending.reset();
        dispatch(e);
        throw;
    }
    m_gatherer.reset(m_rate);
    m_dropCountKnown = readDroppedCount(m_dropBase);
    m_dropped = 0;
    m_kernelDrops = 0;
    show(Line::Dropped, QString());
    m_sdrDxPort = portOf(m_fields.sdrDxPortSdr);
    m_receiverHost = QHostAddress(m_fields.ip.trimmed());

    // SdrDx's socket either listens or carries one connection: the transition
    // has dropped an earlier connection, and the start step listens again.
    // Listening and binding come first, so a taken port leaves nothing half
    // started: the relay is idle, and the port's error stays shown until the
    // next run.
    m_server->close();
    if (!m_server->listen(sdrDxAddress(), m_sdrDxPort)) {
        startStepFailed(RelayRun::Ending::ListenFailed, Line::SdrDx, Texts::sdrDxTcpError(m_server->serverError()));
        return false;
    }
    if (!bindUdp()) {
        startStepFailed(RelayRun::Ending::BindFailed, Line::UdpSocket, Texts::udpError(m_udp->error()));
        return false;
    }

    m_receiver->abort();
    show(Line::Receiver, Texts::NotConnectedToSdr);
    m_receiver->connectToHost(m_fields.ip, portOf(m_fields.port));
    return true;
}

void SdrDxRelay::startStepFailed(RelayRun::Ending why, Line line, const QString &text)
{
    m_ending = Reason{line, text};
    RelayRun::Event e{RelayRun::EventKind::StartStepFailed};
    e.why = why;
    dispatch(e);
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

void SdrDxRelay::stop() { dispatch({RelayRun::EventKind::Stop}); }

bool SdrDxRelay::quit()
{
    const bool hadRun = hasRun();
    dispatch({RelayRun::EventKind::Quit});
    return hadRun;
}

void SdrDxRelay::endRunEffect()
{
    // The receiver side and the listening for SdrDx belong to the run; a
    // connection SdrDx made stays open, but nothing is relayed on it now.
    closeReceiverSide();
    m_server->close();
    show(Line::UdpSocket, Texts::NotBound, Weight::Normal);
    show(Line::SdrDx, Texts::SdrDxNotConnected, Weight::Normal);
}

void SdrDxRelay::finishDecoding()
{
    // The run still holds the decoder, so nothing else feeds it while the library decodes
    // what the run fed; the save that follows has those decodes.  A library without the
    // function (a start step that failed for that) has nothing of the run's to finish.
    try {
        m_core.stop_demod_tasks();
    } catch (const FunctionNotFoundException &) {
    }
    if (m_autoSave)
        m_autoSave();
}

void SdrDxRelay::showEnding()
{
    if (!m_ending)
        return;
    // The clock alone on the day of the end: the line has room for little more.
    const QString text =
        m_endedAt.isValid() ? Texts::runEnded(m_ending->text, m_endedAt, QDate::currentDate()) : m_ending->text;
    show(m_ending->line, text, Weight::Normal);
}

void SdrDxRelay::showError()
{
    if (m_ending)
        show(m_ending->line, m_ending->text, Weight::Normal);
}

void SdrDxRelay::closeAll()
{
    closeReceiverSide();
    m_server->close();
    dropSdrDxConnection();
    if (m_arriving)
        turnAwaySdrDx();
    m_ipc->abort();
    m_replies.clear();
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
        m_arriving = peer;
        peer->setParent(this);
        dispatch({RelayRun::EventKind::SdrDxConnected});
        return;
    }
}

void SdrDxRelay::takeSdrDx()
{
    QTcpSocket *peer = std::exchange(m_arriving, nullptr);
    if (!peer)
        return;
    dropSdrDxConnection();
    m_sdrDx = peer;
    connect(peer, &QTcpSocket::readyRead, this, [this] { sdrDxDataAvailable(); });
    connect(peer, &QTcpSocket::errorOccurred, this, [this, peer](QAbstractSocket::SocketError error) {
        // Errors of a connection already dropped have nothing to say.
        if (peer == m_sdrDx)
            linkFailed(RelayRun::EventKind::SdrDxLost, Line::SdrDx, Texts::sdrDxTcpError(error));
    });
    show(Line::SdrDx, Texts::sdrDxConnected(addressText(peer->peerAddress())), Weight::Bold);
    if (peer->bytesAvailable() > 0)
        sdrDxDataAvailable();
}

void SdrDxRelay::turnAwaySdrDx()
{
    QTcpSocket *peer = std::exchange(m_arriving, nullptr);
    if (!peer)
        return;
    peer->abort();
    peer->deleteLater();
}

void SdrDxRelay::sdrDxDataAvailable()
{
    if (!m_sdrDx)
        return;
    const QByteArray bytes = m_sdrDx->readAll();
    // An idle relay has no receiver to pass SdrDx's commands to.
    if (!hasRun() || m_receiver->state() != QAbstractSocket::ConnectedState)
        return;
    m_receiver->write(bytes);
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
    if (m_run.lastEnd == RelayRun::Ending::BindFailed) {
        // The failed bind stays shown until the next run.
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
    if (hasRun()) {
        showDrops();
        publishSignalTime();
    }
    emit ticked();
}

void SdrDxRelay::publishSignalTime()
{
    if (!m_session)
        return;
    // A recording that still held the signal time at the start step has let go of it:
    // the transition gives it to the run.
    if (!m_signalTimeHold && signalTimeFree())
        dispatch({RelayRun::EventKind::SignalTimeFreed});
    if (m_signalTimeHold)
        m_session->setSignalTime(m_signalTimeHold, Texts::localClockSeconds1904());
}

void SdrDxRelay::autoSaveTick()
{
    if (m_autoSave && hasRun())
        m_autoSave();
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
