// AudioInputWindow ("Audio Input Configuration"): live decoding from a sound
// card fed by a receiver in USB, optionally retuned by SdrDx.  A thin shell:
// it lays out the controls, forwards the user's edits and clicks to its
// AudioInputController and shows the controller's state; the library calls,
// the channel plan, the level poll and the SdrDx socket live there.
//
// One instance at a time: instance() creates it (running its opening) when
// none exists; closing stores the settings, ends the library's background
// thread and deletes the window, so the next use opens afresh.  The main
// window's "Audio Input Decoding" calls showWindow().  UI thread.
#pragma once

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
    static AudioInputWindow *instance();
    static AudioInputWindow *existing();
    static AudioInputWindow *showWindow();
    ~AudioInputWindow() override;

    AudioInputController &controller() { return *m_controller; }

    QComboBox *PopupMenuSource = nullptr;
    QLabel *Label1 = nullptr;
    QLabel *LabelAudioOverrun = nullptr;
    QLabel *Label2 = nullptr;
    QLineEdit *TextFieldTunedFreq = nullptr;
    QLabel *Label4 = nullptr;
    QCheckBox *CheckBoxUseSdrDx = nullptr;
    QLineEdit *TextFieldSdrDxPort = nullptr;
    QLabel *Label3 = nullptr;
    QLineEdit *TextFieldBandwidth = nullptr;
    QLabel *Label5 = nullptr;
    QCheckBox *CheckBox500HzSteps = nullptr;
    QPushButton *PushButtonStart = nullptr;
    QPushButton *PushButtonStop = nullptr;
    QPushButton *PushButton1 = nullptr;
    QLabel *Label6 = nullptr;
    QProgressBar *ProgressBar1 = nullptr;
    QListWidget *Listbox1 = nullptr;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    AudioInputWindow();
    void CreateControls();
    void showPopup();
    void showFields();
    void showRows();
    void showRunning(bool running);

    std::unique_ptr<AudioInputController> m_controller;
    bool m_closed = false;
};
