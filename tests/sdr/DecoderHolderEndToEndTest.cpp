// The one I/Q decoder held by one source at a time, end to end: the running
// application with the real library, the in-process fake network receiver and
// the simulated SDRplay, a recording opened from the menu and one dropped into
// the watched folder, and the Network Interface relaying a second fake
// receiver for a fake SdrDx.  Recordings queued during a live run wait, say so
// in the main window's status line, and decode after Stop; a second live
// source is refused with a message naming the one that decodes, while that one
// goes on counting.
//
// MDGPS_HOLDER_SCREENSHOT=<file%1.png> saves the main window while the recordings wait (%1: the round);
// MDGPS_RUN_END_SCREENSHOT=<file%1.png> the SDR Interface right after each way a run ends.
#include "AppStart.h"
#include "WatchdogWords.h"
#include "FreePort.h"
#include "Settle.h"
#include "SyntheticRecording.h"
#include "TempAppFolders.h"
#include "WaitFor.h"
#include "Press.h"
#include "LiveWindows.h"

#include "../relay/FakePeers.h"
#include "../relay/RelayStateText.h"
#include "FakeAscpReceiver.h"
#include "LiveBand.h"
#include "SdrStateText.h"
#include "app/AppObject.h"
#include "engine/BeaconCore.h"
#include "decodes/DecodeFile.h"
#include "decodes/DecodesController.h"
#include "model/IqDecoderHolder.h"
#include "model/Prompts.h"
#include "model/Session.h"
#include "summary/DecodeCommandsBinding.h"
#include "relay/NetworkWindow.h"
#include "sdr/AscpCodec.h"
#include "sdr/SdrSocket.h"
#include "sdr/SdrWindow.h"
#include "summary/MainWindow.h"
#include "summary/StationSummaryView.h"
#include "ui/MainMenuBar.h"

#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QTcpSocket>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>

#include <algorithm>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

using livetest::kListing;
using livetest::summaryCount;
using testsupport::waitFor;

class DecoderHolderEndToEnd : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(tmp.isValid());
        QDir root(tmp.path());
        for (const char *sub : {"watched", "staging"})
            ASSERT_TRUE(root.mkpath(QString::fromLatin1(sub)));
        BeaconCore::setLibraryPath(QStringLiteral(BEACONCORE_LIB));
        Prompts::install(&prompts);
        ASSERT_TRUE(fake.listen());
        tmp.writeListing(kListing);
        PreferencesRecord prefs = testsupport::quietPreferences();
        prefs.sdrSampleRateIndex = 0;
        prefs.iqMonitorDirectory = root.filePath(QStringLiteral("watched"));
        tmp.writePreferences(prefs);
        main = livetest::startProgram(app);
        ASSERT_NE(main, nullptr);
    }
    void TearDown() override { livetest::endProgram(app); }

    SdrWindow *openSdr(const SdrController::Periods &periods = SdrController::Periods())
    {
        SdrWindow *w = testsupport::openSdrWindow(periods);
        w->addressTextField->setText(QStringLiteral("127.0.0.1"));
        w->portTextField->setText(QString::number(fake.port()));
        return w;
    }

    // What the program showed when a wait gave up: both live inputs' runs, the
    // decoder's holder, the recording queue and its status line, every
    // station's count and the seconds the decoder dropped.
    std::string seen() const
    {
        if (!app)
            return "the program has ended";
        SdrController &sdr = testsupport::programsSdr();
        std::ostringstream out;
        out << "SDR run " << sdrtest::stateText(sdr.state()) << ", status \"" << sdr.statusText().toStdString()
            << "\", watchdog \"" << sdr.watchdogText().toStdString() << "\"; relay "
            << relaytest::stateText(testsupport::programsRelay().runState()) << "; the decoder held by "
            << appObject().session().iqDecoder().holderName().toStdString();
        if (MainWindow *m = MainWindow::existing())
            out << "; " << m->queue().queuedCount() << " recordings queued, "
                << (m->queue().iqFeed()->isRunning() ? "one" : "none") << " decoding, status line \""
                << m->queueWaitLabel->text().toStdString() << "\"";
        out << "; counted:";
        const StationTable &table = *appObject().session().stations();
        for (int64_t i = 0; i < table.numStations(); ++i)
            out << (i ? ", " : " ") << table.getCity(i).toStdString() << " " << table.getCount(i);
        out << "; the decoder dropped " << appObject().context().core.get_dropped_seconds() << " s";
        return out.str();
    }

    // What the network fake was sent, keep-alives left out, with its links'
    // coming and going ("set 0018" an item set, "req 0001" a request, "connected").
    std::string receiverLog() const
    {
        std::string out;
        for (const FakeAscpReceiver::LogEntry &e : fake.log()) {
            if (e.kind == FakeAscpReceiver::LogEntry::Connected)
                out += " connected";
            else if (e.kind == FakeAscpReceiver::LogEntry::Disconnected)
                out += " closed";
            else if (e.kind == FakeAscpReceiver::LogEntry::Message && e.type != 0x60)
                out += (e.type == 0x00 ? " set " : e.type == 0x20 ? " req " : " data ")
                       + QString::number(e.item, 16).rightJustified(4, QLatin1Char('0')).toStdString();
        }
        return out.empty() ? "nothing" : "\"" + out.substr(1) + "\"";
    }

    // Waits until the station in `city` has counted `more` times beyond what it shows now.
    ::testing::AssertionResult keepsCounting(const char *city, int more = 2) const
    {
        const int before = summaryCount(city);
        if (waitFor([&] { return summaryCount(city) >= before + more; }, 60000))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << city << " stays at " << summaryCount(city) << ", " << more
                                             << " more than " << before << " wanted; " << seen();
    }

    // The count of the station with this ID in the program's table (-1: not listed).
    static int64_t countOf(int id)
    {
        const StationTable &table = *appObject().session().stations();
        for (int64_t i = 0; i < table.numStations(); ++i)
            if (table.getID(i) == id)
                return table.getCount(i);
        return -1;
    }

    // Runs the network fake (or the simulated SDRplay) until its first station counts.
    void runLive(SdrWindow *w, bool sdrPlay)
    {
        if (sdrPlay) {
            ASSERT_TRUE(testsupport::press(w->connectSdrPlayPushButton));
        } else {
            ASSERT_TRUE(testsupport::press(w->connectPushButton));
            ASSERT_TRUE(waitFor([&] { return w->sampleRateComboBox->count() > 0; })) << "no rate rows; " << seen();
        }
        ASSERT_TRUE(testsupport::press(w->runPushButton));
        ASSERT_TRUE(keepsCounting("Blavandshulk", 1));
    }

    // Opens the SDR Interface (into `w`) with Watchdog ticked and runs the fake receiver on
    // `port` until the run counts.
    void runWatched(const SdrController::Periods &periods, quint16 port, SdrWindow *&w)
    {
        w = testsupport::openSdrWindow(periods);
        ASSERT_NE(w, nullptr);
        w->addressTextField->setText(QStringLiteral("127.0.0.1"));
        w->portTextField->setText(QString::number(port));
        if (!w->watchdogCheckBox->isChecked())
            w->watchdogCheckBox->click();
        ASSERT_NO_FATAL_FAILURE(runLive(w, false));
    }

    // A recording of the 310 kHz station in `folder` (see LiveBand.h); `complete` (when given)
    // receives the number of its frames that lie whole in the recording.
    QString writeRecording(const QString &folder, int64_t startUnix, int *complete = nullptr)
    {
        std::vector<dgpsgen::TruthMessage> truth;
        const QString path = livetest::writeRecordingOf310(tmp.filePath(folder), startUnix, 5, truth);
        if (complete)
            *complete = int(std::count_if(truth.begin(), truth.end(), [](const auto &m) { return m.complete; }));
        return path;
    }

    // Opens `path` from the main window's menu.
    void openFromMenu(const QString &path)
    {
        QApplication::setActiveWindow(main);
        prompts.openAnswers.push_back({path});
        ASSERT_TRUE(MainMenuBar::instance().choose(QStringLiteral("FileOpenIQFile")));
    }

    // The Network Interface, its fields aimed at the relayed receiver's TCP port and fake SdrDx.
    NetworkWindow *openRelay(quint16 receiverPort, const fakepeers::FakeSdrDx &sdrDx)
    {
        NetworkWindow *net = testsupport::openNetworkWindow();
        net->receiverAddressField->setText(QStringLiteral("127.0.0.1"));
        net->receiverPortField->setText(QString::number(receiverPort));
        net->sdrDxControlPortField->setText(QString::number(sdrDx.sdrPort));
        net->sdrDxIpcPortField->setText(QString::number(sdrDx.ipcPort));
        return net;
    }

    // Waits until the queue has decoded everything queued.
    ::testing::AssertionResult queueDone() const
    {
        if (waitFor([&] { return main->queue().queuedFiles().isEmpty() && !main->queue().iqFeed()->isRunning(); },
                    120000))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "the queue still decodes: " << seen();
    }

    testsupport::TempAppFolders tmp;
    ScriptedPrompts prompts;
    FakeAscpReceiver fake;
    std::unique_ptr<AppObject> app;
    MainWindow *main = nullptr;
};

TEST_F(DecoderHolderEndToEnd, RecordingsQueuedDuringALiveRunWaitAndDecodeAfterStop)
{
    struct Case {
        const char *name;
        bool sdrPlay;
        const char *holder;
    };
    const Case cases[] = {
        {"network receiver", false, "the SDR Interface (network receiver)"},
        {"SDRplay", true, "the SDR Interface (SDRplay)"},
    };
    appObject().fileWaitTime = 0; // a dropped file only has to stand still for two ticks
    prompts.saveAnswers.push_back(tmp.filePath(QStringLiteral("watched.dec")));
    ASSERT_TRUE(MainMenuBar::instance().choose(QStringLiteral("FileMonitorIQFileDirectory")));

    int round = 0;
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        // Each round its own hour of signal: decodes of the same times would count once.
        const QString opened = writeRecording(QStringLiteral("staging"), 1700000000 + 3600 * ++round);
        ASSERT_FALSE(HasFatalFailure());
        SdrWindow *w = openSdr();
        ASSERT_NO_FATAL_FAILURE(runLive(w, k.sdrPlay));
        const int recordedBefore = summaryCount("Testbeacon Ten");

        // One opened from the main window's menu, one dropped into the watched folder (moved in whole).
        QApplication::setActiveWindow(main);
        prompts.openAnswers.push_back({opened});
        ASSERT_TRUE(MainMenuBar::instance().choose(QStringLiteral("FileOpenIQFile")));
        // Named as the recorder names it: the reader takes the start time and the centre from it.
        const QString name = QFileInfo(opened).fileName();
        const QString copy = tmp.filePath(QStringLiteral("staging/copy/") + name);
        ASSERT_TRUE(QDir(tmp.path()).mkpath(QStringLiteral("staging/copy")));
        ASSERT_TRUE(QFile::copy(opened, copy));
        ASSERT_TRUE(QFile::rename(copy, tmp.filePath(QStringLiteral("watched/") + name)));

        const QString waiting = QStringLiteral("2 recordings wait for the I/Q decoder: ") + k.holder;
        ASSERT_TRUE(waitFor([&] { return main->queueWaitLabel->text().startsWith(waiting); })) << seen();
        if (const QByteArray shot = qgetenv("MDGPS_HOLDER_SCREENSHOT"); !shot.isEmpty())
            main->grab().save(QString::fromLocal8Bit(shot).arg(round));
        EXPECT_TRUE(keepsCounting(k.sdrPlay ? "Testbeacon Three" : "Partridge Island"))
            << "the live run goes on decoding";
        EXPECT_EQ(main->queue().queuedCount(), 2);
        EXPECT_FALSE(main->queue().iqFeed()->isRunning()) << "no recording started";
        EXPECT_EQ(summaryCount("Testbeacon Ten"), recordedBefore);

        ASSERT_TRUE(testsupport::press(w->stopPushButton));
        ASSERT_TRUE(queueDone());
        EXPECT_GT(summaryCount("Testbeacon Ten"), recordedBefore) << "the recordings were decoded";
        EXPECT_TRUE(waitFor([&] { return main->queueWaitLabel->text().isEmpty(); })) << seen();
        if (!k.sdrPlay) {
            ASSERT_TRUE(testsupport::press(w->disconnectPushButton));
        }
        w->close();
        testsupport::settle();
    }
    EXPECT_TRUE(prompts.messages.isEmpty()) << prompts.messages.join(QLatin1Char('|')).toStdString();
}

// A second fake receiver behind the relay streams the 305 kHz station; fake SdrDx asks for
// its centre and rate and puts it in run mode through the relay.
TEST_F(DecoderHolderEndToEnd, ASecondLiveSourceIsRefusedWhileTheFirstGoesOnCounting)
{
    FakeAscpReceiver relayed;
    relayed.setStations({{305.0, 100, 770, 20.0}});
    ASSERT_TRUE(relayed.listen());
    fakepeers::FakeSdrDx sdrDx;
    ASSERT_TRUE(sdrDx.start());
    NetworkWindow *net = openRelay(relayed.port(), sdrDx);

    // The SDR Interface runs: Start in the Network Interface is refused.
    SdrWindow *w = openSdr();
    ASSERT_NO_FATAL_FAILURE(runLive(w, false));
    ASSERT_TRUE(testsupport::press(net->startButton));
    ASSERT_EQ(prompts.messages.size(), 1);
    EXPECT_TRUE(prompts.messages.last().contains("the SDR Interface (network receiver) is decoding"))
        << prompts.messages.last().toStdString();
    EXPECT_EQ(net->relay().state(), SdrDxRelay::State::Idle);
    EXPECT_TRUE(net->startButton->isEnabled());
    EXPECT_FALSE(net->stopButton->isEnabled());
    EXPECT_TRUE(keepsCounting("Partridge Island"));

    // The other way round: the relay decodes, Run in the SDR Interface is refused.
    ASSERT_TRUE(testsupport::press(w->stopPushButton));
    ASSERT_TRUE(testsupport::press(net->startButton));
    ASSERT_TRUE(waitFor([&] { return net->relay().state() == SdrDxRelay::State::Relaying; }))
        << "SdrDx asked \"" << QByteArray(sdrDx.requests).replace('\0', ' ').toStdString() << "\"; " << seen();
    ASSERT_TRUE(sdrDx.connectControl());
    ASSERT_TRUE(waitFor([&] { return relayed.hasClient(); })) << "the relay never connected its receiver; " << seen();
    sdrDx.control.write(ascp::startRunMode());
    ASSERT_TRUE(waitFor([&] { return relayed.isRunning(); }))
        << "the relayed receiver never ran: " << relayed.messages().size() << " messages reached it; " << seen();
    ASSERT_TRUE(waitFor([] { return summaryCount("Relay Beacon") > 0; }, 60000))
        << relayed.datagramsSent() << " datagrams relayed; " << seen();

    fake.clearLog();
    ASSERT_TRUE(testsupport::press(w->runPushButton));
    ASSERT_EQ(prompts.messages.size(), 2);
    EXPECT_TRUE(prompts.messages.last().contains("the Network Interface (relay) is decoding"))
        << prompts.messages.last().toStdString();
    EXPECT_TRUE(w->runPushButton->isEnabled());
    EXPECT_FALSE(w->stopPushButton->isEnabled());
    EXPECT_TRUE(keepsCounting("Relay Beacon")) << "the relay goes on decoding";
    EXPECT_FALSE(fake.isRunning()) << "the refused Run sent the receiver nothing";

    ASSERT_TRUE(testsupport::press(net->stopButton));
    net->close();
    w->close();
    testsupport::settle();
}

// However a live run ends, the decoder comes back exactly then: a recording queued during the
// run decodes after it, every one of its frames counted once, and the status line never names
// a run that is over.
TEST_F(DecoderHolderEndToEnd, HoweverALiveRunEndsARecordingWaitingForItDecodesExactly)
{
    enum class End {
        Stop,
        Disconnect,
        ReceiverLost,
        ReceiverLostWatchdogRestartFails,
        ReceiverLostWatchdogUnticked,
        WindowClosedReopenedStop,
        WindowClosedReceiverLost,
    };
    struct Case {
        const char *name;
        End end;
        const char *why; // the watchdog label afterwards, when the user did not end the run
    };
    const Case cases[] = {
        {"Stop", End::Stop, ""},
        {"Disconnect", End::Disconnect, ""},
        {"receiver lost, watchdog off", End::ReceiverLost, "Run ended: link lost"},
        {"receiver lost, watchdog restart fails: the run waits for the watchdog",
         End::ReceiverLostWatchdogRestartFails, "Restart failed"},
        {"receiver lost, then Watchdog unticked", End::ReceiverLostWatchdogUnticked,
         "Run ended: link lost"},
        {"window closed, reopened, Stop", End::WindowClosedReopenedStop, ""},
        {"window closed, receiver lost: the reopened window says why", End::WindowClosedReceiverLost,
         "Run ended: link lost"},
    };
    const QString holder = QStringLiteral("the SDR Interface (network receiver)");
    IqDecoderHolder &decoder = appObject().session().iqDecoder();
    const quint16 receiverPort = fake.port();
    int round = 0;
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        if (fake.port() != receiverPort) {
            ASSERT_TRUE(fake.listen(receiverPort)) << "the receiver back on its port";
        }
        int complete = 0;
        const QString recording =
            writeRecording(QStringLiteral("staging"), 1710000000 + 3600 * ++round, &complete);
        ASSERT_GT(complete, 2);
        SdrWindow *w = openSdr();
        w->watchdogCheckBox->setChecked(k.end == End::ReceiverLostWatchdogRestartFails
                                        || k.end == End::ReceiverLostWatchdogUnticked);
        ASSERT_NO_FATAL_FAILURE(runLive(w, false));
        const int recordedBefore = summaryCount("Testbeacon Ten");
        ASSERT_NO_FATAL_FAILURE(openFromMenu(recording));
        ASSERT_TRUE(waitFor([&] { return main->queueWaitLabel->text().contains(holder); })) << seen();
        EXPECT_EQ(decoder.holder(), IqDecoderHolder::Source::SdrNetwork);

        switch (k.end) {
        case End::Stop: w->stopPushButton->click(); break;
        case End::Disconnect: w->disconnectPushButton->click(); break;
        case End::ReceiverLost: fake.close(); break;
        case End::ReceiverLostWatchdogRestartFails: {
            fake.close();
            ASSERT_TRUE(waitFor([&] { return w->statusLabel->fullText().startsWith(QStringLiteral("Error: ")); }))
                << seen();
            EXPECT_EQ(decoder.holder(), IqDecoderHolder::Source::SdrNetwork) << "kept for the watchdog's restart";
            // The stream stands still: two checks of the watchdog see one spectrum and trip it.
            SdrController &c = w->controller();
            c.readoutTick();
            c.watchdogTick();
            c.readoutTick();
            c.watchdogTick();
            ASSERT_EQ(c.restartState(), 1) << "tripped";
            for (int step = 0; step < 5; ++step) {
                c.restartTick();
                testsupport::settle();
            }
            break;
        }
        case End::ReceiverLostWatchdogUnticked:
            fake.close();
            ASSERT_TRUE(waitFor([&] { return w->statusLabel->fullText().startsWith(QStringLiteral("Error: ")); }))
                << seen();
            EXPECT_EQ(decoder.holder(), IqDecoderHolder::Source::SdrNetwork) << "kept for the watchdog's restart";
            EXPECT_TRUE(w->stopPushButton->isEnabled()) << "a kept run can be ended";
            w->watchdogCheckBox->click(); // nobody will restart it now
            EXPECT_FALSE(w->watchdogCheckBox->isChecked());
            break;
        case End::WindowClosedReceiverLost: {
            w->close();
            testsupport::settle();
            fake.close();
            ASSERT_TRUE(waitFor([&] { return decoder.holder() != IqDecoderHolder::Source::SdrNetwork; }))
                << "the run ends with no window as with one; " << seen();
            w = openSdr();
            EXPECT_TRUE(w->statusLabel->fullText().startsWith(QStringLiteral("Error: ")))
                << w->statusLabel->fullText().toStdString();
            break;
        }
        case End::WindowClosedReopenedStop: {
            w->close();
            testsupport::settle();
            EXPECT_EQ(decoder.holder(), IqDecoderHolder::Source::SdrNetwork) << "closing ends no run";
            EXPECT_TRUE(keepsCounting("Partridge Island")) << "the run goes on without its window";
            EXPECT_TRUE(main->queueWaitLabel->text().contains(holder));
            w = openSdr();
            EXPECT_TRUE(w->stopPushButton->isEnabled()) << "the reopened window shows the run";
            EXPECT_FALSE(w->runPushButton->isEnabled());
            EXPECT_EQ(w->statusLabel->fullText(), QStringLiteral("Connected"));
            ASSERT_TRUE(testsupport::press(w->stopPushButton));
            break;
        }
        }
        ASSERT_TRUE(waitFor([&] { return decoder.holder() != IqDecoderHolder::Source::SdrNetwork; }))
            << "the run's end gave the decoder back; " << seen();
        if (*k.why) {
            EXPECT_TRUE(w->watchdogLabel->fullText().startsWith(QString::fromLatin1(k.why) + " ("))
                << w->watchdogLabel->fullText().toStdString();
            EXPECT_FALSE(w->runPushButton->isEnabled()) << "no link to run on";
            EXPECT_TRUE(w->connectPushButton->isEnabled());
        }
        EXPECT_EQ(w->maxValueLabel->fullText(), QStringLiteral("Maximum I/Q Value: 0"));
        const bool waits = k.end == End::ReceiverLostWatchdogRestartFails;
        EXPECT_EQ(w->stopPushButton->isEnabled(), waits) << "only a run that waits for the watchdog can be ended";
        if (const QByteArray shot = qgetenv("MDGPS_RUN_END_SCREENSHOT"); !shot.isEmpty())
            w->grab().save(QString::fromLocal8Bit(shot).arg(round));
        if (waits)
            w->watchdogCheckBox->click(); // the user ends the healing
        ASSERT_TRUE(queueDone());
        EXPECT_FALSE(main->queueWaitLabel->text().contains(holder)) << main->queueWaitLabel->text().toStdString();
        EXPECT_EQ(summaryCount("Testbeacon Ten") - recordedBefore, complete) << "every frame of the recording, once";
        EXPECT_TRUE(decoder.isFree());
        if (w->disconnectPushButton->isEnabled()) {
            ASSERT_TRUE(testsupport::press(w->disconnectPushButton));
        }
        w->close();
        testsupport::settle();
    }
    EXPECT_TRUE(prompts.messages.isEmpty()) << prompts.messages.join(QLatin1Char('|')).toStdString();
}

// A run outlives its window: the network receiver's and the SDRplay stream's. Closed, it goes on
// decoding and auto-saving; no other window's opening or closing frees its hold; the next
// window shows it, and its Stop ends it.
TEST_F(DecoderHolderEndToEnd, ALiveRunOutlivesItsWindowAndTheReopenedWindowShowsIt)
{
    struct Case {
        const char *name;
        bool sdrPlay;
        const char *city; // a station the run counts
        IqDecoderHolder::Source source;
    };
    const Case cases[] = {
        {"network receiver", false, "Partridge Island", IqDecoderHolder::Source::SdrNetwork},
        {"SDRplay", true, "Testbeacon Three", IqDecoderHolder::Source::SdrPlay},
    };
    IqDecoderHolder &decoder = appObject().session().iqDecoder();
    const QString decodes = tmp.filePath(QStringLiteral("live.dec"));
    appObject().autoSave = true;
    main->decodeCommands().decodes().setSaveFolderItem(decodes);
    SdrController::Periods periods;
    periods.autoSaveMs = 300;
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        SdrWindow *w = openSdr(periods);
        ASSERT_NO_FATAL_FAILURE(runLive(w, k.sdrPlay));
        const QString interface = w->interfaceLabel->fullText();
        w->close();
        testsupport::settle();
        ASSERT_EQ(SdrWindow::existing(), nullptr);
        EXPECT_EQ(decoder.holder(), k.source);

        // Unseen, it decodes and auto-saves.
        QFile::remove(decodes);
        EXPECT_TRUE(keepsCounting(k.city));
        EXPECT_TRUE(waitFor([&] { return QFile::exists(decodes); })) << "auto-save ran with no window; " << seen();

        // Another window opened and closed frees nothing; neither does a Network Interface
        // that never ran.
        testsupport::openNetworkWindow()->close();
        testsupport::settle();
        EXPECT_EQ(decoder.holder(), k.source);

        // The next SDR Interface shows the run.
        w = testsupport::openSdrWindow();
        EXPECT_EQ(w->interfaceLabel->fullText(), interface);
        EXPECT_TRUE(w->stopPushButton->isEnabled());
        EXPECT_FALSE(w->runPushButton->isEnabled());
        EXPECT_GT(w->sampleRateComboBox->count(), 0);
        EXPECT_TRUE(waitFor([&] { return w->maxValueLabel->fullText() != QStringLiteral("Maximum I/Q Value: 0"); }))
            << "its readouts; " << seen();
        EXPECT_EQ(decoder.holder(), k.source);
        if (const QByteArray shot = qgetenv("MDGPS_RUN_END_SCREENSHOT"); !shot.isEmpty())
            w->grab().save(QString::fromLocal8Bit(shot).arg(QStringLiteral("reopened-") + QLatin1String(k.name)));
        ASSERT_TRUE(testsupport::press(w->stopPushButton));
        EXPECT_TRUE(decoder.isFree());
        w->close();
        testsupport::settle();
        // Nothing runs now: the next window starts unconnected.
        w = testsupport::openSdrWindow();
        EXPECT_EQ(w->interfaceLabel->fullText(), QStringLiteral("Interface: UNKNOWN"));
        EXPECT_EQ(w->statusLabel->fullText(), QStringLiteral("Not Connected"));
        EXPECT_FALSE(w->stopPushButton->isEnabled());
        w->close();
        testsupport::settle();
    }
    EXPECT_TRUE(prompts.messages.isEmpty()) << prompts.messages.join(QLatin1Char('|')).toStdString();
}

// A connected window that does not run: a stream that reaches its port anyway (a receiver left
// streaming, a second sender) never reaches the decoder, so a recording decoded meanwhile counts
// exactly its own frames and no live station.
TEST_F(DecoderHolderEndToEnd, AConnectedWindowThatDoesNotRunFeedsNothingIntoARecording)
{
    SdrWindow *w = openSdr();
    ASSERT_TRUE(testsupport::press(w->connectPushButton));
    ASSERT_TRUE(waitFor([&] { return w->sampleRateComboBox->count() > 0; })) << "no rate rows; " << seen();
    // A first recording leaves its band plan in the decoder, as any earlier decode does: the
    // network input can cut seconds at its rate from now on.
    int complete = 0;
    ASSERT_NO_FATAL_FAILURE(openFromMenu(writeRecording(QStringLiteral("staging"), 1720000000, &complete)));
    ASSERT_TRUE(waitFor([&] { return main->queue().iqFeed()->isRunning(); })) << "the recording never began; " << seen();
    ASSERT_TRUE(queueDone());
    ASSERT_EQ(summaryCount("Testbeacon Ten"), complete);
    // A second receiver streams the live band to the window's port without being asked by it.
    FakeAscpReceiver stray;
    stray.setUdpPort(fake.port());
    ASSERT_TRUE(stray.listen());
    QTcpSocket control;
    control.connectToHost(QHostAddress::LocalHost, stray.port());
    ASSERT_TRUE(control.waitForConnected(60000));
    control.write(ascp::startRunMode());
    ASSERT_TRUE(waitFor([&] { return stray.isRunning(); }))
        << "the stray receiver never ran: " << stray.messages().size() << " messages reached it";
    BeaconCore &core = appObject().context().core;
    const int64_t ignored = core.get_udp_ignored_seconds();
    ASSERT_TRUE(waitFor([&] { return core.get_udp_ignored_seconds() >= ignored + 3; }))
        << "the stream arrives, whole seconds of it: " << core.get_udp_ignored_seconds() - ignored
        << " of 3 ignored, " << stray.datagramsSent() << " datagrams sent; " << seen();

    int second = 0;
    ASSERT_NO_FATAL_FAILURE(openFromMenu(writeRecording(QStringLiteral("staging"), 1720003600, &second)));
    ASSERT_TRUE(waitFor([&] { return main->queue().iqFeed()->isRunning(); })) << "the recording never began; " << seen();
    ASSERT_TRUE(queueDone());
    const int64_t after = core.get_udp_ignored_seconds();
    ASSERT_TRUE(waitFor([&] { return core.get_udp_ignored_seconds() > after; }))
        << "and goes on arriving: still " << after << " s ignored, " << stray.datagramsSent() << " datagrams sent";
    EXPECT_EQ(summaryCount("Testbeacon Ten"), complete + second) << "each recording's frames, once";
    EXPECT_EQ(summaryCount("Blavandshulk"), 0);
    EXPECT_EQ(summaryCount("Partridge Island"), 0);
    control.write(ascp::stopRunMode());
    control.close();
    ASSERT_TRUE(testsupport::press(w->disconnectPushButton));
    w->close();
    testsupport::settle();
}

// Quit while recordings wait for a live run asks first; Cancel keeps everything as it was.
TEST_F(DecoderHolderEndToEnd, QuitWithRecordingsWaitingAsksAndCancelKeepsThem)
{
    SdrWindow *w = openSdr();
    ASSERT_NO_FATAL_FAILURE(runLive(w, false));
    ASSERT_NO_FATAL_FAILURE(openFromMenu(writeRecording(QStringLiteral("staging"), 1730000000)));
    ASSERT_NO_FATAL_FAILURE(openFromMenu(writeRecording(QStringLiteral("staging"), 1730003600)));
    ASSERT_TRUE(waitFor([&] { return main->queue().waitingForDecoder(); })) << seen();

    prompts.answers.push_back(Prompts::Cancel);
    bool quitSignalled = false;
    QObject watching; // the watching ends with the test
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, &watching, [&] { quitSignalled = true; });
    ASSERT_TRUE(MainMenuBar::instance().choose(QStringLiteral("FileQuit")));
    ASSERT_EQ(prompts.questions.size(), 1);
    EXPECT_EQ(prompts.questions[0],
              QStringLiteral("2 recordings wait for the I/Q decoder and have not been decoded. Quit anyway?"));
    EXPECT_EQ(main->queue().queuedCount(), 2);
    EXPECT_TRUE(main->isVisible());
    EXPECT_EQ(SdrWindow::existing(), w) << "nothing closed";
    EXPECT_TRUE(w->isVisible());
    testsupport::settle();
    EXPECT_FALSE(quitSignalled);

    // With nothing waiting, the quit asks nothing.
    ASSERT_TRUE(testsupport::press(w->stopPushButton));
    ASSERT_TRUE(queueDone());
    ASSERT_TRUE(testsupport::press(w->disconnectPushButton));
    EXPECT_TRUE(main->queue().mayQuit());
    EXPECT_EQ(prompts.questions.size(), 1);
}

// However the relay's run ends (its receiver refused or lost, SdrDx gone), the decoder comes
// back then: a recording queued meanwhile decodes, every frame once, and the status line no
// longer names the relay.
TEST_F(DecoderHolderEndToEnd, HoweverARelayRunEndsARecordingWaitingForItDecodesExactly)
{
    enum class End { ReceiverRefused, ReceiverLost, SdrDxGone };
    struct Case {
        const char *name;
        End end;
        const char *line; // the start of the label that says why
    };
    const Case cases[] = {
        {"receiver refused", End::ReceiverRefused, "SDR TCP Error 111 ("},
        {"receiver lost", End::ReceiverLost, "SDR TCP Error 104"},
        {"SdrDx gone", End::SdrDxGone, "SdrDx TCP Error 104"},
    };
    const QString holder = QStringLiteral("the Network Interface (relay)");
    IqDecoderHolder &decoder = appObject().session().iqDecoder();
    int round = 0;
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        FakeAscpReceiver relayed;
        relayed.setStations({{305.0, 100, 770, 20.0}});
        ASSERT_TRUE(relayed.listen());
        fakepeers::FakeSdrDx sdrDx;
        ASSERT_TRUE(sdrDx.start());
        // Refused: a port where nothing answers.
        NetworkWindow *net =
            openRelay(k.end == End::ReceiverRefused ? testsupport::freePortCandidate() : relayed.port(), sdrDx);
        int complete = 0;
        const QString recording =
            writeRecording(QStringLiteral("staging"), 1740000000 + 3600 * ++round, &complete);
        const int recordedBefore = summaryCount("Testbeacon Ten");

        if (k.end == End::ReceiverRefused)
            main->queueTimer->stop(); // started again once the recording is queued
        ASSERT_TRUE(testsupport::press(net->startButton));
        if (k.end != End::ReceiverRefused) {
            ASSERT_TRUE(waitFor([&] { return net->relay().state() == SdrDxRelay::State::Relaying; }))
                << "SdrDx asked \"" << QByteArray(sdrDx.requests).replace('\0', ' ').toStdString() << "\"; " << seen();
            ASSERT_TRUE(sdrDx.connectControl());
            ASSERT_TRUE(waitFor([&] { return relayed.hasClient(); }))
                << "the relay never connected its receiver; " << seen();
            sdrDx.control.write(ascp::startRunMode());
            ASSERT_TRUE(waitFor([&] { return relayed.isRunning(); }))
                << "the relayed receiver never ran: " << relayed.messages().size() << " messages reached it; "
                << seen();
            ASSERT_TRUE(keepsCounting("Relay Beacon", 1));
            ASSERT_NO_FATAL_FAILURE(openFromMenu(recording));
            ASSERT_TRUE(waitFor([&] { return main->queueWaitLabel->text().contains(holder); })) << seen();
            EXPECT_EQ(decoder.holder(), IqDecoderHolder::Source::Relay);
            if (k.end == End::ReceiverLost)
                relayed.close();
            else
                sdrDx.control.abort();
        } else {
            // The relay takes the decoder when SdrDx answers and gives it back when the receiver
            // refuses, within one turn of events or two: the recording is queued meanwhile and
            // the queue's next tick comes only once that run has ended, whatever the machine's load.
            ASSERT_TRUE(waitFor([&] { return net->relay().runState().hold || net->relay().endedAt().isValid(); }))
                << "the relay neither took the decoder nor ended; " << seen();
            ASSERT_NO_FATAL_FAILURE(openFromMenu(recording));
            main->queueTimer->start();
        }
        ASSERT_TRUE(waitFor([&] { return net->relay().state() == SdrDxRelay::State::Idle; })) << seen();
        EXPECT_NE(decoder.holder(), IqDecoderHolder::Source::Relay);
        EXPECT_TRUE(net->startButton->isEnabled());
        EXPECT_FALSE(net->stopButton->isEnabled());
        const QLabel *why = k.end == End::SdrDxGone ? net->sdrDxLabel : net->receiverLabel;
        EXPECT_TRUE(waitFor([&] { return why->text().startsWith(QLatin1String(k.line)); }))
            << "the line of why shows \"" << why->text().toStdString() << "\"; " << seen();
        if (const QByteArray shot = qgetenv("MDGPS_RUN_END_SCREENSHOT"); !shot.isEmpty())
            net->grab().save(QString::fromLocal8Bit(shot).arg(QStringLiteral("relay%1").arg(round)));
        ASSERT_TRUE(queueDone());
        EXPECT_FALSE(main->queueWaitLabel->text().contains(holder)) << main->queueWaitLabel->text().toStdString();
        EXPECT_EQ(summaryCount("Testbeacon Ten") - recordedBefore, complete) << "every frame of the recording, once";
        EXPECT_TRUE(decoder.isFree());
        net->close();
        testsupport::settle();
    }
    EXPECT_TRUE(prompts.messages.isEmpty()) << prompts.messages.join(QLatin1Char('|')).toStdString();
}

} // namespace

namespace {

// The watchdog heals a run whether a window shows it or not: the receiver goes away for
// longer than a restart sequence, the restart cannot run and the run waits for the watchdog
// (the decoder is free for recordings meanwhile), the receiver comes back, and the watchdog's
// next trip runs it again, with the window closed exactly as with it open, and after a glance
// at the window between two failed restarts (opened, its Watchdog box ticked as the input has
// it, and closed again).
TEST_F(DecoderHolderEndToEnd, TheWatchdogHealsARunWhetherItsWindowIsOpenClosedOrGlancedAt)
{
    IqDecoderHolder &decoder = appObject().session().iqDecoder();
    SdrController &input = testsupport::programsSdr();
    const quint16 receiverPort = fake.port();
    // The program's proportions (a 10 s sequence, a check every 30 s), ten times faster.
    SdrController::Periods periods;
    periods.watchdogMs = 3000;
    periods.restartStepMs = 200;
    enum class Window { Open, Closed, GlancedAt };
    for (const Window window : {Window::Open, Window::Closed, Window::GlancedAt}) {
        const bool windowOpen = window == Window::Open;
        SCOPED_TRACE(windowOpen ? "window open" : window == Window::Closed ? "window closed" : "a glance");
        if (fake.port() != receiverPort) {
            ASSERT_TRUE(fake.listen(receiverPort));
        }
        SdrWindow *w = nullptr;
        ASSERT_NO_FATAL_FAILURE(runWatched(periods, receiverPort, w));
        if (!windowOpen) {
            w->close();
            testsupport::settle();
            ASSERT_EQ(SdrWindow::existing(), nullptr);
        }

        fake.close();
        ASSERT_TRUE(waitFor([&] { return input.state().lastEnd == SdrRun::Ending::RestartFailed; }))
            << "a restart found no receiver; " << seen();
        EXPECT_TRUE(decoder.isFree()) << "between restarts the decoder is free";
        EXPECT_TRUE(input.watchdogRunning()) << "and the watchdog goes on";
        if (window == Window::GlancedAt) {
            ASSERT_EQ(input.state().phase, SdrRun::Phase::Waiting);
            w = testsupport::openSdrWindow(periods);
            EXPECT_TRUE(w->watchdogCheckBox->isChecked());
            EXPECT_TRUE(w->stopPushButton->isEnabled()) << "the waiting run can be ended";
            EXPECT_TRUE(w->watchdogLabel->fullText().startsWith(QLatin1String("Restart failed (")))
                << w->watchdogLabel->fullText().toStdString();
            w->close();
            testsupport::settle();
            EXPECT_TRUE(input.watchdogRunning()) << "the glance left the watchdog armed";
            EXPECT_TRUE(input.hasRun());
        }

        ASSERT_TRUE(fake.listen(receiverPort)) << "the receiver back";
        ASSERT_TRUE(waitFor([&] {
            return decoder.holder() == IqDecoderHolder::Source::SdrNetwork && input.state().phase == SdrRun::Phase::Running;
        })) << "the watchdog ran it again; " << seen();
        EXPECT_TRUE(keepsCounting("Partridge Island")) << "and it decodes";
        EXPECT_EQ(input.state().lastEnd, SdrRun::Ending::None);

        if (!windowOpen)
            w = testsupport::openSdrWindow(periods);
        EXPECT_TRUE(w->watchdogCheckBox->isChecked());
        EXPECT_TRUE(w->stopPushButton->isEnabled());
        w->watchdogCheckBox->click();
        ASSERT_TRUE(testsupport::press(w->stopPushButton));
        EXPECT_TRUE(decoder.isFree());
        ASSERT_TRUE(testsupport::press(w->disconnectPushButton));
        w->close();
        testsupport::settle();
    }
}

// Stop pressed with the Watchdog box ticked while a run waits for its lost receiver: the run
// ends, the watchdog goes on, and the window says that its next check starts the run and how
// to end logging; a window opened again after closing says the same (its box ticked from the
// settings), and once the receiver is back the watchdog's next trip runs it.
TEST_F(DecoderHolderEndToEnd, AStopWithTheWatchdogTickedSaysTheNextCheckStartsTheRun)
{
    IqDecoderHolder &decoder = appObject().session().iqDecoder();
    SdrController &input = testsupport::programsSdr();
    const quint16 receiverPort = fake.port();
    SdrController::Periods periods; // the program's proportions, ten times faster
    periods.watchdogMs = 3000;
    periods.restartStepMs = 200;
    SdrWindow *w = nullptr;
    ASSERT_NO_FATAL_FAILURE(runWatched(periods, receiverPort, w));
    fake.close();
    ASSERT_TRUE(waitFor([&] { return input.state().phase == SdrRun::Phase::Waiting; }))
        << "a restart found no receiver; " << seen();
    ASSERT_TRUE(w->watchdogLabel->fullText().startsWith(QLatin1String("Restart failed (")))
        << w->watchdogLabel->fullText().toStdString();

    ASSERT_TRUE(testsupport::press(w->stopPushButton));
    EXPECT_FALSE(input.hasRun());
    EXPECT_TRUE(decoder.isFree());
    EXPECT_TRUE(w->watchdogCheckBox->isChecked());
    EXPECT_TRUE(input.watchdogRunning());
    EXPECT_FALSE(w->stopPushButton->isEnabled());
    EXPECT_EQ(w->watchdogLabel->fullText().toStdString(), kNextCheckWords);
    EXPECT_FALSE(w->watchdogLabel->isShortened());
    w->close();
    testsupport::settle();

    w = testsupport::openSdrWindow(periods);
    EXPECT_TRUE(w->watchdogCheckBox->isChecked());
    EXPECT_TRUE(input.watchdogRunning());
    EXPECT_EQ(w->watchdogLabel->fullText().toStdString(), kNextCheckWords);

    ASSERT_TRUE(fake.listen(receiverPort)) << "the receiver back";
    ASSERT_TRUE(waitFor([&] {
        return input.state().phase == SdrRun::Phase::Running && decoder.holder() == IqDecoderHolder::Source::SdrNetwork;
    })) << "the watchdog started the run; " << seen();
    EXPECT_NE(w->watchdogLabel->fullText(), QLatin1String(kNextCheckWords)) << "a run exists now";
    EXPECT_TRUE(keepsCounting("Partridge Island")) << "and it decodes";

    w->watchdogCheckBox->click();
    ASSERT_TRUE(testsupport::press(w->stopPushButton));
    EXPECT_EQ(w->watchdogLabel->fullText().toStdString(), "") << "nothing will start the run now";
    ASSERT_TRUE(testsupport::press(w->disconnectPushButton));
    w->close();
    testsupport::settle();
}

// Restart pressed during a network run, then Connect SDRPlay before the sequence has ended:
// the user has taken over, the sequence is over, the network run has ended, and the run
// that Run then starts holds the decoder as SDRplay, which is what a recording's wait names.
TEST_F(DecoderHolderEndToEnd, ARestartTakenOverBySdrPlayHoldsForSdrPlay)
{
    IqDecoderHolder &decoder = appObject().session().iqDecoder();
    SdrWindow *w = openSdr();
    ASSERT_NO_FATAL_FAILURE(runLive(w, false));
    ASSERT_TRUE(testsupport::press(w->restartPushButton));
    ASSERT_EQ(w->controller().restartState(), 1) << "the sequence waits for its first step";
    ASSERT_TRUE(testsupport::press(w->connectSdrPlayPushButton));
    EXPECT_EQ(w->controller().restartState(), 0) << "the sequence is over";
    EXPECT_TRUE(decoder.isFree()) << "the network run ended";
    ASSERT_TRUE(testsupport::press(w->runPushButton));
    EXPECT_EQ(decoder.holder(), IqDecoderHolder::Source::SdrPlay);
    EXPECT_TRUE(keepsCounting("Testbeacon Three", 1));
    ASSERT_NO_FATAL_FAILURE(openFromMenu(writeRecording(QStringLiteral("staging"), 1750000000)));
    EXPECT_TRUE(waitFor([&] { return main->queueWaitLabel->text().contains("the SDR Interface (SDRplay)"); }))
        << seen();
    ASSERT_TRUE(testsupport::press(w->stopPushButton));
    ASSERT_TRUE(queueDone());
    w->close();
    testsupport::settle();
}

// Quit during a network run, with the window open or closed, ends it as Stop would: the
// receiver gets its stop item before the link goes, and one last auto-save holds every
// decode of the run up to the end (no periodic auto-save ran during it).
TEST_F(DecoderHolderEndToEnd, QuitDuringANetworkRunStopsTheReceiverAndSavesItsLastDecodes)
{
    for (const bool windowOpen : {true, false}) {
        SCOPED_TRACE(windowOpen ? "window open" : "window closed");
        if (!app) {
            main = livetest::startProgram(app);
            ASSERT_NE(main, nullptr);
        }
        const QString decodes = tmp.filePath(windowOpen ? QStringLiteral("open.dec") : QStringLiteral("closed.dec"));
        appObject().autoSave = true;
        main->decodeCommands().decodes().setSaveFolderItem(decodes);
        SdrController::Periods periods;
        periods.autoSaveMs = 3600 * 1000;
        SdrWindow *w = openSdr(periods);
        ASSERT_NO_FATAL_FAILURE(runLive(w, false));
        ASSERT_TRUE(keepsCounting("Partridge Island", 3));
        if (!windowOpen) {
            w->close();
            testsupport::settle();
        }
        ASSERT_FALSE(QFile::exists(decodes)) << "no auto-save before the quit";
        fake.clearLog();

        ASSERT_TRUE(MainMenuBar::instance().choose(QStringLiteral("FileQuit")));
        testsupport::settle();
        // The stop item reaches the receiver, then the link closes.
        ASSERT_TRUE(waitFor([&] {
            const auto log = fake.log();
            const auto stop = std::find_if(log.begin(), log.end(), [](const FakeAscpReceiver::LogEntry &e) {
                return e.bytes == ascp::stopRunMode();
            });
            return stop != log.end() && std::any_of(stop, log.end(), [](const FakeAscpReceiver::LogEntry &e) {
                       return e.kind == FakeAscpReceiver::LogEntry::Disconnected;
                   });
        })) << "no stop item followed by the link's close: " << receiverLog() << "; " << seen();
        EXPECT_TRUE(appObject().session().iqDecoder().isFree());

        const int64_t counted = countOf(939);
        ASSERT_GE(counted, 3) << "the run counted its decodes";
        QFile file(decodes);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << "the last auto-save wrote the decodes";
        const DecodeFile::ReadResult read = DecodeFile::decode(file);
        ASSERT_TRUE(read.complete);
        const auto entry = std::find_if(read.records.begin(), read.records.end(),
                                        [](const DecodesRecord &r) { return r.id == 939; });
        ASSERT_NE(entry, read.records.end());
        EXPECT_EQ(int64_t(entry->timestamps.size()), counted) << "every decode of the run, to its end";

        testsupport::stopApp(app);
        testsupport::settle();
        main = nullptr;
    }
}

} // namespace

namespace {

// Quit in every state of the live inputs, with their windows open or closed: whatever ran
// ends through its own end before anything is destroyed, the decoder is free, every socket
// of both inputs is closed, and the program's end comes without a hang (a sanitizer build of
// this test sees the SDRplay stream's thread joined before the library's data goes).
TEST_F(DecoderHolderEndToEnd, QuitInEveryStateEndsEverythingFirst)
{
    enum class Run { Nothing, Network, SdrPlay, Relay };
    for (const Run run : {Run::Nothing, Run::Network, Run::SdrPlay, Run::Relay}) {
        for (const bool windowOpen : {true, false}) {
            SCOPED_TRACE(std::to_string(int(run)) + (windowOpen ? " window open" : " window closed"));
            if (!app) {
                app = testsupport::startApp();
                testsupport::settle();
                main = MainWindow::existing();
                ASSERT_NE(main, nullptr);
            }
            FakeAscpReceiver relayed;
            relayed.setStations({{305.0, 100, 770, 20.0}});
            ASSERT_TRUE(relayed.listen());
            fakepeers::FakeSdrDx sdrDx;
            ASSERT_TRUE(sdrDx.start());
            QWidget *window = nullptr;
            switch (run) {
            case Run::Nothing: window = openSdr(); break;
            case Run::Network:
            case Run::SdrPlay: {
                SdrWindow *w = openSdr();
                ASSERT_NO_FATAL_FAILURE(runLive(w, run == Run::SdrPlay));
                window = w;
                break;
            }
            case Run::Relay: {
                NetworkWindow *net = openRelay(relayed.port(), sdrDx);
                ASSERT_TRUE(testsupport::press(net->startButton));
                ASSERT_TRUE(waitFor([&] { return net->relay().state() == SdrDxRelay::State::Relaying; }))
                    << "SdrDx asked \"" << QByteArray(sdrDx.requests).replace('\0', ' ').toStdString() << "\"; "
                    << seen();
                ASSERT_TRUE(sdrDx.connectControl());
                ASSERT_TRUE(waitFor([&] { return relayed.hasClient(); }))
                    << "the relay never connected its receiver; " << seen();
                window = net;
                break;
            }
            }
            if (!windowOpen) {
                window->close();
                testsupport::settle();
            }
            fake.clearLog();
            SdrController &sdr = testsupport::programsSdr();
            SdrDxRelay &relay = testsupport::programsRelay();

            ASSERT_TRUE(MainMenuBar::instance().choose(QStringLiteral("FileQuit")));
            EXPECT_FALSE(sdr.hasRun());
            EXPECT_FALSE(relay.hasRun());
            EXPECT_TRUE(appObject().session().iqDecoder().isFree());
            EXPECT_EQ(sdr.socket().state(), QAbstractSocket::UnconnectedState);
            EXPECT_FALSE(sdr.watchdogRunning());
            EXPECT_EQ(relay.udpSocket()->state(), QAbstractSocket::UnconnectedState);
            EXPECT_EQ(relay.ipcSocket()->state(), QAbstractSocket::UnconnectedState);
            EXPECT_EQ(relay.sdrDxConnection(), nullptr);
            if (run == Run::Network) {
                EXPECT_TRUE(waitFor([&] {
                    const auto log = fake.log();
                    return std::any_of(log.begin(), log.end(), [](const FakeAscpReceiver::LogEntry &e) {
                        return e.bytes == ascp::stopRunMode();
                    });
                })) << "the receiver was told to stop: it got " << receiverLog();
            }
            testsupport::stopApp(app);
            testsupport::settle();
            main = nullptr;
        }
    }
}

} // namespace

namespace {

// How many decodes of station `id` the decode file at `path` holds (0 while there is none).
int64_t savedDecodesOf(const QString &path, uint32_t id)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    const DecodeFile::ReadResult read = DecodeFile::decode(file);
    const auto entry =
        std::find_if(read.records.begin(), read.records.end(), [id](const DecodesRecord &r) { return r.id == id; });
    return entry == read.records.end() ? 0 : int64_t(entry->timestamps.size());
}

// With Auto Save on and a decode file chosen, nothing a live run decoded is lost, however
// the run ends and however soon the program quits after: its end saves once its stream has
// been decoded (also unseen, with its window closed), and Quit saves whatever ran.  The
// periodic save is kept out of the way, so only those saves can pass; the relay's is let
// run for a moment while it relays, and its file checked then, and again after its end
// and before Quit.
TEST_F(DecoderHolderEndToEnd, EveryDecodeOfALiveRunReachesTheDecodeFile)
{
    enum class Row { NetworkStopThenQuit, SdrPlayStopThenQuit, LostUnseenThenQuit, RelayReceiverLost, RelaySdrDxGone };
    struct Case {
        const char *name;
        Row row;
        int stationId; // one the run counts
    };
    const Case cases[] = {
        {"network run, Stop, Quit at once", Row::NetworkStopThenQuit, 939},
        {"SDRplay run, Stop, Quit at once", Row::SdrPlayStopThenQuit, 450},
        {"the receiver drops while the window is closed, then Quit", Row::LostUnseenThenQuit, 939},
        {"a relay run ended by its receiver, then Quit", Row::RelayReceiverLost, 470},
        {"a relay run ended by SdrDx, then Quit", Row::RelaySdrDxGone, 470},
    };
    int round = 0;
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        if (!app) {
            main = livetest::startProgram(app);
            ASSERT_NE(main, nullptr);
        }
        if (fake.port() == 0) {
            ASSERT_TRUE(fake.listen());
        }
        const QString decodes = tmp.filePath(QStringLiteral("round%1.dec").arg(++round));
        appObject().autoSave = true;
        main->decodeCommands().decodes().setSaveFolderItem(decodes);
        SdrController &sdr = testsupport::programsSdr();
        SdrDxRelay &relay = testsupport::programsRelay();
        SdrController::Periods periods;
        periods.autoSaveMs = 3600 * 1000;

        FakeAscpReceiver relayed;
        relayed.setStations({{305.0, 100, 770, 20.0}});
        ASSERT_TRUE(relayed.listen());
        fakepeers::FakeSdrDx sdrDx;
        ASSERT_TRUE(sdrDx.start());
        switch (k.row) {
        case Row::NetworkStopThenQuit:
        case Row::SdrPlayStopThenQuit: {
            SdrWindow *w = openSdr(periods);
            ASSERT_NO_FATAL_FAILURE(runLive(w, k.row == Row::SdrPlayStopThenQuit));
            ASSERT_TRUE(waitFor([&] { return countOf(k.stationId) >= 3; })) << "station " << k.stationId << " counted "
                                                                            << countOf(k.stationId) << " of 3; " << seen();
            ASSERT_TRUE(testsupport::press(w->stopPushButton));
            break;
        }
        case Row::LostUnseenThenQuit: {
            SdrWindow *w = openSdr(periods);
            if (w->watchdogCheckBox->isChecked())
                w->watchdogCheckBox->click();
            ASSERT_NO_FATAL_FAILURE(runLive(w, false));
            ASSERT_TRUE(waitFor([&] { return countOf(k.stationId) >= 3; })) << "station " << k.stationId << " counted "
                                                                            << countOf(k.stationId) << " of 3; " << seen();
            w->close();
            testsupport::settle();
            fake.close();
            ASSERT_TRUE(waitFor([&] { return !sdr.hasRun(); })) << "the run ended with its receiver; " << seen();
            const std::string missing = livetest::decodesMissingFromFile(decodes);
            EXPECT_TRUE(missing.empty()) << "the end's own save, before any quit: " << missing;
            break;
        }
        case Row::RelayReceiverLost:
        case Row::RelaySdrDxGone: {
            RelayTimerPeriods quiet;
            quiet.autoSaveMs = 3600 * 1000;
            relay.setPeriods(quiet);
            NetworkWindow *net = openRelay(relayed.port(), sdrDx);
            ASSERT_TRUE(testsupport::press(net->startButton));
            ASSERT_TRUE(waitFor([&] { return relay.state() == SdrDxRelay::State::Relaying; }))
                << "SdrDx asked \"" << QByteArray(sdrDx.requests).replace('\0', ' ').toStdString() << "\"; " << seen();
            ASSERT_TRUE(sdrDx.connectControl());
            ASSERT_TRUE(waitFor([&] { return relayed.hasClient(); }))
                << "the relay never connected its receiver; " << seen();
            sdrDx.control.write(ascp::startRunMode());
            ASSERT_TRUE(waitFor([&] { return relayed.isRunning(); }))
                << "the relayed receiver never ran: " << relayed.messages().size() << " messages reached it; "
                << seen();
            ASSERT_TRUE(waitFor([&] { return countOf(k.stationId) >= 3; }))
                << "station " << k.stationId << " counted " << countOf(k.stationId) << " of 3, "
                << relayed.datagramsSent() << " datagrams relayed; " << seen();
            // While it relays, its periodic save writes what it has decoded.
            const int64_t counted = countOf(k.stationId);
            RelayTimerPeriods often;
            often.autoSaveMs = 200;
            relay.setPeriods(often);
            ASSERT_TRUE(waitFor([&] { return savedDecodesOf(decodes, k.stationId) >= counted; }))
                << counted << " counted, " << savedDecodesOf(decodes, k.stationId) << " in the file; " << seen();
            EXPECT_EQ(relay.state(), SdrDxRelay::State::Relaying) << "saved while the relay relays";
            relay.setPeriods(quiet);
            // A decode that only the end's own save (or Quit's) can write.
            const int64_t saved = savedDecodesOf(decodes, k.stationId);
            ASSERT_TRUE(waitFor([&] { return countOf(k.stationId) > saved; }))
                << saved << " saved, none more counted; " << seen();
            if (k.row == Row::RelayReceiverLost)
                relayed.close();
            else
                sdrDx.control.abort();
            ASSERT_TRUE(waitFor([&] { return relay.state() == SdrDxRelay::State::Idle; })) << seen();
            const std::string missing = livetest::decodesMissingFromFile(decodes);
            EXPECT_TRUE(missing.empty()) << "the end's own save, before any quit: " << missing;
            break;
        }
        }
        ASSERT_TRUE(MainMenuBar::instance().choose(QStringLiteral("FileQuit")));
        EXPECT_GT(countOf(k.stationId), 0);
        const std::string missing = livetest::decodesMissingFromFile(decodes);
        EXPECT_TRUE(missing.empty()) << missing;
        testsupport::stopApp(app);
        testsupport::settle();
        main = nullptr;
    }
}

} // namespace

namespace {

// A window that will not close while it says so (as one asking "save changes?" would).
class RefusingWindow : public QWidget {
public:
    bool refuse = true;

protected:
    void closeEvent(QCloseEvent *event) override
    {
        if (refuse)
            event->ignore();
        else
            event->accept();
    }
};

// Quit asks every window first: while one refuses, the program goes on and so does a live
// run, untouched (it still counts, holds the decoder and answers its buttons); once every
// window agrees, the run ends as Quit ends it.
TEST_F(DecoderHolderEndToEnd, AQuitThatAWindowRefusesEndsNoRun)
{
    SdrWindow *w = openSdr();
    ASSERT_NO_FATAL_FAILURE(runLive(w, false));
    SdrController &sdr = testsupport::programsSdr();
    RefusingWindow refusing;
    refusing.setWindowTitle(QStringLiteral("Unsaved"));
    refusing.show();
    testsupport::settle();

    MainMenuBar::instance().quitApplication();
    EXPECT_TRUE(refusing.isVisible());
    EXPECT_TRUE(sdr.hasRun()) << "the run ended although the program did not quit";
    EXPECT_EQ(appObject().session().iqDecoder().holder(), IqDecoderHolder::Source::SdrNetwork);
    // Counted from the station table: the main window agreed to close and may be gone.
    const int64_t before = countOf(939);
    EXPECT_TRUE(waitFor([&] { return countOf(939) >= before + 2; }))
        << "and it goes on decoding: 2 more than " << before << " wanted; " << seen();

    refusing.refuse = false;
    MainMenuBar::instance().quitApplication();
    EXPECT_FALSE(refusing.isVisible());
    EXPECT_FALSE(sdr.hasRun());
    EXPECT_TRUE(appObject().session().iqDecoder().isFree());
}

} // namespace
