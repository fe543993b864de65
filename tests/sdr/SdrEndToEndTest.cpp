// The SDR Interface window end to end: the running application with the real decoder library,
// the in-process fake network receiver on 127.0.0.1 streaming a dgpsgen band, and the
// library's simulated SDRplay. Checks what the receiver is sent, what the user sees in the
// window and in the main window's summary, the watchdog's restart, the failures a user
// meets, the auto-save and the settings kept at quit.
//
// Timed behaviour is asked of the window's timers through their periods and driven ticks,
// and "nothing happened" through a later event that must follow, so that a loaded machine
// slows these tests down but cannot fail them.
//
// MDGPS_SDR_SCREENSHOT=<file.png> saves a picture of the window during the live run;
// MDGPS_SDR_REAL_PERIODS=1 runs the watchdog test's restart with the window's own step period.
#include "FreePort.h"
#include "WaitFor.h"
#include "Press.h"
#include "LiveWindows.h"
#include "AppStart.h"
#include "Settle.h"
#include "TempAppFolders.h"

#include "FakeAscpReceiver.h"
#include "SdrStateText.h"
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
#include <QTimer>
#include <QUdpSocket>

#include <algorithm>
#include <functional>
#include <memory>
#include <sstream>
#include <string>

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

int keepAlives(const QList<FakeAscpReceiver::LogEntry> &log)
{
    return int(std::count_if(log.begin(), log.end(), isKeepAlive));
}

// The periods of a window's timers, in ms, shortest first.
QList<int> timerPeriods(SdrWindow *w)
{
    QList<int> out;
    for (const QTimer *t : w->controller().findChildren<QTimer *>(QString(), Qt::FindDirectChildrenOnly))
        out << t->interval();
    std::sort(out.begin(), out.end());
    return out;
}

// Short periods for a live run: keep-alive and auto-save come often enough to be seen a few
// times in a second or two; the watchdog and the restart only when a test drives them.
SdrController::Periods shortPeriods()
{
    SdrController::Periods p;
    p.keepAliveMs = 300;
    p.autoSaveMs = 400;
    p.watchdogMs = p.restartStepMs = 3600 * 1000;
    return p;
}

class SdrEndToEnd : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(tmp.isValid());
        BeaconCore::setLibraryPath(QStringLiteral(BEACONCORE_LIB));
        Prompts::install(&prompts);
        // The window binds the receiver's TCP port number for the stream.
        ASSERT_NE(testsupport::takeFreePort([&](quint16 port) {
                      if (fake.listen(port))
                          return true;
                      fake.close();
                      return false;
                  }),
                  0);
        tmp.writeListing(kListing);
        PreferencesRecord prefs = testsupport::quietPreferences();
        prefs.sdrSampleRateIndex = 0;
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
        SdrWindow *w = testsupport::openSdrWindow(periods);
        w->addressTextField->setText(QStringLiteral("127.0.0.1"));
        w->portTextField->setText(QString::number(fake.port()));
        return w;
    }

    ::testing::AssertionResult connectAndName(SdrWindow *w, int rows)
    {
        if (!testsupport::press(w->connectPushButton))
            return ::testing::AssertionFailure() << "Connect never enabled; " << seen(w);
        // Named, with its rows, and Run offered.
        if (!waitFor([&] {
                return w->statusLabel->fullText() == "Connected" && w->sampleRateComboBox->count() == rows
                       && w->runPushButton->isEnabled();
            }))
            return ::testing::AssertionFailure() << "not named with " << rows << " rate rows and Run offered: Run "
                                                 << (w->runPushButton->isEnabled() ? "on" : "off") << "; " << seen(w);
        return ::testing::AssertionSuccess();
    }

    // What the window, the fake receiver and the summary showed when a wait gave
    // up: the run's state and the window's lines, whether the fake streams and
    // how much, every station's count, and the seconds the decoder dropped.
    std::string seen(SdrWindow *w) const
    {
        std::ostringstream out;
        out << "run " << sdrtest::stateText(w->controller().state()) << "; status \""
            << w->statusLabel->fullText().toStdString() << "\", \"" << w->interfaceLabel->fullText().toStdString()
            << "\", " << w->sampleRateComboBox->count() << " rate rows, watchdog \""
            << w->watchdogLabel->fullText().toStdString() << "\", \"" << w->maxValueLabel->fullText().toStdString()
            << "\"; the fake " << (fake.isRunning() ? "runs" : "does not run") << ", " << fake.connectionsAccepted()
            << " connections accepted, " << fake.datagramsSent() << " datagrams sent; " << counts()
            << "; the decoder dropped " << BeaconCore::instance().get_dropped_seconds() << " s";
        return out.str();
    }

    // Every summary row's count, by city.
    static std::string counts()
    {
        MainWindow *main = MainWindow::existing();
        main->updateStationSummary();
        const QAbstractItemModel *m = main->summaryList->model();
        std::string out = "counted:";
        for (int r = 0; r < m->rowCount(); ++r)
            out += " " + m->index(r, 6).data().toString().toStdString() + " " + m->index(r, 0).data().toString().toStdString()
                   + (r + 1 < m->rowCount() ? "," : "");
        return m->rowCount() ? out : "no summary rows";
    }

    // The summary's count of the station in `city`, -1 while it has no row.
    static int summaryCount(const QString &city)
    {
        MainWindow *main = MainWindow::existing();
        main->updateStationSummary();
        QAbstractItemModel *m = main->summaryList->model();
        for (int r = 0; r < m->rowCount(); ++r)
            if (m->index(r, 6).data().toString() == city)
                return m->index(r, 0).data().toInt();
        return -1;
    }

    static qint64 maxValueShown(const SdrWindow *w)
    {
        const QString t = w->maxValueLabel->fullText();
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
    appObject().autoSave = true;
    MainWindow::existing()->decodeCommands().decodes().setSaveFolderItem(decodes);

    QList<FakeAscpReceiver::Station> stations = fake.stations();
    stations.prepend({283.5, 100, 741, 20.0});
    fake.setStations(stations);

    // The window the menu opens keeps alive every 3 s and auto-saves every 6 s (beside its
    // 0.1 s readout, 2 s restart steps and 30 s watchdog); the run below is the same window
    // on shorter periods.
    MainMenuBar::instance().item(QString::fromLatin1(MenuCommand::FileSDRInterface))->trigger();
    settle();
    ASSERT_NE(SdrWindow::existing(), nullptr);
    EXPECT_EQ(timerPeriods(SdrWindow::existing()), (QList<int>{100, 2000, 3000, 6000, 30000}));
    SdrWindow::existing()->close();
    settle();
    ASSERT_EQ(SdrWindow::existing(), nullptr);
    SdrWindow *w = open(shortPeriods());
    ASSERT_TRUE(connectAndName(w, 6));
    EXPECT_EQ(w->interfaceLabel->fullText(), "Interface: NetSDR");
    EXPECT_EQ(w->sampleRateComboBox->itemText(0), "62500");
    EXPECT_EQ(w->sampleRateComboBox->itemText(5), "55555.556");

    appObject().halfKHzChannels = 1; // the half-kHz channel of 283.5 kHz
    fake.clearLog();
    ASSERT_TRUE(testsupport::press(w->runPushButton));
    ASSERT_TRUE(waitFor([&] { return fake.isRunning(); }))
        << "sent " << itemsSent(fake.log()).join(' ').toStdString() << "; " << seen(w);
    EXPECT_EQ(itemsSent(fake.log()), QStringList({"set 0044", "set 0038", "set 0020", "set 00b8", "set 0018"}));
    EXPECT_EQ(fake.centreFrequencyHz(), 305000);
    EXPECT_EQ(fake.sampleRateHz(), 62500.0);

    // Decodes reach the main window's summary.
    QElapsedTimer sinceRun;
    sinceRun.start();
    EXPECT_TRUE(waitFor([] { return summaryCount(QStringLiteral("Blavandshulk")) > 0; })) << seen(w);
    const qint64 firstCountMs = sinceRun.elapsed();
    EXPECT_TRUE(waitFor([] { return summaryCount(QStringLiteral("Dziwnow")) > 0; })) << seen(w);
    EXPECT_GT(maxValueShown(w), 0);

    if (const QByteArray shot = qgetenv("MDGPS_SDR_SCREENSHOT"); !shot.isEmpty()) {
        for (int more = 0; more < 3; ++more) { // a few more spectra
            const SdrWatchdog::Spectrum shown = w->controller().spectrum();
            ASSERT_TRUE(waitFor([&] { return w->controller().spectrum() != shown; }))
                << "spectrum " << more << " of 3 for the picture; " << seen(w);
        }
        w->grab().save(QString::fromLocal8Bit(shot));
    }

    // Keep-alives go on while running; the decode file is written anew at every auto-save
    // (removed as soon as it appears, it comes back).
    fake.clearLog();
    for (int write = 0; write < 3; ++write) {
        ASSERT_TRUE(waitFor([&] { return QFile::exists(decodes); }))
            << "auto-save " << write << " of 3 wrote no decode file; " << seen(w);
        QFile::remove(decodes);
    }
    EXPECT_TRUE(waitFor([&] { return keepAlives(fake.log()) >= 3; }))
        << keepAlives(fake.log()) << " keep-alives of 3; " << seen(w);
    std::printf("first count %lld ms after Run\n", qint64(firstCountMs));

    fake.clearLog();
    ASSERT_TRUE(testsupport::press(w->stopPushButton));
    ASSERT_TRUE(waitFor([&] { return !fake.isRunning(); }))
        << "sent " << itemsSent(fake.log()).join(' ').toStdString() << "; " << seen(w);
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
        EXPECT_EQ(w->interfaceLabel->fullText(), k.interfaceText);
        ASSERT_TRUE(testsupport::press(w->runPushButton));
        ASSERT_TRUE(waitFor([&] { return fake.isRunning(); }))
            << "sent " << itemsSent(fake.log()).join(' ').toStdString() << "; " << seen(w);
        QStringList sent = itemsSent(fake.log());
        ASSERT_FALSE(sent.isEmpty());
        EXPECT_EQ(sent.takeFirst(), "req 0001");
        int writes = 0;
        while (!sent.isEmpty() && sent.first().startsWith("data"))
            ++writes, sent.removeFirst();
        EXPECT_EQ(writes, k.ad6620Writes);
        EXPECT_EQ(sent, k.afterName);
        ASSERT_TRUE(testsupport::press(w->stopPushButton));
        ASSERT_TRUE(testsupport::press(w->disconnectPushButton));
        w->close();
        settle();
    }
}

TEST_F(SdrEndToEnd, WatchdogRestartsAFrozenStreamButNotAHiddenHealthyOne)
{
    // The test drives the watchdog's checks (its own period would be 30 s); the restart
    // steps run on their timer, scaled down from 2 s unless MDGPS_SDR_REAL_PERIODS is set.
    SdrController::Periods periods;
    periods.watchdogMs = 3600 * 1000;
    if (!qEnvironmentVariableIsSet("MDGPS_SDR_REAL_PERIODS"))
        periods.restartStepMs = 300;
    SdrWindow *w = open(periods);
    SdrController &c = w->controller();
    w->watchdogCheckBox->setChecked(true);
    EXPECT_TRUE(c.watchdogRunning());
    ASSERT_TRUE(connectAndName(w, 6));
    ASSERT_TRUE(testsupport::press(w->runPushButton));
    ASSERT_TRUE(waitFor([&] { return fake.isRunning() && maxValueShown(w) > 0; })) << seen(w);

    // Hidden, healthy: three checks, each after the spectrum has moved on, pass without a
    // trip (a hidden window still reads the spectrum).
    w->hide();
    for (int check = 0; check < 3; ++check) {
        const SdrWatchdog::Spectrum seen = c.spectrum();
        ASSERT_TRUE(waitFor([&] { return c.spectrum() != seen; }))
            << "the spectrum stood still before check " << check << "; " << this->seen(w);
        c.watchdogTick();
        EXPECT_NE(w->watchdogLabel->fullText(), "Watchdog tripped") << "check " << check;
        EXPECT_EQ(c.restartState(), 0);
    }
    EXPECT_EQ(fake.connectionsAccepted(), 1);
    w->show();

    // Frozen: tripped within two checks, then the restart sequence reconnects and runs
    // row 0.  Both checks read the spectrum just before, one right after the other: only a
    // second still on its way when the stream froze could come between them.
    fake.clearLog();
    fake.setFrozen(true);
    int checks = 0;
    while (checks < 2 && w->watchdogLabel->fullText() != "Watchdog tripped") {
        c.readoutTick();
        c.watchdogTick();
        ++checks;
    }
    ASSERT_EQ(w->watchdogLabel->fullText(), "Watchdog tripped");
    std::printf("watchdog tripped at check %d after the stream froze\n", checks);
    fake.setFrozen(false);
    ASSERT_TRUE(waitFor([&] { return w->watchdogLabel->fullText() == "Run SDR" && fake.isRunning(); }))
        << "the restart sent " << itemsSent(fake.log(), true).join(' ').toStdString() << "; " << seen(w);
    EXPECT_EQ(fake.connectionsAccepted(), 2);
    EXPECT_EQ(itemsSent(fake.log(), true), QStringList({"set 0018", "disconnected", "connected", "req 0001", "set 0044",
                                                        "set 0038", "set 0020", "set 00b8", "set 0018"}));
    EXPECT_EQ(w->sampleRateComboBox->currentIndex(), 0);
    const int before = summaryCount(QStringLiteral("Blavandshulk"));
    EXPECT_TRUE(waitFor([&] { return summaryCount(QStringLiteral("Blavandshulk")) > before; }))
        << "decoding resumes: Blavandshulk had " << before << "; " << seen(w);
}

TEST_F(SdrEndToEnd, FailuresTheUserMeets)
{
    SdrWindow *w = open();

    // A port that does not exist.
    w->portTextField->setText(QStringLiteral("70000"));
    ASSERT_TRUE(testsupport::press(w->connectPushButton));
    EXPECT_EQ(w->statusLabel->fullText(), "\"70000\" is not a port. Enter a number from 1 to 65535.");
    EXPECT_TRUE(w->connectPushButton->isEnabled());
    EXPECT_EQ(fake.connectionsAccepted(), 0);

    // A receiver that refuses the connection, then Connect again: no "bind failed".
    fake.setRefuseConnections(true);
    w->portTextField->setText(QString::number(fake.port()));
    ASSERT_TRUE(testsupport::press(w->connectPushButton));
    ASSERT_TRUE(waitFor([&] { return w->statusLabel->fullText().startsWith("Error: "); })) << seen(w);
    EXPECT_TRUE(w->connectPushButton->isEnabled());
    fake.setRefuseConnections(false);
    ASSERT_TRUE(testsupport::press(w->connectPushButton));
    EXPECT_NE(w->statusLabel->fullText(), "bind failed");
    ASSERT_TRUE(waitFor([&] { return w->statusLabel->fullText() == "Connected"; })) << seen(w);

    // I/Q from another host on the port is not decoded: only the receiver's address counts.
    // The intruder sends while the receiver's stream is held; then the stream goes on, and
    // once two more of its seconds have shown, the intruder's datagrams, sent before them,
    // were all dealt with.  No maximum shown meanwhile is the intruder's.
    ASSERT_TRUE(testsupport::press(w->runPushButton));
    ASSERT_TRUE(waitFor([&] { return fake.isRunning() && maxValueShown(w) > 0; })) << seen(w);
    fake.setFrozen(true);
    QList<qint64> shown;
    // The input outlives the window and this test: the watching ends with the test's scope.
    QObject watching;
    QObject::connect(&w->controller(), &SdrController::textsChanged, &watching, [&] {
        shown << w->controller().maxValueText().section(QLatin1Char(' '), -1).toLongLong();
    });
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
    fake.setFrozen(false);
    for (int second = 0; second < 2; ++second) {
        const SdrWatchdog::Spectrum seen = w->controller().spectrum();
        ASSERT_TRUE(waitFor([&] { return w->controller().spectrum() != seen; }))
            << "the spectrum stood still before second " << second << " after the intruder; " << this->seen(w);
    }
    ASSERT_FALSE(shown.isEmpty());
    EXPECT_LT(*std::max_element(shown.begin(), shown.end()), 30000) << "the intruder's samples are all 30000";
    ASSERT_TRUE(testsupport::press(w->stopPushButton));
    ASSERT_TRUE(testsupport::press(w->disconnectPushButton));

    // The UDP port held by another socket.
    QUdpSocket holder;
    ASSERT_TRUE(holder.bind(QHostAddress::AnyIPv4, fake.port()));
    ASSERT_TRUE(testsupport::press(w->connectPushButton));
    EXPECT_EQ(w->statusLabel->fullText(), "bind failed");
    EXPECT_TRUE(w->connectPushButton->isEnabled()) << "nothing connects: Connect is there for another try";
    EXPECT_FALSE(w->disconnectPushButton->isEnabled());
}

// The SDRplay stream runs; a network receiver is connected and run without Stop. The SDRplay
// stream stops first: while the receiver's own station is decoded again and again, no
// simulated station counts once more.
TEST_F(SdrEndToEnd, ANetworkReceiverRunAfterSdrPlayReplacesTheSdrPlayStream)
{
    fake.setStations({{310.0, 100, 760, 20.0}});
    SdrWindow *w = open();
    ASSERT_TRUE(testsupport::press(w->connectSdrPlayPushButton));
    ASSERT_TRUE(testsupport::press(w->runPushButton));
    ASSERT_TRUE(waitFor([] { return summaryCount(QStringLiteral("Blavandshulk")) > 0; })) << seen(w);

    ASSERT_TRUE(connectAndName(w, 6));
    ASSERT_TRUE(testsupport::press(w->runPushButton));
    ASSERT_TRUE(waitFor([&] { return fake.isRunning(); }))
        << "sent " << itemsSent(fake.log()).join(' ').toStdString() << "; " << seen(w);
    EXPECT_FALSE(w->runPushButton->isEnabled());
    EXPECT_TRUE(w->stopPushButton->isEnabled());
    const QString own = QStringLiteral("Testbeacon Ten");
    ASSERT_TRUE(waitFor([&] { return summaryCount(own) > 0; })) << "the receiver's station is decoded; " << seen(w);
    const auto simulated = [] {
        int n = 0;
        for (const char *city : {"Blavandshulk", "Partridge Island", "Testbeacon Three"})
            n += std::max(0, summaryCount(QString::fromLatin1(city)));
        return n;
    };
    const int simulatedBefore = simulated();
    const int ownBefore = summaryCount(own);
    ASSERT_TRUE(waitFor([&] { return summaryCount(own) >= ownBefore + 3; }))
        << "the receiver's station counts at its own rate: 3 more than " << ownBefore << " wanted; " << seen(w);
    EXPECT_EQ(simulated(), simulatedBefore) << "the SDRplay stream stopped";
    std::printf("after the switch: own station %d -> %d, simulated stations stayed at %d\n", ownBefore,
                summaryCount(own), simulatedBefore);
}

TEST_F(SdrEndToEnd, SdrPlayDecodesThenANetworkReceiverRunsItsOwnMode)
{
    // A receiver on the control link the whole time, to see that no keep-alive reaches it
    // during the SDRplay run.
    SdrWindow *w = open(shortPeriods());
    ASSERT_TRUE(connectAndName(w, 6));
    ASSERT_TRUE(testsupport::press(w->connectSdrPlayPushButton));
    EXPECT_EQ(w->interfaceLabel->fullText(), "Interface: SDRplay (simulated)");
    ASSERT_EQ(w->sampleRateComboBox->count(), 1);
    EXPECT_EQ(w->sampleRateComboBox->itemText(0), "62500");

    w->sdrPlayGrModeTextField->setText(QStringLiteral("1"));
    w->sdrPlayLnaTextField->setText(QStringLiteral("3"));
    w->sdrPlayGrTextField->setText(QStringLiteral("45"));
    ASSERT_TRUE(testsupport::press(w->sdrPlayReInitPushButton));
    EXPECT_EQ(w->sdrPlayReInitErrorLabel->fullText(), "Done");
    // Connecting SDRplay closed the network link.  Once the fake has seen it close, whatever
    // was sent on it before (keep-alives of the connected wait) is logged, and only then is
    // the log cleared.
    ASSERT_TRUE(waitFor(
        [&] {
            const QStringList events = itemsSent(fake.log(), true);
            return events.lastIndexOf("disconnected") > events.lastIndexOf("connected");
        }))
        << "the fake never saw the link close: " << itemsSent(fake.log(), true).join(' ').toStdString() << "; " << seen(w);
    fake.clearLog();
    ASSERT_TRUE(testsupport::press(w->runPushButton));
    EXPECT_TRUE(waitFor([&] { return w->sdrPlayStatusLabel->fullText().startsWith("SDRPlay gRdB: 45   lnaGRdB: "); }))
        << "the readout shows \"" << w->sdrPlayStatusLabel->fullText().toStdString() << "\"; " << seen(w);
    EXPECT_TRUE(waitFor(
        [] {
            return summaryCount(QStringLiteral("Blavandshulk")) > 0
                   || summaryCount(QStringLiteral("Partridge Island")) > 0;
        }))
        << seen(w);
    // Keep-alive ticks during the SDRplay run (the timer's own, every 0.3 s through the
    // decoding above, and a few driven here) send nothing: the receiver hears nothing at
    // all until it is connected again below.  Nothing can reach it without a connection,
    // so the log up to the next "connected" holds whatever the run sent.
    for (int tick = 0; tick < 3; ++tick)
        w->controller().keepAliveTick();
    EXPECT_FALSE(fake.isRunning()) << "the receiver was not put in run mode";
    ASSERT_TRUE(testsupport::press(w->stopPushButton));
    EXPECT_FALSE(w->disconnectPushButton->isEnabled()) << "SDRplay runs without the receiver's link";

    // The receiver names itself again: Run starts its own run mode.
    ASSERT_TRUE(connectAndName(w, 6));
    for (const auto &e : fake.log()) {
        if (e.kind == FakeAscpReceiver::LogEntry::Connected)
            break;
        ADD_FAILURE() << (isKeepAlive(e) ? "keep-alive" : "an event") << " at " << e.msecsSinceStart
                      << " ms during the SDRplay run";
    }
    fake.clearLog();
    ASSERT_TRUE(testsupport::press(w->runPushButton));
    EXPECT_TRUE(waitFor([&] { return fake.isRunning(); }))
        << "the receiver's own run mode: sent " << itemsSent(fake.log()).join(' ').toStdString() << "; " << seen(w);
    EXPECT_EQ(itemsSent(fake.log()).last(), "set 0018");
}

} // namespace
