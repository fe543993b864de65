#include "sdr/SdrController.h"
#include "model/DateTimeText.h"

#include "engine/BeaconCore.h"
#include "model/IqDecoderHolder.h"
#include "model/PreferencesRecord.h"
#include "model/Prompts.h"
#include "model/TextNumber.h"
#include "sdr/SampleRateTable.h"
#include "sdr/SdrSocket.h"
#include "ui/NetworkFields.h"

#include <QDateTime>
#include <QHostAddress>
#include <QLocale>
#include <QLoggingCategory>
#include <QTimer>

#include <array>
#include <optional>

Q_LOGGING_CATEGORY(lcSdr, "mdgps.sdr")

namespace {
constexpr int kDeviceBlockBytes = 1024;

// A whole number typed into a field (gains, SDRplay settings): the fraction is cut,
// and a decimal comma reads like the point, so "-2,5e1" is -25 as "-2.5e1" is.
std::int64_t numberIn(const QString &text) { return TextNumber::typedInteger(text); }

QTimer *makeTimer(QObject *parent, int periodMs, bool running, std::function<void()> action)
{
    auto *t = new QTimer(parent);
    // Precise: a coarse 30 s watchdog could fire more than a second late.
    t->setTimerType(Qt::PreciseTimer);
    t->setInterval(periodMs);
    QObject::connect(t, &QTimer::timeout, parent, std::move(action));
    if (running)
        t->start();
    return t;
}
// A result of SdrPlayReInit or SdrPlaySetAgc as its label shows it: in
// words when beaconcore.h names it, else the number.
QString sdrPlayResultText(int64_t result)
{
    switch (result) {
    case BEACONCORE_SDRPLAY_DONE:
        return QStringLiteral("Done");
    case BEACONCORE_SDRPLAY_NOT_SELECTED:
        return QStringLiteral("No device");
    case BEACONCORE_SDRPLAY_OUT_OF_RANGE:
        return QStringLiteral("Out of range");
    default:
        return QString::number(result);
    }
}
} // namespace

SdrController::SdrController(BeaconCore &core, PreferencesRecord &prefs, std::function<void()> autoSave,
                             QObject *parent, Periods periods)
    : QObject(parent), m_core(core), m_prefs(prefs), m_autoSave(std::move(autoSave))
{
    m_socket = new SdrSocket(*this, this);
    m_keepAliveTimer = makeTimer(this, periods.keepAliveMs, true, [this] { keepAliveTick(); });
    m_readoutTimer = makeTimer(this, periods.readoutMs, true, [this] { readoutTick(); });
    m_autoSaveTimer = makeTimer(this, periods.autoSaveMs, true, [this] { autoSaveTick(); });
    m_restartTimer = makeTimer(this, periods.restartStepMs, false, [this] { restartTick(); });
    m_watchdogTimer = makeTimer(this, periods.watchdogMs, false, [this] { watchdogTick(); });
    m_fields = openingFields();
}

SdrController::~SdrController() = default; // the run's hold on the decoder goes with it

void SdrController::setDecoderHolder(IqDecoderHolder *decoder, Prompts *prompts)
{
    m_decoder = decoder;
    m_prompts = prompts;
}

bool SdrController::decoderHeldElsewhere() const
{
    if (!m_decoder)
        return false;
    return !m_decoder->isFree() && !m_decoder->isHeldBy(m_decoderHold);
}

bool SdrController::takeDecoder()
{
    if (!m_decoder)
        return true;
    if (decoderHeldElsewhere()) {
        const QString refusal = m_decoder->refusal();
        // A restart runs unattended: no message box waits there for a listener.
        if (m_nextRestartStep != RestartStep::Idle)
            setWatchdogText(QStringLiteral("Run refused: ") + m_decoder->holderName() + QStringLiteral(" is decoding"));
        else if (m_prompts)
            m_prompts->message(refusal);
        return false;
    }
    if (m_decoderHold)
        return true; // a restart kept it from its Stop
    m_decoderHold =
        m_decoder->acquire(m_isSdrPlay ? IqDecoderHolder::Source::SdrPlay : IqDecoderHolder::Source::SdrNetwork);
    return bool(m_decoderHold);
}

void SdrController::endRun(const QString &why)
{
    // However the run ended, the decoder goes back once, the readouts show that nothing runs,
    // and the window says why when the user did not end it.
    const bool held = bool(m_decoderHold);
    m_running = Source::None;
    m_decoderHold.reset();
    m_maxValue = QStringLiteral("Maximum I/Q Value: 0");
    m_spectrum.fill(0);
    if (!why.isEmpty())
        m_watchdogText = why;
    emit textsChanged();
    emit spectrumUpdated();
    if (held)
        emit runEnded();
    if (m_windowless)
        deleteLater(); // no window shows it, and nothing runs any more
}

SdrController::Fields SdrController::openingFields() const
{
    Fields f;
    f.rfGain = QString::number(m_prefs.sdrRfGain);
    f.ifGain = QString::number(m_prefs.sdrIfGain);
    f.port = QString::number(m_prefs.sdrPort);
    f.address = m_prefs.sdrIpAddress;
    f.watchdog = m_prefs.sdrWatchdog;
    return f;
}

void SdrController::storeSettings(const Fields &f) const
{
    m_prefs.sdrRfGain = numberIn(f.rfGain);
    m_prefs.sdrIfGain = numberIn(f.ifGain);
    m_prefs.sdrPort = TextNumber::leadingInteger(f.port); // read as the port check reads it
    m_prefs.sdrIpAddress = f.address;
    m_prefs.sdrSampleRateIndex = m_selectedRow;
    m_prefs.sdrWatchdog = f.watchdog;
}

bool SdrController::buttonEnabled(SdrButton button) const
{
    return m_enabled[int(button)] && (button != SdrButton::Run || canRun());
}

std::int64_t SdrController::selectedRate() const
{
    return m_selectedRow >= 0 && m_selectedRow < m_rows.size() ? SampleRateTable::wholeHz(m_rows[m_selectedRow]) : 0;
}

bool SdrController::canRun() const
{
    return selectedRate() > 0 && (m_isSdrPlay || m_socket->state() == QAbstractSocket::ConnectedState);
}

void SdrController::stopUnless(Source next)
{
    if (m_running != Source::None && m_running != next)
        stopPressed();
}

bool SdrController::watchdogRunning() const { return m_watchdogTimer->isActive(); }

void SdrController::setButtonEnabled(SdrButton button, bool enabled)
{
    m_enabled[int(button)] = enabled;
    emit textsChanged();
}

void SdrController::setStatusText(const QString &text)
{
    m_status = text;
    emit textsChanged();
}

// ---- connection ----

void SdrController::connectPressed()
{
    // A port the user mistyped must not wrap round to some other port: nothing is
    // connected, and Connect stays available for the corrected port.
    const std::optional<quint16> port = NetworkFields::portIn(m_fields.port);
    if (!port) {
        setStatusText(NetworkFields::portProblem(QString(), m_fields.port));
        return;
    }
    // Connect is offered during a run only once its link was lost: that run ends here, since
    // the new link starts with the network input off the decoder.
    stopUnless(Source::None);
    connectToSdr(*port);
    setButtonEnabled(SdrButton::Connect, false);
    setButtonEnabled(SdrButton::Disconnect, true);
}

bool SdrController::connectToSdr(quint16 port)
{
    // Only the receiver's own datagrams may reach the decoder. A host name is no address to
    // the library; the connected peer's address replaces it once the link is up.
    m_senderIsAddress = m_core.set_udp_sender_address(m_fields.address.trimmed().toUtf8().constData()) == 0;
    const std::int64_t listening = m_core.start_dgps_udp_listening(std::int32_t(port));
    if (listening == BEACONCORE_UDP_SOCKET_OPTION_FAILED) {
        setStatusText(QStringLiteral("setsockopt failed"));
        return false;
    }
    if (listening == BEACONCORE_UDP_BIND_FAILED) {
        setStatusText(QStringLiteral("bind failed"));
        return false;
    }
    m_socket->abort();
    setStatusText(QStringLiteral("Connecting"));
    m_socket->connectToHost(m_fields.address.trimmed(), port);
    setButtonEnabled(SdrButton::Run, true);
    setButtonEnabled(SdrButton::Stop, false);
    return true;
}

void SdrController::didConnect()
{
    m_namedOnThisLink = false;
    m_clockRequested = false;
    if (!m_senderIsAddress) {
        const QHostAddress peer = m_socket->peerAddress();
        bool isV4 = false;
        const quint32 v4 = peer.toIPv4Address(&isV4);
        const QString text = isV4 ? QHostAddress(v4).toString() : peer.toString();
        m_senderIsAddress = m_core.set_udp_sender_address(text.toUtf8().constData()) == 0;
    }
    setStatusText(QStringLiteral("Connected"));
    m_socket->link().requestInterfaceName();
}

void SdrController::setInterfaceName(const QString &name)
{
    // A receiver repeating its name (or flooding it) changes nothing.
    if (m_namedOnThisLink && name == m_linkName)
        return;
    m_namedOnThisLink = true;
    m_linkName = name;
    // A network receiver answered: Run must start its run mode, not an SDRplay stream
    // connected earlier in this window, and that stream stops first.
    stopUnless(Source::Network);
    m_isSdrPlay = false;
    m_interfaceName = name;
    m_interfaceText = QStringLiteral("Interface: ") + name;
    if (!SampleRateTable::isAfeDri(name)) {
        m_rowsWanted = true;
    } else {
        m_rowsWanted = false; // an AFEDRI list waits for the clock
        if (!m_clockRequested) {
            m_clockRequested = true;
            m_socket->link().requestAfeSdiClockFrequency();
        }
    }
    publishSoon();
}

void SdrController::publishSoon()
{
    // A receiver may send names by the thousand, each different from the one before: the
    // window is told once per turn of the event loop, with the last name, and the rate list
    // is built at most once then.
    if (m_publishQueued)
        return;
    m_publishQueued = true;
    QMetaObject::invokeMethod(this, [this] { publishName(); }, Qt::QueuedConnection);
}

void SdrController::publishName()
{
    if (!m_publishQueued)
        return; // SDRplay took over meanwhile and showed its own list
    m_publishQueued = false;
    emit textsChanged();
    if (m_rowsWanted) {
        m_rowsWanted = false;
        createSampleRates();
    }
}

void SdrController::setInterface(const QString &name)
{
    m_interfaceName = name;
    m_interfaceText = QStringLiteral("Interface: ") + name;
    emit textsChanged();
}

void SdrController::setAfeDriClockFrequency(std::uint32_t clockHz)
{
    // An unasked clock repeating the one in use (a receiver flooding it) changes nothing.
    if (!m_clockRequested && std::int64_t(clockHz) == m_socket->link().afeDriClockFrequency)
        return;
    m_clockRequested = false;
    m_socket->link().afeDriClockFrequency = clockHz;
    // No rate can be derived from a clock that could not be read: only the common row is offered.
    m_interfaceText =
        QStringLiteral("Interface: ") + m_interfaceName
        + (clockHz == 0 ? QStringLiteral(", sample clock could not be read")
                        : QLatin1Char(' ') + SampleRateTable::clockMHzText(clockHz) + QStringLiteral(" MHz"));
    m_rowsWanted = true;
    publishSoon();
}

void SdrController::createSampleRates()
{
    showRows(SampleRateTable::rowsFor(m_interfaceName, m_socket->link().afeDriClockFrequency));
}

void SdrController::showRows(const QStringList &rows)
{
    m_rows = rows;
    m_selectedRow = SampleRateTable::rowToSelect(m_prefs.sdrSampleRateIndex, int(rows.size()));
    emit ratesChanged();
    emit textsChanged(); // Run follows the rows
}

void SdrController::disconnectPressed()
{
    dropNetworkLink();
    m_enabled[int(SdrButton::Run)] = false;
    m_enabled[int(SdrButton::Stop)] = false;
    emit textsChanged();
}

void SdrController::dropNetworkLink()
{
    // A receiver streaming over the link is told to stop before the link goes.
    if (m_running == Source::Network)
        stopPressed();
    m_socket->flush(); // what was written (a stop above all) reaches the receiver before the cut
    m_socket->abort();
    m_status = QStringLiteral("Not Connected");
    m_core.stop_dgps_udp_listening();
    m_enabled[int(SdrButton::Connect)] = true;
    m_enabled[int(SdrButton::Disconnect)] = false;
}

// ---- run control ----

void SdrController::runPressed()
{
    // Nothing to run at no rate, or on a link that is not up (a restart whose connect
    // failed presses Run all the same): the buttons keep showing that nothing runs.
    if (!canRun())
        return;
    stopUnless(Source::None);
    // Another source decoding: nothing is sent or retuned, the buttons stay.
    if (!takeDecoder())
        return;
    try {
        startRun();
    } catch (...) {
        endRun(QString()); // a library without the run's functions starts nothing
        throw;
    }
}

void SdrController::startRun()
{
    m_noKeepAlive = true;
    SdrLink &link = m_socket->link();
    const std::int64_t rfGain = numberIn(m_fields.rfGain);
    const std::int64_t rate = selectedRate();
    if (SampleRateTable::isSdr14Family(m_interfaceName)) {
        // The AD6620 load fixes the rate of these models: no rate item.
        link.setAd6620Messages();
        link.setRfGain(rfGain);
        link.setIfGain(numberIn(m_fields.ifGain));
        link.setCenterFrequencySdr14(kCentreFrequencyHz);
        link.sdrSampleRate = rate;
    } else {
        link.setFilterMode(0);
        link.setRfGain(rfGain);
        link.setCenterFrequency(kCentreFrequencyHz);
        link.setSampleRate(rate);
    }
    if (SampleRateTable::isAfeDri(m_interfaceName))
        link.setRfGain(rfGain);
    m_core.setDemodObjects(std::int32_t(m_prefs.halfKHzChannels), double(link.sdrCenterFrequency),
                           double(link.sdrSampleRate));
    if (m_isSdrPlay) {
        // The SDRplay stream needs no keep-alive; it stays off until Stop.
        const std::int64_t started = m_core.start_sdrplay_receive(0);
        if (started != BEACONCORE_SDRPLAY_DONE) {
            // Nothing streams: nothing is held, and Run stays to try again.
            m_noKeepAlive = false;
            const QString why = QStringLiteral("SDRplay did not start: ") + sdrPlayResultText(started);
            endRun(QStringLiteral("Run ended: ") + why);
            if (m_nextRestartStep == RestartStep::Idle && m_prompts)
                m_prompts->message(QStringLiteral("The SDRplay stream could not be started: ") + sdrPlayResultText(started)
                                   + QStringLiteral(" (result ") + QString::number(started) + QStringLiteral(")."));
            return;
        }
        m_running = Source::SdrPlay;
    } else {
        // The receiver's datagrams reach the decoder only now that this run holds it.
        m_core.set_udp_decoding(1);
        link.startRunMode();
        m_noKeepAlive = false;
        m_running = Source::Network;
    }
    m_enabled[int(SdrButton::Run)] = false;
    m_enabled[int(SdrButton::Stop)] = true;
    // Why the last run ended is no longer news once a new one runs.
    if (m_watchdogText.startsWith(QLatin1String("Run ended: ")))
        m_watchdogText.clear();
    emit textsChanged();
}

void SdrController::stopPressed() { stopRun(QString()); }

void SdrController::stopRun(const QString &why)
{
    const bool wasNetwork = m_running == Source::Network;
    m_running = Source::None;
    m_noKeepAlive = true;
    m_socket->link().stopRunMode();
    m_noKeepAlive = false;
    m_enabled[int(SdrButton::Run)] = true;
    m_enabled[int(SdrButton::Stop)] = false;
    if (wasNetwork)
        m_core.set_udp_decoding(0);
    emit textsChanged();
    // A recording or the relay decoding meanwhile is not this window's to end.
    if (!decoderHeldElsewhere())
        m_core.stop_demod_tasks();
    // A restart keeps the decoder from its Stop to its Run.
    if (m_nextRestartStep == RestartStep::Idle)
        endRun(why);
}

void SdrController::linkLost()
{
    // With the watchdog on, its restart takes the run up and ends it if it cannot run again.
    if (m_running != Source::Network || watchdogRunning())
        return;
    stopRun(QStringLiteral("Run ended: the receiver's link was lost"));
    // No link, nothing to run: only Connect, as the link left it.
    m_enabled[int(SdrButton::Run)] = false;
    emit textsChanged();
}

void SdrController::rfGainPressed() { m_socket->link().setRfGain(numberIn(m_fields.rfGain)); }

void SdrController::ifGainPressed() { m_socket->link().setIfGain(numberIn(m_fields.ifGain)); }

void SdrController::keepAliveTick()
{
    if (!m_noKeepAlive && m_socket->state() == QAbstractSocket::ConnectedState)
        m_socket->link().sendAck();
}

// ---- readouts ----

void SdrController::readoutTick()
{
    // The library's readouts are the decoder's, whoever fed it last (a recording, say): the
    // window shows them only while its own source runs, and nothing otherwise.
    if (m_running != Source::None) {
        m_maxValue = QStringLiteral("Maximum I/Q Value: ") + QString::number(m_core.readMaxVal());
        // The spectrum is fetched here, not when painting: a hidden window still feeds the watchdog.
        m_core.get_dgps_spectrum(m_spectrum.data());
    } else {
        m_maxValue = QStringLiteral("Maximum I/Q Value: 0");
        m_spectrum.fill(0);
    }
    if (m_isSdrPlay) {
        const std::int64_t gRdB = m_core.SdrPlay_get_gRdB();
        m_sdrPlayStatus = QStringLiteral("SDRPlay gRdB: ") + QString::number(gRdB) + QStringLiteral("   lnaGRdB: ");
        m_sdrPlayStatus += QString::number(m_core.SdrPlay_get_lnaGRdB());
    } else {
        m_sdrPlayStatus.clear();
    }
    emit textsChanged();
    emit spectrumUpdated();
}

// ---- watchdog, restart, auto-save ----

void SdrController::setWatchdogEnabled(bool on)
{
    if (on)
        m_watchdogTimer->start();
    else
        m_watchdogTimer->stop();
}

void SdrController::setWatchdogText(const QString &text)
{
    m_watchdogText = text;
    emit textsChanged();
}

void SdrController::watchdogTick()
{
    if (!m_watchdog.check(m_spectrum))
        return;
    setWatchdogText(QStringLiteral("Watchdog tripped"));
    restartPressed();
    qCInfo(lcSdr).noquote() << DateTimeText::longDateAndTime(QDateTime::currentDateTime())
                                   + QStringLiteral(" Watchdog tripped");
}

void SdrController::restartPressed()
{
    // A press while a restart is under way starts it again from Stop.
    m_nextRestartStep = RestartStep::Stop;
    m_restartTimer->start();
}

void SdrController::restartTick()
{
    // The label first, then the press; the step advances once the press has run.
    switch (m_nextRestartStep) {
    case RestartStep::Idle: break; // the timer keeps ticking after a restart: nothing to do
    case RestartStep::Stop:
        setWatchdogText(QStringLiteral("Stop SDR"));
        // The restart brings back the source that was running (or chosen), whatever answers
        // at the address still in the fields.
        m_restartSource = m_running != Source::None ? m_running : m_isSdrPlay ? Source::SdrPlay : Source::Network;
        stopPressed();
        m_nextRestartStep = RestartStep::Disconnect;
        break;
    case RestartStep::Disconnect:
        setWatchdogText(QStringLiteral("Disconnect SDR"));
        disconnectPressed();
        m_nextRestartStep = RestartStep::Connect;
        break;
    case RestartStep::Connect:
        setWatchdogText(QStringLiteral("Connect SDR"));
        if (m_restartSource == Source::SdrPlay)
            connectSdrPlayPressed();
        else
            connectPressed();
        m_nextRestartStep = RestartStep::SelectFirstRate;
        break;
    case RestartStep::SelectFirstRate:
        setWatchdogText(QStringLiteral("Set Sample Rate"));
        m_selectedRow = m_rows.isEmpty() ? -1 : 0;
        emit ratesChanged();
        m_nextRestartStep = RestartStep::Run;
        break;
    case RestartStep::Run:
        setWatchdogText(QStringLiteral("Run SDR"));
        runPressed();
        m_nextRestartStep = RestartStep::Idle;
        if (m_running == Source::None && m_decoderHold)
            endRun(QStringLiteral("Run ended: the restart could not run again"));
        break;
    }
}

void SdrController::autoSaveTick()
{
    if (m_autoSave)
        m_autoSave();
}

// ---- SDRplay ----

void SdrController::connectSdrPlayPressed()
{
    stopUnless(Source::None); // the device is asked again: whatever runs stops first
    // SDRplay becomes the window's source: a network link left open would take the
    // run's control items and retune that receiver, so it is closed.
    if (m_socket->state() != QAbstractSocket::UnconnectedState)
        dropNetworkLink();
    std::array<char, kDeviceBlockBytes> info{};
    std::array<char, kDeviceBlockBytes> name{};
    m_core.GetSdrPlayDevice(info.data(), name.data());
    m_isSdrPlay = true;
    m_publishQueued = false; // a network name still to be shown is SDRplay's now
    m_rowsWanted = false;
    name.back() = '\0';
    setInterface(QString::fromUtf8(name.data()));
    showRows(SampleRateTable::sdrPlayRows());
    const std::int64_t selected = m_core.start_dgps_sdrplay_listening(1);
    if (selected != BEACONCORE_SDRPLAY_DONE)
        m_status = QStringLiteral("SDRplay: ") + sdrPlayResultText(selected);
    m_enabled[int(SdrButton::Run)] = true;
    m_enabled[int(SdrButton::Stop)] = false;
    emit textsChanged();
}

void SdrController::sdrPlayReInitPressed(const QString &grMode, const QString &lna, const QString &gr)
{
    m_reInitText = sdrPlayResultText(m_core.SdrPlayReInit(numberIn(grMode), numberIn(lna), numberIn(gr)));
    emit textsChanged();
}

void SdrController::sdrPlaySetAgcPressed(const QString &agc, const QString &setPoint, const QString &lna)
{
    m_agcText = sdrPlayResultText(m_core.SdrPlaySetAgc(numberIn(agc), numberIn(setPoint), numberIn(lna)));
    emit textsChanged();
}
