// The whole live path with the real library: the ALSA test device (a FIFO-fed
// PCM defined for this process only) plays a receiver's USB audio made by
// dgpsgen with a station on 285 kHz (1500 Hz at a dial of 283.5 kHz); the
// Audio Input Configuration window, opened from the main window, starts the
// capture; the station's count rises in the main window's summary and the
// level bar moves.  With MDGPS_AUDIOINPUT_SHOT set to a file name, the window
// is also saved there as a PNG during the run.  Closing the window leaves the
// SDR Interface's network input listening.  A Start on the card while its
// last stream still closes gives the window back at once, and a retune from
// SdrDx restarts the capture on the new channels.
#include "FreePort.h"
#include "HeadlessMain.h"
#include "ProbeApp.h"
#include "ScopedPrompts.h"
#include "WaitFor.h"
#include "alsa_test_device.h"
#include "FakeAscpReceiver.h"
#include "LiveBand.h"
#include "LiveWindows.h"
#include "Press.h"

#include "app/MerivaneApplication.h"
#include "audioinput/AudioInputController.h"
#include "audioinput/AudioInputWindow.h"
#include "audioinput/SdrDxTuning.h"
#include "decodes/DecodeFile.h"
#include "decodes/DecodesController.h"
#include "model/AppPaths.h"
#include "model/StationTable.h"
#include "summary/DecodeCommandsBinding.h"
#include "summary/StationSummaryView.h"
#include "ui/MainMenuBar.h"
#include "ui/MenuCommands.h"

#include <QCheckBox>
#include <QComboBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QListWidget>
#include <QPixmap>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QThread>
#include <QUdpSocket>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <ctime>

namespace {

using testsupport::waitFor;

QStringList listRows(const QListWidget *list)
{
    QStringList rows;
    for (int i = 0; i < list->count(); ++i)
        rows << list->item(i)->text();
    return rows;
}

// How a dgpsgen run ended, for a test whose generator did not finish or failed: still running
// (its wait gave up), or its exit code and what it wrote to stderr.
std::string generatorState(QProcess &gen)
{
    return (gen.state() == QProcess::NotRunning ? "exit code " + std::to_string(gen.exitCode())
                                                : std::string("still running after the wait"))
           + "; stderr: " + gen.readAllStandardError().toStdString();
}

// A tone on the first test card from now on, as a receiver's audio, for as long as the test
// takes.
void playTone(double amplitude = 5000) { testsupport::AlsaTestDevice::instance().loopTone(1000, amplitude); }

// What the window, the library and the test card say of the capture, for a test that waited
// in vain: whether the card kept the capture waiting (its writer's lag) or dropped played
// content a capture did not read in time, or the program lost the card.
std::string captureState(AudioInputWindow *w)
{
    BeaconCore &core = appObject().context().core;
    return "rows: " + listRows(w->channelList).join('|').toStdString()
           + "; window: running: " + (w->controller().isRunning() ? "yes" : "no")
           + ", start pending: " + (w->controller().startPending() ? "yes" : "no") + "; level: "
           + std::to_string(core.GetCurrentInputVolume()) + "; lost: " + std::to_string(core.sound_input_lost())
           + "; start status: " + std::to_string(core.sound_input_start_status())
           + "; backlog (check_not_done_processing_audio): " + std::to_string(core.check_not_done_processing_audio())
           + "; " + testsupport::AlsaTestDevice::instance().describe();
}

// The program with the real library, the audio window open on the first test card (Start
// enabled, as the user finds it).
struct LiveWindow {
    LiveWindow()
    {
        AppPaths::setLibraryPath(QStringLiteral(BEACONCORE_LIB));
        BeaconCore::setLibraryPath(QStringLiteral(BEACONCORE_LIB));
        PreferencesRecord prefs = testsupport::quietPreferences();
        prefs.audioFileSettings.tunedFreq = 283.5;
        prefs.audioFileSettings.bandwidth = 3;
        folders.writePreferences(prefs);
        app = testsupport::startApp();
        if (MainWindow *main = MainWindow::existing())
            main->summaryRefreshTimer->stop();
        appObject().session().defaultSoundInputDevice = QString::fromLatin1(testsupport::AlsaTestDevice::kName);
        MainMenuBar::instance().choose(QString::fromLatin1(MenuCommand::EditAudioInputDecoding));
        w = AudioInputWindow::existing();
    }
    ~LiveWindow()
    {
        testsupport::AlsaTestDevice::instance().resume();
        testsupport::AlsaTestDevice::instance().silence();
        if (AudioInputWindow *open = AudioInputWindow::existing())
            open->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        testsupport::stopApp(app);
    }

    testsupport::TempAppFolders folders;
    testsupport::ScopedPrompts<> prompts;
    std::unique_ptr<AppObject> app;
    AudioInputWindow *w = nullptr;
};

// The program with the real library and one listed station, 285 kHz ID 201, whose decodes
// the sound input's audio (USB tuned to 283.5 kHz, 3 kHz wide) carries; the main window's own
// summary refresh is stopped, so that the tests read the station table themselves.
std::unique_ptr<AppObject> startWithTheTestStation(testsupport::TempAppFolders &folders)
{
    AppPaths::setLibraryPath(QStringLiteral(BEACONCORE_LIB));
    BeaconCore::setLibraryPath(QStringLiteral(BEACONCORE_LIB));
    PreferencesRecord prefs = testsupport::quietPreferences();
    prefs.audioFileSettings.tunedFreq = 283.5;
    prefs.audioFileSettings.bandwidth = 3;
    prefs.zCountOffset = 24;
    // The test card plays a run when it is handed over, however long after the time its
    // messages carry the generator and Start took: every Z-count is taken.
    prefs.maxZCountError = 1800;
    folders.writeListing("285;100;201;201;201;Test Point;England;50.8;-1.1\r\n");
    folders.writePreferences(prefs);
    std::unique_ptr<AppObject> app = testsupport::startApp();
    if (MainWindow *main = MainWindow::existing())
        main->summaryRefreshTimer->stop();
    return app;
}

TEST(AudioInputLive, AStationInTheSoundInputCountsInTheMainWindow)
{
    testsupport::TempAppFolders folders;
    testsupport::ScopedPrompts<> prompts;
    std::unique_ptr<AppObject> app = startWithTheTestStation(folders);
    MainWindow *main = MainWindow::existing();
    ASSERT_NE(main, nullptr);

    const int64_t start = int64_t(std::time(nullptr)) + 3;
    const QString file = folders.filePath(QStringLiteral("usb.raw"));
    QProcess gen;
    gen.start(QStringLiteral(DGPSGEN),
              {"--out", file, "--format", "audio", "--tuned", "283.5", "--seconds", "60", "--start",
               QString::number(start), "--gps-utc", "24", "--station", "285:100:201:20", "--seed", "5"});
    ASSERT_TRUE(gen.waitForFinished(60000) && gen.exitCode() == 0) << "dgpsgen: " << generatorState(gen);
    const QByteArray bytes = testsupport::readFile(file);
    std::vector<int16_t> samples(std::size_t(bytes.size() / 2));
    std::memcpy(samples.data(), bytes.constData(), samples.size() * 2);

    appObject().session().defaultSoundInputDevice = QString::fromLatin1(testsupport::AlsaTestDevice::kName);
    MainMenuBar::instance().choose(QString::fromLatin1(MenuCommand::EditAudioInputDecoding));
    AudioInputWindow *w = AudioInputWindow::existing();
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(w->sourceComboBox->currentText(), QString::fromLatin1(testsupport::AlsaTestDevice::kName));

    ASSERT_TRUE(w->startButton->isEnabled());
    w->startButton->click();
    EXPECT_EQ(listRows(w->channelList), QStringList({"284", "285", "286"}));
    testsupport::AlsaTestDevice::instance().play(std::move(samples), start);

    ASSERT_TRUE(waitFor([w] { return w->volumeBar->value() > 0; })) << captureState(w);
    ASSERT_TRUE(waitFor([main] { return main->stations()->getCount(0) > 0; }))
        << "no decode of 285 kHz: " << captureState(w);
    main->updateStationSummary();
    const QAbstractItemModel *summary = main->summaryList->model();
    ASSERT_GE(summary->rowCount(), 1);
    EXPECT_GT(summary->index(0, 0).data().toString().toInt(), 0) << "the count shows in the summary";

    const QByteArray shot = qgetenv("MDGPS_AUDIOINPUT_SHOT");
    if (!shot.isEmpty()) {
        w->show();
        QTest::qWait(300);
        EXPECT_TRUE(w->grab().save(QString::fromLocal8Bit(shot), "PNG"));
    }

    ASSERT_TRUE(w->stopButton->isEnabled());
    w->stopButton->click();
    EXPECT_EQ(w->channelList->item(w->channelList->count() - 1)->text(), "stop stream 0");
    w->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    testsupport::stopApp(app);
}

TEST(AudioInputLive, ClosingTheWindowLeavesTheNetworkReceiversPortBound)
{
    testsupport::TempAppFolders folders;
    testsupport::ScopedPrompts<> prompts;
    AppPaths::setLibraryPath(QStringLiteral(BEACONCORE_LIB));
    BeaconCore::setLibraryPath(QStringLiteral(BEACONCORE_LIB));
    folders.writePreferences(testsupport::quietPreferences());
    std::unique_ptr<AppObject> app = testsupport::startApp();
    ASSERT_NE(MainWindow::existing(), nullptr);
    MainWindow::existing()->summaryRefreshTimer->stop();

    // The SDR Interface's network input, listening as during a run.
    BeaconCore &core = appObject().context().core;
    const quint16 port = testsupport::takeFreePort([&](quint16 p) { return core.start_dgps_udp_listening(p) == 0; });
    ASSERT_NE(port, 0);
    const auto portHeld = [port] {
        QUdpSocket probe;
        return !probe.bind(QHostAddress::AnyIPv4, port);
    };
    ASSERT_TRUE(portHeld());

    MainMenuBar::instance().choose(QString::fromLatin1(MenuCommand::EditAudioInputDecoding));
    AudioInputWindow *w = AudioInputWindow::existing();
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(w->startButton->isEnabled());
    w->startButton->click();
    w->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(AudioInputWindow::existing(), nullptr);
    EXPECT_TRUE(portHeld()) << "closing the audio window leaves the network input listening";

    core.stop_dgps_udp_listening();
    EXPECT_FALSE(portHeld());
    testsupport::stopApp(app);
}

// A card whose capture file went away after the window listed it: Start fails, and the window
// and the message say the sound system's own words of the cause, not PortAudio's code alone.
TEST(AudioInputLive, AFailedStartShowsTheCauseInTheSoundSystemsWords)
{
    testsupport::TempAppFolders folders;
    testsupport::ScopedPrompts<> prompts;
    AppPaths::setLibraryPath(QStringLiteral(BEACONCORE_LIB));
    BeaconCore::setLibraryPath(QStringLiteral(BEACONCORE_LIB));
    folders.writePreferences(testsupport::quietPreferences());
    std::unique_ptr<AppObject> app = testsupport::startApp();
    ASSERT_NE(MainWindow::existing(), nullptr);
    MainWindow::existing()->summaryRefreshTimer->stop();

    testsupport::AlsaTestDevice &card = testsupport::AlsaTestDevice::second();
    appObject().session().defaultSoundInputDevice = QString::fromLatin1(card.name());
    MainMenuBar::instance().choose(QString::fromLatin1(MenuCommand::EditAudioInputDecoding));
    AudioInputWindow *w = AudioInputWindow::existing();
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(w->sourceComboBox->currentText(), QString::fromLatin1(card.name()));

    card.removeFifo();
    prompts.prompts.messages.clear();
    ASSERT_TRUE(w->startButton->isEnabled());
    w->startButton->click();
    // The sound system's words, in the user's language.
    const QString cause = QStringLiteral("Illegal combination of I/O devices: open %1 for reading failed: %2")
                              .arg(card.fifoPath(), QString::fromLocal8Bit(std::strerror(ENOENT)));
    EXPECT_EQ(w->channelList->item(w->channelList->count() - 1)->text(),
              QStringLiteral("start stream -9993 (%1)").arg(cause));
    ASSERT_EQ(prompts.prompts.messages.size(), 1);
    EXPECT_EQ(prompts.prompts.messages[0],
              QStringLiteral("The sound input \"%1\" could not be started: %2 (status -9993).").arg(card.name(), cause));
    EXPECT_TRUE(card.restore());
    w->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    testsupport::stopApp(app);
}

// The card stops answering and the user presses Stop at once (before the library could call
// it a stall, or just after): the card's close goes on in the background.  Start gives the
// window back at once: a row says the card is still closing, Stop is at hand; when the card
// answers again, the capture begins by itself and a row says so.
TEST(AudioInputLive, AStartOnACardStillClosingGivesTheWindowBackAndCapturesWhenTheCardLetsGo)
{
    LiveWindow live;
    AudioInputWindow *w = live.w;
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(w->sourceComboBox->currentText(), QString::fromLatin1(testsupport::AlsaTestDevice::kName));
    w->controller().setCloseWaitMs(3600 * 1000); // the test says when the card lets go
    testsupport::AlsaTestDevice &card = testsupport::AlsaTestDevice::instance();
    playTone();
    ASSERT_TRUE(w->startButton->isEnabled());
    w->startButton->click();
    ASSERT_TRUE(waitFor([w] { return w->volumeBar->value() > 0; })) << captureState(w);

    card.pause();
    ASSERT_TRUE(waitFor([&] { return card.readerBlocked(); })) << captureState(w);
    ASSERT_TRUE(w->stopButton->isEnabled());
    w->stopButton->click();
    EXPECT_TRUE(listRows(w->channelList).last().startsWith("stop stream "))
        << listRows(w->channelList).join('|').toStdString();

    ASSERT_TRUE(w->startButton->isEnabled());
    w->startButton->click();
    EXPECT_TRUE(w->controller().startPending()) << "the card still closes: Start did not wait for it";
    const QStringList rows = listRows(w->channelList);
    EXPECT_EQ(rows.mid(0, 3), QStringList({"284", "285", "286"}));
    EXPECT_TRUE(rows.last().startsWith("start stream 4 (The sound device is still closing"))
        << rows.last().toStdString();
    EXPECT_TRUE(w->stopButton->isEnabled()) << "Stop is at hand while the card closes";
    EXPECT_FALSE(w->startButton->isEnabled());

    card.resume();
    ASSERT_TRUE(waitFor([w] { return !w->controller().startPending(); })) << captureState(w);
    EXPECT_EQ(listRows(w->channelList).last(), "start stream 0") << "the capture began";
    EXPECT_TRUE(w->controller().isRunning());
    EXPECT_TRUE(waitFor([w] { return w->volumeBar->value() > 0; })) << "no level: " << captureState(w);
    EXPECT_TRUE(live.prompts.prompts.messages.isEmpty());
    ASSERT_TRUE(w->stopButton->isEnabled());
    w->stopButton->click();
    EXPECT_EQ(listRows(w->channelList).last(), "stop stream 0");
}

// SdrDx reports a new tuning while the capture runs: a second later the window stops and
// starts again on the channels of the new passband, and the capture goes on.
TEST(AudioInputLive, ARetuneFromSdrDxRestartsTheCaptureOnTheNewChannels)
{
    LiveWindow live;
    AudioInputWindow *w = live.w;
    ASSERT_NE(w, nullptr);
    // The user types a free port and checks "Use SrdDx".
    const quint16 port = testsupport::takeFreePort([w](quint16 p) {
        w->sdrDxPortField->setText(QString::number(p));
        w->useSdrDxCheckBox->click();
        if (w->controller().sdrDx().isBound())
            return true;
        w->useSdrDxCheckBox->click(); // off again, for the next port
        return false;
    });
    ASSERT_NE(port, 0);
    playTone();
    ASSERT_TRUE(w->startButton->isEnabled());
    w->startButton->click();
    ASSERT_TRUE(waitFor([w] { return w->volumeBar->value() > 0; })) << captureState(w);
    ASSERT_EQ(listRows(w->channelList), QStringList({"284", "285", "286"}));

    QUdpSocket sdrDx;
    sdrDx.writeDatagram(QByteArray("freq:284500|highd:3000"), QHostAddress(QHostAddress::LocalHost), port);
    ASSERT_TRUE(waitFor([w] { return w->tunedFreqField->text() == "284.5"; }))
        << "the tuning shown: " << w->tunedFreqField->text().toStdString()
        << ", SdrDx's port bound: " << (w->controller().sdrDx().isBound() ? "yes" : "no") << "; " << captureState(w);
    ASSERT_TRUE(waitFor([w] { return listRows(w->channelList).value(0) == "285"; }))
        << "restarted: " << captureState(w);
    ASSERT_TRUE(waitFor([w] { return !w->controller().startPending(); })) << captureState(w);
    const QStringList rows = listRows(w->channelList);
    EXPECT_EQ(rows.mid(0, 3), QStringList({"285", "286", "287"}));
    EXPECT_FALSE(rows.contains("sound input lost"));
    EXPECT_TRUE(w->controller().isRunning());
    EXPECT_TRUE(w->stopButton->isEnabled());
    EXPECT_EQ(appObject().context().prefs.audioFileSettings.tunedFreq, 284.5);
    EXPECT_TRUE(waitFor([w] { return w->volumeBar->value() > 0; })) << "the capture goes on: " << captureState(w);
    EXPECT_TRUE(live.prompts.prompts.messages.isEmpty());
}


// A run of the station on 285 kHz for the test card: `seconds` of dgpsgen's USB audio from
// startUnix on, cut just after the last message that ends by `lastEndBy` seconds (its ground
// truth says where), so that a Stop right after the audio's end finds that message still on
// its way through the capture and the decoder.
struct StationRun {
    std::vector<int16_t> samples;
    double endSeconds = 0; // the audio's length
};

StationRun stationRun(const testsupport::TempAppFolders &folders, int64_t startUnix, int seconds, double lastEndBy)
{
    StationRun run;
    const QString file = folders.filePath(QStringLiteral("run.raw"));
    const QString truth = folders.filePath(QStringLiteral("run.json"));
    QProcess gen;
    gen.start(QStringLiteral(DGPSGEN), {"--out", file, "--format", "audio", "--tuned", "283.5", "--seconds",
                                        QString::number(seconds), "--start", QString::number(startUnix),
                                        "--gps-utc", "24", "--station", "285:100:201:20", "--seed", "7", "--truth",
                                        truth});
    if (!gen.waitForFinished(60000) || gen.exitCode() != 0) {
        ADD_FAILURE() << "dgpsgen: " << generatorState(gen);
        return run;
    }
    for (const QJsonValue &m : QJsonDocument::fromJson(testsupport::readFile(truth)).object()["messages"].toArray()) {
        const QJsonObject o = m.toObject();
        const double end = o["start"].toDouble() - double(startUnix)
                           + (2 + o["length"].toInt()) * 30.0 / o["baud"].toDouble();
        if (o["complete"].toBool() && end <= lastEndBy)
            run.endSeconds = std::max(run.endSeconds, end + 0.02);
    }
    const QByteArray bytes = testsupport::readFile(file);
    run.samples.resize(std::min(std::size_t(bytes.size() / 2),
                                std::size_t(run.endSeconds * testsupport::AlsaTestDevice::kRate)));
    std::memcpy(run.samples.data(), bytes.constData(), run.samples.size() * 2);
    return run;
}

// The program with the test station, Auto Save on and a decode file chosen, the first test
// card as its sound input; what the decode file holds of the station and what the program
// counted.
struct SavingProgram {
    SavingProgram()
    {
        app = startWithTheTestStation(folders);
        main = MainWindow::existing();
        appObject().autoSave = true;
        if (main)
            main->decodeCommands().decodes().setSaveFolderItem(decodes);
        appObject().session().defaultSoundInputDevice = QString::fromLatin1(testsupport::AlsaTestDevice::kName);
    }
    ~SavingProgram()
    {
        testsupport::AlsaTestDevice::instance().silence();
        testsupport::AlsaTestDevice::instance().restore();
        testsupport::stopApp(app);
    }

    // The Audio Input window, opened from the main window.
    AudioInputWindow *openWindow()
    {
        QApplication::setActiveWindow(main); // the item is the main window's
        MainMenuBar::instance().choose(QString::fromLatin1(MenuCommand::EditAudioInputDecoding));
        return AudioInputWindow::existing();
    }

    // The station's decodes in the decode file now.
    std::vector<uint32_t> saved() const
    {
        QFile file(decodes);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        const DecodeFile::ReadResult read = DecodeFile::decode(file);
        EXPECT_TRUE(read.complete);
        for (const DecodesRecord &r : read.records)
            if (r.id == 201)
                return r.timestamps;
        return {};
    }

    // The station's decodes as the program counted them (also once Quit has closed the main
    // window).
    std::vector<uint32_t> counted() const
    {
        std::vector<uint32_t> t(std::size_t(appObject().session().stations()->getCount(0)));
        appObject().context().core.get_timestamps_for_station(0, t.data(), int32_t(t.size()));
        return t;
    }

    testsupport::TempAppFolders folders;
    testsupport::ScopedPrompts<> prompts;
    std::unique_ptr<AppObject> app;
    MainWindow *main = nullptr;
    const QString decodes = folders.filePath(QStringLiteral("sound.dec"));
};

// Starts the capture in the window and plays a run of the station on the card once the
// capture has begun.
testing::AssertionResult startAndPlay(AudioInputWindow *w, const StationRun &run)
{
    if (!testsupport::press(w->startButton))
        return testing::AssertionFailure() << "Start never enabled: " << captureState(w);
    if (!waitFor([w] { return w->controller().isRunning() && !w->controller().startPending(); }))
        return testing::AssertionFailure() << "the capture never began: " << captureState(w);
    // The run plays from the card's next period on, whenever that is.
    testsupport::AlsaTestDevice::instance().play(run.samples);
    return testing::AssertionSuccess();
}

// With Auto Save on and a decode file chosen, the sound input's Stop, the Stop that closing
// the window makes, and Quit while the capture runs (which closes the window) are followed by
// an auto-save that holds every decode the program counted for the station: the library's
// stop returns once the capture is decoded to its last samples.  Each run's audio ends just
// after a message, and the end comes right after it; the periodic save is held off (its
// period lengthened), so that only the end's save can write that message.  What the file
// holds after Stop is checked against the count once the library has been quit (the window
// closed), when nothing can be left to decode.
TEST(AudioInputLive, StopClosingAndQuitSaveEveryDecodeOfTheRun)
{
    SavingProgram program;
    ASSERT_NE(program.main, nullptr);
    const StationTable &table = *appObject().session().stations();
    // The last way ends the program.
    enum class End { Stop, Closing, Quit };
    for (const End end : {End::Stop, End::Closing, End::Quit}) {
        SCOPED_TRACE(end == End::Stop ? "Stop" : end == End::Closing ? "closing the window" : "Quit");
        AudioInputWindow *w = program.openWindow();
        ASSERT_NE(w, nullptr);
        w->controller().autoSaveTimer()->setInterval(3600 * 1000);
        const StationRun run = stationRun(program.folders, int64_t(std::time(nullptr)), 10, 8.0);
        ASSERT_GT(run.endSeconds, 2.0) << "a message to decode";
        const int64_t before = table.getCount(0);
        ASSERT_TRUE(startAndPlay(w, run));
        ASSERT_TRUE(waitFor([&] { return table.getCount(0) > before; })) << "the run counts: " << captureState(w);
        ASSERT_TRUE(waitFor([] { return testsupport::AlsaTestDevice::instance().contentPlayed(); }))
            << "the card plays the run to its end: " << captureState(w);

        std::vector<uint32_t> atStop;
        if (end == End::Stop) {
            ASSERT_TRUE(testsupport::press(w->stopButton)) << "Stop never enabled: " << captureState(w);
            EXPECT_EQ(listRows(w->channelList).last(), "stop stream 0") << captureState(w);
            atStop = program.saved();
            EXPECT_EQ(int64_t(atStop.size()), table.getCount(0)) << "the save after Stop holds every decode";
        }
        if (end == End::Quit)
            ASSERT_TRUE(MainMenuBar::instance().choose(QStringLiteral("FileQuit")));
        else
            w->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ASSERT_EQ(AudioInputWindow::existing(), nullptr);
        // The library is quit: whatever the run captured has been decoded and counted.
        const std::vector<uint32_t> counted = program.counted();
        EXPECT_GT(int64_t(counted.size()), before);
        if (end == End::Stop) {
            EXPECT_EQ(atStop, counted) << "no decode of the run came after the save that followed Stop";
        }
        EXPECT_EQ(program.saved(), counted) << "the save after the end holds every decode";
        testsupport::AlsaTestDevice::instance().silence();
    }
}

// Auto Save on: while the sound card is captured, the periodic save writes the decodes so far
// (the test waits for the file to hold one, with no Stop).  When the card then ends by itself
// ("sound input lost"), the save that follows once the library has decoded the capture holds
// every decode the program counted, those of a second run played after the periodic save was
// held off included, so that only the loss's save can write them.
TEST(AudioInputLive, ACaptureIsSavedWhileItRunsAndOnceTheCardHasEndedIt)
{
    SavingProgram program;
    ASSERT_NE(program.main, nullptr);
    const StationTable &table = *appObject().session().stations();
    testsupport::AlsaTestDevice &card = testsupport::AlsaTestDevice::instance();
    AudioInputWindow *w = program.openWindow();
    ASSERT_NE(w, nullptr);

    const StationRun first = stationRun(program.folders, int64_t(std::time(nullptr)), 10, 8.0);
    ASSERT_GT(first.endSeconds, 2.0) << "a message to decode";
    ASSERT_TRUE(startAndPlay(w, first));
    ASSERT_TRUE(waitFor([&] { return !program.saved().empty(); }))
        << "the periodic save while capturing: " << table.getCount(0) << " counted; " << captureState(w);
    EXPECT_TRUE(w->controller().isRunning()) << "saved while the capture runs";
    EXPECT_EQ(listRows(w->channelList).mid(3), QStringList()) << "no Stop, no loss";
    ASSERT_TRUE(waitFor([&] { return card.contentPlayed(); })) << captureState(w);

    w->controller().autoSaveTimer()->setInterval(3600 * 1000); // held off from here on
    const std::vector<uint32_t> beforeSecond = program.saved();
    const int64_t countBefore = table.getCount(0);
    const StationRun second = stationRun(program.folders, int64_t(std::time(nullptr)), 10, 8.0);
    card.play(second.samples);
    ASSERT_TRUE(waitFor([&] { return table.getCount(0) > countBefore; })) << "the second run counts: " << captureState(w);
    ASSERT_TRUE(waitFor([&] { return card.contentPlayed(); })) << captureState(w);

    card.endSource();
    ASSERT_TRUE(waitFor([w] { return listRows(w->channelList).contains("sound input lost"); })) << captureState(w);
    EXPECT_TRUE(waitFor([&] { return program.saved() == program.counted(); }))
        << "the save after the loss holds every decode: " << program.saved().size() << " saved, "
        << program.counted().size() << " counted, " << beforeSecond.size() << " saved before the second run";
    EXPECT_GT(program.saved().size(), beforeSecond.size());
    ASSERT_TRUE(testsupport::press(w->stopButton)) << "Stop never enabled: " << captureState(w);
    EXPECT_TRUE(listRows(w->channelList).last().startsWith("stop stream 1 ")) << captureState(w);
    w->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace

namespace {

// Datagrams the kernel dropped at this process's UDP socket on `port` (a full receive buffer),
// as /proc/net/udp and udp6 count them; -1 when no such socket is listed.
long long udpSocketDrops(quint16 port)
{
    long long drops = -1;
    for (const char *table : {"/proc/net/udp", "/proc/net/udp6"}) {
        QFile f(QString::fromLatin1(table));
        if (!f.open(QIODevice::ReadOnly))
            continue;
        const QList<QByteArray> lines = f.readAll().split('\n');
        for (int i = 1; i < lines.size(); ++i) {
            const QList<QByteArray> fields = lines[i].simplified().split(' ');
            // sl local_address rem_address st tx:rx tr:tm retrnsmt uid timeout inode ref pointer drops
            if (fields.size() < 13 || fields[1].split(':').value(1).toUInt(nullptr, 16) != port)
                continue;
            drops = std::max(drops, 0LL) + fields[12].toLongLong();
        }
    }
    return drops;
}

// The SDR Interface's run in words, for a wait that gave up.
std::string runState(const SdrController &run)
{
    return "the run's phase " + std::to_string(int(run.state().phase)) + " (0 idle, 1 running), status \""
           + run.statusText().toStdString() + "\"";
}

// The fake network receiver on a thread of its own, as a real receiver is a machine of its
// own: the program's work on its window thread (PortAudio listing the cards when the Audio
// Input window opens and opening one at Start, which take seconds in a sanitizer build on a
// loaded machine, and the repaints) never holds the receiver's stream, which skips what it is
// more than half a second late for.  Its calls run on its thread and are waited for.
class ReceiverOnItsOwnThread {
    // Runs f on the receiver's thread and waits for its result.
    template<typename F>
    auto call(F f)
    {
        decltype(f()) result{};
        QMetaObject::invokeMethod(
            m_fake, [&] { result = f(); }, Qt::BlockingQueuedConnection);
        return result;
    }

public:
    ReceiverOnItsOwnThread()
    {
        m_fake->moveToThread(&m_thread);
        m_thread.start();
    }
    ~ReceiverOnItsOwnThread()
    {
        call([this] {
            m_fake->close();
            return 0;
        });
        m_fake->deleteLater(); // on its thread, as it ends
        m_thread.quit();
        m_thread.wait();
    }
    ReceiverOnItsOwnThread(const ReceiverOnItsOwnThread &) = delete;
    ReceiverOnItsOwnThread &operator=(const ReceiverOnItsOwnThread &) = delete;

    bool listen()
    {
        return call([this] { return m_fake->listen(); });
    }
    quint16 port()
    {
        return call([this] { return m_fake->port(); });
    }
    quint16 udpDestinationPort()
    {
        return call([this] { return m_fake->udpDestinationPort(); });
    }
    quint64 datagramsSent()
    {
        return call([this] { return m_fake->datagramsSent(); });
    }
    quint64 framesSkipped()
    {
        return call([this] { return m_fake->framesSkipped(); });
    }

private:
    QThread m_thread;
    FakeAscpReceiver *m_fake = new FakeAscpReceiver;
};

} // namespace

// Two live inputs at once: the SDR Interface runs the network receiver while the Audio Input
// window captures the sound card, stops and closes.  The run goes on counting and keeps the
// I/Q decoder through all of it; the window's Stop returns with the run still going; the
// run's own Stop then frees the decoder.  The receiver streams from a thread of its own.
TEST(AudioInputLive, ANetworkRunGoesOnWhileTheAudioWindowCapturesStopsAndCloses)
{
    testsupport::TempAppFolders folders;
    testsupport::ScopedPrompts<> prompts;
    AppPaths::setLibraryPath(QStringLiteral(BEACONCORE_LIB));
    BeaconCore::setLibraryPath(QStringLiteral(BEACONCORE_LIB));
    ReceiverOnItsOwnThread fake;
    ASSERT_TRUE(fake.listen());
    PreferencesRecord prefs = testsupport::quietPreferences();
    prefs.sdrSampleRateIndex = 0;
    folders.writeListing(livetest::kListing);
    folders.writePreferences(prefs);
    std::unique_ptr<AppObject> app;
    ASSERT_NE(livetest::startProgram(app), nullptr);
    const IqDecoderHolder &decoder = appObject().session().iqDecoder();
    SdrWindow *sdr = testsupport::openSdrWindow();
    ASSERT_NE(sdr, nullptr);
    // The network station's count in the station table.  Read there, not from the main
    // window's summary: rebuilding and repainting the summary at every look of the wait was
    // most of the window thread's work in a sanitizer build.
    const StationTable &table = *appObject().session().stations();
    const int64_t station = [&table] {
        for (int64_t i = 0; i < table.numStations(); ++i)
            if (table.getCity(i) == "Blavandshulk")
                return i;
        return int64_t(-1);
    }();
    ASSERT_GE(station, 0) << "the station table's cities: " << [&table] {
        QStringList cities;
        for (int64_t i = 0; i < table.numStations(); ++i)
            cities << QString::fromLatin1(table.getCity(i));
        return cities.join('|').toStdString();
    }();
    const auto count = [&table, station] { return table.getCount(station); };
    // Two more decodes of the network station; otherwise how many came, and what the run, the
    // receiver and the program's socket and decoder did meanwhile.
    const auto keepsCounting = [&fake, sdr, &count]() -> testing::AssertionResult {
        const int64_t before = count();
        const quint64 sentBefore = fake.datagramsSent();
        const quint64 skippedBefore = fake.framesSkipped();
        const int64_t droppedBefore = BeaconCore::instance().get_dropped_seconds();
        if (waitFor([&] { return count() >= before + 2; }))
            return testing::AssertionSuccess();
        return testing::AssertionFailure()
               << "decodes of the network station: " << before << " before the wait, " << count() << " after it; "
               << runState(sdr->controller()) << "; the receiver sent " << fake.datagramsSent() - sentBefore
               << " datagrams and skipped " << fake.framesSkipped() - skippedBefore
               << " frames it was late for, in the wait (" << fake.datagramsSent() << " and " << fake.framesSkipped()
               << " since its run began); the program's "
               << "socket dropped " << udpSocketDrops(fake.udpDestinationPort())
               << " datagrams in all, its decoder dropped "
               << BeaconCore::instance().get_dropped_seconds() - droppedBefore << " s in the wait";
    };

    sdr->addressTextField->setText(QStringLiteral("127.0.0.1"));
    sdr->portTextField->setText(QString::number(fake.port()));
    ASSERT_TRUE(testsupport::press(sdr->connectPushButton)) << "Connect never enabled: " << runState(sdr->controller());
    ASSERT_TRUE(waitFor([&] { return sdr->sampleRateComboBox->count() > 0; }))
        << "no sample rate listed: " << runState(sdr->controller());
    ASSERT_TRUE(testsupport::press(sdr->runPushButton)) << "Run never enabled: " << runState(sdr->controller());
    ASSERT_TRUE(keepsCounting());
    ASSERT_EQ(decoder.holder(), IqDecoderHolder::Source::SdrNetwork);

    appObject().session().defaultSoundInputDevice = QString::fromLatin1(testsupport::AlsaTestDevice::kName);
    QApplication::setActiveWindow(MainWindow::existing()); // the item is the main window's
    MainMenuBar::instance().choose(QString::fromLatin1(MenuCommand::EditAudioInputDecoding));
    AudioInputWindow *w = AudioInputWindow::existing();
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(testsupport::press(w->startButton)) << "Start never enabled: " << captureState(w);
    playTone(8000); // so that the capture shows a level
    ASSERT_TRUE(waitFor([w] { return w->volumeBar->value() > 0; })) << captureState(w);
    EXPECT_TRUE(keepsCounting()) << "the network run counts while the sound card is captured";
    EXPECT_EQ(decoder.holder(), IqDecoderHolder::Source::SdrNetwork);

    ASSERT_TRUE(testsupport::press(w->stopButton)) << "Stop never enabled: " << captureState(w);
    EXPECT_TRUE(waitFor([w] { return w->startButton->isEnabled(); })) << "Start not enabled: " << captureState(w);
    testsupport::AlsaTestDevice::instance().silence();
    w->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(AudioInputWindow::existing(), nullptr);
    EXPECT_TRUE(keepsCounting()) << "the network run counts after the audio window has closed";
    EXPECT_EQ(decoder.holder(), IqDecoderHolder::Source::SdrNetwork);
    EXPECT_TRUE(sdr->stopPushButton->isEnabled());

    ASSERT_TRUE(testsupport::press(sdr->stopPushButton)) << "Stop never enabled: " << runState(sdr->controller());
    EXPECT_TRUE(waitFor([&] { return decoder.holder() == IqDecoderHolder::Source::None; }))
        << "the I/Q decoder is still held by " << decoder.holderName().toStdString() << "; "
        << runState(sdr->controller());
    livetest::endProgram(app);
}

int main(int argc, char **argv)
{
    // Before anything reads the ALSA configuration.
    if (!testsupport::AlsaTestDevice::instance().install()) {
        std::fprintf(stderr, "cannot set up the ALSA test device\n");
        return 1;
    }
    return testsupport::runHeadless<MerivaneApplication>(argc, argv);
}
