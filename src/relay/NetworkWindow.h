// NetworkWindow ("Network Interface"): the window of the relay between SdrDx
// and the network receiver that SdrDx would otherwise control.  The relay
// itself (sockets, timers, the I/Q tap and the feed, the holds of its run) is
// SdrDxRelay; this window only hands it the entry fields at Start, shows its
// status lines and state in its labels and buttons, and shows its refusals
// through the prompts.
//
// The relay belongs to the program (one SdrDxRelay, made once and kept until
// Quit); the window is a view of it.  One instance at a time (SingleWindow):
// showWindow() creates it on first use over the context and the program's
// relay, and it is deleted (and forgotten) when it closes; closing stores the
// entry fields in the settings and ends no run: the relay relays on, and the
// next window shows it (its lines, Stop, its fields, why its last run ended).
// The status labels shorten a message too long for them and show the whole
// one in their tooltip.  The application binds "Network Interface" to
// showWindow().  UI thread.
#pragma once

#include "model/AppContext.h"
#include "relay/SdrDxRelay.h"
#include "ui/FittedLabel.h"

#include <QMainWindow>


class QLabel;
class QLineEdit;
class QPushButton;

class NetworkWindow : public QMainWindow {
    Q_OBJECT
public:
    // The open instance, or a new one over `ctx` showing `relay` (the
    // program's); shown and brought to the front.
    static NetworkWindow *showWindow(const AppContext &ctx, SdrDxRelay &relay);
    // The open instance, or nullptr.
    static NetworkWindow *existing();

    ~NetworkWindow() override;

    SdrDxRelay &relay() { return *m_relay; }

    QLineEdit *receiverAddressField = nullptr;
    QLineEdit *receiverPortField = nullptr;
    QLineEdit *sdrDxControlPortField = nullptr;
    QLineEdit *sdrDxIpcPortField = nullptr;
    FittedLabel *sampleRateLabel = nullptr;
    FittedLabel *centreFreqLabel = nullptr;
    QPushButton *startButton = nullptr;
    QPushButton *stopButton = nullptr;
    FittedLabel *udpSocketLabel = nullptr;
    FittedLabel *receiverLabel = nullptr;
    FittedLabel *sdrDxLabel = nullptr;
    FittedLabel *tcpTrafficLabel = nullptr;
    FittedLabel *udpTrafficLabel = nullptr;
    FittedLabel *gatheredLabel = nullptr;
    FittedLabel *droppedLabel = nullptr; // "Dropped: 3 s, 412 datagrams" once the decoder or the socket lost any

    void startPressed();
    void stopPressed();

protected:
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    NetworkWindow(const AppContext &ctx, SdrDxRelay &relay);
    void createControls();
    void bindRelay();
    void showFields(const NetworkRelayTexts::Fields &f);
    void showLine(SdrDxRelay::Line line);
    void showState();

    FittedLabel *labelOf(SdrDxRelay::Line line) const;
    NetworkRelayTexts::Fields fields() const;

    AppContext m_ctx;
    SdrDxRelay *m_relay = nullptr; // the program's; outlives the window
};
