// NetworkWindow ("Network Interface"): the window of the relay between SdrDx
// and the network receiver that SdrDx would otherwise control.  The relay
// itself (sockets, timers, the I/Q tap and the feed, the holds of its run) is
// SdrDxRelay; this window only hands it the entry fields at Start, shows its
// status lines and state in its labels and buttons, and shows its refusals
// through the prompts.
//
// One instance at a time (SingleWindow): showWindow() creates it on first use
// over the context it is given, and it is deleted (and forgotten) when it
// closes; closing stores the entry fields in the settings and ends no run: a
// relay with a run under way moves to the session's live runs and relays on,
// and the next window shows that run (its lines, Stop, its fields); with
// nothing running the relay ends with the window and the next one starts
// idle.  The application binds "Network Interface" to showWindow().  UI
// thread.
#pragma once

#include "model/AppContext.h"
#include "relay/SdrDxRelay.h"

#include <QMainWindow>

class QLabel;
class QLineEdit;
class QPushButton;

class NetworkWindow : public QMainWindow {
    Q_OBJECT
public:
    // The open instance, or a new one over `ctx`; shown and brought to the front.
    static NetworkWindow *showWindow(const AppContext &ctx);
    // The open instance, or nullptr.
    static NetworkWindow *existing();

    ~NetworkWindow() override;

    SdrDxRelay &relay() { return *m_relay; }

    QLineEdit *receiverAddressField = nullptr;
    QLineEdit *receiverPortField = nullptr;
    QLineEdit *sdrDxControlPortField = nullptr;
    QLineEdit *sdrDxIpcPortField = nullptr;
    QLabel *sampleRateLabel = nullptr;
    QLabel *centreFreqLabel = nullptr;
    QPushButton *startButton = nullptr;
    QPushButton *stopButton = nullptr;
    QLabel *udpSocketLabel = nullptr;
    QLabel *receiverLabel = nullptr;
    QLabel *sdrDxLabel = nullptr;
    QLabel *tcpTrafficLabel = nullptr;
    QLabel *udpTrafficLabel = nullptr;
    QLabel *gatheredLabel = nullptr;
    QLabel *droppedLabel = nullptr; // "Dropped: 3 s, 412 datagrams" once the decoder or the socket lost any

    void startPressed();
    void stopPressed();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    explicit NetworkWindow(const AppContext &ctx);
    void createControls();
    void bindRelay();
    void showFields(const NetworkRelayTexts::Fields &f);
    void showLine(SdrDxRelay::Line line);
    void showState();

    QLabel *labelOf(SdrDxRelay::Line line) const;
    NetworkRelayTexts::Fields fields() const;

    AppContext m_ctx;
    SdrDxRelay *m_relay = nullptr;
};
