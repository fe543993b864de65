#pragma once
// SdrController: the SDR Interface's input (a network ASCP receiver or the SDRplay device)
// and everything its window does, without a widget. It owns the ASCP control socket and the
// five timers (keep-alive 3 s, readout 100 ms, auto-save 6 s, restart sequence 2 s, watchdog
// 30 s) and runs the connection sequence, the rate list, Run/Stop and the gains, the spectrum
// and level readouts, the watchdog with its restart sequence, the auto-save and the SDRplay
// controls. It talks to the decoder only through the BeaconCore binding and to the settings
// only through the PreferencesRecord it is given.
//
// The life of a run is one value, SdrRun::State, and every event that can change it (the
// buttons, the socket's events, the watchdog and restart ticks, the Watchdog box, an SDRplay
// start that failed, a window closing, Quit) goes through dispatch(), the one place that
// calls SdrRun::next, carries out its effects in order and takes or gives back the run's Hold
// on the session's I/Q decoder. A run holds one Hold of its own source's kind; Run is refused
// with a message naming the holder while a recording or the relay decodes. Only the run's
// source feeds the decoder: the network input's datagrams reach it from Run to the run's end
// and are dropped otherwise. Whenever a run's Hold goes (the run ended however it ended, or
// waits for the watchdog's next trip) the decoder has finished its stream, and the auto-save
// is asked for, so no decode of it waits for a timer that may never come. While a run waits
// for the watchdog, or when it ended by itself, the watchdog label says why and when, until a
// new run starts. While the watchdog is armed with no run (Stop pressed with the box ticked,
// say), the label says that its next check starts the run and that unticking ends logging.
//
// A receiver that repeats its name changes nothing, and asks for the AFEDRI clock only while
// no clock request is waiting for its reply; names that keep changing are shown once per turn
// of the event loop, the last one, with its rate list.
//
// The program creates one (LiveRuns, in the app layer) at start and keeps it until Quit,
// which ends its run through quit(). The SDR Interface window is a view: it mirrors its entry
// fields into the controller (set*Text, setSelectedRow), shows what it publishes (texts and
// buttons after textsChanged(), rows after ratesChanged(), the spectrum after
// spectrumUpdated()) and says when it opens and closes (windowOpened, windowClosed). A window
// that closes while a run exists (running, lost, restarting or waiting for the watchdog)
// changes nothing: the run, its keep-alive, watchdog and auto-save go on and the next window
// shows them, its Watchdog box as the input has it; one that closes with no run drops the
// link and disarms the watchdog, and the next window starts as a first one would. Tests make
// their own controllers. UI thread only.

#include "model/EventsInOrder.h"
#include "model/IqDecoderHolder.h"
#include "sdr/SdrLink.h"
#include "sdr/SdrRun.h"
#include "sdr/SdrWatchdog.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>

class BeaconCore;
class Prompts;
class QTimer;
class SdrSocket;
struct PreferencesRecord;

// Periods of the SDR Interface's timers in ms; tests shorten them.
struct SdrTimerPeriods {
    int keepAliveMs = 3000;
    int readoutMs = 100;
    int autoSaveMs = 6000;
    int restartStepMs = 2000;
    int watchdogMs = 30000;
};

class SdrController : public QObject, private SdrLinkListener {
    Q_OBJECT
public:
    using Periods = SdrTimerPeriods;
    using Source = SdrRun::Source;
    // The tuning frequency of every Run, Hz.
    static constexpr std::int64_t kCentreFrequencyHz = 305000;

    // autoSave: asks for the program's auto-save of the decodes (AppContext's AutoSave; the
    // decodes decide whether anything is written).
    SdrController(BeaconCore &core, PreferencesRecord &prefs, std::function<void()> autoSave, QObject *parent = nullptr,
                  Periods periods = Periods());
    ~SdrController() override;

    // New timer periods (tests); the running timers keep running.
    void setPeriods(const Periods &periods);

    // Entry fields, as the user typed them.
    struct Fields {
        QString address;
        QString port;
        QString rfGain;
        QString ifGain;
        bool watchdog = false;
    };
    // The session's holder of the I/Q decoder, and the prompts that show a refused Run; without
    // them (nullptr) Run takes no decoder and is never refused.
    void setDecoderHolder(IqDecoderHolder *decoder, Prompts *prompts);

    // The fields a window opens with, from the settings.
    Fields openingFields() const;
    // Stores the fields and the selected rate row into the settings (window closing).
    void storeSettings(const Fields &fields) const;

    void setAddressText(const QString &text) { m_fields.address = text; }
    void setPortText(const QString &text) { m_fields.port = text; }
    void setRfGainText(const QString &text) { m_fields.rfGain = text; }
    void setIfGainText(const QString &text) { m_fields.ifGain = text; }
    void setSelectedRow(int row) { m_selectedRow = row; }

    // Button handlers.
    void connectPressed();
    void disconnectPressed();
    void runPressed();
    void stopPressed();
    void rfGainPressed();
    void ifGainPressed();
    void restartPressed();
    void setWatchdogEnabled(bool on);
    void connectSdrPlayPressed();
    // SDRplay gains from the three fields, left to right; the result shows in
    // reInitText()/agcText(), in words ("Done", "No device", "Out of range").
    void sdrPlayReInitPressed(const QString &grMode, const QString &lna, const QString &gr);
    void sdrPlaySetAgcPressed(const QString &agc, const QString &setPoint, const QString &lna);

    // A window shows this input from now on / no longer.
    void windowOpened();
    void windowClosed();
    bool shownInWindow() const { return m_shown; }
    // The program quits: whatever runs ends (stop item, stream stopped, decoding off), the
    // link closes and the listening stops. Returns whether a run existed.
    bool quit();

    // Timer ticks (the timers call them; tests may too, with the timers' periods out of the way).
    void keepAliveTick();
    void readoutTick();
    void autoSaveTick();
    void restartTick();
    void watchdogTick();

    // What the window shows.
    QString statusText() const { return m_status; }
    QString interfaceText() const { return m_interfaceText; }
    QString maxValueText() const { return m_maxValue; }
    QString sdrPlayStatusText() const { return m_sdrPlayStatus; }
    QString watchdogText() const { return m_watchdogText; }
    QString reInitText() const { return m_reInitText; }
    QString agcText() const { return m_agcText; }
    // The buttons as the state has them (SdrRun::buttonsFor).
    bool buttonEnabled(SdrButton button) const;
    // A rate row is selected, and its source can run: the SDRplay device, or a network
    // receiver whose control link is connected.
    bool canRun() const;
    QStringList rateRows() const { return m_rows; }
    int selectedRow() const { return m_selectedRow; }
    const SdrWatchdog::Spectrum &spectrum() const { return m_spectrum; }

    // State behind the texts.
    const SdrRun::State &state() const { return m_state; }
    QString interfaceName() const { return m_interfaceName; }
    bool isSdrPlay() const { return m_state.sdrPlayChosen; }
    // The source whose stream is on.
    Source running() const { return m_state.streamOn ? m_state.source : Source::None; }
    // An SDRplay stream needs no keep-alive: none goes to a receiver while one is on.
    bool keepAliveSuppressed() const { return m_state.streamOn && m_state.source == Source::SdrPlay; }
    // The step the next restart tick takes, as its place in the sequence: 0 idle, 1 Stop .. 5 Run.
    int restartState() const;
    bool watchdogRunning() const;
    // Whether a run exists: a source runs, waits for the watchdog, or a restart is under way.
    bool hasRun() const { return SdrRun::hasRun(m_state); }
    // Whether the input is busy without a window: a run exists or the watchdog still watches.
    bool isLive() const { return hasRun() || m_state.watchdog; }
    // When the last run failed: its link was lost, its restart could not run, it ended by
    // itself (invalid while none did).
    QDateTime endedAt() const { return m_endedAt; }
    SdrSocket &socket() { return *m_socket; }

    // The watchdog label's text for a run that waits for the watchdog (lost link, failed
    // restart) or ended by itself, with the time it failed in the short form; empty when the
    // user ended it.
    static QString watchdogEndText(const SdrRun::State &state, const QDateTime &at, const QDate &today);

signals:
    void textsChanged();
    void ratesChanged();
    void spectrumUpdated();

private:
    // The watchdog label's text while the watchdog is armed with no run: its next check
    // starts the run, and how to end logging.
    static QString nextCheckText();

    // SdrLinkListener: the link's events.
    void didConnect() override;
    void setInterfaceName(const QString &name) override;
    void setAfeDriClockFrequency(std::uint32_t clockHz) override;
    void setStatusText(const QString &text) override;
    void linkLost() override;

    // Every event goes through here; events raised while one is handled wait their turn.
    void dispatch(const SdrRun::Event &event);
    void process(const SdrRun::Event &event);
    void perform(const SdrRun::Effect &effect);
    // The run's Hold as the state has it: taken before the effects, given back after them.
    void takeHoldIfWanted();
    void giveBackHoldIfDone();
    void syncTimers();
    SdrRun::Event withInputs(SdrRun::EventKind kind) const;
    // Whether the I/Q decoder is free or this run's.
    bool decoderFree() const;
    // Whether a source other than this input holds the decoder.
    bool decoderHeldElsewhere() const;

    void startStream(const SdrRun::Effect &effect);
    void stopStream(const SdrRun::Effect &effect);
    void openLink();
    void closeLink();
    void selectSdrPlay();
    void forgetReceiver();
    // The interface's name and the rate list go (no row selected).
    void forgetNameAndRates();
    QString endText() const;
    // The whole-Hz rate of the selected row; 0 with no row selected.
    std::int64_t selectedRate() const;
    // SDRplay's name, shown at once.
    void setInterface(const QString &name);
    // A network receiver's name or clock changed: the window is told, and the rate list
    // rebuilt when wanted, once on the next turn of the event loop.
    void publishSoon();
    void publishName();
    void createSampleRates();
    void showRows(const QStringList &rows);
    void setWatchdogText(const QString &text);

    BeaconCore &m_core;
    PreferencesRecord &m_prefs;
    std::function<void()> m_autoSave;
    IqDecoderHolder *m_decoder = nullptr;
    Prompts *m_prompts = nullptr;
    SdrSocket *m_socket = nullptr;

    SdrRun::State m_state;
    IqDecoderHolder::Hold m_hold; // of the kind m_state.hold names, from Run to the run's end
    QDateTime m_endedAt;
    EventsInOrder<SdrRun::Event> m_events;
    bool m_shown = false;

    QTimer *m_keepAliveTimer = nullptr;
    QTimer *m_readoutTimer = nullptr;
    QTimer *m_autoSaveTimer = nullptr;
    QTimer *m_restartTimer = nullptr;
    QTimer *m_watchdogTimer = nullptr;

    Fields m_fields;
    QString m_interfaceName;
    bool m_namedOnThisLink = false;   // the connected receiver has named itself,
    QString m_linkName;               // as this
    bool m_clockRequested = false;    // an AFEDRI clock request waits for its reply
    bool m_senderIsAddress = false;   // the library took the typed address as the only sender
    bool m_publishQueued = false;     // publishName() is queued
    bool m_rowsWanted = false;        // and rebuilds the rate list
    SdrWatchdog::Spectrum m_spectrum{};
    SdrWatchdog m_watchdog;

    QStringList m_rows;
    int m_selectedRow = -1;
    QString m_status = QStringLiteral("Not Connected");
    QString m_interfaceText = QStringLiteral("Interface: UNKNOWN");
    QString m_maxValue = QStringLiteral("Untitled");
    QString m_sdrPlayStatus = QStringLiteral("-");
    QString m_watchdogText = QStringLiteral("Untitled");
    QString m_reInitText = QStringLiteral("Untitled");
    QString m_agcText = QStringLiteral("Untitled");
};
