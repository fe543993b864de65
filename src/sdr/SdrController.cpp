#include "sdr/SdrController.h"

#include "engine/BeaconCore.h"
#include "model/DateTimeText.h"
#include "model/IqDecoderHolder.h"
#include "model/PreferencesRecord.h"
#include "model/Prompts.h"
#include "model/TextNumber.h"
#include "sdr/SampleRateTable.h"
#include "sdr/SdrSocket.h"
#include "ui/NetworkFields.h"

#include <QHostAddress>
#include <QLoggingCategory>
#include <QTimer>

#include <array>
#include <optional>

// Silent below Warning, as every category of the program, unless asked for: the watchdog's
// trips at info (QT_LOGGING_RULES="mdgps.sdr.info=true"), every event of the input's state
// machine at debug ("mdgps.sdr.debug=true").
Q_LOGGING_CATEGORY(lcSdr, "mdgps.sdr", QtWarningMsg)

using SdrRun::EffectKind;
using SdrRun::EventKind;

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

// A result of SdrPlayReInit, SdrPlaySetAgc or start_sdrplay_receive as the window shows
// it: in words when beaconcore.h names it, else the number.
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

IqDecoderHolder::Source holdKind(SdrRun::Source source)
{
    switch (source) {
    case SdrRun::Source::Network: return IqDecoderHolder::Source::SdrNetwork;
    case SdrRun::Source::SdrPlay: return IqDecoderHolder::Source::SdrPlay;
    case SdrRun::Source::None: break;
    }
    return IqDecoderHolder::Source::None;
}

QString stepText(SdrRun::Step step)
{
    switch (step) {
    case SdrRun::Step::Stop: return QStringLiteral("Stop SDR");
    case SdrRun::Step::Disconnect: return QStringLiteral("Disconnect SDR");
    case SdrRun::Step::Connect: return QStringLiteral("Connect SDR");
    case SdrRun::Step::SelectFirstRate: return QStringLiteral("Set Sample Rate");
    case SdrRun::Step::Run: return QStringLiteral("Run SDR");
    }
    return QString();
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

// Quit ends the run before the program goes (quit()); a controller destroyed with a run
// (a test's) gives its Hold back as its members go.
SdrController::~SdrController() = default;

void SdrController::setPeriods(const Periods &periods)
{
    m_keepAliveTimer->setInterval(periods.keepAliveMs);
    m_readoutTimer->setInterval(periods.readoutMs);
    m_autoSaveTimer->setInterval(periods.autoSaveMs);
    m_restartTimer->setInterval(periods.restartStepMs);
    m_watchdogTimer->setInterval(periods.watchdogMs);
}

void SdrController::setDecoderHolder(IqDecoderHolder *decoder, Prompts *prompts)
{
    m_decoder = decoder;
    m_prompts = prompts;
}

// ---- the one way the state changes ----

void SdrController::dispatch(const SdrRun::Event &event)
{
    try {
        m_events.run(event, [this](const SdrRun::Event &next) { process(next); });
    } catch (...) {
        emit textsChanged(); // the state has settled; the error goes on to be reported
        throw;
    }
    emit textsChanged();
}

void SdrController::process(const SdrRun::Event &event)
{
    const SdrRun::State before = m_state;
    const SdrRun::Transition t = SdrRun::next(m_state, event);
    m_state = t.state;
    qCDebug(lcSdr, "event %d: phase %d, hold %d, link %d, step %d, ended %d", int(event.kind), int(m_state.phase),
            int(m_state.hold), int(m_state.link), int(m_state.step), int(m_state.lastEnd));
    // A run's Hold that goes (it ended, waits for the watchdog, or gave way to the other
    // source's run): its decodes are saved once its stream's end has been decoded.
    const bool runEnded = before.hold != Source::None && m_state.hold != before.hold;
    takeHoldIfWanted();
    try {
        for (const SdrRun::Effect &effect : t.effects)
            perform(effect);
    } catch (...) {
        syncTimers();
        giveBackHoldIfDone();
        if (runEnded && m_autoSave)
            m_autoSave();
        throw;
    }
    syncTimers();
    giveBackHoldIfDone();
    if (runEnded && m_autoSave)
        m_autoSave();
}

void SdrController::takeHoldIfWanted()
{
    if (!m_decoder || m_state.hold == Source::None)
        return;
    const IqDecoderHolder::Source kind = holdKind(m_state.hold);
    if (m_hold && m_hold.source() == kind)
        return;
    m_hold.reset();
    m_hold = m_decoder->acquire(kind);
}

void SdrController::giveBackHoldIfDone()
{
    if (m_state.hold != Source::None || !m_hold)
        return;
    m_hold.reset();
}

void SdrController::syncTimers()
{
    const bool watching = m_state.watchdog && !m_state.quit;
    if (watching && !m_watchdogTimer->isActive())
        m_watchdogTimer->start();
    else if (!watching && m_watchdogTimer->isActive())
        m_watchdogTimer->stop();
    if (m_state.quit) {
        // Nothing to keep alive, read out or save once the program quits.
        m_keepAliveTimer->stop();
        m_readoutTimer->stop();
        m_autoSaveTimer->stop();
    }
    if (m_state.phase != SdrRun::Phase::Restarting)
        m_restartTimer->stop();
    else if (!m_restartTimer->isActive())
        m_restartTimer->start();
}

SdrRun::Event SdrController::withInputs(SdrRun::EventKind kind) const
{
    SdrRun::Event e;
    e.kind = kind;
    e.rateChosen = selectedRate() > 0;
    e.decoderFree = decoderFree();
    return e;
}

bool SdrController::decoderFree() const
{
    return !m_decoder || m_decoder->isFree() || m_decoder->isHeldBy(m_hold);
}

bool SdrController::decoderHeldElsewhere() const { return !decoderFree(); }

void SdrController::perform(const SdrRun::Effect &effect)
{
    switch (effect.kind) {
    case EffectKind::StartStream: startStream(effect); break;
    case EffectKind::StopStream: stopStream(effect); break;
    case EffectKind::OpenLink: openLink(); break;
    case EffectKind::CloseLink: closeLink(); break;
    case EffectKind::StopListening: m_core.stop_dgps_udp_listening(); break;
    case EffectKind::SelectSdrPlay: selectSdrPlay(); break;
    case EffectKind::ForgetReceiver: forgetReceiver(); break;
    case EffectKind::ForgetSdrPlay: forgetNameAndRates(); break;
    case EffectKind::SelectFirstRate:
        m_selectedRow = m_rows.isEmpty() ? -1 : 0;
        emit ratesChanged();
        break;
    case EffectKind::RestartTimer: m_restartTimer->start(); break;
    case EffectKind::StepLabel: setWatchdogText(stepText(effect.step)); break;
    case EffectKind::TrippedLabel:
        setWatchdogText(QStringLiteral("Watchdog tripped"));
        qCInfo(lcSdr).noquote() << DateTimeText::longDateAndTime(QDateTime::currentDateTime())
                                       + QStringLiteral(" Watchdog tripped");
        break;
    case EffectKind::EndTime: m_endedAt = QDateTime::currentDateTime(); break;
    case EffectKind::EndLabel: setWatchdogText(endText()); break;
    case EffectKind::ClearLabel: setWatchdogText(QString()); break;
    case EffectKind::NextCheckLabel: setWatchdogText(nextCheckText()); break;
    case EffectKind::Refused:
        if (!m_decoder)
            break;
        // A restart runs unattended: no message box waits there for a listener.
        if (effect.unattended)
            setWatchdogText(QStringLiteral("Run refused: ") + m_decoder->holderName() + QStringLiteral(" is decoding"));
        else if (m_prompts)
            m_prompts->message(m_decoder->refusal());
        break;
    case EffectKind::SdrPlayMessage:
        if (m_prompts)
            m_prompts->message(QStringLiteral("The SDRplay stream could not be started: ")
                               + sdrPlayResultText(m_state.endResult) + QStringLiteral(" (result ")
                               + QString::number(m_state.endResult) + QStringLiteral(")."));
        break;
    }
}

QString SdrController::endText() const
{
    return watchdogEndText(m_state, m_endedAt, QDate::currentDate());
}

QString SdrController::watchdogEndText(const SdrRun::State &state, const QDateTime &at, const QDate &today)
{
    // Two short lines in the window's corner: the reason in a few words, the time in its
    // short form, and whether the watchdog still takes the run up.
    const QString when = at.isValid() ? QStringLiteral(" (") + DateTimeText::shortWhen(at, today) + QLatin1Char(')')
                                      : QString();
    if (state.phase == SdrRun::Phase::LinkLost)
        return QStringLiteral("Link lost") + when + QStringLiteral("; watchdog restarts");
    QString why;
    switch (state.lastEnd) {
    case SdrRun::Ending::None: return QString();
    case SdrRun::Ending::LinkLost: why = QStringLiteral("link lost"); break;
    case SdrRun::Ending::RestartFailed: why = QStringLiteral("restart failed"); break;
    case SdrRun::Ending::SdrPlayFailed: why = QStringLiteral("SDRplay: ") + sdrPlayResultText(state.endResult); break;
    }
    if (state.phase == SdrRun::Phase::Waiting) {
        if (state.lastEnd == SdrRun::Ending::SdrPlayFailed)
            return QStringLiteral("Restart failed, ") + why + when;
        return QStringLiteral("Restart failed") + when + QStringLiteral("; watchdog retries");
    }
    return QStringLiteral("Run ended: ") + why + when;
}

QString SdrController::nextCheckText()
{
    // Short enough for the label's two lines: the user learns what happens and how to end it.
    return QStringLiteral("Next check starts the run. To end logging, untick Watchdog.");
}

// ---- the effects ----

void SdrController::startStream(const SdrRun::Effect &effect)
{
    // Why the last run ended is no longer news once a new one runs.
    if (m_watchdogText.startsWith(QLatin1String("Run ended: ")))
        m_watchdogText.clear();
    try {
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
        if (effect.source == Source::SdrPlay) {
            // The SDRplay stream needs no keep-alive; it stays off until Stop.
            const std::int64_t started = m_core.start_sdrplay_receive(0);
            if (started != BEACONCORE_SDRPLAY_DONE) {
                SdrRun::Event failed;
                failed.kind = EventKind::StartFailed;
                failed.result = started;
                failed.unattended = effect.unattended;
                dispatch(failed);
            }
            return;
        }
        // The receiver's datagrams reach the decoder only now that this run holds it.
        m_core.set_udp_decoding(1);
        link.startRunMode();
    } catch (...) {
        // A library without the run's functions starts nothing: the run ends as a Stop
        // would, and the error goes on to be reported.
        dispatch(withInputs(EventKind::Stop));
        throw;
    }
}

void SdrController::stopStream(const SdrRun::Effect &effect)
{
    if (effect.sendStopItem)
        m_socket->link().stopRunMode();
    if (effect.source == Source::Network)
        m_core.set_udp_decoding(0);
    // A recording or the relay decoding meanwhile is not this input's to end; the SDRplay
    // stream ends here with the demodulation.
    if (!decoderHeldElsewhere())
        m_core.stop_demod_tasks();
    m_maxValue = QStringLiteral("Maximum I/Q Value: 0");
    m_spectrum.fill(0);
    emit spectrumUpdated();
}

void SdrController::openLink()
{
    // A port the user mistyped must not wrap round to some other port.
    const std::optional<quint16> port = NetworkFields::portIn(m_fields.port);
    SdrRun::Event failed;
    failed.kind = EventKind::LinkFailed;
    if (!port) {
        setStatusText(NetworkFields::portProblem(QString(), m_fields.port));
        dispatch(failed);
        return;
    }
    // Only the receiver's own datagrams may reach the decoder. A host name is no address to
    // the library; the connected peer's address replaces it once the link is up.
    m_senderIsAddress = m_core.set_udp_sender_address(m_fields.address.trimmed().toUtf8().constData()) == 0;
    const std::int64_t listening = m_core.start_dgps_udp_listening(std::int32_t(*port));
    if (listening == BEACONCORE_UDP_SOCKET_OPTION_FAILED || listening == BEACONCORE_UDP_BIND_FAILED) {
        setStatusText(listening == BEACONCORE_UDP_BIND_FAILED ? QStringLiteral("bind failed")
                                                                : QStringLiteral("setsockopt failed"));
        dispatch(failed);
        return;
    }
    m_socket->abort();
    m_namedOnThisLink = false;
    m_clockRequested = false;
    setStatusText(QStringLiteral("Connecting"));
    m_socket->connectToHost(m_fields.address.trimmed(), *port);
}

void SdrController::closeLink()
{
    m_socket->flush(); // what was written (a stop above all) reaches the receiver before the cut
    m_socket->abort();
    m_status = QStringLiteral("Not Connected");
    m_core.stop_dgps_udp_listening();
}

void SdrController::selectSdrPlay()
{
    std::array<char, kDeviceBlockBytes> info{};
    std::array<char, kDeviceBlockBytes> name{};
    m_core.GetSdrPlayDevice(info.data(), name.data());
    m_publishQueued = false; // a network name still to be shown is SDRplay's now
    m_rowsWanted = false;
    name.back() = '\0';
    setInterface(QString::fromUtf8(name.data()));
    showRows(SampleRateTable::sdrPlayRows());
    const std::int64_t selected = m_core.start_dgps_sdrplay_listening(1);
    if (selected != BEACONCORE_SDRPLAY_DONE)
        m_status = QStringLiteral("SDRplay: ") + sdrPlayResultText(selected);
}

void SdrController::forgetReceiver()
{
    // The next window starts as a first one would, but for why the last run ended: no
    // status, readout, restart step or SDRplay result of this one stays.
    m_status = QStringLiteral("Not Connected");
    m_maxValue = QStringLiteral("Untitled");
    m_sdrPlayStatus = QStringLiteral("-");
    m_watchdogText = m_state.lastEnd != SdrRun::Ending::None ? endText() : QStringLiteral("Untitled");
    m_reInitText = QStringLiteral("Untitled");
    m_agcText = QStringLiteral("Untitled");
    m_publishQueued = false;
    m_rowsWanted = false;
    m_namedOnThisLink = false;
    m_clockRequested = false;
    m_socket->link().afeDriClockFrequency = 0;
    m_spectrum.fill(0);
    m_watchdog = SdrWatchdog();
    forgetNameAndRates();
    emit textsChanged();
}

void SdrController::forgetNameAndRates()
{
    // After Connect SDRPlay and then Connect: the network receiver names itself and brings its
    // own rates once its link is up; until then nothing in the window is SDRplay's.
    m_interfaceName.clear();
    m_interfaceText = QStringLiteral("Interface: UNKNOWN");
    m_rows.clear();
    m_selectedRow = -1;
    emit ratesChanged();
}

// ---- settings ----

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

// ---- what the window shows ----

bool SdrController::buttonEnabled(SdrButton button) const
{
    const SdrRun::Buttons b = SdrRun::buttonsFor(m_state, selectedRate() > 0);
    switch (button) {
    case SdrButton::Connect: return b.connect;
    case SdrButton::Disconnect: return b.disconnect;
    case SdrButton::Run: return b.run;
    case SdrButton::Stop: return b.stop;
    }
    return false;
}

std::int64_t SdrController::selectedRate() const
{
    return m_selectedRow >= 0 && m_selectedRow < m_rows.size() ? SampleRateTable::wholeHz(m_rows[m_selectedRow]) : 0;
}

bool SdrController::canRun() const { return SdrRun::canRun(m_state, selectedRate() > 0); }

int SdrController::restartState() const
{
    if (m_state.phase != SdrRun::Phase::Restarting)
        return 0;
    return 1 + int(m_state.step);
}

bool SdrController::watchdogRunning() const { return m_watchdogTimer->isActive(); }

void SdrController::setStatusText(const QString &text)
{
    m_status = text;
    emit textsChanged();
}

void SdrController::setWatchdogText(const QString &text)
{
    m_watchdogText = text;
    emit textsChanged();
}

// ---- buttons ----

void SdrController::connectPressed()
{
    // A port the user mistyped must not wrap round to some other port: nothing is
    // connected, and Connect stays available for the corrected port.
    if (!NetworkFields::portIn(m_fields.port)) {
        setStatusText(NetworkFields::portProblem(QString(), m_fields.port));
        return;
    }
    dispatch(withInputs(EventKind::Connect));
}

void SdrController::disconnectPressed() { dispatch(withInputs(EventKind::Disconnect)); }

void SdrController::runPressed() { dispatch(withInputs(EventKind::Run)); }

void SdrController::stopPressed() { dispatch(withInputs(EventKind::Stop)); }

void SdrController::restartPressed() { dispatch(withInputs(EventKind::Restart)); }

void SdrController::connectSdrPlayPressed() { dispatch(withInputs(EventKind::ConnectSdrPlay)); }

void SdrController::setWatchdogEnabled(bool on)
{
    SdrRun::Event e = withInputs(EventKind::WatchdogBox);
    e.on = on;
    dispatch(e);
}

void SdrController::rfGainPressed() { m_socket->link().setRfGain(numberIn(m_fields.rfGain)); }

void SdrController::ifGainPressed() { m_socket->link().setIfGain(numberIn(m_fields.ifGain)); }

void SdrController::windowOpened() { m_shown = true; }

void SdrController::windowClosed()
{
    m_shown = false;
    dispatch(withInputs(EventKind::WindowClosed));
}

bool SdrController::quit()
{
    const bool hadRun = hasRun();
    dispatch(withInputs(EventKind::Quit));
    return hadRun;
}

// ---- the link's events ----

void SdrController::didConnect()
{
    if (!m_senderIsAddress) {
        const QHostAddress peer = m_socket->peerAddress();
        bool isV4 = false;
        const quint32 v4 = peer.toIPv4Address(&isV4);
        const QString text = isV4 ? QHostAddress(v4).toString() : peer.toString();
        m_senderIsAddress = m_core.set_udp_sender_address(text.toUtf8().constData()) == 0;
    }
    m_namedOnThisLink = false;
    m_clockRequested = false;
    m_status = QStringLiteral("Connected");
    dispatch(withInputs(EventKind::LinkUp));
    m_socket->link().requestInterfaceName();
}

void SdrController::linkLost() { dispatch(withInputs(EventKind::LinkLost)); }

void SdrController::setInterfaceName(const QString &name)
{
    // A receiver repeating its name (or flooding it) changes nothing.
    if (m_namedOnThisLink && name == m_linkName)
        return;
    m_namedOnThisLink = true;
    m_linkName = name;
    dispatch(withInputs(EventKind::Named));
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

// ---- timers ----

void SdrController::keepAliveTick()
{
    if (!keepAliveSuppressed() && m_socket->state() == QAbstractSocket::ConnectedState)
        m_socket->link().sendAck();
}

void SdrController::readoutTick()
{
    // The library's readouts are the decoder's, whoever fed it last (a recording, say, or
    // this run before its receiver went away): they show only while this input's own
    // source delivers, and nothing otherwise.
    if (SdrRun::isReceiving(m_state)) {
        m_maxValue = QStringLiteral("Maximum I/Q Value: ") + QString::number(m_core.readMaxVal());
        // The spectrum is fetched here, not when painting: a hidden window still feeds the watchdog.
        m_core.get_dgps_spectrum(m_spectrum.data());
    } else {
        m_maxValue = QStringLiteral("Maximum I/Q Value: 0");
        m_spectrum.fill(0);
    }
    if (m_state.sdrPlayChosen) {
        const std::int64_t gRdB = m_core.SdrPlay_get_gRdB();
        m_sdrPlayStatus = QStringLiteral("SDRPlay gRdB: ") + QString::number(gRdB) + QStringLiteral("   lnaGRdB: ");
        m_sdrPlayStatus += QString::number(m_core.SdrPlay_get_lnaGRdB());
    } else {
        m_sdrPlayStatus.clear();
    }
    emit textsChanged();
    emit spectrumUpdated();
}

void SdrController::autoSaveTick()
{
    // While a window shows the input, whatever its state; without one, while a run goes on.
    if (m_autoSave && (m_shown || hasRun()))
        m_autoSave();
}

void SdrController::restartTick() { dispatch(withInputs(EventKind::RestartTick)); }

void SdrController::watchdogTick()
{
    if (!m_watchdog.check(m_spectrum))
        return;
    dispatch(withInputs(EventKind::WatchdogTrip));
}

// ---- SDRplay gains ----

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
