// The running program with the real library on dgpsgen recordings, chosen
// with "Open I/Q File..." or "Open Audio File...": what Quit asks and keeps of
// a recording it cuts short, and what a whole session (start, a recording
// decoded, Quit) writes to the terminal it was started from; and what a
// session with a watched run of the fake network receiver writes there when
// the receiver goes away.
#include "AppStart.h"
#include "LiveWindows.h"
#include "Press.h"
#include "Settle.h"
#include "SyntheticRecording.h"
#include "TempAppFolders.h"
#include "WaitFor.h"

#include "../sdr/LiveBand.h"
#include "FakeAscpReceiver.h"
#include "app/AppObject.h"
#include "audioinput/AudioInputWindow.h"
#include "decodes/DecodeFile.h"
#include "decodes/DecodesController.h"
#include "engine/BeaconCore.h"
#include "model/AudioFileSettingsClass.h"
#include "model/Epoch.h"
#include "model/Prompts.h"
#include "model/Session.h"
#include "model/StationTable.h"
#include "model/SummarySort.h"
#include "recording/AudioFileSettingsForm.h"
#include "sdr/SdrController.h"
#include "sdr/SdrWindow.h"
#include "summary/AudioFileSettingsWindow.h"
#include "summary/DecodeCommandsBinding.h"
#include "summary/MainWindow.h"
#include "summary/StationSummaryView.h"
#include "ui/MainMenuBar.h"

#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QByteArray>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QApplication>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QProcess>
#include <QTimer>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStringList>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace {

// Four stations at 200 Bd, a few kHz apart, each the only match of its header ID: between
// them a frame ends every fraction of a second, so any second the library has not finished
// holds decodes.
// Two more inside a receiver's USB passband tuned to 300 kHz, for the audio file.
const QByteArray kListing = "290;200;101;601;601;Station One;Testland;50.0;10.0\r\n"
                            "298;200;102;602;602;Station Two;Testland;50.5;10.5\r\n"
                            "306;200;103;603;603;Station Three;Testland;51.0;11.0\r\n"
                            "314;200;104;604;604;Station Four;Testland;51.5;11.5\r\n"
                            "301;200;105;605;605;Audio One;Testland;52.0;12.0\r\n"
                            "302;200;106;606;606;Audio Two;Testland;52.5;12.5\r\n";
constexpr int kRecordingSeconds = 20;

class RecordingSession : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(tmp.isValid());
        BeaconCore::setLibraryPath(QStringLiteral(BEACONCORE_LIB));
        tmp.writeListing(kListing);
        tmp.writePreferences(testsupport::quietPreferences());
        Prompts::install(&prompts);

        dgpsgen::BandConfig band;
        band.sampleRate = 62500;
        band.centreHz = 302000;
        band.startUnix = 1700000000;
        band.seed = 11;
        for (int k = 0; k < 4; ++k) {
            dgpsgen::StationConfig s;
            s.channelKHz = 290.0 + 8.0 * k;
            s.baud = 200;
            s.stationId = 601 + k;
            s.ebn0Db = 20.0;
            band.stations.push_back(s);
        }
        const dgpsgen::RecordingOptions options = testsupport::sdrSharpOptions(band);
        recording = tmp.filePath(QString::fromStdString(dgpsgen::recordingFileName(options)));
        std::vector<dgpsgen::TruthMessage> truth;
        ASSERT_NO_FATAL_FAILURE(testsupport::writeBandRecording(band, options, recording, kRecordingSeconds, truth));
    }
    void TearDown() override
    {
        testsupport::stopApp(app);
        // The library is left idle for whatever test runs next in this process.
        BeaconCore::instance().stop_demod_tasks();
        Prompts::install(nullptr);
    }

    // Starts the program with Auto Save on and `decodes` chosen, and opens the recording.
    void startDecoding()
    {
        app = testsupport::startApp();
        main = MainWindow::existing();
        ASSERT_NE(main, nullptr);
        appObject().autoSave = true;
        main->decodeCommands().decodes().setSaveFolderItem(decodes());
        prompts.openAnswers.push_back({recording});
        ASSERT_TRUE(MainMenuBar::instance().choose(QStringLiteral("FileOpenIQFile")));
        ASSERT_TRUE(testsupport::waitFor([&] { return main->queue().feedRunning(); }))
            << "the recording never started; messages: " << prompts.messages.join(QLatin1Char('|')).toStdString();
    }

    QString decodes() const { return tmp.filePath(QStringLiteral("session.dec")); }

    // Starts the program with Auto Save on and `decodes` chosen, opens a USB audio file of the
    // two audio stations (the dialog answered: minute 7, second 30, tuned to 300 kHz, 3 kHz
    // wide) and feeds it by hand, tick by tick, up to `seconds` of it.
    void startAudioDecoding(int seconds)
    {
        app = testsupport::startApp();
        main = MainWindow::existing();
        ASSERT_NE(main, nullptr);
        appObject().autoSave = true;
        main->decodeCommands().decodes().setSaveFolderItem(decodes());
        main->audioFeedTimer->stop();

        // The start the dialog will give; an hour turning meanwhile moves it by 3600 s,
        // which leaves every message's Z-count (seconds into the hour) as it is.
        const AudioFileSettingsForm::Fields fields{QStringLiteral("7"), QStringLiteral("30"), QStringLiteral("300"),
                                                   QStringLiteral("3")};
        AudioFileSettingsClass settings;
        AudioFileSettingsForm::accept(fields, AudioFileSettingsClass::nowLocalSecondsSince1904(), settings);
        const auto start = int64_t(settings.startTimesecs - double(kSecondsFrom1904To1970));
        const QString file = tmp.filePath(QStringLiteral("usb.raw"));
        QProcess gen;
        gen.start(QStringLiteral(DGPSGEN),
                  {"--out", file, "--format", "audio", "--tuned", "300", "--seconds", "60", "--start",
                   QString::number(start), "--gps-utc", "24", "--station", "301:200:605:20", "--station",
                   "302:200:606:20", "--seed", "5"});
        ASSERT_TRUE(gen.waitForFinished(120000));
        ASSERT_EQ(gen.exitCode(), 0) << gen.readAllStandardError().toStdString();

        prompts.openAnswers.push_back({file});
        QTimer::singleShot(0, [fields] {
            for (QWidget *top : QApplication::topLevelWidgets())
                if (auto dialog = qobject_cast<AudioFileSettingsWindow *>(top); dialog && dialog->isVisible()) {
                    dialog->minuteField->setText(fields.minute);
                    dialog->secondField->setText(fields.second);
                    dialog->frequencyKHzField->setText(fields.frequency);
                    dialog->bandwidthKHzField->setText(fields.bandwidth);
                    dialog->okButton->click();
                }
        });
        ASSERT_TRUE(MainMenuBar::instance().choose(QStringLiteral("FileOpenAudioFile")));
        ASSERT_TRUE(main->audioFeedTimer->running)
            << "the audio file never started; messages: " << prompts.messages.join(QLatin1Char('|')).toStdString();
        ASSERT_TRUE(testsupport::waitFor([&] {
            main->audioFeedTimer->onTimeout();
            return main->queue().secondsIntoFile() >= seconds;
        })) << "fed " << main->queue().secondsIntoFile() << " of 60 seconds; the library's audio queue "
            << (BeaconCore::instance().ready_for_more_data_audio_tasks() > 0 ? "has room" : "is full");
    }

    // Every station's count in the program's table, by header ID.
    static std::map<int, int64_t> counts()
    {
        std::map<int, int64_t> out;
        const StationTable &table = *appObject().session().stations();
        for (int64_t i = 0; i < table.numStations(); ++i)
            out[int(table.getRefID1(i))] = table.getCount(i);
        return out;
    }

    // Every station's decodes in the decode file, by the table's ID; empty with `why` set
    // when the file cannot be read whole.
    std::map<int, int64_t> saved(std::string &why) const
    {
        std::map<int, int64_t> out;
        QFile file(decodes());
        if (!file.open(QIODevice::ReadOnly)) {
            why = "no decode file was written";
            return out;
        }
        const DecodeFile::ReadResult read = DecodeFile::decode(file);
        if (!read.complete) {
            why = "the decode file is incomplete";
            return out;
        }
        const StationTable &table = *appObject().session().stations();
        for (const DecodesRecord &r : read.records)
            for (int64_t i = 0; i < table.numStations(); ++i)
                if (table.getID(i) == r.id)
                    out[int(table.getRefID1(i))] = int64_t(r.timestamps.size());
        return out;
    }

    // The decode file holds every station's count as the program counted it once the
    // library's work was done (`before`: the counts `when` the program had saved, for the
    // message).
    void expectTheFileHolds(const std::map<int, int64_t> &counted, const std::map<int, int64_t> &before,
                            const char *when = "when Quit returned") const
    {
        std::string why;
        const std::map<int, int64_t> inFile = saved(why);
        EXPECT_TRUE(why.empty()) << why;
        for (const auto &[id, count] : counted) {
            const auto file = inFile.find(id);
            const int64_t written = file == inFile.end() ? 0 : file->second;
            EXPECT_EQ(written, count) << "station " << id << ": " << count
                                      << " counted once the library's work was done (" << before.at(id) << ' '
                                      << when << "), " << written << " in the file";
        }
    }

    testsupport::TempAppFolders tmp;
    ScriptedPrompts prompts;
    std::unique_ptr<AppObject> app;
    MainWindow *main = nullptr;
    QString recording;
};

// Quit, answered "Quit", while a recording is half decoded: the recording ends as its end
// would, the library decoding everything the program fed it, and Quit's own save (the only
// one: the recording never reached its end) keeps every decode the program counted.
TEST_F(RecordingSession, QuitWhileARecordingIsDecodedSavesEveryDecodeItCounted)
{
    ASSERT_NO_FATAL_FAILURE(startDecoding());
    const int64_t half = kRecordingSeconds / 2;
    ASSERT_TRUE(testsupport::waitFor([&] { return main->queue().secondsIntoFile() >= half; }))
        << "fed " << main->queue().secondsIntoFile() << " of " << kRecordingSeconds << " seconds";
    ASSERT_TRUE(main->queue().feedRunning()) << "the recording ended before Quit";

    prompts.answers.push_back(Prompts::Action);
    ASSERT_TRUE(MainMenuBar::instance().choose(QStringLiteral("FileQuit")));
    ASSERT_EQ(prompts.questions.size(), 1);
    EXPECT_EQ(prompts.questions.last().toStdString(), "1 recording has not been decoded. Quit anyway?");
    const std::map<int, int64_t> atQuit = counts();
    // Whatever the library was handed and had not finished is counted now (nothing is left
    // when Quit finished it): the file must hold that too.
    BeaconCore::instance().stop_demod_tasks();
    const std::map<int, int64_t> counted = counts();

    expectTheFileHolds(counted, atQuit);
    int64_t total = 0;
    for (const auto &entry : counted)
        total += entry.second;
    EXPECT_GT(total, 0) << "nothing was decoded in " << half << " seconds of a clean recording";
}

// The same for an audio file: Quit names it as a recording it would leave undecoded, and once
// answered "Quit" ends its feed and waits for the library to decode what it was handed before
// the last save, so the file holds what the program counts once the library's work is done.
TEST_F(RecordingSession, QuitWhileAnAudioFileIsDecodedAsksAndSavesEveryDecodeItCounted)
{
    ASSERT_NO_FATAL_FAILURE(startAudioDecoding(20));
    ASSERT_TRUE(main->audioFeedTimer->running) << "the audio file ended before Quit";

    prompts.answers.push_back(Prompts::Action);
    ASSERT_TRUE(MainMenuBar::instance().choose(QStringLiteral("FileQuit")));
    ASSERT_EQ(prompts.questions.size(), 1) << "Quit asked nothing of the audio file being decoded";
    EXPECT_EQ(prompts.questions.last().toStdString(), "1 recording has not been decoded. Quit anyway?");
    EXPECT_EQ(prompts.explanations.last().toStdString(), "Being decoded: usb.raw");
    const std::map<int, int64_t> atQuit = counts();
    // The library's audio work to its end: what it was handed, and its channels' tails.
    BeaconCore::instance().QuitDgpsStuff();
    const std::map<int, int64_t> counted = counts();

    expectTheFileHolds(counted, atQuit);
    EXPECT_GT(counted.at(605) + counted.at(606), 0) << "nothing was decoded in 20 seconds of clean audio";
}

// An audio file decoded to its end with Auto Save on, and no Quit: at the end the library
// decodes all it was handed, the list shows the table's counts, and the decode file holds them,
// so that nothing of the file is lost if the program never gets to its Quit.
TEST_F(RecordingSession, AnAudioFileDecodedToItsEndIsSavedAndShownWhole)
{
    ASSERT_NO_FATAL_FAILURE(startAudioDecoding(60));
    ASSERT_TRUE(testsupport::waitFor([&] {
        main->audioFeedTimer->onTimeout();
        return !main->audioFeedTimer->running;
    })) << "the audio file never ended: " << main->queue().secondsIntoFile() << " of 60 seconds fed";

    // What the list shows as the feed ends, by header ID.
    std::map<int, int64_t> listed;
    const StationTable &table = *appObject().session().stations();
    const QAbstractItemModel &rows = *main->summaryList->model();
    for (int row = 0; row < rows.rowCount(); ++row) {
        const int64_t station = main->summaryList->summary().stationOfRow(row);
        listed[int(table.getRefID1(station))] = rows.index(row, int(SummarySort::Count)).data().toLongLong();
    }
    const std::map<int, int64_t> atEnd = counts();
    // The library's audio work to its end: nothing may be left that the end did not count.
    BeaconCore::instance().QuitDgpsStuff();
    const std::map<int, int64_t> counted = counts();

    for (const int id : {605, 606}) {
        const auto shown = listed.find(id);
        EXPECT_EQ(shown == listed.end() ? 0 : shown->second, counted.at(id))
            << "station " << id << ": the list shows " << (shown == listed.end() ? 0 : shown->second)
            << " as the file ends, the table counts " << atEnd.at(id) << " then and " << counted.at(id)
            << " once the library's work is done";
    }
    expectTheFileHolds(counted, atEnd, "as the file ended");
    EXPECT_GT(counted.at(605) + counted.at(606), 0) << "nothing was decoded in 60 seconds of clean audio";
    EXPECT_EQ(prompts.questions.size(), 0);
}

// Everything written to the process's stderr while it lives, whoever writes it (Qt, the
// library, the C library), and every message Qt lets through, whichever way this Qt would
// send it on (stderr or the journal): each is recorded, then handed to Qt's own handler.
class TerminalCapture {
public:
    explicit TerminalCapture(const QString &path) : m_path(path)
    {
        std::fflush(stderr);
        m_saved = ::dup(STDERR_FILENO);
        const int fd = ::open(path.toLocal8Bit().constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (fd >= 0) {
            ::dup2(fd, STDERR_FILENO);
            ::close(fd);
        }
        messages().clear();
        m_previous = qInstallMessageHandler(&TerminalCapture::record);
        forwardTo() = m_previous;
    }
    ~TerminalCapture() { stop(); }
    TerminalCapture(const TerminalCapture &) = delete;
    TerminalCapture &operator=(const TerminalCapture &) = delete;

    // Ends the capture (once) and returns what reached stderr.
    QByteArray stop()
    {
        if (m_saved >= 0) {
            qInstallMessageHandler(m_previous);
            std::fflush(stderr);
            ::dup2(m_saved, STDERR_FILENO);
            ::close(m_saved);
            m_saved = -1;
            QFile file(m_path);
            if (file.open(QIODevice::ReadOnly))
                m_written = file.readAll();
        }
        return m_written;
    }
    // "category: text" of every message Qt let through.
    static QStringList taken()
    {
        const std::lock_guard<std::mutex> lock(mutex());
        return messages();
    }

private:
    static void record(QtMsgType type, const QMessageLogContext &context, const QString &text)
    {
        {
            const std::lock_guard<std::mutex> lock(mutex());
            messages() << QString::fromLatin1(context.category ? context.category : "") + QStringLiteral(": ") + text;
        }
        if (const QtMessageHandler forward = forwardTo())
            forward(type, context, text);
    }
    static QtMessageHandler &forwardTo()
    {
        static QtMessageHandler handler = nullptr;
        return handler;
    }
    static std::mutex &mutex()
    {
        static std::mutex m;
        return m;
    }
    static QStringList &messages()
    {
        static QStringList list;
        return list;
    }

    QString m_path;
    int m_saved = -1;
    QtMessageHandler m_previous = nullptr;
    QByteArray m_written;
};

// Qt's offscreen platform, the tests' own, has no window manager to pass a window's size
// limits or a raise to, and says so ("This plugin does not support raise()"); a desktop
// platform does both and says nothing.
bool offscreenPluginNoise(const QString &line)
{
    static const QRegularExpression unsupported(
        QStringLiteral("^(default: )?This plugin does not support \\w+\\(\\)$"));
    return QGuiApplication::platformName() == QLatin1String("offscreen") && unsupported.match(line).hasMatch();
}

// Ends the capture: neither stderr nor Qt's messages held anything but the test platform's own lines.
void expectNothingOnTheTerminal(TerminalCapture &terminal)
{
    const QByteArray written = terminal.stop();
    QStringList lines = QString::fromLocal8Bit(written).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    lines.removeIf(offscreenPluginNoise);
    EXPECT_TRUE(lines.isEmpty()) << "written to stderr:\n" << lines.join(QLatin1Char('\n')).toStdString();
    QStringList messages = TerminalCapture::taken();
    messages.removeIf(offscreenPluginNoise);
    EXPECT_TRUE(messages.isEmpty()) << "logged:\n" << messages.join(QLatin1Char('\n')).toStdString();
}

// A session as a user has it, from a terminal: the program starts (no system bus to inhibit
// idle sleep on, no update server), decodes a recording to its end and auto-saves it, lists
// the sound devices, and quits.  Nothing of it reaches the terminal: every category of the
// program is silent below Warning, nothing here is a warning, and the sound system's probes
// are kept quiet.  Only the test platform's own lines are let through.
TEST_F(RecordingSession, AStartARecordingAndQuitWriteNothingToTheTerminal)
{
    TerminalCapture terminal(tmp.filePath(QStringLiteral("stderr.txt")));
    ASSERT_NO_FATAL_FAILURE(startDecoding());
    int saves = 0;
    QObject::connect(main, &MainWindow::autoSaveTried, main, [&saves] { ++saves; });
    ASSERT_TRUE(testsupport::waitFor([&] { return saves > 0; }))
        << "fed " << main->queue().secondsIntoFile() << " of " << kRecordingSeconds << " seconds";
    // The Audio Input window lists the sound devices: the sound system's probes of every
    // device it might have (none, on a machine without a card) are no news to the user.
    ASSERT_TRUE(MainMenuBar::instance().choose(QStringLiteral("EditAudioInputDecoding")));
    AudioInputWindow *audio = AudioInputWindow::existing();
    ASSERT_NE(audio, nullptr);
    audio->close();
    testsupport::settle();
    ASSERT_TRUE(MainMenuBar::instance().choose(QStringLiteral("FileQuit")));
    EXPECT_TRUE(prompts.questions.isEmpty()) << "nothing was left to decode";
    testsupport::stopApp(app);
    main = nullptr;
    expectNothingOnTheTerminal(terminal);
    EXPECT_TRUE(QFile::exists(decodes())) << "the session saved no decodes";
}

// The SDR Interface's watched run of the fake network receiver (the program's own input, its
// timers' periods shortened), in a program started with the live tests' station listing.
class LiveSession : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(tmp.isValid());
        BeaconCore::setLibraryPath(QStringLiteral(BEACONCORE_LIB));
        Prompts::install(&prompts);
        ASSERT_TRUE(receiver.listen());
        tmp.writeListing(livetest::kListing);
        PreferencesRecord prefs = testsupport::quietPreferences();
        prefs.sdrSampleRateIndex = 0;
        tmp.writePreferences(prefs);
    }
    void TearDown() override { livetest::endProgram(app); }

    testsupport::TempAppFolders tmp;
    ScriptedPrompts prompts;
    FakeAscpReceiver receiver;
    std::unique_ptr<AppObject> app;
};

// A watched run whose receiver goes away: the watchdog trips at every check, each restart
// finds no receiver and the run waits for the next trip, and the user quits.  Each trip and
// each failed restart shows in the window's watchdog label and nowhere else: nothing reaches
// the terminal, where a line at every trip would pile up for as long as the receiver is away.
TEST_F(LiveSession, AWatchedRunWhoseReceiverIsAwayAndQuitWriteNothingToTheTerminal)
{
    TerminalCapture terminal(tmp.filePath(QStringLiteral("stderr.txt")));
    ASSERT_NE(livetest::startProgram(app), nullptr);
    // Quicker than the program's, and as there a restart sequence (five steps) ends well before
    // the next check, even on a busy machine whose timers fire late.
    SdrController::Periods periods;
    periods.watchdogMs = 1000;
    periods.restartStepMs = 100;
    SdrWindow *w = testsupport::openSdrWindow(periods);
    ASSERT_NE(w, nullptr);
    w->addressTextField->setText(QStringLiteral("127.0.0.1"));
    w->portTextField->setText(QString::number(receiver.port()));
    ASSERT_FALSE(w->watchdogCheckBox->isChecked());
    ASSERT_TRUE(testsupport::press(w->connectPushButton));
    ASSERT_TRUE(testsupport::waitFor([&] { return w->sampleRateComboBox->count() > 0; }))
        << "the receiver never named itself; status \"" << w->statusLabel->fullText().toStdString() << '"';
    ASSERT_TRUE(testsupport::press(w->runPushButton));
    const SdrController &input = testsupport::programsSdr();
    // The run's stream reaches the decoder: its readout shows a sample's size.
    const auto streams = [&] {
        const QString readout = w->maxValueLabel->fullText();
        return input.state().phase == SdrRun::Phase::Running && readout.startsWith(QLatin1String("Maximum I/Q Value: "))
               && !readout.endsWith(QLatin1String(": 0"));
    };
    ASSERT_TRUE(testsupport::waitFor(streams))
        << "the run's stream never reached the decoder: phase " << int(input.state().phase) << " (1 running), "
        << receiver.datagramsSent() << " datagrams sent, readout \"" << w->maxValueLabel->fullText().toStdString()
        << '"';
    // Ticked only now: the stream reaches the decoder a whole second at a time, so checks this
    // frequent could find a healthy stream standing still and restart it before it showed.
    w->watchdogCheckBox->click();
    ASSERT_TRUE(input.watchdogRunning());

    // Every text the watchdog label takes from here on, counted as it comes.
    int trips = 0;
    int failedRestarts = 0;
    QString shown;
    const QMetaObject::Connection counting = QObject::connect(&input, &SdrController::textsChanged, w, [&] {
        const QString text = w->watchdogLabel->fullText();
        if (text == shown)
            return;
        shown = text;
        if (text == QLatin1String("Watchdog tripped"))
            ++trips;
        else if (text.startsWith(QLatin1String("Restart failed ("))
                 && text.endsWith(QLatin1String("; watchdog retries")))
            ++failedRestarts;
    });
    // A failed assertion leaves the window to the fixture's Quit, which changes the label again.
    const auto stopCounting = qScopeGuard([&] { QObject::disconnect(counting); });
    receiver.close();
    constexpr int kRounds = 3;
    ASSERT_TRUE(testsupport::waitFor([&] { return trips >= kRounds && failedRestarts >= kRounds; }))
        << trips << " watchdog trips and " << failedRestarts << " failed restarts of " << kRounds
        << " each; the label says \"" << shown.toStdString() << "\", the run's phase " << int(input.state().phase)
        << " (4: waits for the watchdog), its restart at step " << input.restartState() << " (0 idle), the watchdog "
        << (input.watchdogRunning() ? "armed" : "not armed");

    ASSERT_TRUE(MainMenuBar::instance().choose(QStringLiteral("FileQuit")));
    testsupport::stopApp(app);
    expectNothingOnTheTerminal(terminal);
}

} // namespace
