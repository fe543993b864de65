#pragma once
// SdrWindow ("SDR Interface"): the controls of a live receiver link (network ASCP receiver
// or SDRplay) bound to an SdrController, which does all the work; the window only mirrors its
// fields into the controller, shows what it publishes and draws its spectrum.
//
// The input itself, with its run, belongs to the program (one SdrController, made once and
// kept until Quit); the window is a view of it. One instance at a time (SingleWindow):
// showWindow() creates it on first use over the program's controller, and it is deleted (and
// forgotten) when it closes. Closing, by the user or at quit, stores the settings and tells
// the controller, which keeps a run going (the next window shows it: status, rows, readouts,
// Stop, why it ended) and otherwise drops the link. The application binds "SDR Interface" to
// showWindow(). UI thread.

#include "sdr/SdrController.h"
#include "ui/FittedLabel.h"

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
    // The open instance, or a new one showing `controller` (the program's); shown and
    // brought to the front.
    static SdrWindow *showWindow(SdrController &controller);
    // The open instance, or nullptr.
    static SdrWindow *existing();

    ~SdrWindow() override;

    SdrController &controller() { return *m_controller; }

    QLineEdit *addressTextField = nullptr;
    QLineEdit *portTextField = nullptr;
    FittedLabel *statusLabel = nullptr;
    QPushButton *connectPushButton = nullptr;
    QPushButton *disconnectPushButton = nullptr;
    QPushButton *runPushButton = nullptr;
    QPushButton *stopPushButton = nullptr;
    FittedLabel *interfaceLabel = nullptr;
    QComboBox *sampleRateComboBox = nullptr;
    FittedLabel *maxValueLabel = nullptr;
    QLineEdit *rfGainTextField = nullptr;
    QLineEdit *ifGainTextField = nullptr;
    QPushButton *rfGainPushButton = nullptr;
    QPushButton *ifGainPushButton = nullptr;
    QWidget *spectrumCanvas = nullptr;
    QPushButton *connectSdrPlayPushButton = nullptr;
    FittedLabel *sdrPlayStatusLabel = nullptr;
    QPushButton *sdrPlayReInitPushButton = nullptr;
    QLineEdit *sdrPlayGrTextField = nullptr;
    QLineEdit *sdrPlayLnaTextField = nullptr;
    QLineEdit *sdrPlayGrModeTextField = nullptr;
    FittedLabel *sdrPlayReInitErrorLabel = nullptr;
    QPushButton *sdrPlaySetAgcPushButton = nullptr;
    FittedLabel *sdrPlayAgcErrorLabel = nullptr;
    QLineEdit *sdrPlayAgcLnaTextField = nullptr;
    QLineEdit *sdrPlayAgcSetpointTextField = nullptr;
    QLineEdit *sdrPlayAgcTextField = nullptr;
    QPushButton *restartPushButton = nullptr;
    QCheckBox *watchdogCheckBox = nullptr;
    FittedLabel *watchdogLabel = nullptr;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    SdrWindow(SdrController &controller);
    void createControls();
    void bind();
    void showStoredFields();
    void showTexts();
    void showWatchdogBox();
    void showRates();

    SdrController *m_controller = nullptr; // the program's; outlives the window
};
