// The Network Interface window in a running application object (offscreen,
// probe library) against fake peers on 127.0.0.1 that the test starts and
// stops: SdrDx's IPC server, the receiver's TCP server and UDP sender, and
// SdrDx's relay TCP client and UDP receiver.  Checks the exact library calls,
// the bytes relayed both ways, the datagrams re-sent and tapped, the status
// labels, the ports refused at Start, the dropped seconds shown, the
// settings kept at closing, every way a run ends, and a run that outlives
// its window.
#include "FakePeers.h"
#include "RelayStateText.h"
#include "WaitFor.h"
#include "Press.h"
#include "FreePort.h"
#include "ProbeApp.h"
#include "Settle.h"
#include "LabelFit.h"

#include "app/AppObject.h"
#include "model/DateTimeText.h"
#include "model/DefaultPorts.h"
#include "model/IqDecoderHolder.h"
#include "model/Prompts.h"
#include "model/Session.h"
#include "relay/NetworkWindow.h"
#include "summary/MainWindow.h"
#include "app/LiveRuns.h"
#include "ui/MainMenuBar.h"
#include "ui/MenuCommands.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QHostAddress>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkDatagram>
#include <QPointer>
#include <QPushButton>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUdpSocket>

#include <cerrno>
#include <cstring>
#include <functional>
#include <memory>
#include <sstream>
#include <string>

namespace {

namespace Texts = NetworkRelayTexts;

const QHostAddress kLocal(QStringLiteral("127.0.0.1"));

using testsupport::settle;

using testsupport::waitFor;

using testsupport::freePortCandidate;
using testsupport::listenOnFreePort;
using testsupport::takeFreePort;

bool isBold(const QLabel *l) { return l->font().bold(); }

// What a relay and its window (when one is open) showed when a wait gave up:
// the run's state, the window's lines and buttons, or the relay's own lines.
std::string seen(const SdrDxRelay &relay, NetworkWindow *w = nullptr)
{
    using Line = SdrDxRelay::Line;
    const auto text = [&](Line line, const FittedLabel *label) {
        return "\"" + (w ? label->fullText() : relay.lineText(line)).toStdString() + "\"";
    };
    std::ostringstream out;
    out << "relay " << relaytest::stateText(relay.runState()) << "; receiver "
        << text(Line::Receiver, w ? w->receiverLabel : nullptr) << ", SdrDx " << text(Line::SdrDx, w ? w->sdrDxLabel : nullptr)
        << ", UDP " << text(Line::UdpSocket, w ? w->udpSocketLabel : nullptr) << ", rate "
        << text(Line::SampleRate, w ? w->sampleRateLabel : nullptr) << ", gathered "
        << text(Line::Gathered, w ? w->gatheredLabel : nullptr);
    if (w)
        out << "; Start " << (w->startButton->isEnabled() ? "on" : "off") << ", Stop "
            << (w->stopButton->isEnabled() ? "on" : "off");
    return out.str();
}
std::string seen(NetworkWindow *w) { return seen(w->relay(), w); }

// The bytes a fake peer got, NULs shown as spaces.
std::string bytes(const QByteArray &got) { return "\"" + QByteArray(got).replace('\0', ' ').toStdString() + "\""; }

QString systemWords(int code) { return QString::fromLocal8Bit(std::strerror(code)); }

class NetworkWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(tmp.isValid());
        probe = testsupport::bindProbe(tmp);
        Prompts::install(&prompts);
        tmp.writeListing("300;100;10;20;21;Portsmouth;England;50.8;-1.1\r\n");
        tmp.writePreferences(testsupport::quietPreferences());
        app = testsupport::startApp();
        ASSERT_NE(MainWindow::existing(), nullptr);
        MainWindow::existing()->summaryRefreshTimer->stop();
    }
    void TearDown() override
    {
        delete NetworkWindow::existing();
        settle();
        testsupport::stopApp(app);
        Prompts::install(nullptr);
    }

    // Opens the window as the user does, from the File menu.
    static NetworkWindow *openWindow()
    {
        MainMenuBar::instance().choose(MenuCommand::FileNetworkInterface);
        return NetworkWindow::existing();
    }
    static SdrDxRelay &programsRelay() { return appObject().liveRuns().relay(); }

    // Opens the window over fake peers and runs the start sequence up to the
    // relay; nullptr, and the step it stopped at in startFailure, when it fails.
    NetworkWindow *startRelay(const QByteArray &centreReply, const QByteArray &rateReply)
    {
        // The relay binds the receiver's port for UDP and listens for SdrDx on sdrDxPort.
        ipcPort = listenOnFreePort(ipcServer, kLocal);
        receiverPort = listenOnFreePort(receiverServer, kLocal);
        sdrDxPort = takeFreePort([this](quint16 port) {
            if (port != ipcPort && port != receiverPort && sdrDxUdp.bind(kLocal, port))
                return true;
            sdrDxUdp.close();
            return false;
        });
        if (!ipcPort || !receiverPort || !sdrDxPort) {
            startFailure = "the fake peers found no free ports";
            return nullptr;
        }

        NetworkWindow *w = openWindow();
        w->receiverAddressField->setText(QStringLiteral("127.0.0.1"));
        w->receiverPortField->setText(QString::number(receiverPort));
        w->sdrDxControlPortField->setText(QString::number(sdrDxPort));
        w->sdrDxIpcPortField->setText(QString::number(ipcPort));
        probe->clearLog();

        const auto failed = [&](const std::string &step) -> NetworkWindow * {
            startFailure = step + ": " + seen(w) + "; SdrDx asked " + bytes(ipcRequests);
            return nullptr;
        };
        if (!testsupport::press(w->startButton))
            return failed("Start never enabled");
        if (!waitFor([&] { return ipcServer.hasPendingConnections(); }))
            return failed("the relay never called SdrDx's IPC port");
        ipc.reset(ipcServer.nextPendingConnection());
        if (!waitFor([&] { return ipc->bytesAvailable() >= 9; }))
            return failed("no centre request of 9 bytes (" + std::to_string(ipc->bytesAvailable()) + " came)");
        ipcRequests += ipc->readAll();
        ipc->write(centreReply);
        if (!waitFor([&] { return ipc->bytesAvailable() >= 11; }))
            return failed("no rate request of 11 bytes after the centre (" + std::to_string(ipc->bytesAvailable())
                          + " came)");
        ipcRequests += ipc->readAll();
        ipc->write(rateReply);
        if (!waitFor([&] { return receiverServer.hasPendingConnections(); }))
            return failed("the receiver was never connected to");
        receiver.reset(receiverServer.nextPendingConnection());
        sdrDxTcp.connectToHost(kLocal, sdrDxPort);
        if (!waitFor([&] { return w->relay().sdrDxConnection() != nullptr; }))
            return failed("SdrDx's control connection was never taken (its socket in state "
                          + std::to_string(int(sdrDxTcp.state())) + ")");
        return w;
    }

    // Sends datagrams from the fake receiver and waits until SdrDx has them
    // all: those that came, after a failure that says how many when some never did.
    QList<QByteArray> sendDatagrams(const QList<QByteArray> &datagrams)
    {
        QList<QByteArray> got;
        for (int k = 0; k < datagrams.size(); k += 10) {
            const int end = std::min<int>(k + 10, datagrams.size());
            for (int j = k; j < end; ++j)
                receiverUdp.writeDatagram(datagrams[j], kLocal, receiverPort);
            if (!waitFor([&] {
                    while (sdrDxUdp.hasPendingDatagrams())
                        got << sdrDxUdp.receiveDatagram().data();
                    return got.size() >= end;
                })) {
                ADD_FAILURE() << got.size() << " of the " << end << " datagrams sent so far reached SdrDx; "
                              << seen(programsRelay(), NetworkWindow::existing());
                break;
            }
        }
        return got;
    }

    testsupport::TempAppFolders tmp;
    std::unique_ptr<probe::ProbeSession> probe;
    ScriptedPrompts prompts;
    std::unique_ptr<AppObject> app;

    quint16 ipcPort = 0, receiverPort = 0, sdrDxPort = 0;
    QTcpServer ipcServer, receiverServer;
    std::unique_ptr<QTcpSocket> ipc, receiver;
    QByteArray ipcRequests;
    std::string startFailure; // the step startRelay() stopped at, and what the window showed
    QTcpSocket sdrDxTcp;
    QUdpSocket sdrDxUdp, receiverUdp;
};

TEST_F(NetworkWindowTest, OpensWithTheStoredSettingsAndStoresTheFieldsAtClosing)
{
    appObject().sdrDxUdpPort = 1025;
    appObject().tcpSocketSdrPort = 2000;
    appObject().udpSocketPort = 3000;
    appObject().tcpSocketSdrAddress = QStringLiteral("10.1.2.3");
    NetworkWindow *w = openWindow();
    EXPECT_EQ(w->windowTitle(), "Network Interface");
    EXPECT_EQ(w->sdrDxControlPortField->text(), "1025");
    EXPECT_EQ(w->receiverPortField->text(), "3000");
    EXPECT_EQ(w->receiverAddressField->text(), "10.1.2.3");
    EXPECT_EQ(w->sdrDxIpcPortField->text(), QString::number(DefaultPorts::kSdrDxIpc));
    EXPECT_EQ(openWindow(), w);

    w->receiverPortField->setText(QStringLiteral("none"));
    w->sdrDxControlPortField->setText(QStringLiteral("50007"));
    w->close();
    settle();
    EXPECT_EQ(NetworkWindow::existing(), nullptr);
    EXPECT_EQ(appObject().tcpSocketSdrPort, 0);
    EXPECT_EQ(appObject().udpSocketPort, 0);
    EXPECT_EQ(appObject().sdrDxUdpPort, 50007);

    w = openWindow();
    EXPECT_EQ(w->receiverPortField->text(), QString::number(DefaultPorts::kReceiver));
    EXPECT_EQ(w->sdrDxControlPortField->text(), "50007");
}

TEST_F(NetworkWindowTest, RelaysControlBytesAndTapsOneSecondOfDatagrams)
{
    NetworkWindow *w = startRelay(QByteArray("CENTF:305000\0", 13), QByteArray("srate:62500.9\0", 14));
    ASSERT_NE(w, nullptr) << startFailure;
    EXPECT_EQ(ipcRequests, QByteArray("center:0\0getsrate:0\0", 20));
    EXPECT_EQ(w->centreFreqLabel->fullText(), "Center Freq: 305000");
    EXPECT_EQ(w->sampleRateLabel->fullText(), "Sample Rate: 62500");
    EXPECT_EQ(w->relay().sampleRate(), 62500);
    EXPECT_EQ(w->relay().gatherer().bufferBytes(), 62500 * 20);
    EXPECT_EQ(probe->calls("setDemodObjects"), (std::vector<std::string>{"setDemodObjects(0,305000,62500)"}));
    EXPECT_FALSE(w->startButton->isEnabled());
    EXPECT_TRUE(w->stopButton->isEnabled());

    ASSERT_TRUE(waitFor([&] { return w->receiverLabel->fullText() == "Connected to SDR 127.0.0.1"; })) << seen(w);
    EXPECT_TRUE(isBold(w->receiverLabel));
    EXPECT_EQ(w->sdrDxLabel->fullText(), "SdrDx Connected 127.0.0.1");
    EXPECT_TRUE(isBold(w->sdrDxLabel));

    // A traffic label is bold for a tenth of a second, which a busy machine may let pass
    // before the test looks: its flashes are counted as the relay reports them.
    int tcpFlashes = 0, udpFlashes = 0;
    QObject watching; // the relay outlives this test
    QObject::connect(&w->relay(), &SdrDxRelay::weightChanged, &watching,
                     [&tcpFlashes](SdrDxRelay::Line line, SdrDxRelay::Weight weight) {
                         if (line == SdrDxRelay::Line::TcpTraffic && weight == SdrDxRelay::Weight::Bold)
                             ++tcpFlashes;
                     });
    QObject::connect(&w->relay(), &SdrDxRelay::statusChanged, &watching,
                     [&udpFlashes](SdrDxRelay::Line line, const QString &, SdrDxRelay::Weight weight) {
                         if (line == SdrDxRelay::Line::UdpTraffic && weight == SdrDxRelay::Weight::Bold)
                             ++udpFlashes;
                     });

    // Control bytes, NULs included, both ways.
    const QByteArray toReceiver("\x01\0\x02sdrdx\0", 9), toSdrDx("\0\0receiver\xff", 11);
    sdrDxTcp.write(toReceiver);
    QByteArray atReceiver, atSdrDx;
    ASSERT_TRUE(waitFor([&] {
        atReceiver += receiver->readAll();
        return atReceiver.size() >= 9;
    })) << "SdrDx's 9 bytes at the receiver: " << bytes(atReceiver) << "; " << seen(w);
    EXPECT_EQ(atReceiver, toReceiver);
    EXPECT_GE(tcpFlashes, 1) << "SdrDx's bytes flashed the TCP traffic label";
    EXPECT_EQ(isBold(w->tcpTrafficLabel), w->relay().lineBold(SdrDxRelay::Line::TcpTraffic));
    receiver->write(toSdrDx);
    ASSERT_TRUE(waitFor([&] {
        atSdrDx += sdrDxTcp.readAll();
        return atSdrDx.size() >= 11;
    })) << "the receiver's 11 bytes at SdrDx: " << bytes(atSdrDx) << "; " << seen(w);
    EXPECT_EQ(atSdrDx, toSdrDx);
    EXPECT_GE(tcpFlashes, 2) << "the receiver's bytes flashed it again";
    EXPECT_EQ(w->tcpTrafficLabel->fullText(), "TCP Traffic");

    // 490 datagrams of 1024 bytes: two feeds of 245 slots, 62720 frames each.
    QList<QByteArray> datagrams;
    QByteArray firstSecond;
    for (int k = 0; k < 490; ++k) {
        QByteArray d(1024, 0);
        for (int j = 0; j < d.size(); ++j)
            d[j] = char((j * 31 + k * 7) & 0xff);
        datagrams << d;
        if (k < 245)
            firstSecond += d;
    }
    const qint64 before = QDateTime::currentSecsSinceEpoch();
    const QList<QByteArray> atSdrDxUdp = sendDatagrams(datagrams);
    const qint64 after = QDateTime::currentSecsSinceEpoch();
    ASSERT_EQ(atSdrDxUdp, datagrams);
    const auto feeds = probe->calls("feed_new_data_16_bits");
    ASSERT_EQ(feeds.size(), 2u);
    const std::string head = "feed_new_data_16_bits(62720,ptr,";
    for (const std::string &f : feeds) {
        ASSERT_EQ(f.compare(0, head.size(), head), 0) << f;
        const int64_t t = std::stoll(f.substr(head.size()));
        EXPECT_GE(t, before);
        EXPECT_LE(t, after);
    }
    EXPECT_NE(feeds[0].find("fnv1a=" + probe::fnv1aText(firstSecond.constData(), firstSecond.size())),
              std::string::npos);
    EXPECT_TRUE(probe->calls("ready_for_more_data").empty());
    EXPECT_TRUE(probe->calls("stop_demod_tasks").empty());
    EXPECT_EQ(w->relay().gatherer().dataIndex(), 0);

    // A long datagram reaches SdrDx whole, its last 1024 bytes are stored;
    // a short one still takes a whole slot.
    QByteArray longOne(1028, 0);
    for (int j = 0; j < longOne.size(); ++j)
        longOne[j] = char(j & 0xff);
    const QByteArray shortOne(10, 'q');
    ASSERT_EQ(sendDatagrams({longOne, shortOne}), (QList<QByteArray>{longOne, shortOne}));
    EXPECT_EQ(QByteArray(reinterpret_cast<const char *>(w->relay().gatherer().buffer()), 1024), longOne.right(1024));
    EXPECT_EQ(w->relay().gatherer().dataIndex(), 2048);

    w->relay().tick();
    EXPECT_EQ(w->udpSocketLabel->fullText(), "UDP Bound to Port " + QString::number(receiverPort) + " on 0.0.0.0");
    EXPECT_TRUE(isBold(w->udpSocketLabel));
    EXPECT_EQ(w->gatheredLabel->fullText(), "2048");
    EXPECT_EQ(w->udpTrafficLabel->fullText(), "UDP Traffic ");
    EXPECT_GE(udpFlashes, 1) << "the datagrams flashed the UDP traffic label";
    EXPECT_EQ(isBold(w->udpTrafficLabel), w->relay().lineBold(SdrDxRelay::Line::UdpTraffic));
    EXPECT_FALSE(w->relay().gotUdpData());
    EXPECT_GT(appObject().session().signalTime(), 2082844800.0);

    // Stop: the receiver connection and the UDP socket go, SdrDx's connection stays.
    ASSERT_TRUE(testsupport::press(w->stopButton));
    EXPECT_EQ(w->udpSocketLabel->fullText(), "UDP Not Bound");
    EXPECT_EQ(w->receiverLabel->fullText(), "Not Connected to SDR ");
    EXPECT_FALSE(isBold(w->receiverLabel));
    EXPECT_EQ(w->sdrDxLabel->fullText(), "SdrDx Not Connected");
    EXPECT_TRUE(w->startButton->isEnabled());
    EXPECT_FALSE(w->stopButton->isEnabled());
    EXPECT_TRUE(waitFor([&] { return receiver->state() != QAbstractSocket::ConnectedState; }))
        << "the receiver's connection stays open after Stop; " << seen(w);
    settle();
    EXPECT_EQ(sdrDxTcp.state(), QAbstractSocket::ConnectedState);
    EXPECT_EQ(w->relay().gatherer().dataIndex(), 2048);
    EXPECT_EQ(probe->calls("feed_new_data_16_bits").size(), 2u);

    // SdrDx leaving shows its socket's error in the system's code and words.
    sdrDxTcp.disconnectFromHost();
    ASSERT_TRUE(waitFor([&] { return w->sdrDxLabel->fullText().startsWith("SdrDx TCP Error "); })) << seen(w);
    EXPECT_EQ(w->sdrDxLabel->fullText(), "SdrDx TCP Error 104 (" + systemWords(ECONNRESET) + ")");
}

TEST_F(NetworkWindowTest, OnlyARateReplyStartsTheRelayAndALaterOneStartsItAgain)
{
    NetworkWindow *w = startRelay(QByteArray("centf:285000\0", 13), QByteArray("srate:250000\0", 13));
    ASSERT_NE(w, nullptr) << startFailure;
    EXPECT_EQ(probe->calls("setDemodObjects"), (std::vector<std::string>{"setDemodObjects(0,285000,250000)"}));

    ipc->write(QByteArray("centf:300000\0", 13));
    ASSERT_TRUE(waitFor([&] { return ipc->bytesAvailable() >= 11; }))
        << "a rate request of 11 bytes after the centre: " << ipc->bytesAvailable() << " came; " << seen(w);
    EXPECT_EQ(ipc->readAll(), QByteArray("getsrate:0\0", 11));
    EXPECT_EQ(probe->calls("setDemodObjects").size(), 1u);

    appObject().halfKHzChannels = 1;
    ipc->write(QByteArray("SRATE:62500\0", 12));
    ASSERT_TRUE(waitFor([&] { return probe->calls("setDemodObjects").size() == 2u; }))
        << probe->calls("setDemodObjects").size() << " plans set of 2; " << seen(w);
    EXPECT_EQ(probe->calls("setDemodObjects")[1], "setDemodObjects(1,300000,62500)");
    EXPECT_EQ(w->sampleRateLabel->fullText(), "Sample Rate: 62500");
    EXPECT_EQ(w->relay().gatherer().bufferBytes(), 62500 * 20);
}

// SdrDx retunes during a run: its rate reply runs the start step again, which drops SdrDx's
// control connection and connects the receiver anew (out of run mode).  The window says SdrDx
// is not connected while the run goes on, holding the decoder and listening for SdrDx, and
// SdrDx connecting again relays again: bytes both ways, datagrams re-sent and gathered.  The
// IPC connection going meanwhile changes nothing: the control connection carries the run.
TEST_F(NetworkWindowTest, ARateReplyWhileRelayingDropsSdrDxAndItsReconnectionRelaysAgain)
{
    Session &session = appObject().session();
    NetworkWindow *w = startRelay(QByteArray("centf:305000\0", 13), QByteArray("srate:62500\0", 12));
    ASSERT_NE(w, nullptr) << startFailure;
    SdrDxRelay &relay = w->relay();
    ASSERT_TRUE(waitFor([&] { return w->sdrDxLabel->fullText() == "SdrDx Connected 127.0.0.1"; })) << seen(w);

    ipc->write(QByteArray("srate:62500\0", 12));
    ASSERT_TRUE(waitFor([&] { return receiverServer.hasPendingConnections(); }))
        << "the receiver connected anew; " << seen(w);
    EXPECT_EQ(probe->calls("setDemodObjects").size(), 2u);
    EXPECT_EQ(w->sdrDxLabel->fullText().toStdString(), "SdrDx Not Connected");
    EXPECT_FALSE(isBold(w->sdrDxLabel));
    EXPECT_EQ(relay.sdrDxConnection(), nullptr);
    EXPECT_TRUE(waitFor([&] { return sdrDxTcp.state() == QAbstractSocket::UnconnectedState; }))
        << "SdrDx's connection was dropped: it stays in state " << int(sdrDxTcp.state()) << "; " << seen(w);
    EXPECT_EQ(relay.state(), SdrDxRelay::State::Relaying);
    EXPECT_FALSE(w->startButton->isEnabled());
    EXPECT_TRUE(w->stopButton->isEnabled());
    EXPECT_EQ(session.iqDecoder().holder(), IqDecoderHolder::Source::Relay);
    receiver.reset(receiverServer.nextPendingConnection());

    sdrDxTcp.abort();
    sdrDxTcp.connectToHost(kLocal, sdrDxPort);
    ASSERT_TRUE(waitFor([&] { return w->sdrDxLabel->fullText() == "SdrDx Connected 127.0.0.1"; })) << seen(w);
    EXPECT_TRUE(isBold(w->sdrDxLabel));
    sdrDxTcp.write("run");
    QByteArray atReceiver, atSdrDx;
    EXPECT_TRUE(waitFor([&] {
        atReceiver += receiver->readAll();
        return atReceiver == "run";
    })) << "the receiver got " << bytes(atReceiver) << "; " << seen(w);
    receiver->write("ack");
    EXPECT_TRUE(waitFor([&] {
        atSdrDx += sdrDxTcp.readAll();
        return atSdrDx == "ack";
    })) << "SdrDx got " << bytes(atSdrDx) << "; " << seen(w);
    const QByteArray datagram(1024, 'd');
    EXPECT_EQ(sendDatagrams({datagram}), QList<QByteArray>{datagram});
    EXPECT_EQ(relay.gatherer().dataIndex(), 1024);

    ipc->close();
    ASSERT_TRUE(waitFor([&] { return relay.ipcSocket()->state() == QAbstractSocket::UnconnectedState; }))
        << "the relay's IPC socket stays in state " << int(relay.ipcSocket()->state()) << "; " << seen(w);
    settle();
    EXPECT_EQ(relay.state(), SdrDxRelay::State::Relaying);
    EXPECT_EQ(w->sdrDxLabel->fullText().toStdString(), "SdrDx Connected 127.0.0.1");
    EXPECT_TRUE(w->stopButton->isEnabled());
}

// SdrDx not listening on its IPC port: the start ends with the reason on SdrDx's line, in
// the system's code and words with the address asked, and nothing is held; then a receiver
// that refuses shows its own error.
TEST_F(NetworkWindowTest, NoSdrDxAtItsIpcPortAndARefusingReceiverShowTheirErrors)
{
    Session &session = appObject().session();
    NetworkWindow *w = openWindow();
    const quint16 nobody = freePortCandidate();
    ASSERT_NE(nobody, 0);
    w->sdrDxIpcPortField->setText(QString::number(nobody));
    ASSERT_TRUE(testsupport::press(w->startButton));
    const QString refused =
        "SdrDx IPC TCP Error 111 (" + systemWords(ECONNREFUSED) + ") at 127.0.0.1:" + QString::number(nobody);
    ASSERT_TRUE(waitFor([&] { return w->sdrDxLabel->fullText() == refused; })) << seen(w);
    EXPECT_FALSE(isBold(w->sdrDxLabel));
    EXPECT_EQ(w->relay().state(), SdrDxRelay::State::Idle);
    EXPECT_TRUE(w->startButton->isEnabled());
    EXPECT_FALSE(w->stopButton->isEnabled());
    EXPECT_TRUE(session.iqDecoder().isFree());
    EXPECT_EQ(session.signalTimeSource(), Session::SignalTimeSource::None);
    EXPECT_EQ(w->centreFreqLabel->fullText(), "Center Freq:");
    EXPECT_EQ(w->sampleRateLabel->fullText(), "Sample Rate:");

    // SdrDx answers, but nothing listens at the receiver's port.
    ipcPort = listenOnFreePort(ipcServer, kLocal);
    ASSERT_NE(ipcPort, 0);
    w->sdrDxIpcPortField->setText(QString::number(ipcPort));
    w->receiverAddressField->setText(QStringLiteral("127.0.0.1"));
    w->receiverPortField->setText(QString::number(nobody));
    w->sdrDxControlPortField->setText(QString::number(freePortCandidate()));
    ASSERT_TRUE(testsupport::press(w->startButton));
    ASSERT_TRUE(waitFor([&] { return ipcServer.hasPendingConnections(); }))
        << "the relay never called SdrDx's IPC port; " << seen(w);
    ipc.reset(ipcServer.nextPendingConnection());
    ipc->write(QByteArray("centf:300000\0", 13));
    ASSERT_TRUE(waitFor([&] { return ipc->bytesAvailable() >= 20; }))
        << "the centre and rate requests, 20 bytes: " << ipc->bytesAvailable() << " came; " << seen(w);
    ipc->write(QByteArray("srate:62500\0", 12));
    ASSERT_TRUE(waitFor([&] { return w->receiverLabel->fullText().startsWith("SDR TCP Error "); })) << seen(w);
    EXPECT_TRUE(w->receiverLabel->fullText().startsWith("SDR TCP Error 111 (" + systemWords(ECONNREFUSED) + "); run ended "));
}

// The receiver's I/Q port is taken: the start step stops there, before the
// receiver is contacted, and the error stays shown (status ticks included)
// with Start ready for another try, until Start or Stop.
TEST_F(NetworkWindowTest, AFailedUdpBindStopsTheStartAndStaysShown)
{
    NetworkWindow *w = openWindow();
    ipcPort = listenOnFreePort(ipcServer, kLocal);
    ASSERT_NE(ipcPort, 0);
    QUdpSocket blocker;
    receiverPort = takeFreePort([&](quint16 port) {
        if (receiverServer.listen(kLocal, port)
            && blocker.bind(QHostAddress::AnyIPv4, port, QAbstractSocket::DontShareAddress))
            return true;
        receiverServer.close();
        blocker.close();
        return false;
    });
    ASSERT_NE(receiverPort, 0);
    sdrDxPort = freePortCandidate(); // the relay would listen on it
    w->sdrDxIpcPortField->setText(QString::number(ipcPort));
    w->receiverAddressField->setText(QStringLiteral("127.0.0.1"));
    w->receiverPortField->setText(QString::number(receiverPort));
    w->sdrDxControlPortField->setText(QString::number(sdrDxPort));
    ASSERT_TRUE(testsupport::press(w->startButton));
    ASSERT_TRUE(waitFor([&] { return ipcServer.hasPendingConnections(); }))
        << "the relay never called SdrDx's IPC port; " << seen(w);
    ipc.reset(ipcServer.nextPendingConnection());
    ipc->write(QByteArray("centf:300000\0", 13));
    ASSERT_TRUE(waitFor([&] { return ipc->bytesAvailable() >= 20; }))
        << "the centre and rate requests, 20 bytes: " << ipc->bytesAvailable() << " came; " << seen(w);
    ipc->write(QByteArray("srate:62500\0", 12));
    const QString error = "UDP Error 98 (" + systemWords(EADDRINUSE) + "); run ended ";
    ASSERT_TRUE(waitFor([&] { return w->udpSocketLabel->fullText().startsWith(error); })) << seen(w);
    const QString shown = w->udpSocketLabel->fullText();

    // The status ticks that follow leave it.
    int ticks = 0;
    QObject watching; // the relay outlives the window and this test
    QObject::connect(&w->relay(), &SdrDxRelay::ticked, &watching, [&ticks] { ++ticks; });
    ASSERT_TRUE(waitFor([&] { return ticks >= 3; })) << ticks << " status ticks of 3; " << seen(w);
    EXPECT_EQ(w->udpSocketLabel->fullText(), shown);
    EXPECT_EQ(w->relay().state(), SdrDxRelay::State::Idle);
    EXPECT_TRUE(w->startButton->isEnabled());
    EXPECT_FALSE(w->stopButton->isEnabled());
    EXPECT_FALSE(receiverServer.hasPendingConnections());
    QTcpSocket sdrDx;
    sdrDx.connectToHost(kLocal, sdrDxPort);
    EXPECT_FALSE(sdrDx.waitForConnected(60000)) << "nothing listens for SdrDx";
    EXPECT_EQ(sdrDx.error(), QAbstractSocket::ConnectionRefusedError);

    // Freed, the next Start runs.
    blocker.close();
    ASSERT_TRUE(testsupport::press(w->startButton));
    ASSERT_TRUE(waitFor([&] { return ipcServer.hasPendingConnections(); }))
        << "the relay never called SdrDx's IPC port; " << seen(w);
    ipc.reset(ipcServer.nextPendingConnection());
    ipc->write(QByteArray("centf:300000\0srate:62500\0", 26));
    ASSERT_TRUE(waitFor([&] { return w->relay().state() == SdrDxRelay::State::Relaying; })) << seen(w);
    const QString bound = "UDP Bound to Port " + QString::number(receiverPort) + " on 0.0.0.0";
    EXPECT_TRUE(waitFor([&] { return w->udpSocketLabel->fullText() == bound; }))
        << "the next run shows its socket; " << seen(w);
    EXPECT_TRUE(waitFor([&] { return receiverServer.hasPendingConnections(); }))
        << "the receiver was never connected to; " << seen(w);
}

// Ports that cannot work are refused at Start with a message: nothing is
// asked of SdrDx and the window stays ready for another try.
TEST_F(NetworkWindowTest, StartRefusesPortsThatCannotWork)
{
    NetworkWindow *w = openWindow();
    ipcPort = listenOnFreePort(ipcServer, kLocal);
    ASSERT_NE(ipcPort, 0);
    struct Case {
        QString port, sdrDx, message;
    } const cases[] = {
        {"50000", "50000",
         "SDR TCP Port and SdrDx SDR TCP Port are both 50000. The receiver's I/Q datagrams arrive on the one and are "
         "re-sent to SdrDx on the other, so the two must differ."},
        {"70000", "50001", "SDR TCP Port: \"70000\" is not a port. Enter a number from 1 to 65535."},
    };
    for (const Case &c : cases) {
        prompts.messages.clear();
        w->receiverPortField->setText(c.port);
        w->sdrDxControlPortField->setText(c.sdrDx);
        w->sdrDxIpcPortField->setText(QString::number(ipcPort));
        ASSERT_TRUE(testsupport::press(w->startButton));
        EXPECT_EQ(prompts.messages, QStringList{c.message});
        EXPECT_TRUE(w->startButton->isEnabled());
        EXPECT_FALSE(w->stopButton->isEnabled());
    }
    settle();
    EXPECT_FALSE(ipcServer.hasPendingConnections());
    EXPECT_EQ(w->relay().state(), SdrDxRelay::State::Idle);
}

// The library's count of dropped seconds (scripted here) shows from the
// first dropped second of a run, and a new start step begins a new count.
TEST_F(NetworkWindowTest, DroppedSecondsOfTheRunShow)
{
    probe->setScript({{"get_dropped_seconds", {40, 40, 43, 45}}});
    NetworkWindow *w = openWindow();
    w->relay().statusTimer()->stop();
    ASSERT_EQ(startRelay(QByteArray("centf:305000\0", 13), QByteArray("srate:62500\0", 12)), w) << startFailure;
    EXPECT_EQ(w->droppedLabel->fullText(), QString());
    w->relay().tick(); // 40: none since the start step
    EXPECT_EQ(w->droppedLabel->fullText(), QString());
    w->relay().tick();
    EXPECT_EQ(w->droppedLabel->fullText(), "Dropped: 3 s");
    w->relay().tick();
    EXPECT_EQ(w->droppedLabel->fullText(), "Dropped: 5 s");

    ipc->write(QByteArray("srate:62500\0", 12));
    ASSERT_TRUE(waitFor([&] { return probe->calls("setDemodObjects").size() == 2u; }))
        << probe->calls("setDemodObjects").size() << " plans set of 2; " << seen(w);
    EXPECT_EQ(w->droppedLabel->fullText(), QString());
    w->relay().tick();
    EXPECT_EQ(w->droppedLabel->fullText(), QString());
}

// However a run ends, it ends once and the same way: the decoder and the
// signal time are free of it, the relay is idle with Start back, and the
// line of the reason says why, in the system's code and words, past the
// next status tick.
TEST_F(NetworkWindowTest, HoweverARunEndsItsHoldsGoAndStartIsBack)
{
    Session &session = appObject().session();
    struct Peers {
        fakepeers::FakeSdrDx sdrDx;
        fakepeers::FakeReceiver receiver;
        QTcpServer tcpSquatter;
        QUdpSocket udpSquatter;
    };
    struct Row {
        const char *name;
        std::function<bool(Peers &)> beforeStart;           // null: nothing
        std::function<void(Peers &, NetworkWindow *)> end; // null: the start step ends the run
        FittedLabel *NetworkWindow::*label;
        QString shown; // the reason, followed by when the run ended where the user did not end it
    };
    const Row rows[] = {
        {"Stop", nullptr, [](Peers &, NetworkWindow *w) { w->stopButton->click(); }, &NetworkWindow::receiverLabel,
         "Not Connected to SDR "},
        {"receiver refused", [](Peers &p) { p.receiver.controlServer.close(); return true; }, nullptr,
         &NetworkWindow::receiverLabel, "SDR TCP Error 111 (" + systemWords(ECONNREFUSED) + ")"},
        {"receiver lost", nullptr, [](Peers &p, NetworkWindow *) { p.receiver.control->close(); },
         &NetworkWindow::receiverLabel, "SDR TCP Error 104 (" + systemWords(ECONNRESET) + ")"},
        {"SdrDx gone", nullptr, [](Peers &p, NetworkWindow *) { p.sdrDx.control.disconnectFromHost(); },
         &NetworkWindow::sdrDxLabel, "SdrDx TCP Error 104 (" + systemWords(ECONNRESET) + ")"},
        {"SdrDx port taken", [](Peers &p) { return p.tcpSquatter.listen(kLocal, p.sdrDx.sdrPort); }, nullptr,
         &NetworkWindow::sdrDxLabel, "SdrDx TCP Error 98 (" + systemWords(EADDRINUSE) + ")"},
        {"I/Q port taken",
         [](Peers &p) {
             return p.udpSquatter.bind(QHostAddress::AnyIPv4, p.receiver.port, QAbstractSocket::DontShareAddress);
         },
         nullptr, &NetworkWindow::udpSocketLabel, "UDP Error 98 (" + systemWords(EADDRINUSE) + ")"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        Peers peers;
        ASSERT_TRUE(peers.sdrDx.start());
        ASSERT_TRUE(peers.receiver.start());
        if (row.beforeStart) {
            ASSERT_TRUE(row.beforeStart(peers));
        }
        NetworkWindow *w = openWindow();
        w->receiverAddressField->setText(QStringLiteral("127.0.0.1"));
        w->receiverPortField->setText(QString::number(peers.receiver.port));
        w->sdrDxControlPortField->setText(QString::number(peers.sdrDx.sdrPort));
        w->sdrDxIpcPortField->setText(QString::number(peers.sdrDx.ipcPort));
        // The runs that ended: each time the relay went from relaying back to idle.
        int ended = 0;
        bool relaying = false;
        QObject watching; // the relay outlives the window and this round
        QObject::connect(&w->relay(), &SdrDxRelay::stateChanged, &watching,
                         [&ended, &relaying](SdrDxRelay::State state) {
                             if (state == SdrDxRelay::State::Relaying) {
                                 relaying = true;
                             } else if (relaying && state == SdrDxRelay::State::Idle) {
                                 relaying = false;
                                 ++ended;
                             }
                         });
        w->relay().statusTimer()->stop(); // the test ticks it
        ASSERT_TRUE(testsupport::press(w->startButton));
        if (row.end) {
            ASSERT_TRUE(waitFor([&] { return w->relay().state() == SdrDxRelay::State::Relaying; }))
                << seen(w) << "; SdrDx asked " << bytes(peers.sdrDx.requests);
            ASSERT_TRUE(peers.receiver.accept()) << seen(w);
            ASSERT_TRUE(peers.sdrDx.connectControl());
            ASSERT_TRUE(waitFor([&] { return w->relay().sdrDxConnection() != nullptr; })) << seen(w);
            EXPECT_EQ(session.iqDecoder().holder(), IqDecoderHolder::Source::Relay);
            EXPECT_EQ(session.signalTimeSource(), Session::SignalTimeSource::NetworkRelay);
            EXPECT_EQ(ended, 0);
            row.end(peers, w);
        }
        ASSERT_TRUE(waitFor([&] { return ended > 0; })) << "no run ended; " << seen(w);
        w->relay().tick();
        FittedLabel *reason = w->*row.label;
        if (QLatin1String(row.name) == QLatin1String("Stop")) {
            EXPECT_EQ(reason->fullText(), row.shown);
        } else {
            // Ended today: the clock alone says when.
            const QDateTime at = w->relay().endedAt();
            EXPECT_EQ(reason->fullText(), row.shown + "; run ended " + at.time().toString(QStringLiteral("HH:mm:ss")));
            EXPECT_EQ(reason->fullText(), reason->isShortened() ? reason->toolTip() : reason->text());
        }
        EXPECT_FALSE(isBold(reason));
        EXPECT_TRUE(session.iqDecoder().isFree());
        EXPECT_EQ(session.signalTimeSource(), Session::SignalTimeSource::None);
        EXPECT_EQ(w->relay().state(), SdrDxRelay::State::Idle);
        EXPECT_TRUE(w->startButton->isEnabled());
        EXPECT_FALSE(w->stopButton->isEnabled());
        settle();
        EXPECT_EQ(ended, 1) << "a run ends once";
        w->relay().statusTimer()->start();
        w->close();
        settle();
    }
}

// Closed during a run, the window leaves the relay relaying (datagrams
// re-sent and gathered, the status tick and the signal time going on); the
// next window shows that run, its lines, buttons and fields, and its Stop
// ends it.
TEST_F(NetworkWindowTest, ARunOutlivesItsWindowAndTheNextWindowShowsAndStopsIt)
{
    Session &session = appObject().session();
    NetworkWindow *w = startRelay(QByteArray("centf:305000\0", 13), QByteArray("srate:62500\0", 12));
    ASSERT_NE(w, nullptr) << startFailure;
    ASSERT_TRUE(waitFor([&] { return w->receiverLabel->fullText() == "Connected to SDR 127.0.0.1"; })) << seen(w);
    QPointer<SdrDxRelay> relay = &w->relay();
    w->receiverAddressField->setText(QStringLiteral("10.9.9.9")); // typed after Start: not the run's
    w->close();
    settle();
    ASSERT_EQ(NetworkWindow::existing(), nullptr);
    ASSERT_FALSE(relay.isNull());
    EXPECT_EQ(relay.data(), &programsRelay());
    EXPECT_EQ(relay->state(), SdrDxRelay::State::Relaying);
    EXPECT_EQ(session.iqDecoder().holder(), IqDecoderHolder::Source::Relay);

    const int64_t gathered = relay->gatherer().dataIndex();
    QList<QByteArray> datagrams;
    for (int k = 0; k < 10; ++k)
        datagrams << QByteArray(1024, char(k));
    ASSERT_EQ(sendDatagrams(datagrams), datagrams);
    const QString shownGathered = QString::number(gathered + 10 * 1024);
    EXPECT_TRUE(waitFor([&] { return relay->lineText(SdrDxRelay::Line::Gathered) == shownGathered; }))
        << "gathered " << shownGathered.toStdString() << " to show; " << seen(*relay);
    EXPECT_EQ(session.signalTimeSource(), Session::SignalTimeSource::NetworkRelay);

    NetworkWindow *again = openWindow();
    ASSERT_EQ(&again->relay(), relay.data());
    EXPECT_FALSE(again->startButton->isEnabled());
    EXPECT_TRUE(again->stopButton->isEnabled());
    EXPECT_EQ(again->receiverLabel->fullText(), "Connected to SDR 127.0.0.1");
    EXPECT_TRUE(isBold(again->receiverLabel));
    EXPECT_EQ(again->sdrDxLabel->fullText(), "SdrDx Connected 127.0.0.1");
    EXPECT_TRUE(isBold(again->sdrDxLabel));
    EXPECT_EQ(again->udpSocketLabel->fullText(), "UDP Bound to Port " + QString::number(receiverPort) + " on 0.0.0.0");
    EXPECT_TRUE(isBold(again->udpSocketLabel));
    EXPECT_EQ(again->centreFreqLabel->fullText(), "Center Freq: 305000");
    EXPECT_EQ(again->sampleRateLabel->fullText(), "Sample Rate: 62500");
    EXPECT_EQ(again->gatheredLabel->fullText(), shownGathered);
    EXPECT_EQ(again->receiverAddressField->text(), "127.0.0.1");
    EXPECT_EQ(again->receiverPortField->text(), QString::number(receiverPort));
    EXPECT_EQ(again->sdrDxControlPortField->text(), QString::number(sdrDxPort));
    EXPECT_EQ(again->sdrDxIpcPortField->text(), QString::number(ipcPort));

    ASSERT_TRUE(testsupport::press(again->stopButton));
    EXPECT_TRUE(session.iqDecoder().isFree());
    EXPECT_EQ(session.signalTimeSource(), Session::SignalTimeSource::None);
    EXPECT_TRUE(again->startButton->isEnabled());
    EXPECT_FALSE(again->stopButton->isEnabled());
    EXPECT_TRUE(waitFor([&] { return receiver->state() != QAbstractSocket::ConnectedState; }))
        << "the receiver's connection stays open after Stop; " << seen(again);
}

// No window shows the relay when its receiver goes away: the run ends as it
// would with the window open, the holds go (a recording after it can take
// the signal time that the relay's ticks would otherwise have kept at the
// relay's clock), and the next window shows why and when it ended.
TEST_F(NetworkWindowTest, AClosedWindowsRunWhoseReceiverGoesAwayEndsAndTheNextWindowSaysWhy)
{
    Session &session = appObject().session();
    NetworkWindow *w = startRelay(QByteArray("centf:305000\0", 13), QByteArray("srate:62500\0", 12));
    ASSERT_NE(w, nullptr) << startFailure;
    SdrDxRelay &relay = w->relay();
    w->close();
    settle();
    ASSERT_EQ(session.iqDecoder().holder(), IqDecoderHolder::Source::Relay);

    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    receiver->close();
    ASSERT_TRUE(waitFor([&] { return relay.state() == SdrDxRelay::State::Idle; })) << seen(relay);
    EXPECT_TRUE(session.iqDecoder().isFree());
    EXPECT_GE(relay.endedAt(), before);
    Session::SignalTimeHold recording = session.takeSignalTime(Session::SignalTimeSource::Recordings);
    ASSERT_TRUE(recording);
    ASSERT_TRUE(session.setSignalTime(recording, 3.5e9));

    NetworkWindow *next = openWindow();
    EXPECT_EQ(&next->relay(), &relay);
    EXPECT_TRUE(next->startButton->isEnabled());
    EXPECT_FALSE(next->stopButton->isEnabled());
    EXPECT_EQ(next->receiverLabel->fullText(), "SDR TCP Error 104 (" + systemWords(ECONNRESET) + "); run ended "
                                                   + DateTimeText::shortWhen(relay.endedAt(), relay.endedAt().date()));
    EXPECT_EQ(next->sdrDxLabel->fullText(), "SdrDx Not Connected");
    EXPECT_FALSE(isBold(next->sdrDxLabel));
    next->relay().statusTimer()->stop();
    next->relay().tick();
    EXPECT_EQ(session.signalTime(), 3.5e9);
    next->relay().statusTimer()->start();
}

// A window that holds nothing gives nothing back: another source's holds stay
// through its opening, a refused Start, its ticks, a Stop and its closing.
TEST_F(NetworkWindowTest, AWindowWithoutARunNeverGivesBackAnothersHolds)
{
    Session &session = appObject().session();
    IqDecoderHolder::Hold decoder = session.iqDecoder().acquire(IqDecoderHolder::Source::Recordings);
    Session::SignalTimeHold time = session.takeSignalTime(Session::SignalTimeSource::Recordings);
    ASSERT_TRUE(decoder);
    ASSERT_TRUE(time);
    for (int k = 0; k < 2; ++k) {
        prompts.messages.clear();
        NetworkWindow *w = openWindow();
        ASSERT_TRUE(testsupport::press(w->startButton));
        EXPECT_EQ(prompts.messages, QStringList{session.iqDecoder().refusal()});
        EXPECT_FALSE(w->stopButton->isEnabled()) << "nothing to stop";
        w->close();
        settle();
        EXPECT_TRUE(session.iqDecoder().isHeldBy(decoder));
        EXPECT_EQ(session.signalTimeSource(), Session::SignalTimeSource::Recordings);
        EXPECT_FALSE(programsRelay().hasRun());
    }
}

} // namespace

namespace {

// Stop is there while the relay waits for SdrDx's answer and ends that start;
// the rate SdrDx sends afterwards is shown and starts nothing: no decoder, no
// receiver, no listening for SdrDx.
TEST_F(NetworkWindowTest, StopEndsAStartThatWaitsForSdrDxAndALateReplyStartsNothing)
{
    Session &session = appObject().session();
    fakepeers::FakeSdrDx sdrDx;
    sdrDx.rateReply.clear(); // the test answers
    fakepeers::FakeReceiver receiver;
    ASSERT_TRUE(sdrDx.start());
    ASSERT_TRUE(receiver.start());
    NetworkWindow *w = openWindow();
    w->receiverAddressField->setText(QStringLiteral("127.0.0.1"));
    w->receiverPortField->setText(QString::number(receiver.port));
    w->sdrDxControlPortField->setText(QString::number(sdrDx.sdrPort));
    w->sdrDxIpcPortField->setText(QString::number(sdrDx.ipcPort));
    ASSERT_TRUE(testsupport::press(w->startButton));
    ASSERT_TRUE(waitFor([&] { return sdrDx.requests.contains("getsrate:0"); }))
        << "SdrDx asked " << bytes(sdrDx.requests) << "; " << seen(w);
    EXPECT_EQ(w->relay().state(), SdrDxRelay::State::Asking);
    ASSERT_TRUE(w->stopButton->isEnabled()) << "a start that waits can be ended";
    EXPECT_TRUE(w->startButton->isEnabled());

    ASSERT_TRUE(testsupport::press(w->stopButton));
    EXPECT_EQ(w->relay().state(), SdrDxRelay::State::Idle);
    EXPECT_TRUE(w->startButton->isEnabled());
    EXPECT_FALSE(w->stopButton->isEnabled());

    sdrDx.reply("srate:62500");
    ASSERT_TRUE(waitFor([&] { return w->sampleRateLabel->fullText() == "Sample Rate: 62500"; }))
        << "the late reply arrived; " << seen(w);
    EXPECT_EQ(w->relay().state(), SdrDxRelay::State::Idle);
    EXPECT_TRUE(session.iqDecoder().isFree());
    EXPECT_EQ(session.signalTimeSource(), Session::SignalTimeSource::None);
    EXPECT_TRUE(probe->calls("setDemodObjects").empty());
    EXPECT_FALSE(receiver.controlServer.hasPendingConnections());
    EXPECT_EQ(w->udpSocketLabel->fullText(), "UDP Not Bound");
    QTcpSocket late;
    late.connectToHost(fakepeers::kLoopback, sdrDx.sdrPort);
    EXPECT_FALSE(late.waitForConnected(60000)) << "nothing listens for SdrDx";
    EXPECT_EQ(late.error(), QAbstractSocket::ConnectionRefusedError);
}

// After its run, the relay neither shows SdrDx as connected nor listens for
// it, and what SdrDx still sends on the connection kept from the run goes
// nowhere: no write into the closed receiver socket, no warning.
TEST_F(NetworkWindowTest, AnIdleRelayShowsNoSdrDxAndPassesNothingOn)
{
    static int socketWarnings = 0;
    socketWarnings = 0;
    const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &, const QString &m) {
        if (type == QtWarningMsg && (m.contains("QIODevice") || m.contains("QSocketNotifier")))
            ++socketWarnings;
    });
    NetworkWindow *w = startRelay(QByteArray("centf:305000\0", 13), QByteArray("srate:62500\0", 12));
    ASSERT_NE(w, nullptr) << startFailure;
    ASSERT_TRUE(waitFor([&] { return w->sdrDxLabel->fullText() == "SdrDx Connected 127.0.0.1"; })) << seen(w);
    QTcpSocket *sdrDxSide = w->relay().sdrDxConnection();
    ASSERT_NE(sdrDxSide, nullptr);

    receiver->close();
    ASSERT_TRUE(waitFor([&] { return w->relay().state() == SdrDxRelay::State::Idle; })) << seen(w);
    EXPECT_EQ(w->sdrDxLabel->fullText(), "SdrDx Not Connected");
    EXPECT_FALSE(isBold(w->sdrDxLabel));
    ASSERT_EQ(w->relay().sdrDxConnection(), sdrDxSide) << "SdrDx's connection stays open";

    int arrived = 0;
    QObject watching; // the relay's socket outlives this test
    QObject::connect(sdrDxSide, &QTcpSocket::readyRead, &watching, [&arrived] { ++arrived; });
    sdrDxTcp.write("commands for a receiver that is gone");
    ASSERT_TRUE(waitFor([&] { return arrived > 0 && sdrDxSide->bytesAvailable() == 0; }))
        << "read by the relay: " << arrived << " readyRead, " << sdrDxSide->bytesAvailable() << " bytes left unread";
    settle();
    EXPECT_EQ(socketWarnings, 0);
    QTcpSocket second;
    second.connectToHost(kLocal, sdrDxPort);
    EXPECT_FALSE(second.waitForConnected(60000)) << "an idle relay does not listen for SdrDx";
    EXPECT_EQ(second.error(), QAbstractSocket::ConnectionRefusedError);
    qInstallMessageHandler(previous);
}

} // namespace

namespace {

// Every status label of the window, with the longest message the relay puts there (the
// reason a run ended comes with when, at its longest a date that is not today's and the
// clock; SdrDx not answering at its IPC port comes with the address and the longest port):
// shown whole, or shortened with the whole message in its tooltip.
TEST_F(NetworkWindowTest, EveryStatusLabelShowsItsLongestMessageWholeOrInItsTooltip)
{
    NetworkWindow *w = openWindow();
    const QString ended = "; run ended "
                          + DateTimeText::shortWhen(QDateTime(QDate(2026, 12, 30), QTime(23, 59, 59)), QDate(2026, 12, 31));
    const QString reset = QStringLiteral("Error 104 (") + systemWords(ECONNRESET) + ")";
    const auto ipcError = [](QAbstractSocket::SocketError error) {
        return Texts::sdrDxIpcError(error, QStringLiteral("127.0.0.1"), 65535);
    };
    const std::vector<std::pair<FittedLabel *, QStringList>> labels = {
        {w->udpSocketLabel,
         {Texts::boundToPort(65535, QStringLiteral("255.255.255.255")),
          "UDP Error 98 (" + systemWords(EADDRINUSE) + ")" + ended}},
        {w->receiverLabel,
         {"SDR TCP " + reset + ended, "SDR TCP Error 111 (" + systemWords(ECONNREFUSED) + ")" + ended,
          Texts::connectedToSdr(QStringLiteral("fe80::1234:5678:9abc:def0"))}},
        {w->sdrDxLabel,
         {"SdrDx TCP " + reset + ended, "SdrDx TCP Error 98 (" + systemWords(EADDRINUSE) + ")" + ended,
          Texts::sdrDxConnected(QStringLiteral("127.0.0.1")), ipcError(QAbstractSocket::ConnectionRefusedError),
          ipcError(QAbstractSocket::RemoteHostClosedError), ipcError(QAbstractSocket::SocketTimeoutError),
          ipcError(QAbstractSocket::NetworkError)}},
        {w->centreFreqLabel, {Texts::centreFreq(9223372036854775807LL)}},
        {w->sampleRateLabel, {Texts::sampleRate(9223372036854775807LL)}},
        {w->gatheredLabel, {QStringLiteral("9223372036854775807")}},
        {w->droppedLabel, {Texts::dropped(9223372036854775807LL, 9223372036854775807LL)}},
        {w->tcpTrafficLabel, {QStringLiteral("TCP Traffic")}},
        {w->udpTrafficLabel, {Texts::UdpTraffic}},
    };
    w->relay().statusTimer()->stop(); // its tick would show the relay's own lines meanwhile
    for (const auto &[label, texts] : labels)
        for (const QString &text : texts)
            EXPECT_TRUE(testsupport::shownWholeOrInTooltip(label, text));
    w->relay().statusTimer()->start();
}

// The line that says why a run ended and when is read at a glance: for every failure that
// ends a run on that line, with its time at its longest (a date that is not today's, in the
// locale's short form), the line is shown whole, never shortened into its tooltip.  The
// suite runs this under the C and the German locale (tests/relay/CMakeLists.txt).
TEST_F(NetworkWindowTest, TheLinesOfWhyARunEndedShowItWhole)
{
    NetworkWindow *w = openWindow();
    const QDateTime at(QDate(2026, 12, 30), QTime(23, 59, 59));
    const QDate today(2026, 12, 31);
    using E = QAbstractSocket::SocketError;
    const std::vector<std::pair<FittedLabel *, QStringList>> lines = {
        {w->receiverLabel,
         {Texts::sdrTcpError(E::ConnectionRefusedError), Texts::sdrTcpError(E::RemoteHostClosedError),
          Texts::sdrTcpError(E::HostNotFoundError), Texts::sdrTcpError(E::SocketTimeoutError),
          Texts::sdrTcpError(E::NetworkError)}},
        {w->sdrDxLabel,
         {Texts::sdrDxTcpError(E::RemoteHostClosedError), Texts::sdrDxTcpError(E::NetworkError),
          Texts::sdrDxTcpError(E::AddressInUseError), Texts::sdrDxTcpError(E::SocketAccessError)}},
        {w->udpSocketLabel,
         {Texts::udpError(E::AddressInUseError), Texts::udpError(E::SocketAccessError),
          Texts::udpError(E::SocketAddressNotAvailableError)}},
    };
    w->relay().statusTimer()->stop(); // its tick would show the relay's own lines meanwhile
    for (const auto &[label, whys] : lines)
        for (const QString &why : whys)
            EXPECT_TRUE(testsupport::shownWhole(label, Texts::runEnded(why, at, today)));
    w->relay().statusTimer()->start();
}

} // namespace
