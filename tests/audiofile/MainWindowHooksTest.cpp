// The main window's decode-file and audio-file items in a running
// application object (offscreen, probe library): the menu items reach their
// commands, auto-save writes the chosen file, "Clear All Counts" forgets it,
// and an audio file opened through the dialog starts the audio feed until a stop.
#include "ProbeApp.h"

#include "app/AppObject.h"
#include "engine/BeaconCore.h"
#include "model/AppPaths.h"
#include "model/AutoSave.h"
#include "model/PreferencesCodec.h"
#include "model/Prompts.h"
#include "recording/AudioFeedTimer.h"
#include "summary/AudioFileSettingsWindow.h"
#include "recording/IqFeedTimer.h"
#include "recording/RecordingQueue.h"
#include "summary/DecodeCommandsBinding.h"
#include "summary/MainWindow.h"
#include "ui/MainMenuBar.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

class MainWindowHooks : public ::testing::Test {
protected:
    // The probe, the scripted prompts, the listing and the preferences are all in place before the
    // application object starts, so that it finds them when it starts.
    void SetUp() override
    {
        ASSERT_TRUE(tmp.isValid());
        probe = testsupport::bindProbe(tmp);
        Prompts::install(&prompts);
        tmp.writeListing("300;100;10;20;21;Portsmouth;England;50.8;-1.1\r\n");
        tmp.writePreferences(testsupport::quietPreferences());

        app = std::make_unique<AppObject>();
        app->start();
        w = MainWindow::existing();
        ASSERT_TRUE(w);
        // With every timer stopped, nothing runs between the test's steps; the audio feed advances
        // only when a test calls onTimeout itself.
        w->summaryRefreshTimer->stop();
        w->queueTimer->stop();
        w->iqFeedTimer->stop();
        w->audioFeedTimer->stop(); // ticked by the test
        // Lets the events queued during start be handled before the test begins.
        QApplication::processEvents();
    }
    void TearDown() override
    {
        testsupport::stopApp(app);
        Prompts::install(nullptr);
    }

    void trigger(const char *item)
    {
        // The items belong to the main window, so it is made active first; an ASSERT inside this
        // helper returns only from the helper, and the test goes on.
        w->activateWindow();
        QApplication::setActiveWindow(w);
        ASSERT_TRUE(MainMenuBar::instance().choose(QString::fromLatin1(item))) << item;
    }

    testsupport::TempAppFolders tmp;
    std::unique_ptr<probe::ProbeSession> probe;
    ScriptedPrompts prompts;
    std::unique_ptr<AppObject> app;
    MainWindow *w = nullptr;
};

TEST_F(MainWindowHooks, DecodeFileItemsAndAutoSave)
{
    const QString file = tmp.filePath(QStringLiteral("log.dec"));
    // Consumed by the save dialog that the item opens.
    prompts.saveAnswers.push_back(file);
    trigger("FileSaveDecodes");
    EXPECT_EQ(w->autoSaveDecodesFile, file);
    // Removed so that the existence check below proves the auto-save wrote the file, not the save
    // just made.
    QFile::remove(file);

    appObject().autoSave = true;
    appObject().context().autoSave.tryToAutoSave();
    ASSERT_TRUE(QFile::exists(file)) << "auto-save writes the chosen file";

    // A nonzero count and one unid give "Clear All Counts" something to reset.
    appObject().session().summary().lastCount[0] = 9;
    appObject().session().unids.append(std::make_shared<UnidClass>());
    trigger("EditClearCounts");
    EXPECT_EQ(w->autoSaveDecodesFile, QString());
    EXPECT_EQ(appObject().session().summary().lastCount[0], 0);
    EXPECT_TRUE(appObject().session().unids.isEmpty());

    // Loading the same file makes it the auto-save file again and sets the decodes directory to
    // its native-separator form.
    prompts.openAnswers.push_back({file});
    trigger("FileLoadDecodes");
    EXPECT_EQ(w->autoSaveDecodesFile, file);
    EXPECT_EQ(appObject().decodesDirectory, QDir::toNativeSeparators(file));
}

TEST_F(MainWindowHooks, OpenAudioFileStartsTheAudioFeedAndAStopLeavesTheStreamOpen)
{
    const QString file = tmp.filePath(QStringLiteral("usb.raw"));
    // At 88200 bytes a second, as these tests use, 2 * 88200 + 10 bytes make (176400 + 10) / 88200
    // = 2 whole seconds; the ten extra bytes do not count.
    testsupport::writeFile(file, QByteArray(2 * 88200 + 10, '\1'));
    prompts.openAnswers.push_back({file});
    // Answer the modal dialog once it shows.
    QTimer::singleShot(0, [] {
        for (QWidget *top : QApplication::topLevelWidgets())
            if (auto dialog = qobject_cast<AudioFileSettingsWindow *>(top); dialog && dialog->isVisible()) {
                dialog->frequencyKHzField->setText(QStringLiteral("300"));
                dialog->bandwidthKHzField->setText(QStringLiteral("1"));
                dialog->okButton->click();
            }
    });
    trigger("FileOpenAudioFile");

    // Two calls per channel, as OpenAudio shows, for the two channels 300 and 301 of a 1 kHz band
    // tuned to 300.
    EXPECT_EQ(probe->calls("set_up_audio_demod").size(), 4u);
    EXPECT_TRUE(w->audioFeedTimer->running);
    EXPECT_TRUE(w->queue().audioFeedRunning());
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Merivane DGPS usb.raw"));
    EXPECT_EQ(w->queue().fileLengthSeconds(), 2);
    w->activateWindow();
    QApplication::setActiveWindow(w);
    MainMenuBar::instance().refresh();
    // While the feed runs, the open item is disabled; refresh re-evaluates each item with the main
    // window active.
    EXPECT_FALSE(MainMenuBar::instance().item(QStringLiteral("FileOpenAudioFile"))->isEnabled());

    w->audioFeedTimer->onTimeout();
    // One tick moves the feed one second into the file.
    EXPECT_EQ(w->queue().secondsIntoFile(), 1);
    trigger("EditStopProcessingFile");
    EXPECT_FALSE(w->audioFeedTimer->running);
    EXPECT_FALSE(w->queue().audioFeedRunning());
    ASSERT_TRUE(w->decodeCommands().audioStream);
    EXPECT_TRUE(w->decodeCommands().audioStream->isOpen());
    // A tick after the stop must not feed the library: process_audio_demod keeps the single call
    // from the first tick.
    w->audioFeedTimer->onTimeout();
    EXPECT_EQ(probe->calls("process_audio_demod").size(), 1u);
}

// The progress of a new audio file shows at once, not the last figures of
// the file before it; a file of whole seconds and a header's bytes ends at
// its own length.
TEST_F(MainWindowHooks, ANewAudioFileShowsItsOwnProgressAtOnce)
{
    // Each call queues its own file answer and its own dialog answer, so the two opens below do
    // not share state.
    const auto open = [&](const QString &name, qint64 bytes, int minute) {
        const QString file = tmp.filePath(name);
        testsupport::writeFile(file, QByteArray(bytes, '\1'));
        prompts.openAnswers.push_back({file});
        QTimer::singleShot(0, [minute] {
            for (QWidget *top : QApplication::topLevelWidgets())
                if (auto dialog = qobject_cast<AudioFileSettingsWindow *>(top); dialog && dialog->isVisible()) {
                    dialog->minuteField->setText(QString::number(minute));
                    dialog->secondField->setText(QStringLiteral("0"));
                    dialog->frequencyKHzField->setText(QStringLiteral("300"));
                    dialog->bandwidthKHzField->setText(QStringLiteral("1"));
                    dialog->okButton->click();
                }
        });
        trigger("FileOpenAudioFile");
    };

    // The 44 header bytes do not add a second: the expected length stays 2.
    open(QStringLiteral("first.wav"), 2 * 88200 + 44, 7); // two seconds behind a WAVE header
    // At most four ticks, stopping as soon as the feed ends.
    for (int tick = 0; tick < 4 && w->audioFeedTimer->running; ++tick)
        w->audioFeedTimer->onTimeout();
    EXPECT_FALSE(w->audioFeedTimer->running);
    // Refreshes the labels from the queue before they are read.
    w->queue().tick();
    EXPECT_EQ(w->secondsIntoFileLabel->text(), QStringLiteral("2 of 2 seconds"));
    const QString firstTime = w->currentTimestampLabel->text();

    open(QStringLiteral("second.wav"), 5 * 88200 + 44, 12);
    EXPECT_TRUE(w->secondsIntoFileLabel->isVisibleTo(w));
    // Checked right after the open, without a tick, so a leftover "2 of 2 seconds" would fail
    // here.
    EXPECT_EQ(w->secondsIntoFileLabel->text(), QStringLiteral("0 of 5 seconds"));
    EXPECT_EQ(w->currentTimestampLabel->text(), RecordingQueue::timeText(w->queue().startTimestamp()));
    EXPECT_NE(w->currentTimestampLabel->text(), firstTime);
}

} // namespace
