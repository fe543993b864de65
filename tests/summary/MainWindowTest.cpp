// The main window in a running application object (offscreen, probe
// library): what its opening does, its controls, and one recording taken
// from "Open I/Q File..." through the queue and the feed to the auto-save.
#include "ProbeApp.h"
#include "TestRecordings.h"
#include "WaitFor.h"

#include "app/AppObject.h"
#include "engine/BeaconCore.h"
#include "model/AppPaths.h"
#include "model/AutoSave.h"
#include "model/PreferencesCodec.h"
#include "model/PreferencesRecord.h"
#include "model/Prompts.h"
#include "model/StationTable.h"
#include "recording/AudioFeedTimer.h"
#include "summary/AudioFileSettingsWindow.h"
#include "recording/IqFeedTimer.h"
#include "recording/RecordingFile.h"
#include "stations/UnidLoggingsWindow.h"
#include "summary/MainWindow.h"
#include "summary/WatchFolderBinding.h"
#include "ui/MainMenuBar.h"

#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// Writes one line and a newline to the end of the file at path, opening and closing it on each
// call so the line sits in order among the lines the probe writes to the same file; if the file
// cannot be opened, the line is dropped without notice.
void appendTo(const std::string &path, const std::string &line)
{
    if (FILE *f = std::fopen(path.c_str(), "ab")) {
        std::fputs(line.c_str(), f);
        std::fputc('\n', f);
        std::fclose(f);
    }
}

// Scripted prompts whose messages land in the probe's log, in call order;
// questions keep their explanations.
class LoggedPrompts : public ScriptedPrompts {
public:
    // The base class runs first, so prompts.messages still collects the text the tests check. The
    // log line then records where the message fell among the library calls, as the user station
    // list test expects between set_decodeSteps and set_station_list.
    void message(const QString &text) override
    {
        ScriptedPrompts::message(text);
        appendTo(log, "message(" + text.toStdString() + ")");
    }
    // Records the explanation, then hands the call to ScriptedPrompts, which keeps the question
    // and gives the next scripted answer. The Quit test reads the explanation for its list of
    // undecoded recordings.
    Answer ask(const QString &message, const QString &explanation, const QString &actionCaption,
               const QString &cancelCaption, const QString &alternateCaption) override
    {
        explanations << explanation;
        return ScriptedPrompts::ask(message, explanation, actionCaption, cancelCaption, alternateCaption);
    }
    // Path of the probe's log file, set in SetUp from probe->logPath().
    std::string log;
    QStringList explanations; // of every ask(), in order
};

// The shipped listing of every test in this program (the listing text is
// read once per run): CR LF line ends, one city on the ignore list.
const QByteArray kListing = "283.5;100;481;741;741;Dziwnow;Republic of Poland;54.167;14.7333\r\n"
                            "284;200;320;440;440;Alexandria;Egypt;31.2;29.9\r\n"
                            "300;100;10;20;21;Portsmouth;England;50.8;-1.1\r\n"
                            "304.5;200;7;14;15;Sandy Hook;United States;40.47;-74.01\r\n";

// Each test gets fresh temporary folders and a probe bound to them. The scripted prompts are
// installed and the listing and preferences written before start(), so the application reads them
// while it opens.
class MainWindowTest : public ::testing::Test {
protected:
    // Order matters: the probe must exist before prompts.log can take its log path. The
    // preferences give the decode steps that appear as set_decodeSteps(-3,5,2,1). They also carry
    // the ignore entry that drops the Portsmouth line from kListing.
    void SetUp() override
    {
        ASSERT_TRUE(tmp.isValid());
        probe = testsupport::bindProbe(tmp);
        prompts.log = probe->logPath();
        Prompts::install(&prompts);
        tmp.writeListing(kListing);

        PreferencesRecord prefs = testsupport::quietPreferences();
        prefs.ignoreStations = QStringList{QStringLiteral("PORT")};
        prefs.minusFreq = -3;
        prefs.plusFreq = 5;
        prefs.stepSize = 2;
        tmp.writePreferences(prefs);
    }
    // Stops the application while the scripted prompts are still installed, so anything asked
    // during shutdown gets a scripted answer rather than a real dialog.
    void TearDown() override
    {
        testsupport::stopApp(app);
        Prompts::install(nullptr);
    }

    // Builds and starts the application, then takes its main window, which is null if none opened.
    // newFileCheckTimer stays running, which the opening test checks. The last processEvents lets
    // work queued during opening run before the test looks.
    MainWindow *start()
    {
        app = std::make_unique<AppObject>();
        app->start();
        MainWindow *w = MainWindow::existing();
        if (w) {
            // The test drives the timers itself, one tick at a time.
            w->summaryRefreshTimer->stop();
            w->queueTimer->stop();
            w->iqFeedTimer->stop();
            w->activateWindow();
            QApplication::setActiveWindow(w);
        }
        QApplication::processEvents();
        return w;
    }

    // Writes raw bytes to a file, used for station lists, watched-folder files and audio data.
    static void put(const QString &path, const QByteArray &data) { testsupport::writeFile(path, data); }

    std::vector<std::string> names() const { return probe->names(); }

    // Members are destroyed in reverse order, so app goes first, before the prompts it may call
    // and before the temporary folders are removed.
    testsupport::TempAppFolders tmp;
    std::unique_ptr<probe::ProbeSession> probe;
    LoggedPrompts prompts;
    std::unique_ptr<AppObject> app;
};

// The probe logs each library call in order, so the test can check what opening sends and in what
// sequence.
TEST_F(MainWindowTest, OpeningLoadsTheShippedListingAndSetsUpTheWindow)
{
    MainWindow *w = start();
    ASSERT_TRUE(w);

    // Steps first, then the table once it is complete.
    const std::vector<std::string> calls = probe->lines();
    // Both searches run over the same vector, so comparing the iterators compares positions in the
    // call log.
    const auto steps = std::find(calls.begin(), calls.end(), "set_decodeSteps(-3,5,2,1)");
    const auto table = std::find(calls.begin(), calls.end(), "set_station_list(ptr)");
    ASSERT_NE(steps, calls.end());
    ASSERT_NE(table, calls.end());
    EXPECT_LT(steps, table);
    // The station table is handed to the library exactly once during opening.
    EXPECT_EQ(probe->calls("set_station_list").size(), 1u);
    EXPECT_TRUE(prompts.messages.isEmpty());

    // CR LF lines load; the ignored city leaves no gap.
    StationTable *stations = w->stations();
    ASSERT_TRUE(stations);
    // kListing has four lines and Portsmouth is ignored, leaving three rows with no gap. Sandy
    // Hook moves to index 2, and its ID 7 confirms that below.
    ASSERT_EQ(stations->numStations(), 3);
    EXPECT_EQ(stations->getCity(0), QByteArray("Dziwnow"));
    EXPECT_EQ(stations->getCity(1), QByteArray("Alexandria"));
    EXPECT_EQ(stations->getCity(2), QByteArray("Sandy Hook"));
    EXPECT_EQ(stations->getID(2), 7);
    EXPECT_DOUBLE_EQ(stations->getFrequency(0), 283.5);

    EXPECT_EQ(w->windowTitle(), QStringLiteral("Merivane DGPS"));
    EXPECT_FALSE(w->progressBar->isVisible());
    EXPECT_FALSE(w->currentTimestampLabel->isVisible());
    EXPECT_FALSE(w->secondsIntoFileLabel->isVisible());
    EXPECT_TRUE(w->checkingForNewFilesLabel->isVisible());
    EXPECT_EQ(w->summaryRefreshTimer->interval(), 1000);
    EXPECT_EQ(w->queueTimer->interval(), 1000);
    EXPECT_EQ(w->iqFeedTimer->interval(), 10);
    EXPECT_TRUE(w->newFileCheckTimer->isActive());
    EXPECT_FALSE(w->rowTooltipTimer->isActive());
    EXPECT_FALSE(w->iqFeedTimer->isRunning());
    EXPECT_FALSE(w->iqFeedTimer->stopPending());

    QAbstractItemModel *model = w->summaryList->model();
    // Of 15 columns, the first 12 have checked headings and right alignment, column 13 is "Last",
    // and columns 12 and 14 are hidden.
    ASSERT_EQ(model->columnCount(), 15);
    EXPECT_EQ(model->rowCount(), 0);
    const char *headings[] = {"Count", "ID",      "RefID1", "RefID2", "kHz", "Baud",
                              "City",  "Country", "Lat",    "Lon",    "km",  "Deg"};
    for (int c = 0; c < 12; ++c) {
        EXPECT_EQ(model->headerData(c, Qt::Horizontal).toString(), QString::fromLatin1(headings[c]));
        const auto shown = model->headerData(c, Qt::Horizontal, Qt::TextAlignmentRole).value<Qt::Alignment>();
        EXPECT_EQ(shown & Qt::AlignHorizontal_Mask, Qt::AlignRight) << c;
    }
    EXPECT_EQ(model->headerData(13, Qt::Horizontal).toString(), QStringLiteral("Last"));
    // City and Country share what the fixed columns leave, 9 to 5.
    const int city = w->summaryList->columnWidth(6);
    const int country = w->summaryList->columnWidth(7);
    EXPECT_GT(city, 100);
    // A 9 to 5 split gives city * 5 / country close to 9; for example, 180 and 100 pixels give 180
    // * 5 / 100 = 9.
    EXPECT_NEAR(city * 5.0 / country, 9.0, 0.2);
    EXPECT_TRUE(w->summaryList->isColumnHidden(12));
    EXPECT_TRUE(w->summaryList->isColumnHidden(14));
    // Both per-station arrays of the summary are sized on opening.
    EXPECT_EQ(appObject().session().summary().lastCount.size(), 2001);
    EXPECT_EQ(appObject().session().summary().countRose.size(), 2001);
}

TEST_F(MainWindowTest, UserStationListIsAnnouncedAndHandedToTheLibrary)
{
    // Three lines in the user file, one ending LF, one CR LF and one with no line end. Only the
    // first and last reach the table, which matches the announced count of 2.
    put(tmp.filePath(QStringLiteral("app/dgps_station_list.txt")), "1;2;3;287.3;100;10.5;20.25;Userville;Nowhere\n"
                                                                   "9;8;7;300;200;1;2;Newport;UK\r\n"
                                                                   "5;6;7;310;100;3;4;Lastline;X");
    MainWindow *w = start();
    ASSERT_TRUE(w);

    const std::vector<std::string> n = names();
    std::vector<std::string> opening;
    // Keeps only the three call kinds of interest, so other probe lines do not disturb the order
    // being compared.
    for (const std::string &line : probe->lines())
        if (line.rfind("set_decodeSteps", 0) == 0 || line.rfind("message(", 0) == 0
            || line.rfind("set_station_list", 0) == 0)
            opening.push_back(line);
    const std::vector<std::string> expected = {
        "set_decodeSteps(-3,5,2,1)", "message(loaded custom station list with 2 entries.)", "set_station_list(ptr)"};
    EXPECT_EQ(opening, expected);

    StationTable *stations = w->stations();
    ASSERT_TRUE(stations);
    ASSERT_EQ(stations->numStations(), 2);
    EXPECT_EQ(stations->getCity(0), QByteArray("Userville"));
    EXPECT_EQ(stations->getID(0), 1);
    EXPECT_FLOAT_EQ(float(stations->getFrequency(0)), 287.3f);
    EXPECT_EQ(stations->getCity(1), QByteArray("Lastline"));
    EXPECT_EQ(stations->getCountry(1), QByteArray("X"));
}

// One recording from the menu to the auto-save, tick by tick.
TEST_F(MainWindowTest, RecordingFromTheMenuIsFedSecondBySecondThenStoppedAndSaved)
{
    MainWindow *w = start();
    ASSERT_TRUE(w);
    // autoSaveTried writes "tryToAutoSave()" into the probe's own log, so the auto-save can be
    // placed after stop_demod_tasks in one ordered list.
    QObject::connect(w, &MainWindow::autoSaveTried, [this] { appendTo(probe->logPath(), "tryToAutoSave()"); });

    testrec::SdrSharpSpec spec; // 48 kHz, 16 bits, 2023-11-14 22:13:20
    // 48000 * 4 * 5 / 2 = 480000 bytes. At 48 kHz with 4 bytes per 16-bit I/Q sample pair, one
    // second is 192000 bytes, so the file holds 2.5 seconds. It is fed as 48000, 48000 and 24000
    // samples.
    const QByteArray samples = testrec::pattern(48000 * 4 * 5 / 2);
    const QString path = testrec::writeSdrSharp(tmp.path(), spec, samples);
    prompts.openAnswers.push_back({path});
    ASSERT_TRUE(MainMenuBar::instance().choose(QStringLiteral("FileOpenIQFile")));
    // Choosing the file only queues it; nothing is fed until the queue ticks.
    EXPECT_EQ(w->queue().queuedFiles(), QStringList{path});
    // Clears the log so the expected list starts with what the queue tick does.
    probe->clearLog();

    // A tick starts the recording but feeds nothing yet. The first feed comes with the first
    // timeout, after setDemodObjects.
    w->queue().tick();
    EXPECT_TRUE(w->iqFeedTimer->isRunning());
    EXPECT_TRUE(w->windowTitle().startsWith(QStringLiteral("SDRSharp"))) << w->windowTitle().toStdString();
    EXPECT_TRUE(w->progressBar->isVisible());
    EXPECT_FALSE(w->checkingForNewFilesLabel->isVisible());
    EXPECT_FALSE(MainMenuBar::instance().item(QStringLiteral("FileOpenAudioFile"))->isEnabled());
    EXPECT_TRUE(MainMenuBar::instance().item(QStringLiteral("FileOpenIQFile"))->isEnabled());

    // Each timeout feeds one second. The third feeds the last half second, and the end of the file
    // then stops the demodulator and tries the auto-save.
    for (int tick = 0; tick < 3; ++tick)
        w->iqFeedTimer->onTimeout();

    // Hashes a byte range of the samples. Offsets 0, 192000 and 384000 are the starts of the three
    // feeds, so each log line proves which bytes were passed.
    const auto hashOf = [&samples](int from, int n) { return probe::fnv1aText(samples.constData() + from, size_t(n)); };
    std::vector<std::string> work;
    // ready_for_more_data lines are left out; only the work calls and their order are compared.
    for (const std::string &l : probe->lines())
        if (l != "ready_for_more_data()")
            work.push_back(l);
    const std::vector<std::string> expected = {
        "setDemodObjects(0,304250,48000)",
        "feed_new_data_16_bits(48000,ptr,1700000000) fnv1a=" + hashOf(0, 192000),
        "feed_new_data_16_bits(48000,ptr,1700000001) fnv1a=" + hashOf(192000, 192000),
        "feed_new_data_16_bits(24000,ptr,1700000002) fnv1a=" + hashOf(384000, 96000),
        "stop_demod_tasks()",
        "tryToAutoSave()",
    };
    EXPECT_EQ(work, expected);
    EXPECT_FALSE(w->iqFeedTimer->isRunning());
    EXPECT_FALSE(w->queue().recording());
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Merivane DGPS"));
    EXPECT_FALSE(w->progressBar->isVisible());
    EXPECT_FALSE(w->currentTimestampLabel->isVisible());
    EXPECT_FALSE(w->secondsIntoFileLabel->isVisible());
}

// The summary refreshes itself: counts raised by any feed (here in the
// table, as the library raises them) reach the list with the queue stopped.
TEST_F(MainWindowTest, TheSummaryRefreshesItselfWithoutTheQueue)
{
    MainWindow *w = start(); // its timers stopped
    ASSERT_TRUE(w);
    ASSERT_EQ(w->summaryList->model()->rowCount(), 0);
    // Raises station 1's count directly in the table, as the library would, with no feed running.
    w->stations()->setCount(1, 4);

    // An interval of 0 fires as soon as events run; waitFor spins the event loop until a row
    // appears or it gives up.
    w->summaryRefreshTimer->start(0);
    EXPECT_TRUE(testsupport::waitFor([w] { return w->summaryList->model()->rowCount() > 0; }))
        << "no row after the refresh: station 1 counts " << w->stations()->getCount(1) << ", the refresh timer "
        << (w->summaryRefreshTimer->isActive() ? "runs" : "stopped");
    w->summaryRefreshTimer->stop();
    EXPECT_EQ(w->summaryList->model()->rowCount(), 1);
    EXPECT_EQ(w->summaryList->summary().stationOfRow(0), 1);
    // The queue timer, stopped by start(), is still stopped, so the row came from the summary
    // refresh alone.
    EXPECT_FALSE(w->queueTimer->isActive());
}

// Auto-save shows no box; a failing one marks the title, through every
// title change, until a save succeeds.
TEST_F(MainWindowTest, AFailingAutoSaveMarksTheTitleUntilASaveSucceeds)
{
    MainWindow *w = start();
    ASSERT_TRUE(w);
    const QString target = QDir(tmp.path()).filePath(QStringLiteral("night.dec"));
    // A directory where the file should be makes the save fail with EISDIR, whose strerror text
    // ends the marked title.
    ASSERT_TRUE(QDir().mkpath(target)); // a folder in the file's place
    app->autoSave = true;
    w->autoSaveDecodesFile = target;

    appObject().context().autoSave.tryToAutoSave();
    const QString marked = w->windowTitle();
    EXPECT_TRUE(marked.startsWith(QStringLiteral("Merivane DGPS \u2014 Auto-save to \""))) << marked.toStdString();
    EXPECT_TRUE(marked.contains(QDir::toNativeSeparators(target))) << marked.toStdString();
    EXPECT_TRUE(marked.endsWith(QString::fromLocal8Bit(std::strerror(EISDIR)))) << marked.toStdString();
    EXPECT_TRUE(prompts.messages.isEmpty());

    // A new title set during a failure keeps the auto-save mark after it.
    w->setTitle(QStringLiteral("SDRSharp night.wav"));
    EXPECT_TRUE(w->windowTitle().startsWith(QStringLiteral("SDRSharp night.wav \u2014 Auto-save to")))
        << w->windowTitle().toStdString();
    w->setTitle(QStringLiteral("Merivane DGPS"));
    appObject().context().autoSave.tryToAutoSave();
    // A repeat failure after the title is reset yields the same marked title as the first.
    EXPECT_EQ(w->windowTitle(), marked) << "every later failure keeps the mark";

    // With the directory gone the save can write the file, and the mark leaves the title.
    ASSERT_TRUE(QDir().rmdir(target));
    appObject().context().autoSave.tryToAutoSave();
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Merivane DGPS"));
    EXPECT_TRUE(QFileInfo(target).isFile());
    EXPECT_TRUE(prompts.messages.isEmpty());
}

TEST_F(MainWindowTest, StopCommandsFromTheMenu)
{
    MainWindow *w = start();
    ASSERT_TRUE(w);
    testrec::SdrSharpSpec a;
    // At 1000 samples a second, pattern(5 * 4000) is 20000 bytes, five seconds of 4-byte sample
    // pairs. Start offsets of 0, 100 and 50 seconds sort the three files as a, c, b.
    a.rate = 1000;
    testrec::SdrSharpSpec b = a;
    b.startUnix += 100;
    testrec::SdrSharpSpec c = a;
    c.startUnix += 50;
    const QString pa = testrec::writeSdrSharp(tmp.path(), a, testrec::pattern(5 * 4000));
    const QString pb = testrec::writeSdrSharp(tmp.path(), b, testrec::pattern(5 * 4000));
    const QString pc = testrec::writeSdrSharp(tmp.path(), c, testrec::pattern(5 * 4000));

    // Chosen together: queued by start time.
    prompts.openAnswers.push_back({pb, pa, pc});
    ASSERT_TRUE(MainMenuBar::instance().choose(QStringLiteral("FileOpenIQFile")));
    EXPECT_EQ(w->queue().queuedFiles(), (QStringList{pa, pc, pb}));

    w->queue().tick();
    w->iqFeedTimer->onTimeout();
    // Stopping resets the title and hides the progress at once. The timeout after the stop still
    // makes the second of two feed calls, and then the feed halts.
    ASSERT_TRUE(MainMenuBar::instance().choose(QStringLiteral("EditStopProcessingFile")));
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Merivane DGPS"));
    EXPECT_FALSE(w->progressBar->isVisible());
    w->iqFeedTimer->onTimeout();
    EXPECT_FALSE(w->iqFeedTimer->isRunning());
    EXPECT_EQ(probe->calls("feed_new_data_16_bits").size(), 2u);
    // Only the file being decoded is dropped; c and b stay queued in start-time order.
    EXPECT_EQ(w->queue().queuedFiles(), (QStringList{pc, pb}));

    // The next tick starts c, the earliest still queued.
    w->queue().tick();
    EXPECT_TRUE(w->iqFeedTimer->isRunning());
    // Clears the queue while c is being fed. The next timeout and tick start nothing new, so
    // setDemodObjects ran only for a and c.
    ASSERT_TRUE(MainMenuBar::instance().choose(QStringLiteral("EditStopProcesingAllFiles")));
    EXPECT_TRUE(w->queue().queuedFiles().isEmpty());
    w->iqFeedTimer->onTimeout();
    w->queue().tick();
    EXPECT_FALSE(w->iqFeedTimer->isRunning());
    EXPECT_EQ(probe->calls("setDemodObjects").size(), 2u);
}

// Choosing several files opens each to sort them by start time: the title
// keeps naming the recording being decoded, and names each file as it starts.
TEST_F(MainWindowTest, TheTitleNamesTheRecordingBeingDecoded)
{
    MainWindow *w = start();
    ASSERT_TRUE(w);
    testrec::SdrSharpSpec a;
    a.rate = 1000;
    testrec::SdrSharpSpec b = a;
    b.startUnix += 3600; // a title shows its recording's start time
    testrec::SdrSharpSpec c = a;
    c.startUnix += 7200;
    const QString pa = testrec::writeSdrSharp(tmp.path(), a, testrec::pattern(5 * 4000));
    const QString pb = testrec::writeSdrSharp(tmp.path(), b, testrec::pattern(5 * 4000));
    const QString pc = testrec::writeSdrSharp(tmp.path(), c, testrec::pattern(5 * 4000));
    // Opens the recording on its own to get the title the window should show for it.
    const auto titleOf = [](const QString &path) {
        RecordingFile rec(Prompts::installed());
        rec.openRecording(path);
        return rec.title;
    };
    ASSERT_TRUE(titleOf(pa).startsWith(QStringLiteral("SDRSharp ")));
    ASSERT_NE(titleOf(pa), titleOf(pb));
    ASSERT_NE(titleOf(pb), titleOf(pc));

    prompts.openAnswers.push_back({pa});
    ASSERT_TRUE(MainMenuBar::instance().choose(QStringLiteral("FileOpenIQFile")));
    w->queue().tick();
    ASSERT_TRUE(w->iqFeedTimer->isRunning());
    EXPECT_EQ(w->windowTitle(), titleOf(pa));

    // Two more chosen while it is decoded: both are opened to sort them.
    prompts.openAnswers.push_back({pc, pb});
    ASSERT_TRUE(MainMenuBar::instance().choose(QStringLiteral("FileOpenIQFile")));
    // The two files chosen later are sorted by start time, and opening them for that leaves the
    // title on the recording being fed.
    EXPECT_EQ(w->queue().queuedFiles(), (QStringList{pb, pc}));
    EXPECT_EQ(w->windowTitle(), titleOf(pa));

    ASSERT_TRUE(MainMenuBar::instance().choose(QStringLiteral("EditStopProcessingFile")));
    w->iqFeedTimer->onTimeout();
    ASSERT_FALSE(w->iqFeedTimer->isRunning());
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Merivane DGPS"));
    // After the stop, the next tick starts pb, the earliest queued, and the title names it.
    w->queue().tick();
    EXPECT_EQ(w->windowTitle(), titleOf(pb));
}

// File -> Quit while a recording decodes, two chosen with it wait behind it
// and the watched folder holds two new files (one watched, one not found
// yet): the question names them all; Cancel closes nothing and the decode,
// the queue and the watching go on; Quit then closes the windows.
TEST_F(MainWindowTest, QuitNamesTheRecordingsItWouldLeaveAndCancelKeepsThem)
{
    MainWindow *w = start();
    ASSERT_TRUE(w);
    // With the periodic check stopped, the folder is looked at only by the explicit
    // checkForNewFiles call.
    w->newFileCheckTimer->stop(); // the test looks into the folder itself

    const QString watched = QDir(tmp.path()).filePath(QStringLiteral("watched"));
    ASSERT_TRUE(QDir().mkpath(watched));
    // Sets the folder before the menu command, which starts watching it.
    appObject().iqMonitorDirectory = watched;
    ASSERT_TRUE(MainMenuBar::instance().choose(QStringLiteral("FileMonitorIQFileDirectory")));
    ASSERT_TRUE(w->watchFolder().watcher().checkingForNewFiles);
    put(watched + QStringLiteral("/dawn.wav"), QByteArray(100, 'x'));
    put(watched + QStringLiteral("/dusk.wav"), QByteArray(100, 'x'));
    // One check makes dawn.wav the current new file; dusk.wav is still new but not current.
    w->checkForNewFiles();
    ASSERT_EQ(QFileInfo(w->watchFolder().watcher().currentNewFile).fileName(), QStringLiteral("dawn.wav"));

    testrec::SdrSharpSpec a;
    a.rate = 1000;
    testrec::SdrSharpSpec b = a;
    b.startUnix += 3600;
    testrec::SdrSharpSpec c = a;
    c.startUnix += 7200;
    const QString pa = testrec::writeSdrSharp(tmp.path(), a, testrec::pattern(5 * 4000));
    const QString pb = testrec::writeSdrSharp(tmp.path(), b, testrec::pattern(5 * 4000));
    const QString pc = testrec::writeSdrSharp(tmp.path(), c, testrec::pattern(5 * 4000));
    // Chosen out of order; a has the earliest start, so the tick starts it and the timeout feeds
    // its first second.
    prompts.openAnswers.push_back({pc, pb, pa});
    ASSERT_TRUE(MainMenuBar::instance().choose(QStringLiteral("FileOpenIQFile")));
    w->queue().tick();
    w->iqFeedTimer->onTimeout();
    ASSERT_TRUE(w->iqFeedTimer->isRunning());

    prompts.answers.push_back(Prompts::Cancel);
    ASSERT_TRUE(MainMenuBar::instance().choose(QStringLiteral("FileQuit")));
    // 5 counts one recording being decoded, two queued and two new files in the watched folder.
    ASSERT_EQ(prompts.questions, QStringList{QStringLiteral("5 recordings have not been decoded. Quit anyway?")});
    const auto name = [](const QString &p) { return QFileInfo(p).fileName(); };
    EXPECT_EQ(prompts.explanations[0], QStringLiteral("Being decoded: ") + name(pa) + QStringLiteral("\nQueued: ")
                                           + name(pb) + QStringLiteral(", ") + name(pc)
                                           + QStringLiteral("\nNew in the watched folder: dawn.wav, dusk.wav"));
    QApplication::processEvents();
    EXPECT_EQ(MainWindow::existing(), w);
    EXPECT_TRUE(w->isVisible()) << "nothing closed";
    EXPECT_EQ(w->queue().queuedFiles(), (QStringList{pb, pc}));
    EXPECT_EQ(QFileInfo(w->watchFolder().watcher().currentNewFile).fileName(), QStringLiteral("dawn.wav"));
    // A second feed call after Cancel shows the decode carried on.
    w->iqFeedTimer->onTimeout();
    EXPECT_TRUE(w->iqFeedTimer->isRunning());
    EXPECT_EQ(probe->calls("feed_new_data_16_bits").size(), 2u) << "the decode goes on";

    prompts.answers.push_back(Prompts::Action);
    // QPointer turns null if Quit deletes the window, so the check below holds whether the window
    // was hidden or deleted.
    const QPointer<MainWindow> main(w);
    ASSERT_TRUE(MainMenuBar::instance().choose(QStringLiteral("FileQuit")));
    EXPECT_EQ(prompts.questions.size(), 2);
    EXPECT_TRUE(!main || !main->isVisible()) << "Quit closed the main window";
}

TEST_F(MainWindowTest, UnidWindowFromTheMenuOpensOnce)
{
    MainWindow *w = start();
    ASSERT_TRUE(w);
    // Choosing the command a second time gives back the same window instance rather than a new
    // one.
    ASSERT_TRUE(MainMenuBar::instance().choose(QStringLiteral("EditUNIDWIndow")));
    UnidLoggingsWindow *first = UnidLoggingsWindow::existing();
    ASSERT_TRUE(first);
    w->activateWindow();
    ASSERT_TRUE(MainMenuBar::instance().choose(QStringLiteral("EditUNIDWIndow")));
    EXPECT_EQ(UnidLoggingsWindow::existing(), first);
    // Closed here so it does not outlive the test.
    first->close();
}

// The open-file dialog of "Open Audio File..." runs its own event loop, in
// which the summary refresh timer keeps firing: a recording queued meanwhile (by the watched
// folder) must not start under the dialog, or the audio feed would start
// beside it once a file is chosen.
class DialogTickPrompts : public LoggedPrompts {
public:
    // Runs whileOpen inside the call, standing for events that fire while the dialog's own loop
    // runs, then returns the scripted file list.
    QStringList openFiles(const QString &title, const QString &filter, bool multiple, const QString &startAt) override
    {
        if (whileOpen)
            whileOpen();
        return LoggedPrompts::openFiles(title, filter, multiple, startAt);
    }
    std::function<void()> whileOpen;
};

TEST_F(MainWindowTest, NoQueuedRecordingStartsUnderTheAudioOpenDialog)
{
    // Installed before start() so the application uses it; the shared log path puts its messages
    // in the probe's log.
    DialogTickPrompts dialogPrompts;
    dialogPrompts.log = prompts.log;
    Prompts::install(&dialogPrompts);
    MainWindow *w = start();
    ASSERT_TRUE(w);
    // Stopped so the audio feed moves only when the test drives it.
    w->audioFeedTimer->stop();

    testrec::SdrSharpSpec spec;
    spec.rate = 1000;
    const QString iq = testrec::writeSdrSharp(tmp.path(), spec, testrec::pattern(5 * 4000));
    const QString audio = tmp.filePath(QStringLiteral("usb.raw"));
    put(audio, QByteArray(2 * 88200, '\1'));

    dialogPrompts.openAnswers.push_back({audio});
    // Queues the IQ recording and ticks the queue while the dialog is open, as the refresh timer
    // could.
    dialogPrompts.whileOpen = [w, iq] {
        w->queue().enqueue(iq);
        w->queue().tick();
    };
    // When it fires, clicks OK on any visible audio settings window, so the audio file is accepted
    // and the menu choice returns.
    QTimer::singleShot(0, [] {
        for (QWidget *top : QApplication::topLevelWidgets())
            if (auto dialog = qobject_cast<AudioFileSettingsWindow *>(top); dialog && dialog->isVisible())
                dialog->okButton->click();
    });
    ASSERT_TRUE(MainMenuBar::instance().choose(QStringLiteral("FileOpenAudioFile")));
    // Puts back the fixture's prompts, which TearDown uninstalls.
    Prompts::install(&prompts);

    // The audio feed runs while the IQ recording stays queued with no setDemodObjects call, so the
    // two feeds never overlap.
    EXPECT_TRUE(w->audioFeedTimer->running);
    EXPECT_FALSE(w->iqFeedTimer->isRunning()) << "two feeds at once";
    EXPECT_EQ(w->queue().queuedFiles(), QStringList{iq}) << "the recording waits for the audio file";
    EXPECT_TRUE(probe->calls("setDemodObjects").empty());
}

} // namespace
