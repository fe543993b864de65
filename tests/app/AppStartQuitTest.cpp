#include "AppFixture.h"
#include "FileSizeLimit.h"
#include "preferences/GoldenPrefsEncoder.h"

#include "app/AppObject.h"
#include "app/ProcessActivity.h"
#include "app/Version.h"
#include "model/AudioFileSettingsClass.h"
#include "model/AutoSave.h"
#include "model/DefaultPorts.h"
#include "model/PreferencesCodec.h"
#include "model/Session.h"
#include "model/StationTable.h"
#include "summary/MainWindow.h"

#include <QCloseEvent>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QStringList>
#include <QTimer>
#include <QtEndian>

#include <cerrno>
#include <cstring>

namespace {

using testsupport::FileSizeLimit;

std::vector<std::string> firstLines(const probe::ProbeSession &p, std::size_t n)
{
    std::vector<std::string> lines = p.lines();
    if (lines.size() > n)
        lines.resize(n);
    return lines;
}

// A window that stores a setting when it closes, as the settings windows do.
class StoringWindow : public QWidget {
protected:
    void closeEvent(QCloseEvent *event) override
    {
        appObject().ourLat = 12.5;
        appObject().mapWidth = 777;
        event->accept();
    }
};

} // namespace

TEST_F(AppRun, StartsWithoutAFileAndWritesTheDefaultsAtQuit)
{
    const double before = AudioFileSettingsClass::nowLocalSecondsSince1904();
    start();
    const std::vector<std::string> expected = {"set_max_zcount_error(15)", "set_zcount_offset(24)",
                                               "set_decodeAllMsgTypes(0)", "set_decodeSteps(0,0,1,1)"};
    EXPECT_EQ(firstLines(*probe, 4), expected);

    ASSERT_NE(MainWindow::existing(), nullptr);
    EXPECT_TRUE(MainWindow::existing()->isVisible());
    EXPECT_EQ(MainWindow::existing()->windowTitle(), QStringLiteral("Merivane DGPS"));
    EXPECT_EQ(QCoreApplication::applicationVersion(), QStringLiteral(MDGPS_VERSION_TEXT));
    EXPECT_EQ(appObject().ourLat, 40.0);
    EXPECT_EQ(appObject().sdrDxPort, DefaultPorts::kSdrDxTuning);
    EXPECT_EQ(appObject().fileWaitTime, 0);
    EXPECT_EQ(appObject().searchStep, 1);
    EXPECT_GE(appObject().audioFileSettings.startTimesecs, before);
    EXPECT_LE(appObject().audioFileSettings.startTimesecs, before + 5);
    ASSERT_TRUE(appObject().sleepDisableHandle);
    EXPECT_EQ(appObject().sleepDisableHandle->options(), 0xFFFFFFu);
    EXPECT_EQ(appObject().sleepDisableHandle->reason(), QStringLiteral("Sync running"));

    quit();
    const QByteArray written = get(configPrefs());
    EXPECT_EQ(written.size(), 40571);
    EXPECT_EQ(written, golden::encode(golden::startupDefaults()));
    EXPECT_TRUE(prompts.messages.isEmpty()) << prompts.messages.join(QLatin1Char('\n')).toStdString();
    EXPECT_FALSE(QFile::exists(besidePrefs()));
}

// The station table is the run's: it is there before any window, handed to
// the library once, and stays when the main window goes.
TEST_F(AppRun, TheStationTableIsBuiltAtStartAndOutlivesTheMainWindow)
{
    put(tmp.filePath(QStringLiteral("app/dgps_station_list.txt")),
        "452;705;705;290;100;55.55;8.833;Blavandshulk;Kingdom of Denmark\n");
    start();
    EXPECT_EQ(prompts.messages, QStringList{QStringLiteral("loaded custom station list with 1 entries.")});
    StationTable *table = appObject().session().stations();
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->numStations(), 1);
    EXPECT_EQ(probe->calls("set_station_list").size(), 1u);

    MainWindow *main = MainWindow::existing();
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(main->stations(), table);
    delete main;
    ASSERT_EQ(MainWindow::existing(), nullptr);
    EXPECT_EQ(appObject().session().stations(), table);
    EXPECT_EQ(appObject().session().stations()->getCity(0), QByteArray("Blavandshulk"));
}

// The application object started again in the same process, over another application
// folder, builds its table from that folder's shipped listing, not from the one the first
// start read.
TEST_F(AppRun, AStartAfterAnotherInTheSameProcessReadsTheListingOfItsOwnFolder)
{
    const auto cities = [] {
        QStringList names;
        const StationTable &table = *appObject().session().stations();
        for (int64_t i = 0; i < table.numStations(); ++i)
            names << QString::fromLatin1(table.getCity(i));
        return names;
    };
    tmp.writeListing("290;100;452;705;705;Blavandshulk;Kingdom of Denmark;55.55;8.833\r\n");
    start();
    EXPECT_EQ(cities(), QStringList{QStringLiteral("Blavandshulk")});
    quit();

    testsupport::TempAppFolders other;
    ASSERT_TRUE(other.isValid());
    other.writeListing("295;200;939;326;326;Partridge Island;Canada;45.2333;-66.5\r\n"
                       "300;100;450;750;750;Testbeacon Three;Testland;50.0;10.0\r\n");
    start();
    EXPECT_EQ(cities(), QStringList({QStringLiteral("Partridge Island"), QStringLiteral("Testbeacon Three")}));
    quit();
}

// Windows ask for an auto-save through their context; the main window's
// decodes answer while it is open, and nothing answers once it is gone.
TEST_F(AppRun, AnAutoSaveAskedThroughTheContextReachesTheMainWindowWhileItIsOpen)
{
    start();
    MainWindow *main = MainWindow::existing();
    ASSERT_NE(main, nullptr);
    int tried = 0;
    QObject::connect(main, &MainWindow::autoSaveTried, [&tried] { ++tried; });
    AppContext ctx = appObject().context();
    EXPECT_TRUE(ctx.autoSave.provided());
    ctx.autoSave.tryToAutoSave();
    EXPECT_EQ(tried, 1);

    delete main;
    EXPECT_FALSE(ctx.autoSave.provided());
    ctx.autoSave.tryToAutoSave(); // nothing to reach, and no harm
    EXPECT_EQ(tried, 1);
}

TEST_F(AppRun, AnAllZeroFileStartsWithTheClamps)
{
    put(configPrefs(), QByteArray(40562, '\0'));
    start();
    const std::vector<std::string> expected = {"set_max_zcount_error(0)", "set_zcount_offset(0)",
                                               "set_decodeAllMsgTypes(0)", "set_decodeSteps(0,0,1,1)"};
    EXPECT_EQ(firstLines(*probe, 4), expected);
    EXPECT_EQ(appObject().minimumCountsToDisplay, 1);
    EXPECT_EQ(appObject().sdrDxPort, DefaultPorts::kSdrDxTuning);
    EXPECT_EQ(appObject().stepSize, 1);
    EXPECT_EQ(appObject().searchStep, 1);
    EXPECT_EQ(appObject().fileWaitTime, 3);
    EXPECT_EQ(appObject().sdrIpAddress, QStringLiteral("127.0.0.1"));
    EXPECT_EQ(appObject().sdrPort, DefaultPorts::kReceiver);
    EXPECT_EQ(appObject().ourLat, 0.0);
    EXPECT_EQ(appObject().audioFileSettings.tunedFreq, 0.0);
}

TEST_F(AppRun, DamagedFilesStartNormally)
{
    QByteArray hugeCount = golden::encode(golden::startupDefaults());
    qToBigEndian<quint32>(0xFFFFFFFF, hugeCount.data() + 556); // ignore-list count
    const struct {
        const char *what;
        QByteArray bytes;
    } cases[] = {
        {"empty", QByteArray()},
        {"cut inside the header", QByteArray(123, '\0')},
        {"cut inside the fields", golden::encode(golden::startupDefaults()).left(450)},
        {"ignore-list count 0xFFFFFFFF", hugeCount},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        put(configPrefs(), c.bytes);
        probe->clearLog();
        start();
        EXPECT_TRUE(prompts.messages.isEmpty()) << prompts.messages.join(QLatin1Char('\n')).toStdString();
        EXPECT_NE(MainWindow::existing(), nullptr);
        EXPECT_EQ(probe->calls("set_decodeSteps").size(), 1u);
        EXPECT_EQ(appObject().sdrPort, DefaultPorts::kReceiver);
        quit();
        EXPECT_GE(get(configPrefs()).size(), 40562);
    }
}

TEST_F(AppRun, StepPlanReachesTheLibraryWithAStepOfAtLeastOne)
{
    PreferencesRecord r = golden::startupDefaults();
    r.minusFreq = -20;
    r.plusFreq = 30;
    r.stepSize = -5; // stored as 4294967291
    r.searchStep = 4;
    put(configPrefs(), golden::encode(r));
    start();
    EXPECT_EQ(probe->calls("set_decodeSteps"), std::vector<std::string>{"set_decodeSteps(-20,30,1,1)"});
    EXPECT_EQ(appObject().stepSize, 1);
    EXPECT_EQ(appObject().searchStep, 1);
    appObject().searchStep = 3;
    quit();
    PreferencesRecord back;
    PreferencesCodec::read(get(configPrefs()), back);
    EXPECT_EQ(back.searchStep, 3); // whatever it is at quit
    EXPECT_EQ(back.stepSize, 1);
}

TEST_F(AppRun, TheFileBesideTheApplicationIsReadAndOnlyTheConfiguredOneWritten)
{
    PreferencesRecord beside = golden::startupDefaults(), configured = golden::startupDefaults();
    beside.maxZCountError = 7;
    configured.maxZCountError = 9;
    put(besidePrefs(), golden::encode(beside));
    put(configPrefs(), golden::encode(configured));
    start();
    EXPECT_EQ(firstLines(*probe, 1), std::vector<std::string>{"set_max_zcount_error(7)"});
    quit();
    EXPECT_EQ(get(besidePrefs()), golden::encode(beside));
    PreferencesRecord back;
    PreferencesCodec::read(get(configPrefs()), back);
    EXPECT_EQ(back.maxZCountError, 7);
}

TEST_F(AppRun, WindowsStoreTheirSettingsBeforeTheFileIsWritten)
{
    start();
    auto w = new StoringWindow;
    w->setAttribute(Qt::WA_DeleteOnClose);
    w->show();
    quit();
    PreferencesRecord back;
    PreferencesCodec::read(get(configPrefs()), back);
    EXPECT_EQ(back.ourLat, 12.5);
    EXPECT_EQ(back.mapWidth, 777);
    EXPECT_EQ(back.mapHeight, 0);
}

// The window manager offers to close the main window (title bar, Alt+F4)
// even though it has no close button.  With another window open, such a
// close must not leave that window alone with a program that can do nothing:
// it quits, as the Quit item does, and the settings reach the file.
TEST_F(AppRun, ClosingTheMainWindowQuitsEvenWithAnotherWindowOpen)
{
    start();
    MainWindow *main = MainWindow::existing();
    ASSERT_TRUE(main);
    main->summaryRefreshTimer->stop();
    main->queueTimer->stop();
    main->iqFeedTimer->stop();
    auto other = new StoringWindow; // stands for UNID Stations or the map: it stores settings at close
    other->setAttribute(Qt::WA_DeleteOnClose);
    other->show();
    QApplication::processEvents();

    bool timedOut = false;
    QTimer::singleShot(0, main, [main] { main->close(); }); // what the window manager's close does
    // Only a hang's guard: a closed main window ends the loop at once, a stuck one in a minute.
    QTimer::singleShot(60000, qApp, [&timedOut] {
        timedOut = true;
        QCoreApplication::exit(1);
    });
    const int rc = QApplication::exec();
    EXPECT_FALSE(timedOut) << "the event loop went on after the main window was closed";
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(visibleWindows(), 0);

    quit(); // what main() does once the loop has ended
    EXPECT_EQ(MainWindow::existing(), nullptr);
    PreferencesRecord back;
    PreferencesCodec::read(get(configPrefs()), back);
    EXPECT_EQ(back.ourLat, 12.5);
    EXPECT_EQ(back.mapWidth, 777);
}

TEST_F(AppRun, AFailedWriteAtQuitIsToldAsAMessageAndKeepsThePreviousFile)
{
    PreferencesRecord previous = golden::startupDefaults();
    previous.ourLon = 11.25;
    const QByteArray previousBytes = golden::encode(previous);
    put(configPrefs(), previousBytes);
    start();
    appObject().ourLon = -3.0;
    {
        FileSizeLimit limit(4096); // the new file cannot grow to its size
        quit();
    }
    ASSERT_EQ(prompts.messages.size(), 1);
    const QString text = prompts.messages[0];
    EXPECT_FALSE(text.startsWith(QStringLiteral("Exception "))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("PreferencesFileError"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QDir::toNativeSeparators(configPrefs()))) << text.toStdString();
    EXPECT_TRUE(text.contains(QString::fromLocal8Bit(std::strerror(EFBIG)))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("already there was kept"))) << text.toStdString();
    EXPECT_EQ(get(configPrefs()), previousBytes);
}

TEST_F(AppRun, AFolderInThePlaceOfTheFileAtQuitIsToldAsAMessage)
{
    start();
    QDir().mkpath(configPrefs()); // made while the program runs
    quit();
    ASSERT_EQ(prompts.messages.size(), 1);
    const QString text = prompts.messages[0];
    EXPECT_FALSE(text.startsWith(QStringLiteral("Exception "))) << text.toStdString();
    EXPECT_TRUE(text.contains(QDir::toNativeSeparators(configPrefs()))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("No settings file was written"))) << text.toStdString();
    EXPECT_TRUE(QFileInfo(configPrefs()).isDir());
}

TEST_F(AppRun, AnUnreadableFileIsReportedAndTheProgramStillOpens)
{
    QDir().mkpath(configPrefs()); // a folder where the file should be
    start();
    ASSERT_EQ(prompts.messages.size(), 1);
    EXPECT_TRUE(prompts.messages[0].startsWith(QStringLiteral("Exception "))) << prompts.messages[0].toStdString();
    EXPECT_TRUE(probe->calls("set_max_zcount_error").empty());
    EXPECT_NE(MainWindow::existing(), nullptr);
    EXPECT_EQ(appObject().searchStep, 0); // the opening ended before it was set
}

TEST_F(AppRun, AMissingLibraryIsReportedAndTheProgramGoesOn)
{
    BeaconCore::setLibraryPath(tmp.filePath(QStringLiteral("no/such/libbeaconcore.so")));
    start();
    ASSERT_EQ(prompts.messages.size(), 2); // the opening's calls, then the station table's
    for (const QString &m : prompts.messages) {
        EXPECT_TRUE(m.startsWith(QStringLiteral("Exception 0  "))) << m.toStdString();
        EXPECT_TRUE(m.contains(QStringLiteral("  FunctionNotFoundException\n\n"))) << m.toStdString();
    }
    EXPECT_TRUE(prompts.messages[0].contains(QStringLiteral("set_max_zcount_error")));
    EXPECT_TRUE(prompts.messages[1].contains(QStringLiteral("set_decodeSteps")));
    EXPECT_NE(MainWindow::existing(), nullptr);
    EXPECT_EQ(appObject().ourLat, 40.0); // the settings were read before the call failed
}
