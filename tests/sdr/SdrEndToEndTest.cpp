// The SDR Interface window end to end: the running application with the real decoder library,
// the in-process fake network receiver on 127.0.0.1 streaming a dgpsgen band, and the
// library's simulated SDRplay. Checks what the receiver is sent, what the user sees in the
// window and in the main window's summary, the watchdog's restart, the failures a user
// meets, the auto-save and the settings kept at quit.
//
// MDGPS_SDR_SCREENSHOT=<file.png> saves a picture of the window during the live run;
// MDGPS_SDR_REAL_PERIODS=1 runs the watchdog test with the window's own timer periods.
#include "WaitFor.h"
#include "AppStart.h"
#include "Settle.h"
#include "TempAppFolders.h"

#include "FakeAscpReceiver.h"
#include "app/AppObject.h"
#include "decodes/DecodesController.h"
#include "engine/BeaconCore.h"
#include "model/PreferencesCodec.h"
#include "model/Prompts.h"
#include "sdr/SdrController.h"
#include "sdr/SdrWindow.h"
#include "summary/DecodeCommandsBinding.h"
#include "summary/MainWindow.h"
#include "summary/StationSummaryView.h"
#include "ui/MainMenuBar.h"
#include "ui/MenuCommands.h"

#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkDatagram>
#include <QPixmap>
#include <QPushButton>
#include <QUdpSocket>

#include <algorithm>
#include <functional>
#include <memory>

namespace {

// The two stations the fake streams by default and one on a half kHz, which the spectrum
// shows between grid lines, as the shipped listing has them; then two more, the third that
// the simulated SDRplay sends (with 290 and 295) and one that only the fake can send.
const QByteArray kListing = "283.5;100;481;741;741;Dziwnow;Republic of Poland;54.167;14.7333\r\n"
                            "290;100;452;705;705;Blavandshulk;Kingdom of Denmark;55.55;8.833\r\n"
                            "295;200;939;326;326;Partridge Island;Canada;45.2333;-66.5\r\n"
                            "300;100;450;750;750;Testbeacon Three;Testland;50.0;10.0\r\n"
                            "310;100;460;760;760;Testbeacon Ten;Testland;51.0;11.0\r\n";

using testsupport::waitFor;

using testsupport::settle;

// "set 0038"-like names of the control items the fake was sent, keep-alives left out; with
// `connections`, also "connected" and "disconnected" where the link came and went.
QStringList itemsSent(const QList<FakeAscpReceiver::LogEntry> &log, bool connections = false)
{
    QStringList out;
    for (const auto &e : log) {
        if (e.kind != FakeAscpReceiver::LogEntry::Message) {
            if (connections)
                out << (e.kind == FakeAscpReceiver::LogEntry::Connected      ? QStringLiteral("connected")
                        : e.kind == FakeAscpReceiver::LogEntry::Disconnected ? QStringLiteral("disconnected")
                                                                             : QStringLiteral("refused"));
            continue;
        }
        if (e.type == 0x60)
            continue;
        const char *kind = e.type == 0x00 ? "set" : e.type == 0x20 ? "req" : e.type == 0xA0 ? "data" : "other";
        out << QStringLiteral("%1 %2").arg(QLatin1String(kind)).arg(e.item, 4, 16, QLatin1Char('0'));
    }
    return out;
}

bool isKeepAlive(const FakeAscpReceiver::LogEntry &e) { return e.bytes == QByteArray::fromHex("036000"); }

class SdrEndToEnd : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(tmp.isValid());
        BeaconCore::setLibraryPath(QStringLiteral(BEACONCORE_LIB));
        Prompts::install(&prompts);
        ASSERT_TRUE(fake.listen());
        tmp.writeListing(kListing);
        PreferencesRecord prefs = testsupport::quietPreferences();
        prefs.prefsSdrSampleRateIndex = 0;
        tmp.writePreferences(prefs);
        app = testsupport::startApp();
        settle();
        ASSERT_NE(MainWindow::existing(), nullptr);
    }
    void TearDown() override
    {
        testsupport::stopApp(app);
        settle();
        BeaconCore::instance().stop_dgps_udp_listening();
        BeaconCore::instance().stop_demod_tasks();
        Prompts::install(nullptr);
    }

    SdrWindow *open(const SdrController::Periods &periods = SdrController::Periods())
    {
        SdrWindow *w = SdrWindow::showWindow(App().context(), periods);
        w->addressTextField->setText(QStringLiteral("127.0.0.1"));
        w->portTextField->setText(QString::number(fake.port()));
        return w;
    }

    bool connectAndName(SdrWindow *w, int rows)
    {
        w->connectPushButton->click();
        return waitFor([&] { return w->statusLabel->text() == "Connected" && w->sampleRateComboBox->count() == rows; },
                       10000);
    }

    // The summary's count of the station in `city`, -1 while it has no row.
    static int summaryCount(const QString &city)
    {
        MainWindow *main = MainWindow::existing();
        main->UpdateStationSummary();
        QAbstractItemModel *m = main->summaryList->model();
        for (int r = 0; r < m->rowCount(); ++r)
            if (m->index(r, 6).data().toString() == city)
                return m->index(r, 0).data().toInt();
        return -1;
    }

    static qint64 maxValueShown(const SdrWindow *w)
    {
        const QString t = w->maxValueLabel->text();
        const QString prefix = QStringLiteral("Maximum I/Q Value: ");
        return t.startsWith(prefix) ? t.mid(prefix.size()).toLongLong() : -1;
    }

    testsupport::TempAppFolders tmp;
    ScriptedPrompts prompts;
    FakeAscpReceiver fake;
    std::unique_ptr<AppObject> app;
};

TEST_F(SdrEndToEnd, NetSdrRunsDecodesKeepsAliveAutoSavesAndStops)
{
    // Auto-save on, to a chosen decode file.
    const QString decodes = tmp.filePath(QStringLiteral("live.dec"));
    App().autoSave = true;
    MainWindow::existing()->decodeCommands().decodes().setSaveFolderItem(decodes);

    QList<FakeAscpReceiver::Station> stations = fake.stations();
    stations.prepend({283.5, 100, 741, 20.0});
    fake.setStations(stations);
    MainMenuBar::instance().item(QString::fromLatin1(MenuCommand::FileSDRInterface))->trigger();
    settle();
    SdrWindow *w = SdrWindow::existing();
    ASSERT_NE(w, nullptr);
    w->addressTextField->setText(QStringLiteral("127.0.0.1"));
    w->portTextField->setText(QString::number(fake.port()));
    ASSERT_TRUE(connectAndName(w, 6)) << w->statusLabel->text().toStdString();
    EXPECT_EQ(w->interfaceLabel->text(), "Interface: NetSDR");
    EXPECT_EQ(w->sampleRateComboBox->itemText(0), "62500");
    EXPECT_EQ(w->sampleRateComboBox->itemText(5), "55555.556");

    App().Use500HzSteps = 1; // the half-kHz channel of 283.5 kHz
    fake.clearLog();
    w->runPushButton->click();
    ASSERT_TRUE(waitFor([&] { return fake.isRunning(); }, 5000));
    EXPECT_EQ(itemsSent(fake.log()), QStringList({"set 0044", "set 0038", "set 0020", "set 00b8", "set 0018"}));
    EXPECT_EQ(fake.centreFrequencyHz(), 305000);
    EXPECT_EQ(fake.sampleRateHz(), 62500.0);

    // Decodes reach the main window's summary.
    QElapsedTimer sinceRun;
    sinceRun.start();
    EXPECT_TRUE(waitFor([] { return summaryCount(QStringLiteral("Blavandshulk")) > 0; }, 30000));
    const qint64 firstCountMs = sinceRun.elapsed();
    EXPECT_TRUE(waitFor([] { return summaryCount(QStringLiteral("Dziwnow")) > 0; }, 30000));
    EXPECT_GT(maxValueShown(w), 0);

    if (const QByteArray shot = qgetenv("MDGPS_SDR_SCREENSHOT"); !shot.isEmpty()) {
        waitFor([] { return false; }, 1500); // a few more spectra
        w->grab().save(QString::fromLocal8Bit(shot));
    }

    // Keep-alive about every 3 s while running and idle; auto-save about every 6 s.
    fake.clearLog();
    // Removed as soon as it appears, the file is written anew at every tick.
    ASSERT_TRUE(waitFor([&] { return QFile::exists(decodes); }, 8000));
    QFile::remove(decodes);
    ASSERT_TRUE(waitFor([&] { return QFile::exists(decodes); }, 8000));
    QFile::remove(decodes);
    QElapsedTimer sinceWritten;
    sinceWritten.start();
    ASSERT_TRUE(waitFor([&] { return QFile::exists(decodes); }, 8000));
    const qint64 autoSaveMs = sinceWritten.elapsed();
    EXPECT_GT(autoSaveMs, 5000);
    EXPECT_LT(autoSaveMs, 7500);
    waitFor(
        [&] {
            int n = 0;
            for (const auto &e : fake.log())
                n += isKeepAlive(e);
            return n >= 3;
        },
        12000);
    QList<qint64> acks;
    for (const auto &e : fake.log())
        if (isKeepAlive(e))
            acks << e.msecsSinceStart;
    ASSERT_GE(acks.size(), 3);
    for (int k = 1; k < acks.size(); ++k) {
        EXPECT_GT(acks[k] - acks[k - 1], 2500);
        EXPECT_LT(acks[k] - acks[k - 1], 3500);
    }
    std::printf("first count %lld ms after Run; auto-save gap %lld ms; keep-alive gaps", qint64(firstCountMs),
                qint64(autoSaveMs));
    for (int k = 1; k < acks.size(); ++k)
        std::printf(" %lld", acks[k] - acks[k - 1]);
    std::printf(" ms\n");

    fake.clearLog();
    w->stopPushButton->click();
    ASSERT_TRUE(waitFor([&] { return !fake.isRunning(); }, 5000));
    EXPECT_EQ(itemsSent(fake.log()), QStringList{"set 0018"});
    EXPECT_TRUE(w->runPushButton->isEnabled());
    EXPECT_FALSE(w->stopPushButton->isEnabled());
}

TEST_F(SdrEndToEnd, EachModelGetsItsOwnRunItems)
{
    struct Case {
        const char *name;
        int rows;
        const char *interfaceText;
        QStringList afterName; // what follows the name request, up to the run item
        int ad6620Writes;
    };
    const Case cases[] = {
        {"AFEDRI-SDR",
         6,
         "Interface: AFEDRI-SDR 80 MHz",
         {"req 00b0", "set 0044", "set 0038", "set 0020", "set 00b8", "set 0038", "set 0018"},
         0},
        {"SDR-14", 2, "Interface: SDR-14", {"set 0038", "set 0040", "set 0020", "set 0018"}, 271},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        fake.setInterfaceName(k.name);
        fake.clearLog();
        SdrWindow *w = open();
        ASSERT_TRUE(connectAndName(w, k.rows));
        EXPECT_EQ(w->interfaceLabel->text(), k.interfaceText);
        w->runPushButton->click();
        ASSERT_TRUE(waitFor([&] { return fake.isRunning(); }, 5000));
        QStringList sent = itemsSent(fake.log());
        ASSERT_FALSE(sent.isEmpty());
        EXPECT_EQ(sent.takeFirst(), "req 0001");
        int writes = 0;
        while (!sent.isEmpty() && sent.first().startsWith("data"))
            ++writes, sent.removeFirst();
        EXPECT_EQ(writes, k.ad6620Writes);
        EXPECT_EQ(sent, k.afterName);
        w->stopPushButton->click();
        w->disconnectPushButton->click();
        w->close();
        settle();
    }
}

TEST_F(SdrEndToEnd, WatchdogRestartsAFrozenStreamButNotAHiddenHealthyOne)
{
    // Scaled down from 30 s checks and 2 s steps unless MDGPS_SDR_REAL_PERIODS is set.
    SdrController::Periods periods;
    if (!qEnvironmentVariableIsSet("MDGPS_SDR_REAL_PERIODS")) {
        periods.watchdogMs = 3000;
        periods.restartStepMs = 500;
    }
    SdrWindow *w = open(periods);
    w->watchdogCheckBox->setChecked(true);
    ASSERT_TRUE(connectAndName(w, 6));
    w->runPushButton->click();
    ASSERT_TRUE(waitFor([&] { return fake.isRunning() && maxValueShown(w) > 0; }, 10000));

    // Hidden, healthy: three checks pass without a trip.
    w->hide();
    waitFor([] { return false; }, 3 * periods.watchdogMs + 500);
    EXPECT_NE(w->watchdogLabel->text(), "Watchdog tripped");
    EXPECT_EQ(w->controller().restartState(), 0);
    EXPECT_EQ(fake.connectionsAccepted(), 1);
    w->show();

    // Frozen: tripped within two checks, then the restart sequence reconnects and runs row 0.
    fake.clearLog();
    fake.setFrozen(true);
    QElapsedTimer sinceFrozen;
    sinceFrozen.start();
    ASSERT_TRUE(waitFor([&] { return w->watchdogLabel->text() == "Watchdog tripped"; }, 2 * periods.watchdogMs + 1000));
    std::printf("watchdog tripped %lld ms after the stream froze (check every %d ms)\n", sinceFrozen.elapsed(),
                periods.watchdogMs);
    fake.setFrozen(false);
    ASSERT_TRUE(waitFor([&] { return w->watchdogLabel->text() == "Run SDR" && fake.isRunning(); },
                        6 * periods.restartStepMs + 5000));
    EXPECT_EQ(fake.connectionsAccepted(), 2);
    EXPECT_EQ(itemsSent(fake.log(), true), QStringList({"set 0018", "disconnected", "connected", "req 0001", "set 0044",
                                                        "set 0038", "set 0020", "set 00b8", "set 0018"}));
    EXPECT_EQ(w->sampleRateComboBox->currentIndex(), 0);
    const int before = summaryCount(QStringLiteral("Blavandshulk"));
    EXPECT_TRUE(waitFor([&] { return summaryCount(QStringLiteral("Blavandshulk")) > before; }, 30000))
        << "decoding resumes";
}

TEST_F(SdrEndToEnd, FailuresTheUserMeets)
{
    SdrWindow *w = open();

    // A port that does not exist.
    w->portTextField->setText(QStringLiteral("70000"));
    w->connectPushButton->click();
    EXPECT_EQ(w->statusLabel->text(), "\"70000\" is not a port. Enter a number from 1 to 65535.");
    EXPECT_TRUE(w->connectPushButton->isEnabled());
    EXPECT_EQ(fake.connectionsAccepted(), 0);

    // A receiver that refuses the connection, then Connect again: no "bind failed".
    fake.setRefuseConnections(true);
    w->portTextField->setText(QString::number(fake.port()));
    w->connectPushButton->click();
    ASSERT_TRUE(waitFor([&] { return w->statusLabel->text().startsWith("Error: "); }, 5000));
    EXPECT_TRUE(w->connectPushButton->isEnabled());
    fake.setRefuseConnections(false);
    w->connectPushButton->click();
    EXPECT_NE(w->statusLabel->text(), "bind failed");
    ASSERT_TRUE(waitFor([&] { return w->statusLabel->text() == "Connected"; }, 5000));

    // I/Q from another host on the port is not decoded: only the receiver's address counts.
    w->runPushButton->click();
    fake.setFrozen(true);
    waitFor([] { return false; }, 1500);
    const qint64 before = maxValueShown(w);
    QUdpSocket intruder;
    ASSERT_TRUE(intruder.bind(QHostAddress(QStringLiteral("127.0.0.2")), 0));
    QByteArray datagram(FakeAscpReceiver::kDatagramBytes, '\0');
    datagram[0] = char(0x04);
    datagram[1] = char(0x84);
    for (int k = 4; k < datagram.size(); k += 2) {
        datagram[k] = char(0x30);
        datagram[k + 1] = char(0x75); // 30000
    }
    for (int k = 0; k < 600; ++k)
        intruder.writeDatagram(datagram, QHostAddress(QStringLiteral("127.0.0.1")), fake.port());
    waitFor([] { return false; }, 1500);
    EXPECT_LT(maxValueShown(w), 30000);
    EXPECT_EQ(maxValueShown(w), before);
    w->stopPushButton->click();
    w->disconnectPushButton->click();

    // The UDP port held by another socket.
    QUdpSocket holder;
    ASSERT_TRUE(holder.bind(QHostAddress::AnyIPv4, fake.port()));
    w->connectPushButton->click();
    EXPECT_EQ(w->statusLabel->text(), "bind failed");
    EXPECT_FALSE(w->connectPushButton->isEnabled());
    EXPECT_TRUE(w->disconnectPushButton->isEnabled());
}

// The SDRplay stream runs; a network receiver is connected and run without Stop. The SDRplay
// stream stops first: while the receiver's own station is decoded again and again, no
// simulated station counts once more.
TEST_F(SdrEndToEnd, ANetworkReceiverRunAfterSdrPlayReplacesTheSdrPlayStream)
{
    fake.setStations({{310.0, 100, 760, 20.0}});
    SdrWindow *w = open();
    w->connectSdrPlayPushButton->click();
    w->runPushButton->click();
    ASSERT_TRUE(waitFor([] { return summaryCount(QStringLiteral("Blavandshulk")) > 0; }, 30000));

    ASSERT_TRUE(connectAndName(w, 6));
    w->runPushButton->click();
    ASSERT_TRUE(waitFor([&] { return fake.isRunning(); }, 5000));
    EXPECT_FALSE(w->runPushButton->isEnabled());
    EXPECT_TRUE(w->stopPushButton->isEnabled());
    const QString own = QStringLiteral("Testbeacon Ten");
    ASSERT_TRUE(waitFor([&] { return summaryCount(own) > 0; }, 30000)) << "the receiver's station is decoded";
    const auto simulated = [] {
        int n = 0;
        for (const char *city : {"Blavandshulk", "Partridge Island", "Testbeacon Three"})
            n += std::max(0, summaryCount(QString::fromLatin1(city)));
        return n;
    };
    const int simulatedBefore = simulated();
    const int ownBefore = summaryCount(own);
    ASSERT_TRUE(waitFor([&] { return summaryCount(own) >= ownBefore + 3; }, 30000))
        << "the receiver's station counts at its own rate";
    EXPECT_EQ(simulated(), simulatedBefore) << "the SDRplay stream stopped";
    std::printf("after the switch: own station %d -> %d, simulated stations stayed at %d\n", ownBefore,
                summaryCount(own), simulatedBefore);
}

TEST_F(SdrEndToEnd, SdrPlayDecodesThenANetworkReceiverRunsItsOwnMode)
{
    // A receiver on the control link the whole time, to see that no keep-alive reaches it
    // during the SDRplay run.
    SdrWindow *w = open();
    ASSERT_TRUE(connectAndName(w, 6));
    w->connectSdrPlayPushButton->click();
    EXPECT_EQ(w->interfaceLabel->text(), "Interface: SDRplay (simulated)");
    ASSERT_EQ(w->sampleRateComboBox->count(), 1);
    EXPECT_EQ(w->sampleRateComboBox->itemText(0), "62500");

    w->sdrPlayGrModeTextField->setText(QStringLiteral("1"));
    w->sdrPlayLnaTextField->setText(QStringLiteral("3"));
    w->sdrPlayGrTextField->setText(QStringLiteral("45"));
    w->sdrPlayReInitPushButton->click();
    EXPECT_EQ(w->sdrPlayReInitErrorLabel->text(), "Done");
    fake.clearLog();
    w->runPushButton->click();
    EXPECT_TRUE(waitFor([&] { return w->sdrPlayStatusLabel->text().startsWith("SDRPlay gRdB: 45   lnaGRdB: "); }, 5000))
        << w->sdrPlayStatusLabel->text().toStdString();
    EXPECT_TRUE(waitFor(
        [] {
            return summaryCount(QStringLiteral("Blavandshulk")) > 0
                   || summaryCount(QStringLiteral("Partridge Island")) > 0;
        },
        30000));
    waitFor([] { return false; }, 7000);
    for (const auto &e : fake.log())
        EXPECT_FALSE(isKeepAlive(e)) << "keep-alive at " << e.msecsSinceStart << " ms during the SDRplay run";
    EXPECT_FALSE(fake.isRunning()) << "the receiver was not put in run mode";
    w->stopPushButton->click();

    // The receiver names itself again: Run starts its own run mode.
    w->disconnectPushButton->click();
    ASSERT_TRUE(connectAndName(w, 6));
    fake.clearLog();
    w->runPushButton->click();
    EXPECT_TRUE(waitFor([&] { return fake.isRunning(); }, 5000)) << "the receiver's own run mode";
    EXPECT_EQ(itemsSent(fake.log()).last(), "set 0018");
}

} // namespace
