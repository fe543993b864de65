// NetworkWindow ("Network Interface"): the window of the relay between SdrDx
// and the network receiver that SdrDx would otherwise control.  The relay
// itself (sockets, timers, the I/Q tap and the feed) is SdrDxRelay; this
// window only hands it the entry fields at Start, shows its status lines and
// state in its labels and buttons, shows its refusals in a message box and
// publishes the clock at each status tick.
//
// One instance at a time: instance() creates it on first use, and it is
// deleted (and forgotten) when it closes; closing stores the entry fields in
// the settings.  The application object's "Network Interface" handler calls
// showWindow().  UI thread.
#pragma once

#include "network/SdrDxRelay.h"

#include <QByteArray>
#include <QMainWindow>

#include <cstdint>

class QLabel;
class QLineEdit;
class QPushButton;

class NetworkWindow : public QMainWindow {
    Q_OBJECT
public:
    // The one instance, created and opened when none exists (not shown).
    static NetworkWindow *instance();
    // The open instance, or nullptr.
    static NetworkWindow *existing();
    // instance(), made visible and brought to the front.
    static NetworkWindow *showWindow();

    ~NetworkWindow() override;

    SdrDxRelay &relay() { return *m_relay; }

    QLabel *Label1 = nullptr;
    QLineEdit *TextFieldIP = nullptr;
    QLabel *Label2 = nullptr;
    QLineEdit *TextFieldPort = nullptr;
    QLabel *Label8 = nullptr;
    QLineEdit *TextFieldSdrDxPortSDR = nullptr;
    QLabel *Label3 = nullptr;
    QLineEdit *TextFieldSdrDxPortIPC = nullptr;
    QLabel *LabelSampleRate = nullptr;
    QLabel *LabelCenterFreq = nullptr;
    QPushButton *PushButtonStart = nullptr;
    QPushButton *PushButtonStop = nullptr;
    QLabel *LabelBoundUDP = nullptr;
    QLabel *LabelConnectedToSDR = nullptr;
    QLabel *LabelSdrDxConnected = nullptr;
    QLabel *LabelTrafficTCP = nullptr;
    QLabel *LabelTrafficUDP = nullptr;
    QLabel *Label9 = nullptr;
    QLabel *LabelDropped = nullptr; // "Dropped: N s" while the decoder loses seconds

    void PushButtonStart_Action();
    void PushButtonStop_Action();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    NetworkWindow();
    void Layout();
    void CreateControls();
    void Event_Open();
    bool Event_CancelClose();

    QLabel *labelOf(SdrDxRelay::Line line) const;
    NetworkRelayTexts::Fields fields() const;

    SdrDxRelay *m_relay = nullptr;
};
