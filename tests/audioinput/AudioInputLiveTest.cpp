// The whole live path with the real library: the ALSA test device (a FIFO-fed
// PCM defined for this process only) plays a receiver's USB audio made by
// dgpsgen with a station on 285 kHz (1500 Hz at a dial of 283.5 kHz); the
// Audio Input Configuration window, opened from the main window, starts the
// capture; the station's count rises in the main window's summary and the
// level bar moves.  With MDGPS_AUDIOINPUT_SHOT set to a file name, the window
// is also saved there as a PNG during the run.  Closing the window leaves the
// SDR Interface's network input listening.
#include "HeadlessMain.h"
#include "ProbeApp.h"
#include "FreePort.h"
#include "ScopedPrompts.h"
#include "alsa_test_device.h"

#include "app/MerivaneApplication.h"
#include "audioinput/AudioInputWindow.h"
#include "model/AppPaths.h"
#include "model/StationTable.h"
#include "summary/StationSummaryView.h"
#include "ui/MainMenuBar.h"
#include "ui/MenuCommands.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPixmap>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QUdpSocket>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <ctime>

namespace {

TEST(AudioInputLive, AStationInTheSoundInputCountsInTheMainWindow)
{
    testsupport::TempAppFolders folders;
    testsupport::ScopedPrompts<> prompts;
    AppPaths::setLibraryPath(QStringLiteral(BEACONCORE_LIB));
    BeaconCore::setLibraryPath(QStringLiteral(BEACONCORE_LIB));
    PreferencesRecord prefs = testsupport::quietPreferences();
    prefs.audioFileSettings.tunedFreq = 283.5;
    prefs.audioFileSettings.bandwidth = 3;
    prefs.zCountOffset = 24;
    folders.writeListing("285;100;201;201;201;Test Point;England;50.8;-1.1\r\n");
    folders.writePreferences(prefs);
    std::unique_ptr<AppObject> app = testsupport::startApp();
    MainWindow *main = MainWindow::existing();
    ASSERT_NE(main, nullptr);
    main->summaryRefreshTimer->stop();

    const int64_t start = int64_t(std::time(nullptr)) + 3;
    const QString file = folders.filePath(QStringLiteral("usb.raw"));
    QProcess gen;
    gen.start(QStringLiteral(DGPSGEN),
              {"--out", file, "--format", "audio", "--tuned", "283.5", "--seconds", "60", "--start",
               QString::number(start), "--gps-utc", "24", "--station", "285:100:201:20", "--seed", "5"});
    ASSERT_TRUE(gen.waitForFinished(60000));
    ASSERT_EQ(gen.exitCode(), 0) << gen.readAllStandardError().toStdString();
    const QByteArray bytes = testsupport::readFile(file);
    std::vector<int16_t> samples(std::size_t(bytes.size() / 2));
    std::memcpy(samples.data(), bytes.constData(), samples.size() * 2);

    appObject().session().defaultSoundInputDevice = QString::fromLatin1(testsupport::AlsaTestDevice::kName);
    MainMenuBar::instance().choose(QString::fromLatin1(MenuCommand::EditAudioInputDecoding));
    AudioInputWindow *w = AudioInputWindow::existing();
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(w->sourceComboBox->currentText(), QString::fromLatin1(testsupport::AlsaTestDevice::kName));

    w->startButton->click();
    QStringList rows;
    for (int i = 0; i < w->channelList->count(); ++i)
        rows << w->channelList->item(i)->text();
    EXPECT_EQ(rows, QStringList({"284", "285", "286"}));
    testsupport::AlsaTestDevice::instance().play(std::move(samples), start);

    QTRY_VERIFY_WITH_TIMEOUT(w->volumeBar->value() > 0, 5000);
    QTRY_VERIFY_WITH_TIMEOUT(main->stations()->getCount(0) > 0, 30000);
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

} // namespace

int main(int argc, char **argv)
{
    // Before anything reads the ALSA configuration.
    if (!testsupport::AlsaTestDevice::instance().install()) {
        std::fprintf(stderr, "cannot set up the ALSA test device\n");
        return 1;
    }
    return testsupport::runHeadless<MerivaneApplication>(argc, argv);
}
