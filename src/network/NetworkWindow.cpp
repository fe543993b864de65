#include "network/NetworkWindow.h"

#include "app/AppObject.h"
#include "app/MainMenuBar.h"
#include "engine/BeaconCore.h"
#include "network/NetworkRelayTexts.h"
#include "network/SdrDxIpc.h"

#include <QCloseEvent>
#include <QHostAddress>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkDatagram>
#include <QPushButton>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUdpSocket>

namespace Texts = NetworkRelayTexts;

namespace {
NetworkWindow *g_network = nullptr;

// A receiver address on the local network, until the user enters the real one.
const QString kDefaultReceiverAddress = QStringLiteral("192.168.1.100");

void setBold(QLabel *label, bool bold)
{
    QFont f = label->font();
    f.setBold(bold);
    label->setFont(f);
}

quint16 toPort(int64_t port) { return quint16(port); }

// A peer's address as the user knows it: an IPv4 peer of a dual-stack socket as plain IPv4.
QString addressText(const QHostAddress &address)
{
    bool isV4 = false;
    const quint32 v4 = address.toIPv4Address(&isV4);
    return isV4 ? QHostAddress(v4).toString() : address.toString();
}
} // namespace

NetworkWindow *NetworkWindow::instance()
{
    if (!g_network)
        g_network = new NetworkWindow;
    return g_network;
}

NetworkWindow *NetworkWindow::existing() { return g_network; }

NetworkWindow *NetworkWindow::showWindow()
{
    NetworkWindow *w = instance();
    w->show();
    w->raise();
    w->activateWindow();
    return w;
}

NetworkWindow::NetworkWindow()
    : QMainWindow(nullptr, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint
                               | Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)
{
    setObjectName(QStringLiteral("NetworkWindow"));
    setAttribute(Qt::WA_DeleteOnClose);
    mb1.setFeed([this](int32_t frames, void *block) { ProcessData(frames, block); });
    Layout();
    CreateControls();
    Event_Open();
}

NetworkWindow::~NetworkWindow()
{
    if (g_network == this)
        g_network = nullptr;
}

void NetworkWindow::Layout()
{
    MainMenuBar::instance().installOn(this);
    setWindowTitle(QStringLiteral("Network Interface"));
    setMinimumSize(64, 64);
}

void NetworkWindow::CreateControls()
{
    auto *content = new QWidget(this);
    setCentralWidget(content);
    auto label = [content](QLabel *&l, const char *name, const QString &text, int x, int y, int w, int h) {
        l = new QLabel(text, content);
        l->setObjectName(QString::fromLatin1(name));
        l->setTextFormat(Qt::PlainText);
        l->setGeometry(x, y, w, h);
    };
    auto field = [content](QLineEdit *&f, const char *name, const QString &text, int x, int y, int w, int h) {
        f = new QLineEdit(text, content);
        f->setObjectName(QString::fromLatin1(name));
        f->setGeometry(x, y, w, h);
    };
    auto button = [content](QPushButton *&b, const char *name, const QString &text, int x, int y, int w, int h) {
        b = new QPushButton(text, content);
        b->setObjectName(QString::fromLatin1(name));
        b->setGeometry(x, y, w, h);
    };
    label(Label1, "Label1", QStringLiteral("SDR TCP IP Address:"), 20, 24, 133, 20);
    field(TextFieldIP, "TextFieldIP", kDefaultReceiverAddress, 215, 23, 177, 22);
    label(Label2, "Label2", QStringLiteral("SDR TCP Port:"), 20, 56, 100, 20);
    field(TextFieldPort, "TextFieldPort", QStringLiteral("50000"), 215, 55, 80, 22);
    label(Label8, "Label8", QStringLiteral("SdrDx SDR TCP Port"), 20, 89, 142, 20);
    field(TextFieldSdrDxPortSDR, "TextFieldSdrDxPortSDR", QStringLiteral("50001"), 215, 88, 80, 22);
    label(Label3, "Label3", QStringLiteral("SdrDx IPC TCP Port:"), 20, 116, 149, 20);
    field(TextFieldSdrDxPortIPC, "TextFieldSdrDxPortIPC", QStringLiteral("58085"), 215, 120, 80, 22);
    label(LabelSampleRate, "LabelSampleRate", QStringLiteral("Sample Rate:"), 389, 56, 191, 20);
    label(LabelCenterFreq, "LabelCenterFreq", QStringLiteral("Center Freq:"), 389, 89, 191, 20);
    button(PushButtonStart, "PushButtonStart", QStringLiteral("Start"), 20, 148, 80, 20);
    button(PushButtonStop, "PushButtonStop", QStringLiteral("Stop"), 132, 148, 80, 20);
    PushButtonStop->setEnabled(false);
    label(LabelBoundUDP, "LabelBoundUDP", QStringLiteral("UDP Not Bound"), 20, 180, 387, 20);
    label(LabelConnectedToSDR, "LabelConnectedToSDR", QStringLiteral("Not Connected to SDR"), 20, 212, 319, 20);
    label(LabelSdrDxConnected, "LabelSdrDxConnected", QStringLiteral("SdrDx Not Connected"), 20, 244, 209, 20);
    label(LabelTrafficTCP, "LabelTrafficTCP", QStringLiteral("TCP Traffic"), 20, 276, 100, 20);
    label(LabelTrafficUDP, "LabelTrafficUDP", QStringLiteral("UDP Traffic"), 20, 308, 100, 20);
    label(Label9, "Label9", QStringLiteral("-"), 20, 340, 452, 20);
    resize(600, 400 + (menuWidget() ? menuWidget()->sizeHint().height() : 0));

    connect(PushButtonStart, &QPushButton::clicked, this, [this] { PushButtonStart_Action(); });
    connect(PushButtonStop, &QPushButton::clicked, this, [this] { PushButtonStop_Action(); });

    TCPSocketSDR = new QTcpSocket(this);
    connect(TCPSocketSDR, &QTcpSocket::connected, this, [this] { TCPSocketSDR_Connected(); });
    connect(TCPSocketSDR, &QTcpSocket::errorOccurred, this, [this] { TCPSocketSDR_Error(); });
    connect(TCPSocketSDR, &QTcpSocket::readyRead, this, [this] { TCPSocketSDR_DataAvailable(); });

    TCPServerSdrDx = new QTcpServer(this);
    connect(TCPServerSdrDx, &QTcpServer::newConnection, this, [this] { TCPSocketSdrDx_Connected(); });

    TCPSocketIPC = new QTcpSocket(this);
    connect(TCPSocketIPC, &QTcpSocket::connected, this, [this] { TCPSocketIPC_Connected(); });
    connect(TCPSocketIPC, &QTcpSocket::readyRead, this, [this] { TCPSocketIPC_DataAvailable(); });

    Timer1 = new QTimer(this);
    Timer1->setInterval(100);
    connect(Timer1, &QTimer::timeout, this, [this] { Timer1_Action(); });
    Timer1->start();
    TimerTrafficTCP = new QTimer(this);
    TimerTrafficTCP->setSingleShot(true);
    TimerTrafficTCP->setInterval(100);
    connect(TimerTrafficTCP, &QTimer::timeout, this, [this] { TimerTrafficTCP_Action(); });
    TimerTrafficUDP = new QTimer(this);
    TimerTrafficUDP->setSingleShot(true);
    TimerTrafficUDP->setInterval(100);
    connect(TimerTrafficUDP, &QTimer::timeout, this, [this] { TimerTrafficUDP_Action(); });
}

void NetworkWindow::Event_Open()
{
    udpSocket1 = new QUdpSocket(this);
    connect(udpSocket1, &QUdpSocket::readyRead, this, [this] { MyUDPSocket_DataAvailable(); });
    connect(udpSocket1, &QUdpSocket::errorOccurred, this, [this] { MyUDPSocket_Error(); });

    if (!AppObject::exists())
        return;
    const Texts::Fields f = Texts::openingFields(App(), kDefaultReceiverAddress);
    TextFieldSdrDxPortSDR->setText(f.sdrDxPortSdr);
    TextFieldPort->setText(f.port);
    TextFieldIP->setText(f.ip);
}

bool NetworkWindow::Event_CancelClose()
{
    if (AppObject::exists()) {
        Texts::Fields f;
        f.ip = TextFieldIP->text();
        f.port = TextFieldPort->text();
        f.sdrDxPortSdr = TextFieldSdrDxPortSDR->text();
        Texts::storeFields(f, App());
    }
    return false;
}

void NetworkWindow::closeEvent(QCloseEvent *event)
{
    if (Event_CancelClose())
        event->ignore();
    else
        event->accept();
}

void NetworkWindow::PushButtonStart_Action()
{
    sdrCenterFreq = 0;
    sdrSampleRate = 0;
    LabelCenterFreq->setText(QStringLiteral("Center Freq:"));
    LabelSampleRate->setText(QStringLiteral("Sample Rate:"));
    // A new connection each time, so its connected event asks for the centre again.
    TCPSocketIPC->abort();
    TCPSocketIPC->connectToHost(QHostAddress(QStringLiteral("127.0.0.1")),
                                toPort(Texts::portFromField(TextFieldSdrDxPortIPC->text())));
}

void NetworkWindow::TCPSocketIPC_Connected() { RequestCenterFreq(); }

void NetworkWindow::RequestCenterFreq() { TCPSocketIPC->write(SdrDxIpc::centreRequest()); }

void NetworkWindow::RequestSampleRate() { TCPSocketIPC->write(SdrDxIpc::rateRequest()); }

void NetworkWindow::TCPSocketIPC_DataAvailable()
{
    const SdrDxIpc::Reply reply = SdrDxIpc::parseReply(TCPSocketIPC->readAll());
    switch (reply.kind) {
    case SdrDxIpc::ReplyKind::Centre:
        sdrCenterFreq = reply.value;
        LabelCenterFreq->setText(Texts::centreFreq(sdrCenterFreq));
        RequestSampleRate();
        break;
    case SdrDxIpc::ReplyKind::Rate:
        sdrSampleRate = reply.value;
        LabelSampleRate->setText(Texts::sampleRate(sdrSampleRate));
        StartStuff();
        break;
    case SdrDxIpc::ReplyKind::Other:
        break;
    }
}

void NetworkWindow::StartStuff()
{
    SetDemodulators(); // a missing library ends the start step here
    mb1.reset(sdrSampleRate);
    sdrDxUdpPort = Texts::portFromField(TextFieldSdrDxPortSDR->text());
    sdrDxAddress = QStringLiteral("127.0.0.1");

    TCPSocketSDR->abort();
    LabelConnectedToSDR->setText(Texts::NotConnectedToSdr);
    TCPSocketSDR->connectToHost(TextFieldIP->text(), toPort(Texts::portFromField(TextFieldPort->text())));

    PushButtonStart->setEnabled(false);
    PushButtonStop->setEnabled(true);

    // The SdrDx socket either listens or carries one connection: a new start
    // step drops an earlier connection and listens again.
    dropSdrDxConnection();
    TCPServerSdrDx->close();
    TCPServerSdrDx->listen(QHostAddress::Any, toPort(Texts::portFromField(TextFieldSdrDxPortSDR->text())));

    udpSocket1->close();
    udpSocket1->bind(QHostAddress::AnyIPv4, toPort(Texts::portFromField(TextFieldPort->text())));
}

void NetworkWindow::SetDemodulators()
{
    const int32_t half = AppObject::exists() ? int32_t(App().Use500HzSteps) : 0;
    BeaconCore::instance().setDemodObjects(half, double(sdrCenterFreq), double(sdrSampleRate));
}

void NetworkWindow::ProcessData(int32_t frames, void *block)
{
    BeaconCore::instance().feed_new_data_16_bits(frames, block, Texts::unixSecondNow());
}

void NetworkWindow::PushButtonStop_Action()
{
    LabelBoundUDP->setText(Texts::NotBound);
    TCPSocketSDR->abort();
    udpSocket1->close();
    LabelConnectedToSDR->setText(Texts::NotConnectedToSdr);
    setBold(LabelConnectedToSDR, false);
    LabelSdrDxConnected->setText(Texts::SdrDxNotConnected);
    setBold(LabelSdrDxConnected, false);
    PushButtonStart->setEnabled(true);
    PushButtonStop->setEnabled(false);
}

void NetworkWindow::TCPSocketSDR_Connected()
{
    if (TCPSocketSDR->state() == QAbstractSocket::ConnectedState) {
        LabelConnectedToSDR->setText(Texts::connectedToSdr(addressText(TCPSocketSDR->peerAddress())));
        setBold(LabelConnectedToSDR, true);
    } else {
        LabelConnectedToSDR->setText(Texts::NotConnectedToSdr);
        setBold(LabelConnectedToSDR, false);
    }
}

void NetworkWindow::TCPSocketSDR_Error()
{
    LabelConnectedToSDR->setText(Texts::sdrTcpError(int64_t(TCPSocketSDR->error())));
}

void NetworkWindow::TCPSocketSDR_DataAvailable()
{
    const QByteArray bytes = TCPSocketSDR->readAll();
    if (TCPSocketSdrDx)
        TCPSocketSdrDx->write(bytes);
    flashTcpTraffic();
}

void NetworkWindow::TCPSocketSdrDx_Connected()
{
    QTcpSocket *peer = TCPServerSdrDx->nextPendingConnection();
    if (!peer)
        return;
    // One connection, as SdrDx makes: the listening ends when it is accepted.
    TCPServerSdrDx->close();
    dropSdrDxConnection();
    TCPSocketSdrDx = peer;
    peer->setParent(this);
    connect(peer, &QTcpSocket::readyRead, this, [this] { TCPSocketSdrDx_DataAvailable(); });
    connect(peer, &QTcpSocket::errorOccurred, this, [this] { TCPSocketSdrDx_Error(); });
    LabelSdrDxConnected->setText(Texts::sdrDxConnected(addressText(peer->peerAddress())));
    setBold(LabelSdrDxConnected, true);
    if (peer->bytesAvailable() > 0)
        TCPSocketSdrDx_DataAvailable();
}

void NetworkWindow::TCPSocketSdrDx_Error()
{
    if (TCPSocketSdrDx)
        LabelSdrDxConnected->setText(Texts::sdrDxTcpError(int64_t(TCPSocketSdrDx->error())));
}

void NetworkWindow::TCPSocketSdrDx_DataAvailable()
{
    if (!TCPSocketSdrDx)
        return;
    TCPSocketSDR->write(TCPSocketSdrDx->readAll());
    flashTcpTraffic();
}

void NetworkWindow::dropSdrDxConnection()
{
    if (!TCPSocketSdrDx)
        return;
    QTcpSocket *old = TCPSocketSdrDx;
    TCPSocketSdrDx = nullptr;
    old->disconnect(this);
    old->abort();
    old->deleteLater();
}

void NetworkWindow::flashTcpTraffic()
{
    setBold(LabelTrafficTCP, true);
    TimerTrafficTCP->start(100);
}

void NetworkWindow::TimerTrafficTCP_Action() { setBold(LabelTrafficTCP, false); }

void NetworkWindow::TimerTrafficUDP_Action() { setBold(LabelTrafficUDP, false); }

void NetworkWindow::MyUDPSocket_DataAvailable()
{
    const QHostAddress sdrDx(sdrDxAddress);
    while (udpSocket1->hasPendingDatagrams()) {
        const QNetworkDatagram datagram = udpSocket1->receiveDatagram();
        const QByteArray payload = datagram.data();
        udpSocket1->writeDatagram(payload, sdrDx, toPort(sdrDxUdpPort));
        mb1.take(payload);
        gotUdpData = true;
    }
}

void NetworkWindow::MyUDPSocket_Error()
{
    LabelBoundUDP->setText(Texts::udpError(int64_t(udpSocket1->error())));
}

void NetworkWindow::Timer1_Action()
{
    if (udpSocket1->state() == QAbstractSocket::BoundState) {
        LabelBoundUDP->setText(Texts::boundToPort(udpSocket1->localPort(), udpSocket1->localAddress().toString()));
        setBold(LabelBoundUDP, true);
    } else {
        LabelBoundUDP->setText(Texts::NotBound);
        setBold(LabelBoundUDP, false);
    }
    Label9->setText(QString::number(mb1.dataIndex()));
    if (gotUdpData) {
        gotUdpData = false;
        LabelTrafficUDP->setText(Texts::UdpTraffic);
        setBold(LabelTrafficUDP, true);
        TimerTrafficUDP->start(100);
    }
    if (AppObject::exists())
        App().currentTimeStamp = Texts::localClockSeconds1904();
}
