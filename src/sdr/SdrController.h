#pragma once
// SdrController: everything the SDR Interface window does, without a widget. It owns the
// ASCP control socket and the window's five timers (keep-alive 3 s, readout 100 ms, auto-save
// 6 s, restart sequence 2 s, watchdog 30 s) and runs the connection sequence, the rate list,
// Run/Stop and the gains, the spectrum and level readouts, the watchdog with its restart
// sequence, the auto-save and the SDRplay controls. It talks to the decoder only through the
// BeaconCore binding and to the settings only through the PreferencesRecord it is given.
//
// The window mirrors the entry fields into it (set*Text, setSelectedRow) and shows what it
// publishes: texts and button states after textsChanged(), the rows after ratesChanged(), the
// spectrum after spectrumUpdated(). A "press" in the restart sequence calls the handler
// itself, so disabled buttons do not matter; Run itself starts nothing it cannot run.
//
// One source runs at a time: the network receiver or the SDRplay device. Connecting the
// other one, or Run while one runs, stops the running one first, so the two streams never
// feed the decoder together. With the session's I/Q decoder holder given (setDecoderHolder), Run
// takes the decoder as a hold that belongs to the run, and is refused with a message naming its
// holder while a recording or the relay decodes. Only the run's source feeds the decoder: the
// network input's datagrams reach it from Run to the run's end and are dropped otherwise. The
// run ends once, however it ends (Stop, Disconnect, the receiver's link lost while the watchdog
// is off, a restart that cannot run again, a failed SDRplay start): the hold goes, the readouts
// show 0 and the watchdog label says why when the user did not end it; a restart sequence keeps
// the hold from its Stop to its Run. A receiver that repeats its name
// changes nothing, and asks for the AFEDRI clock only while no clock request is waiting for
// its reply; names that keep changing are shown once per turn of the event loop, the last
// one, with its rate list. The restart sequence brings back the source that ran. The level
// and spectrum readouts show only what the window's own running source delivers.
//
// Created by the SDR Interface window. A window that closes while a run is under way hands the
// controller, with its link, socket and timers (keep-alive, readout, auto-save, watchdog), to the
// session's live runs, and the next window shows it; otherwise it ends with its window, and its
// link with it. UI thread only.

#include "model/IqDecoderHolder.h"
#include "sdr/SdrLink.h"
#include "sdr/SdrWatchdog.h"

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

// Periods of the SDR Interface window's timers in ms; tests shorten them.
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
    // The tuning frequency of every Run, Hz.
    static constexpr std::int64_t kCentreFrequencyHz = 305000;

    // autoSave: asks for the program's auto-save of the decodes (AppContext's AutoSave; the
    // decodes decide whether anything is written).
    SdrController(BeaconCore &core, PreferencesRecord &prefs, std::function<void()> autoSave, QObject *parent = nullptr,
                  Periods periods = Periods());
    ~SdrController() override;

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

    // The fields the window opens with, from the settings.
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

    // Timer ticks (the timers call them; tests may too).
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
    // Run is enabled only when a run can start (see canRun()), whatever else enabled it.
    bool buttonEnabled(SdrButton button) const;
    // A rate row is selected, and its source can run: the SDRplay device, or a network
    // receiver whose control link is connected.
    bool canRun() const;
    QStringList rateRows() const { return m_rows; }
    int selectedRow() const { return m_selectedRow; }
    const SdrWatchdog::Spectrum &spectrum() const { return m_spectrum; }

    // State behind the texts.
    QString interfaceName() const { return m_interfaceName; }
    bool isSdrPlay() const { return m_isSdrPlay; }
    // What Run started and Stop has not stopped.
    enum class Source { None, Network, SdrPlay };
    Source running() const { return m_running; }
    bool keepAliveSuppressed() const { return m_noKeepAlive; }
    // The restart sequence: one step per tick of its 2 s timer, each pressing one of the
    // window's own buttons, in this order. Idle: no restart under way (and after Run).
    enum class RestartStep { Idle, Stop, Disconnect, Connect, SelectFirstRate, Run };
    // The step the next tick takes, as its place in the sequence: 0 idle, 1 Stop .. 5 Run.
    int restartState() const { return int(m_nextRestartStep); }
    bool watchdogRunning() const;
    SdrSocket &socket() { return *m_socket; }

    // Whether a run is under way: a source runs, or a restart holds the decoder between its
    // Stop and its Run. A window that closes keeps such a controller alive (in the session's
    // live runs) and the next window shows it.
    bool hasRun() const { return m_running != Source::None || bool(m_decoderHold); }
    // Whether no window shows this controller: it deletes itself (later) when its run ends.
    void setWindowless(bool windowless) { m_windowless = windowless; }
    bool windowless() const { return m_windowless; }

signals:
    // The run ended (Stop, Disconnect, a lost link, a restart that could not run again, a
    // failed start) and the decoder is free of it.
    void runEnded();
    void textsChanged();
    void ratesChanged();
    void spectrumUpdated();

private:
    // SdrLinkListener: the link's events.
    void didConnect() override;
    void setInterfaceName(const QString &name) override;
    void setAfeDriClockFrequency(std::uint32_t clockHz) override;
    void setButtonEnabled(SdrButton button, bool enabled) override;
    void setStatusText(const QString &text) override;

    // Takes the decoder for the source Run starts; false, with the holder named, while another
    // source holds it.
    bool takeDecoder();
    // Stop's work: the receiver is told, the network input stops feeding the decoder and the
    // decoder finishes; outside a restart the run ends with `why` (empty: the user ended it).
    void stopRun(const QString &why);
    // The run ended, however: the decoder goes back, the readouts show 0, `why` is shown.
    void endRun(const QString &why);
    void linkLost() override;
    // Whether a source other than this window's holds the decoder.
    bool decoderHeldElsewhere() const;

    bool connectToSdr(quint16 port);
    // Run's work once the decoder is taken: the receiver's run items, or the SDRplay stream.
    void startRun();
    // Stops the running source, as Stop does, unless it is `next` (Source::None: whatever runs).
    void stopUnless(Source next);
    // Closes the network link (stopping a run over it) and stops listening for its stream.
    void dropNetworkLink();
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
    IqDecoderHolder::Hold m_decoderHold; // from Run to the run's end
    Prompts *m_prompts = nullptr;
    SdrSocket *m_socket = nullptr;

    QTimer *m_keepAliveTimer = nullptr;
    QTimer *m_readoutTimer = nullptr;
    QTimer *m_autoSaveTimer = nullptr;
    QTimer *m_restartTimer = nullptr;
    QTimer *m_watchdogTimer = nullptr;

    Fields m_fields;
    QString m_interfaceName;
    bool m_noKeepAlive = false;
    bool m_isSdrPlay = false;
    bool m_windowless = false;
    Source m_running = Source::None;
    bool m_namedOnThisLink = false;   // the connected receiver has named itself,
    QString m_linkName;               // as this
    bool m_clockRequested = false;    // an AFEDRI clock request waits for its reply
    bool m_senderIsAddress = false; // the library took the typed address as the only sender
    bool m_publishQueued = false;     // publishName() is queued
    bool m_rowsWanted = false;        // and rebuilds the rate list
    Source m_restartSource = Source::None; // what the restart sequence brings back
    RestartStep m_nextRestartStep = RestartStep::Idle;
    SdrWatchdog::Spectrum m_spectrum{};
    SdrWatchdog m_watchdog;

    QStringList m_rows;
    int m_selectedRow = -1;
    bool m_enabled[4] = {true, false, false, false}; // Connect, Disconnect, Run, Stop
    QString m_status = QStringLiteral("Not Connected");
    QString m_interfaceText = QStringLiteral("Interface: UNKNOWN");
    QString m_maxValue = QStringLiteral("Untitled");
    QString m_sdrPlayStatus = QStringLiteral("-");
    QString m_watchdogText = QStringLiteral("Untitled");
    QString m_reInitText = QStringLiteral("Untitled");
    QString m_agcText = QStringLiteral("Untitled");
};
