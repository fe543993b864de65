// NetworkWindow ("Network Interface"): sits between SdrDx and the network
// receiver that SdrDx would otherwise control.  Start asks SdrDx on its IPC
// port for the centre frequency and sample rate, sets up the library's
// demodulators, then relays SdrDx's TCP control connection to the receiver
// byte for byte, re-sends every UDP I/Q datagram of the receiver to SdrDx and
// taps its samples one second at a time (IqGatherer) into the library.
//
// One instance at a time: instance() creates it on first use, and it is
// deleted (and forgotten) when it closes; closing stores the entry fields in
// the settings.  The application object's "Network Interface" handler calls
// showWindow().  Everything, the datagram handling included, runs on the UI
// thread: the UDP socket's readyRead drains every waiting datagram.
#pragma once

#include "network/IqGatherer.h"

#include <QByteArray>
#include <QMainWindow>

#include <cstdint>

class QLabel;
class QLineEdit;
class QPushButton;
class QTcpServer;
class QTcpSocket;
class QTimer;
class QUdpSocket;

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

    // Relay state.
    int64_t sdrDxUdpPort = 0;
    QString sdrDxAddress;
    int64_t sdrCenterFreq = 0;
    int64_t sdrSampleRate = 0;
    IqGatherer mb1;
    bool gotUdpData = false;
    QUdpSocket *udpSocket1 = nullptr;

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

    QTcpSocket *TCPSocketSDR = nullptr;
    QTcpServer *TCPServerSdrDx = nullptr; // listens for SdrDx
    QTcpSocket *TCPSocketSdrDx = nullptr; // SdrDx's connection, once accepted
    QTcpSocket *TCPSocketIPC = nullptr;
    QTimer *Timer1 = nullptr;
    QTimer *TimerTrafficTCP = nullptr;
    QTimer *TimerTrafficUDP = nullptr;

    void PushButtonStart_Action();
    void PushButtonStop_Action();
    void Timer1_Action();
    // Bytes gathered toward the next feed.
    int64_t udpDataIndex() const { return mb1.dataIndex(); }

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    NetworkWindow();
    void Layout();
    void CreateControls();
    void Event_Open();
    bool Event_CancelClose();

    void TCPSocketIPC_Connected();
    void TCPSocketIPC_DataAvailable();
    void RequestCenterFreq();
    void RequestSampleRate();
    void StartStuff();
    void SetDemodulators();
    void ProcessData(int32_t frames, void *block);

    void TCPSocketSDR_Connected();
    void TCPSocketSDR_Error();
    void TCPSocketSDR_DataAvailable();
    void TCPSocketSdrDx_Connected();
    void TCPSocketSdrDx_Error();
    void TCPSocketSdrDx_DataAvailable();
    void MyUDPSocket_DataAvailable();
    void MyUDPSocket_Error();
    void TimerTrafficTCP_Action();
    void TimerTrafficUDP_Action();
    void flashTcpTraffic();
    void dropSdrDxConnection();
};
