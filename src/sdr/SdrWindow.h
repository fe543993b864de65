#pragma once
// SdrWindow ("SDR Interface"): the controls of a live receiver link (network ASCP receiver
// or SDRplay) bound to an SdrController, which does all the work; the window only mirrors its
// fields into the controller, shows what it publishes and draws its spectrum.
//
// One instance at a time: showWindow() creates it on first use and it is deleted (and
// forgotten) when it closes, so the next one starts unconnected. Closing, by the user or at
// quit, stores the settings. UI thread.

#include "sdr/SdrController.h"

#include <QMainWindow>

#include <functional>

class BeaconCore;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
struct PreferencesRecord;

class SdrWindow : public QMainWindow {
    Q_OBJECT
public:
    // The open instance, or a new one on `core` and `prefs`; shown and brought to the front.
    // autoSave is called every 6 s to auto-save the main window's decodes; tests may shorten
    // the timer periods of a new window.
    static SdrWindow *showWindow(BeaconCore &core, PreferencesRecord &prefs, std::function<void()> autoSave,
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
    QComboBox *sampleRatePopupMenu = nullptr;
    QLabel *maxValueLabel = nullptr;
    QLineEdit *rfGainTextField = nullptr;
    QLineEdit *ifGainTextField = nullptr;
    QPushButton *RfGainPushButton = nullptr;
    QPushButton *IfGainPushButton = nullptr;
    QWidget *Canvas1 = nullptr;
    QPushButton *PushButtonConnectSdrPlay = nullptr;
    QLabel *LabelSdrPlayStatus = nullptr;
    QPushButton *PushButtonSdrPlayReInit = nullptr;
    QLineEdit *TextFieldSdrPlayGr = nullptr;
    QLineEdit *TextFieldSdrPlayLNA = nullptr;
    QLineEdit *TextFieldSdrPlayGrMode = nullptr;
    QLabel *LabelSdrPlayReInitErr = nullptr;
    QPushButton *PushButtonSdrPlaySetAgc = nullptr;
    QLabel *LabelSdrPlayAgcSetErr = nullptr;
    QLineEdit *TextFieldSdrPlayAgcLna = nullptr;
    QLineEdit *TextFieldSdrPlayAgcSetpoint = nullptr;
    QLineEdit *TextFieldSdrPlayAgc = nullptr;
    QPushButton *PushButtonRestart = nullptr;
    QCheckBox *CheckBoxWatchdog = nullptr;
    QLabel *LabelWatchdog = nullptr;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    SdrWindow(BeaconCore &core, PreferencesRecord &prefs, std::function<void()> autoSave,
              const SdrController::Periods &periods);
    void CreateControls();
    void Bind();
    void Event_Open();
    void showTexts();
    void showRates();

    SdrController *m_controller = nullptr;
};
