// AudioInputWindow ("Audio Input Configuration"): live decoding from a sound
// card fed by a receiver in USB, optionally retuned by SdrDx.  A thin shell:
// it lays out the controls, forwards the user's edits and clicks to its
// AudioInputController and shows the controller's state; the library calls,
// the channel plan, the level poll and the SdrDx socket live there.  A list
// row too long for the list is shortened visibly and whole in its tooltip
// (FittedRowDelegate).
//
// One instance at a time (SingleWindow): showWindow() creates it over the
// context it is given (running its opening) when none exists; closing stores
// the settings, ends the library's background thread, asks for the auto-save
// of the decodes and deletes the window, so the next use opens afresh.  The
// main window's "Audio Input Decoding" calls showWindow().  UI thread.
#pragma once

#include "model/AppContext.h"

#include <QMainWindow>

#include <memory>

class AudioInputController;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;

class AudioInputWindow : public QMainWindow {
    Q_OBJECT
public:
    // The open instance, or a new one over `ctx`; shown and brought to the front.
    static AudioInputWindow *showWindow(const AppContext &ctx);
    // The open instance, or nullptr.
    static AudioInputWindow *existing();
    ~AudioInputWindow() override;

    AudioInputController &controller() { return *m_controller; }

    QComboBox *sourceComboBox = nullptr;
    QLabel *overrunLabel = nullptr;
    QLineEdit *tunedFreqField = nullptr;
    QCheckBox *useSdrDxCheckBox = nullptr;
    QLineEdit *sdrDxPortField = nullptr;
    QLineEdit *bandwidthField = nullptr;
    QCheckBox *halfKHzStepsCheckBox = nullptr;
    QPushButton *startButton = nullptr;
    QPushButton *stopButton = nullptr;
    QPushButton *resetButton = nullptr;
    QProgressBar *volumeBar = nullptr;
    QListWidget *channelList = nullptr;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    explicit AudioInputWindow(const AppContext &ctx);
    void createControls();
    void showPopup();
    void showFields();
    void showRows();
    void showRunning(bool running);

    std::unique_ptr<AudioInputController> m_controller;
    bool m_closed = false;
};
