// Seeded random sequences of what a user does with the two live inputs, over the real windows
// and the real library: the SDR Interface and the Network Interface opened and closed (also a
// glance: opened and closed at once, in whatever state the input is), Connect, Disconnect,
// Run, Stop, Restart, Connect SDRPlay and the Watchdog box, relay Start and Stop, the network
// receiver, the relayed receiver and SdrDx lost and back, SdrDx refusing its IPC port and
// answering again, SdrDx's rate reply while relaying (a retune), recordings queued, time
// passing.  Each action is taken only where the program shows it may (an enabled button), as a
// user would.  After every step: one holder at most, a Hold only while its source runs,
// restarts, or waits under an armed watchdog, and every open window showing its input as the
// input is (the SDR window's buttons as the input's state asks for them, its watchdog label
// saying that the next check starts the run exactly while the watchdog is armed with no run).
// At the end everything is stopped, every queued recording has been decoded with exactly its
// frames, and after Quit the decode file (Auto Save on from the start) holds every decode the
// program counted.
//
// CI runs a fixed set of seeds; MDGPS_RANDOM_SEEDS=first-last (or one number) runs others,
// MDGPS_RANDOM_STEPS the steps of each.
#include "AppStart.h"
#include "WatchdogWords.h"
#include "LiveWindows.h"
#include "Press.h"
#include "Settle.h"
#include "SyntheticRecording.h"
#include "TempAppFolders.h"
#include "WaitFor.h"

#include "../relay/FakePeers.h"
#include "FakeAscpReceiver.h"
#include "LiveBand.h"
#include "engine/BeaconCore.h"
#include "model/IqDecoderHolder.h"
#include "model/Prompts.h"
#include "model/Session.h"
#include "decodes/DecodesController.h"
#include "summary/DecodeCommandsBinding.h"
#include "ui/MainMenuBar.h"
#include "summary/MainWindow.h"
#include "summary/StationSummaryView.h"

#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using livetest::kListing;
using livetest::summaryCount;
using testsupport::waitFor;

std::vector<unsigned> seedsToRun()
{
    const QByteArray asked = qgetenv("MDGPS_RANDOM_SEEDS");
    if (asked.isEmpty())
        // Between them: network, SDRplay and relay runs, restarts, a lost link, a run waiting for
        // the watchdog, SdrDx's rate replies while relaying, glances at both windows.
        return {3, 19, 23, 30};
    const QList<QByteArray> range = asked.split('-');
    const unsigned first = range[0].toUInt();
    const unsigned last = range.size() > 1 ? range[1].toUInt() : first;
    std::vector<unsigned> out;
    for (unsigned s = first; s <= last; ++s)
        out.push_back(s);
    return out;
}

int stepsToRun()
{
    const int asked = qEnvironmentVariableIntValue("MDGPS_RANDOM_STEPS");
    return asked > 0 ? asked : 120;
}

class LiveRunsRandom : public ::testing::TestWithParam<unsigned> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(tmp.isValid());
        ASSERT_TRUE(QDir(tmp.path()).mkpath(QStringLiteral("staging")));
        BeaconCore::setLibraryPath(QStringLiteral(BEACONCORE_LIB));
        Prompts::install(&prompts);
        ASSERT_TRUE(receiver.listen());
        receiverPort = receiver.port();
        relayed.setStations({{305.0, 100, 770, 20.0}});
        ASSERT_TRUE(relayed.listen());
        relayedPort = relayed.port();
        ASSERT_TRUE(sdrDx.start());
        tmp.writeListing(kListing);
        PreferencesRecord prefs = testsupport::quietPreferences();
        prefs.sdrSampleRateIndex = 0;
        prefs.sdrIpAddress = QStringLiteral("127.0.0.1");
        prefs.sdrPort = receiverPort;
        tmp.writePreferences(prefs);
        main = livetest::startProgram(app);
        ASSERT_NE(main, nullptr);
        decodes = tmp.filePath(QStringLiteral("walk.dec"));
        appObject().autoSave = true;
        main->decodeCommands().decodes().setSaveFolderItem(decodes);
    }
    void TearDown() override { livetest::endProgram(app); }

    // What must hold after every step.
    ::testing::AssertionResult consistent()
    {
        const IqDecoderHolder &decoder = appObject().session().iqDecoder();
        SdrController &sdr = testsupport::programsSdr();
        SdrDxRelay &relay = testsupport::programsRelay();
        const SdrRun::State &s = sdr.state();
        using H = IqDecoderHolder::Source;
        const H holder = decoder.holder();
        const H sdrKind = s.hold == SdrRun::Source::Network   ? H::SdrNetwork
                          : s.hold == SdrRun::Source::SdrPlay ? H::SdrPlay
                                                              : H::None;
        if (sdrKind != H::None && holder != sdrKind)
            return ::testing::AssertionFailure() << "the SDR input's Hold is not the decoder's holder";
        if ((holder == H::SdrNetwork || holder == H::SdrPlay) && sdrKind != holder)
            return ::testing::AssertionFailure() << "the decoder held for an SDR source the input does not hold";
        if (relay.hasRun() != (holder == H::Relay))
            return ::testing::AssertionFailure() << "the relay's run and the decoder's holder differ";
        if (s.hold != SdrRun::Source::None) {
            const bool running = s.phase == SdrRun::Phase::Running && s.streamOn;
            const bool restarting = s.phase == SdrRun::Phase::Restarting;
            const bool waiting = s.phase == SdrRun::Phase::LinkLost && s.watchdog;
            if (!running && !restarting && !waiting)
                return ::testing::AssertionFailure() << "a Hold with nothing running, restarting or watched";
        }
        if (SdrWindow *w = SdrWindow::existing()) {
            // The buttons the input's state asks for, with the rate row the window shows.
            const SdrRun::Buttons b = SdrRun::buttonsFor(s, w->sampleRateComboBox->currentIndex() >= 0);
            const std::pair<QPushButton *, bool> buttons[] = {{w->connectPushButton, b.connect},
                                                              {w->disconnectPushButton, b.disconnect},
                                                              {w->runPushButton, b.run},
                                                              {w->stopPushButton, b.stop}};
            for (const auto &[button, wanted] : buttons)
                if (button->isEnabled() != wanted)
                    return ::testing::AssertionFailure() << "the SDR window's " << button->text().toStdString()
                                                         << " is not as its input's state asks";
            if (w->statusLabel->fullText() != sdr.statusText())
                return ::testing::AssertionFailure() << "the SDR window's status is not its input's";
            if (w->watchdogCheckBox->isChecked() != s.watchdog)
                return ::testing::AssertionFailure() << "the Watchdog box is not the watchdog";
            const QString label = w->watchdogLabel->fullText();
            if (label != sdr.watchdogText())
                return ::testing::AssertionFailure() << "the SDR window's watchdog label is not its input's";
            // The watchdog armed with no run will start the run at its next check: the label says
            // so then, and only then (unless a refused restart or a run that ended by itself says why).
            const bool watchesForNothing = s.phase == SdrRun::Phase::Idle && s.watchdog;
            const bool saysNextCheck = label == QLatin1String(kNextCheckWords);
            if (saysNextCheck && !watchesForNothing)
                return ::testing::AssertionFailure() << "the label says the next check starts the run, but phase "
                                                     << int(s.phase) << ", watchdog " << s.watchdog;
            if (watchesForNothing && !saysNextCheck && !label.startsWith(QLatin1String("Run refused: "))
                && !label.startsWith(QLatin1String("Run ended: ")))
                return ::testing::AssertionFailure() << "the watchdog will start the run and the label says \""
                                                     << label.toStdString() << "\"";
        }
        if (NetworkWindow *w = NetworkWindow::existing()) {
            const RelayRun::Buttons b = relay.buttons();
            if (w->startButton->isEnabled() != b.start || w->stopButton->isEnabled() != b.stop)
                return ::testing::AssertionFailure() << "the Network Interface's buttons are not the relay's";
            if (w->receiverLabel->fullText() != relay.lineText(SdrDxRelay::Line::Receiver))
                return ::testing::AssertionFailure() << "the Network Interface's receiver line is not the relay's";
            if (w->sdrDxLabel->fullText() != relay.lineText(SdrDxRelay::Line::SdrDx))
                return ::testing::AssertionFailure() << "the Network Interface's SdrDx line is not the relay's";
        }
        return ::testing::AssertionSuccess();
    }

    void queueRecording()
    {
        ++recordings;
        std::vector<dgpsgen::TruthMessage> truth;
        const QString path = livetest::writeRecordingOf310(tmp.filePath(QStringLiteral("staging")),
                                                           1760000000 + 3600 * int64_t(recordings), 5 + recordings, truth);
        // Counted: the whole frames of the types the program counts by default.
        expectedFrames += int(std::count_if(truth.begin(), truth.end(), [](const auto &m) {
            return m.complete && (m.type == 6 || m.type == 9);
        }));
        QApplication::setActiveWindow(main);
        prompts.openAnswers.push_back({path});
        MainMenuBar::instance().choose(QStringLiteral("FileOpenIQFile"));
    }

    struct Action {
        const char *name;
        std::function<bool()> possible;
        std::function<void()> take;
    };

    std::vector<Action> actions()
    {
        auto sdrWin = [] { return SdrWindow::existing(); };
        auto netWin = [] { return NetworkWindow::existing(); };
        auto sdrButton = [sdrWin](QPushButton *SdrWindow::*button) {
            return [sdrWin, button] { return sdrWin() && (sdrWin()->*button)->isEnabled(); };
        };
        auto clickSdr = [sdrWin](QPushButton *SdrWindow::*button) {
            return [sdrWin, button] { (sdrWin()->*button)->click(); };
        };
        SdrController::Periods periods;
        periods.watchdogMs = 3000;
        periods.restartStepMs = 200;
        periods.autoSaveMs = 600;
        return {
            {"open SDR Interface", [sdrWin] { return !sdrWin(); },
             [periods] {
                 SdrWindow *w = testsupport::openSdrWindow(periods);
                 w->addressTextField->setText(QStringLiteral("127.0.0.1"));
             }},
            {"close SDR Interface", [sdrWin] { return sdrWin() != nullptr; }, [sdrWin] { sdrWin()->close(); }},
            {"glance at SDR Interface", [sdrWin] { return !sdrWin(); },
             [periods] {
                 testsupport::openSdrWindow(periods);
                 testsupport::settle();
                 SdrWindow::existing()->close();
             }},
            {"Connect", sdrButton(&SdrWindow::connectPushButton), clickSdr(&SdrWindow::connectPushButton)},
            {"Disconnect", sdrButton(&SdrWindow::disconnectPushButton), clickSdr(&SdrWindow::disconnectPushButton)},
            {"Run", sdrButton(&SdrWindow::runPushButton), clickSdr(&SdrWindow::runPushButton)},
            {"Stop", sdrButton(&SdrWindow::stopPushButton), clickSdr(&SdrWindow::stopPushButton)},
            {"Restart", sdrButton(&SdrWindow::restartPushButton), clickSdr(&SdrWindow::restartPushButton)},
            {"Connect SDRPlay", sdrButton(&SdrWindow::connectSdrPlayPushButton),
             clickSdr(&SdrWindow::connectSdrPlayPushButton)},
            {"Watchdog box", [sdrWin] { return sdrWin() != nullptr; }, [sdrWin] { sdrWin()->watchdogCheckBox->click(); }},
            {"receiver lost", [this] { return receiver.port() != 0; }, [this] { receiver.close(); }},
            {"receiver back", [this] { return receiver.port() == 0; },
             [this] { ASSERT_TRUE(receiver.listen(receiverPort)); }},
            {"open Network Interface", [netWin] { return !netWin(); },
             [this] {
                 NetworkWindow *w = testsupport::openNetworkWindow();
                 if (w->startButton->isEnabled()) {
                     w->receiverAddressField->setText(QStringLiteral("127.0.0.1"));
                     w->receiverPortField->setText(QString::number(relayedPort));
                     w->sdrDxControlPortField->setText(QString::number(sdrDx.sdrPort));
                     w->sdrDxIpcPortField->setText(QString::number(sdrDx.ipcPort));
                 }
             }},
            {"close Network Interface", [netWin] { return netWin() != nullptr; }, [netWin] { netWin()->close(); }},
            {"glance at Network Interface", [netWin] { return !netWin(); },
             [] {
                 testsupport::openNetworkWindow();
                 testsupport::settle();
                 NetworkWindow::existing()->close();
             }},
            {"SdrDx retunes (a rate reply)",
             [this] {
                 return testsupport::programsRelay().state() == SdrDxRelay::State::Relaying && sdrDx.ipc
                        && sdrDx.ipc->state() == QAbstractSocket::ConnectedState;
             },
             [this] { sdrDx.reply(sdrDx.rateReply); }},
            {"SdrDx refuses its IPC port", [this] { return sdrDx.ipcServer.isListening(); },
             [this] {
                 sdrDx.ipcServer.close();
                 if (sdrDx.ipc)
                     sdrDx.ipc->abort();
             }},
            {"SdrDx answers its IPC port again", [this] { return !sdrDx.ipcServer.isListening(); },
             [this] { ASSERT_TRUE(sdrDx.ipcServer.listen(fakepeers::kLoopback, sdrDx.ipcPort)); }},
            {"relay Start", [netWin] { return netWin() && netWin()->startButton->isEnabled(); },
             [netWin] { netWin()->startButton->click(); }},
            {"relay Stop", [netWin] { return netWin() && netWin()->stopButton->isEnabled(); },
             [netWin] { netWin()->stopButton->click(); }},
            {"SdrDx connects", [] { return testsupport::programsRelay().state() == SdrDxRelay::State::Relaying; },
             [this] { sdrDx.connectControl(); }},
            {"SdrDx lost", [this] { return sdrDx.control.state() == QAbstractSocket::ConnectedState; },
             [this] { sdrDx.control.abort(); }},
            {"relayed receiver lost", [this] { return relayed.port() != 0; }, [this] { relayed.close(); }},
            {"relayed receiver back", [this] { return relayed.port() == 0; },
             [this] { ASSERT_TRUE(relayed.listen(relayedPort)); }},
            {"queue a recording", [this] { return recordings < 4; }, [this] { queueRecording(); }},
            {"time passes", [] { return true; }, [this] { fakepeers::runFor(100 + int(rng() % 600)); }},
            // Long enough for a watchdog check and a whole restart sequence of the walk's periods.
            {"a while passes", [] { return true; }, [this] { fakepeers::runFor(2500 + int(rng() % 2000)); }},
        };
    }

    testsupport::TempAppFolders tmp;
    ScriptedPrompts prompts;
    FakeAscpReceiver receiver;
    quint16 receiverPort = 0;
    FakeAscpReceiver relayed;
    quint16 relayedPort = 0;
    fakepeers::FakeSdrDx sdrDx;
    std::unique_ptr<AppObject> app;
    MainWindow *main = nullptr;
    std::mt19937 rng;
    int recordings = 0;
    int expectedFrames = 0;
    QString decodes; // the decode file Auto Save writes
};

TEST_P(LiveRunsRandom, EverythingHoldsAfterEveryStepAndEveryRecordingDecodesExactly)
{
    rng.seed(GetParam());
    const std::vector<Action> all = actions();
    std::vector<std::string> taken;
    std::map<IqDecoderHolder::Source, int> heldSteps; // how often each source held the decoder
    int restartingSteps = 0, lostSteps = 0, waitingSteps = 0, armedIdleSteps = 0;
    for (int step = 0; step < stepsToRun(); ++step) {
        std::vector<const Action *> now;
        for (const Action &a : all)
            if (a.possible())
                now.push_back(&a);
        const Action *a = now[rng() % now.size()];
        taken.push_back(a->name);
        a->take();
        ASSERT_FALSE(HasFatalFailure());
        const ::testing::AssertionResult right = consistent();
        testsupport::settle();
        const ::testing::AssertionResult settled = consistent();
        ASSERT_TRUE(right && settled) << "after step " << step << " (" << a->name << "): "
                                      << (right ? settled.message() : right.message());
        ++heldSteps[appObject().session().iqDecoder().holder()];
        restartingSteps += testsupport::programsSdr().state().phase == SdrRun::Phase::Restarting;
        lostSteps += testsupport::programsSdr().state().phase == SdrRun::Phase::LinkLost;
        waitingSteps += testsupport::programsSdr().state().phase == SdrRun::Phase::Waiting;
        armedIdleSteps += testsupport::programsSdr().state().phase == SdrRun::Phase::Idle
                          && testsupport::programsSdr().state().watchdog;
    }
    using H = IqDecoderHolder::Source;
    std::cout << "seed " << GetParam() << ": steps held by recordings " << heldSteps[H::Recordings] << ", network "
              << heldSteps[H::SdrNetwork] << ", SDRplay " << heldSteps[H::SdrPlay] << ", relay " << heldSteps[H::Relay]
              << ", free " << heldSteps[H::None] << "; restarting " << restartingSteps << ", link lost " << lostSteps << ", waiting " << waitingSteps
              << ", watchdog armed with no run " << armedIdleSteps
              << "; recordings " << recordings << "; rate replies "
              << std::count(taken.begin(), taken.end(), std::string("SdrDx retunes (a rate reply)")) << ", glances "
              << std::count(taken.begin(), taken.end(), std::string("glance at SDR Interface")) << "\n";

    // The user ends everything: the watchdog first, then each run.
    SdrWindow *sdr = SdrWindow::existing() ? SdrWindow::existing() : testsupport::openSdrWindow();
    if (sdr->watchdogCheckBox->isChecked())
        sdr->watchdogCheckBox->click();
    if (sdr->stopPushButton->isEnabled())
        sdr->stopPushButton->click();
    if (sdr->disconnectPushButton->isEnabled())
        sdr->disconnectPushButton->click();
    NetworkWindow *net = NetworkWindow::existing() ? NetworkWindow::existing() : testsupport::openNetworkWindow();
    if (net->stopButton->isEnabled())
        net->stopButton->click();
    ASSERT_TRUE(consistent());
    EXPECT_FALSE(testsupport::programsSdr().hasRun());
    EXPECT_FALSE(testsupport::programsRelay().hasRun());
    ASSERT_TRUE(waitFor([&] { return main->queue().queuedFiles().isEmpty() && !main->queue().iqFeed()->isRunning(); }))
        << "every queued recording decoded: " << main->queue().queuedCount() << " still queued, the feed "
        << (main->queue().iqFeed()->isRunning() ? "runs" : "stopped") << ", status line \""
        << main->queueWaitLabel->text().toStdString() << "\", the decoder held by "
        << appObject().session().iqDecoder().holderName().toStdString();
    EXPECT_TRUE(appObject().session().iqDecoder().isFree());
    EXPECT_EQ(summaryCount("Testbeacon Ten"), expectedFrames) << "each recording's frames, once";

    // Quit with Auto Save on: every decode the program counted is in the file.
    ASSERT_TRUE(MainMenuBar::instance().choose(QStringLiteral("FileQuit")));
    const std::string missing = livetest::decodesMissingFromFile(decodes);
    EXPECT_TRUE(missing.empty()) << missing;
    if (HasFailure()) {
        std::string steps;
        for (const std::string &t : taken)
            steps += t + "; ";
        ADD_FAILURE() << "steps: " << steps;
    }
}

INSTANTIATE_TEST_SUITE_P(Seeds, LiveRunsRandom, ::testing::ValuesIn(seedsToRun()));

} // namespace
