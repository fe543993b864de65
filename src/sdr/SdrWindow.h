#pragma once
// SdrWindow ("SDR Interface"): the controls of a live receiver link (network ASCP receiver
// or SDRplay) bound to an SdrController, which does all the work; the window only mirrors its
// fields into the controller, shows what it publishes and draws its spectrum.
//
// One instance at a time (SingleWindow): showWindow() creates it on first use over the
// context's library binding and settings, and it is deleted (and forgotten) when it closes.
// Closing, by the user or at quit, stores the settings and ends no run: a controller with a
// run under way moves to the session's live runs, and the next window shows that run (status,
// rows, readouts, Stop); with nothing running the next one starts unconnected.
// The application binds "SDR Interface" to showWindow(). UI thread.

#include "model/AppContext.h"
#include "sdr/SdrController.h"

#include <QMainWindow>

#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

class SdrWindow : public QMainWindow {
    Q_OBJECT
public:
    // The open instance, or a new one on the context's library binding and settings; shown
    // and brought to the front. The context's auto-save is asked every 6 s to auto-save the
    // decodes; tests may shorten the timer periods of a new window.
    static SdrWindow *showWindow(const AppContext &ctx,
                                 const SdrController::Periods &periods = SdrController::Periods());
    // The open instance, or nullptr.
    static SdrWindow *existing();

    ~SdrWindow() override;

    SdrController &controller() { return *m_controller; }

    QLineEdit *addressTextField = nullptr;
    QLineEdit *portTextField = nullptr;
    QLabel *statusLabel = nullptr;
    QPushButton *connectPushButton = nullptr;
    QPushButton *disconnectPushButton = nullptr;
    QPushButton *runPushButton = nullptr;
    QPushButton *stopPushButton = nullptr;
    QLabel *interfaceLabel = nullptr;
    QComboBox *sampleRateComboBox = nullptr;
    QLabel *maxValueLabel = nullptr;
    QLineEdit *rfGainTextField = nullptr;
    QLineEdit *ifGainTextField = nullptr;
    QPushButton *rfGainPushButton = nullptr;
    QPushButton *ifGainPushButton = nullptr;
    QWidget *spectrumCanvas = nullptr;
    QPushButton *connectSdrPlayPushButton = nullptr;
    QLabel *sdrPlayStatusLabel = nullptr;
    QPushButton *sdrPlayReInitPushButton = nullptr;
    QLineEdit *sdrPlayGrTextField = nullptr;
    QLineEdit *sdrPlayLnaTextField = nullptr;
    QLineEdit *sdrPlayGrModeTextField = nullptr;
    QLabel *sdrPlayReInitErrorLabel = nullptr;
    QPushButton *sdrPlaySetAgcPushButton = nullptr;
    QLabel *sdrPlayAgcErrorLabel = nullptr;
    QLineEdit *sdrPlayAgcLnaTextField = nullptr;
    QLineEdit *sdrPlayAgcSetpointTextField = nullptr;
    QLineEdit *sdrPlayAgcTextField = nullptr;
    QPushButton *restartPushButton = nullptr;
    QCheckBox *watchdogCheckBox = nullptr;
    QLabel *watchdogLabel = nullptr;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    SdrWindow(const AppContext &ctx, const SdrController::Periods &periods);
    void createControls();
    void bind();
    void showStoredFields();
    void showTexts();
    void showRates();

    QObject &m_liveRuns; // the session's
    SdrController *m_controller = nullptr;
};
