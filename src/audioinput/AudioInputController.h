// AudioInputController: everything the "Audio Input Configuration" window
// does, without widgets.  It holds the window's form (popup rows and
// selection, tuned frequency, bandwidth, 0.5 kHz box, SdrDx box and port),
// its list rows and its run state; open(), start(), stop(), reset(), poll()
// and close() make the library calls of the window's handlers in their
// order; the SdrDx tuning (SdrDxTuning) writes the two fields and restarts a
// running capture a second after the last value.  Start never waits for the
// sound system: when the card is still closing its last stream, the library
// starts the capture by itself once the close has ended, a row says so, and
// the poll shows the outcome (a row when capture begins; otherwise as a
// refused Start), while Stop stays at hand.  A Start the library refuses is
// reported (row and message, the library's reason in words beside its
// number) and leaves the window idle; a capture that ends by itself is shown
// by the poll as a row.  The decodes are auto-saved as every live input saves
// them: every 6 s while the capture runs, and at each of its ends once the
// library has decoded what it captured: after Stop and after the Stop that
// closing makes (the library's stop returns only once the capture is decoded
// and counted), and after a capture that ended by itself once the poll finds
// it decoded to its end (check_not_done_processing_audio back at 0).
// The window shows the state and forwards the user's edits through the
// setters; every change is announced by a signal.
//
// Gets the library binding, the settings record, the preferred input's name,
// the prompts and the auto-save (which saves only when auto-save is on and a
// decode file is chosen) passed in.  A library function that is missing raises
// FunctionNotFoundException out of the handler that called it, which ends
// there with the state reached.  Owned by AudioInputWindow; UI thread.
#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class BeaconCore;
class Prompts;
class QTimer;
class SdrDxTuning;
struct PreferencesRecord;

// One enumerated sound device, as the library describes it.
struct SoundDevice {
    qint64 id = 0;
    qint64 inputID = 0;
    qint64 outputID = 0;
    qint64 numInputChannels = 0;
    qint64 numOutputChannels = 0;
    QString name;
    qint64 variableGain = 0;
};

class AudioInputController : public QObject {
    Q_OBJECT
public:
    static constexpr int kPollMs = 100;
    // The auto-save's period while the capture runs, the other live inputs' own.
    static constexpr int kAutoSaveMs = 6000;
    static constexpr int kBlockBytes = 1024;
    // How long the library waits for a card still closing before it gives
    // up a Start of it.
    static constexpr int kCloseWaitMs = 3000;

    AudioInputController(BeaconCore &core, PreferencesRecord &prefs, const QString &defaultInputName, Prompts &prompts,
                         std::function<void()> autoSave, QObject *parent = nullptr);
    ~AudioInputController() override;

    // Handlers.
    void open();
    void start();
    void stop();
    void reset();
    void poll();
    void close();
    void setUseSdrDx(bool on);
    // The auto-save timer's tick (tests may call it): saves while the capture runs.
    void autoSaveTick();

    // The user's edits.
    void setSelectedRow(int row) { m_selectedRow = row; }
    void setTunedText(const QString &t) { m_tunedText = t; }
    void setBandwidthText(const QString &t) { m_bandwidthText = t; }
    void setHalfKHz(bool on) { m_halfKHz = on; }
    void setPortText(const QString &t) { m_portText = t; }
    // The wait for a card still closing that Start allows (kCloseWaitMs);
    // tests that hold a card's close set their own.
    void setCloseWaitMs(int ms) { m_closeWaitMs = ms; }

    // State shown by the window.
    const QStringList &popupRows() const { return m_popupRows; }
    int selectedRow() const { return m_selectedRow; }
    QString tunedText() const { return m_tunedText; }
    QString bandwidthText() const { return m_bandwidthText; }
    bool halfKHz() const { return m_halfKHz; }
    bool useSdrDx() const { return m_useSdrDx; }
    QString portText() const { return m_portText; }
    const QStringList &rows() const { return m_rows; }
    bool isRunning() const { return m_isRunning; }
    // Start waits (in the library) for the card to let go of its last stream.
    bool startPending() const { return m_startPending; }
    int level() const { return m_level; }
    bool overrun() const { return m_overrun; }

    const std::vector<SoundDevice> &soundDevices() const { return soundDevicesList; }
    const QList<qint64> &soundInputDeviceIDs() const { return inputIds; }
    SdrDxTuning &sdrDx() { return *m_sdrDx; }
    QTimer *pollTimer() const { return m_pollTimer; }
    // Runs while the capture runs: from the capture's start to its end (Stop, closing, or
    // the card's own loss).
    QTimer *autoSaveTimer() const { return m_autoSaveTimer; }

signals:
    void popupChanged();  // rows or selection
    void fieldsChanged(); // tuned frequency, bandwidth, boxes, port
    void rowsChanged();   // the list
    void runningChanged(bool running);
    void levelChanged(int level);
    void overrunChanged(bool shown);

private:
    void storeAudioSettings();
    void layOutChannels(double tunedKHz, double bandwidthKHz, double stepKHz);
    void initSdrDx();
    void appendRow(const QString &row);
    // The library's words for a sound-input status (sound_input_status_text);
    // empty from a library without them.
    QString statusWords(qint64 status);
    // "-9996 (Invalid device)", or the number alone when there are no words.
    static QString numberAndWords(qint64 status, const QString &words);
    // The library's start that never waits; StartSoundInput from a library
    // without it.
    qint64 startCapture(int row);
    // A Start that did not capture: row, message, idle again.
    void refused(qint64 status);
    void restartFromSdrDx();
    // The capture began: it is saved every kAutoSaveMs from now on.
    void captureBegan();
    // A capture ended and the library has decoded it: the auto-save, once.
    void saveEnded();

    BeaconCore &m_core;
    PreferencesRecord &m_prefs;
    QString m_defaultInputName;
    Prompts &m_prompts;
    std::function<void()> m_autoSave;

    std::vector<SoundDevice> soundDevicesList;
    QList<qint64> inputIds;
    QStringList m_popupRows;
    int m_selectedRow = -1;
    QString m_tunedText;
    QString m_bandwidthText;
    bool m_halfKHz = false;
    bool m_useSdrDx = false;
    QString m_portText;
    QStringList m_rows;
    bool m_isRunning = false;
    int m_level = 0;
    bool m_overrun = false;
    bool m_lostShown = false; // "sound input lost" shown since the last Start
    bool m_lossSaveDue = false; // the lost capture is saved once the library has decoded it
    bool m_startPending = false;
    int m_closeWaitMs = kCloseWaitMs;

    SdrDxTuning *m_sdrDx;
    QTimer *m_pollTimer;
    QTimer *m_autoSaveTimer;
};
