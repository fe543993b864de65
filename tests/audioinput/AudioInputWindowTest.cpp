// The Audio Input Configuration window in a running application object
// (offscreen, probe library): opened from the main window's "Audio Input
// Decoding", its controls as the user sees them through Start, Stop, the
// overrun poll and closing, and a new opening after a close.
#include "ProbeApp.h"
#include "Press.h"
#include "ScopedPrompts.h"
#include "WaitFor.h"

#include "audioinput/AudioInputController.h"
#include "audioinput/AudioInputWindow.h"
#include "ui/MainMenuBar.h"
#include "ui/MenuCommands.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolTip>

#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <cstring>

namespace {

// Collects the text of every item, top to bottom; an empty list gives an empty QStringList. The
// tests compare the status rows through it.
QStringList listRows(const QListWidget *list)
{
    QStringList rows;
    for (int i = 0; i < list->count(); ++i)
        rows << list->item(i)->text();
    return rows;
}

// What the window shows, for a wait that gave up: its rows, its buttons, the level and the
// overrun label.
std::string shownBy(const AudioInputWindow *w)
{
    // Builds one line for a failure message: the rows joined with '|', then the state of Start,
    // Stop, the level bar and the overrun label.
    return "rows: " + listRows(w->channelList).join('|').toStdString() + "; Start "
           + (w->startButton->isEnabled() ? "enabled" : "disabled") + ", Stop "
           + (w->stopButton->isEnabled() ? "enabled" : "disabled") + "; level " + std::to_string(w->volumeBar->value())
           + ", overrun label " + (w->overrunLabel->isVisible() ? "shown" : "hidden");
}

// Each test gets its own temporary folders, prompt capture, probe session and running application.
// Members declared later are destroyed first, but TearDown already stops the application before
// that.
class AudioInputWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The probe is bound to the temporary folders first, and the preferences and listing are
        // written there before startApp runs.
        probe = testsupport::bindProbe(folders);
        PreferencesRecord prefs = testsupport::quietPreferences();
        // The tuned frequency 283.5 and bandwidth 3 reappear in the window's fields. The minus,
        // plus, step and search values -2, 2, 1, 1 are what set_sound_input_decodeSteps receives
        // when the window closes.
        prefs.audioFileSettings.tunedFreq = 283.5;
        prefs.audioFileSettings.bandwidth = 3;
        prefs.minusFreq = -2;
        prefs.plusFreq = 2;
        prefs.stepSize = 1;
        prefs.searchStep = 1;
        // A single station listing entry, ending in CR LF.
        folders.writeListing("285;100;201;201;201;Test Point;England;50.8;-1.1\r\n");
        folders.writePreferences(prefs);
        app = testsupport::startApp();
        ASSERT_NE(MainWindow::existing(), nullptr);
        // Stops the main window's summary refresh timer so it cannot fire during the tests' event
        // processing and waits.
        MainWindow::existing()->summaryRefreshTimer->stop();
    }
    void TearDown() override
    {
        // Closes a window a test left open, for instance after a failed ASSERT, so its closing
        // steps run while the application still exists.
        if (AudioInputWindow *w = AudioInputWindow::existing())
            w->close();
        // Runs pending events, then deletes the objects scheduled with deleteLater, so the closed
        // window is gone before stopApp.
        QApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        testsupport::stopApp(app);
    }

    // Scripts one sound input device. BuildSoundDeviceList is always set to 1, overriding any
    // entry in results; the other entries add return values for other calls. Calling this again
    // mid-test replaces the script, as the level test does.
    void scriptOneInput(std::map<std::string, std::vector<int64_t>> results = {})
    {
        uint32_t info[6] = {0, 1, 0, 0, 0, 0};
        // sizeof includes the terminating NUL, so the hex form of the name carries its terminator.
        const char name[] = "mdgps_test";
        results["BuildSoundDeviceList"] = {1};
        probe->setScript(results, {{"GetSoundDeviceInfo[0]", {probe::hex(info, sizeof info)}},
                                   {"GetSoundDeviceInfo[1]", {probe::hex(name, sizeof name)}}});
    }

    // The main window in front, as when the user picks the item from its menu.
    AudioInputWindow *openFromMenu()
    {
        // Activating the main window and processing events puts it in front before the menu bar is
        // refreshed.
        MainWindow::existing()->activateWindow();
        QApplication::processEvents();
        MainMenuBar &bar = MainMenuBar::instance();
        // The refresh comes before the item's enabled state is read. A disabled item gives
        // nullptr, so the caller's ASSERT fails visibly instead of choose having no effect.
        bar.refresh();
        if (!bar.item(QString::fromLatin1(MenuCommand::EditAudioInputDecoding))->isEnabled())
            return nullptr;
        bar.choose(QString::fromLatin1(MenuCommand::EditAudioInputDecoding));
        // The window is found afterwards through existing(), which is nullptr if choosing did not
        // open it.
        return AudioInputWindow::existing();
    }

    testsupport::TempAppFolders folders;
    // Captures the messages the application would show; the missing-library test reads them
    // through prompts.prompts.messages.
    testsupport::ScopedPrompts<> prompts;
    std::unique_ptr<probe::ProbeSession> probe;
    std::unique_ptr<AppObject> app;
};

TEST_F(AudioInputWindowTest, StartListsTheChannelsStopReportsClosingHandsBackTheSteps)
{
    scriptOneInput();
    // Clearing after scripting means the counts below cover only the calls made while opening.
    probe->clearLog();
    AudioInputWindow *w = openFromMenu();
    ASSERT_NE(w, nullptr) << "Audio Input Decoding is enabled and opens the window";
    EXPECT_EQ(w->windowTitle(), "Audio Input Configuration");
    EXPECT_EQ(w->sourceComboBox->count(), 1);
    EXPECT_EQ(w->sourceComboBox->currentText(), "mdgps_test");
    EXPECT_EQ(w->tunedFreqField->text(), "283.5");
    EXPECT_EQ(w->bandwidthField->text(), "3");
    EXPECT_EQ(w->useSdrDxCheckBox->text(), "Use SrdDx");
    EXPECT_FALSE(w->stopButton->isEnabled());
    EXPECT_TRUE(w->overrunLabel->font().bold());
    EXPECT_TRUE(w->overrunLabel->isHidden());
    EXPECT_EQ(w->volumeBar->maximum(), 32768);
    EXPECT_EQ(probe->calls("CreateDgpsBackgroundThread").size(), 1u);
    // Opening sets the sound input steps to 0,0,1,1, not the preferences' -2,2,1,1; closing hands
    // those back, as checked below.
    EXPECT_EQ(probe->calls("set_sound_input_decodeSteps"),
              std::vector<std::string>{"set_sound_input_decodeSteps(0,0,1,1)"});
    EXPECT_TRUE(probe->calls("set_decodeSteps").empty()) << "the I/Q decoders keep the user's plan";

    probe->clearLog();
    ASSERT_TRUE(w->startButton->isEnabled());
    w->startButton->click();
    EXPECT_EQ(listRows(w->channelList), QStringList({"284", "285", "286"}));
    // The exact order of calls at Start: the demodulators are cleared, six are set up, and
    // StopSoundInput comes before the non-waiting start.
    EXPECT_EQ(probe->names(),
              (std::vector<std::string>{"clear_audio_demods", "set_up_audio_demod", "set_up_audio_demod",
                                        "set_up_audio_demod", "set_up_audio_demod", "set_up_audio_demod",
                                        "set_up_audio_demod", "StopSoundInput", "sound_input_start_nowait"}));
    EXPECT_EQ(probe->calls("sound_input_start_nowait"), std::vector<std::string>{"sound_input_start_nowait(0,3000)"});
    EXPECT_FALSE(w->startButton->isEnabled());
    EXPECT_TRUE(w->stopButton->isEnabled());
    EXPECT_FALSE(w->tunedFreqField->isEnabled());
    EXPECT_FALSE(w->sourceComboBox->isEnabled());
    // Reset stays usable while capturing, unlike the frequency field and the source box.
    EXPECT_TRUE(w->resetButton->isEnabled());

    ASSERT_TRUE(w->stopButton->isEnabled());
    w->stopButton->click();
    EXPECT_EQ(listRows(w->channelList).last(), "stop stream 0");
    EXPECT_TRUE(w->startButton->isEnabled());
    EXPECT_TRUE(w->bandwidthField->isEnabled());

    probe->clearLog();
    // close schedules deletion, and sending the deferred deletes carries it out; a null existing()
    // then shows the window was deleted, not just hidden.
    w->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(AudioInputWindow::existing(), nullptr);
    // Closing stops the input, quits the background thread, and only then restores the preference
    // steps -2,2,1,1.
    EXPECT_EQ(probe->lines(),
              (std::vector<std::string>{"StopSoundInput()", "QuitDgpsStuff()", "set_sound_input_decodeSteps(-2,2,1,1)"}));

    // A new opening lists the devices and starts the thread again.
    probe->clearLog();
    w = openFromMenu();
    ASSERT_NE(w, nullptr);
    // The second opening builds the device list and creates the thread once each.
    EXPECT_EQ(probe->calls("BuildSoundDeviceList").size(), 1u);
    EXPECT_EQ(probe->calls("CreateDgpsBackgroundThread").size(), 1u);
    EXPECT_EQ(w->tunedFreqField->text(), "283.5");
}

TEST_F(AudioInputWindowTest, TheLevelBarAndOverrunLabelFollowTheLibrary)
{
    // The volume call returns 12000 and the backlog check returns 3; a nonzero backlog is expected
    // to show the overrun label.
    scriptOneInput({{"GetCurrentInputVolume", {12000}}, {"check_not_done_processing_audio", {3}}});
    AudioInputWindow *w = openFromMenu();
    ASSERT_NE(w, nullptr);
    // isVisible can only turn true once the window is shown. The first test checked isHidden,
    // which does not need that.
    w->show();
    // waitFor polls the condition until it holds or gives up; on failure the message adds what the
    // window shows and how many backlog polls ran.
    ASSERT_TRUE(testsupport::waitFor([w] { return w->overrunLabel->isVisible(); }))
        << shownBy(w) << "; polls of the backlog: " << probe->calls("check_not_done_processing_audio").size();
    EXPECT_EQ(w->volumeBar->value(), 12000);
    EXPECT_EQ(w->overrunLabel->palette().color(QPalette::WindowText), QColor(255, 8, 15));

    // Rescripting with volume 0 and backlog 0 should hide the label on a later poll and drop the
    // bar to 0.
    scriptOneInput({{"GetCurrentInputVolume", {0}}, {"check_not_done_processing_audio", {0}}});
    ASSERT_TRUE(testsupport::waitFor([w] { return !w->overrunLabel->isVisible(); }))
        << shownBy(w)
        << "; polls of the backlog since the backlog went: " << probe->calls("check_not_done_processing_audio").size();
    EXPECT_EQ(w->volumeBar->value(), 0);
}

TEST_F(AudioInputWindowTest, AMissingLibraryFunctionAtOpeningLeavesAnEmptyWindow)
{
    // A library without any sound input: every call fails to resolve.
    BeaconCore::setLibraryPath(folders.filePath(QStringLiteral("missing.so")));
    // Opens through showWindow with the application's context instead of through the menu.
    AudioInputWindow *w = AudioInputWindow::showWindow(appObject().context());
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->sourceComboBox->count(), 0);
    EXPECT_EQ(w->tunedFreqField->text(), "283.5") << "the steps before the failure were done";
    EXPECT_FALSE(prompts.prompts.messages.isEmpty()) << "the error is reported";
    // The first failing poll reports and ends the polling; then a quiet window.
    const QTimer *poll = w->controller().findChild<QTimer *>(QStringLiteral("pollTimer"));
    ASSERT_NE(poll, nullptr);
    ASSERT_TRUE(testsupport::waitFor([poll] { return !poll->isActive(); }))
        << "the poll goes on every " << poll->interval()
        << " ms after these messages: " << prompts.prompts.messages.join('|').toStdString();
    // With the timer stopped no later poll can run: what is pending is all.
    const qsizetype reported = prompts.prompts.messages.size();
    QCoreApplication::processEvents();
    EXPECT_FALSE(poll->isActive());
    EXPECT_EQ(prompts.prompts.messages.size(), reported) << "the failing poll is reported once, not every 100 ms";
    prompts.prompts.messages.clear();
    w->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(AudioInputWindow::existing(), nullptr) << "closing is never refused";
    // Restores the probe library path so later tests in the same process load it again.
    BeaconCore::setLibraryPath(QStringLiteral(BEACONCORE_PROBE_PATH));
}

// A paint device that keeps the texts drawn on it, in the order they were drawn: what a
// widget shows, read from its painting.
class DrawnTexts : public QPaintDevice {
public:
    // Takes the widget's size and logical DPI, so text painted here is laid out as it would be on
    // the widget.
    explicit DrawnTexts(const QWidget *like) : m_size(like->size()), m_dpiX(like->logicalDpiX()), m_dpiY(like->logicalDpiY())
    {}
    // Every painter on this device uses the one engine; it is mutable because paintEngine is
    // const.
    QPaintEngine *paintEngine() const override { return &m_engine; }
    const QStringList &texts() const { return m_engine.texts; }

protected:
    // Reports the widget's size and DPI, a fixed depth of 32, INT_MAX colors and a pixel ratio of
    // 1; every other metric is 0.
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmWidth:
            return m_size.width();
        case PdmHeight:
            return m_size.height();
        case PdmDpiX:
        case PdmPhysicalDpiX:
            return m_dpiX;
        case PdmDpiY:
        case PdmPhysicalDpiY:
            return m_dpiY;
        case PdmDepth:
            return 32;
        case PdmNumColors:
            return INT_MAX;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            // The scaled ratio is the ratio times devicePixelRatioFScale; with a ratio of 1 that
            // is the scale itself.
            return int(QPaintDevice::devicePixelRatioFScale());
        default:
            return 0;
        }
    }

private:
    // Claims every feature, so QPainter hands all drawing to it without emulation. Pixmaps, paths
    // and state changes are dropped; only text is kept.
    struct Engine : QPaintEngine {
        Engine() : QPaintEngine(QPaintEngine::AllFeatures) {}
        bool begin(QPaintDevice *) override { return true; }
        bool end() override { return true; }
        void updateState(const QPaintEngineState &) override {}
        void drawPixmap(const QRectF &, const QPixmap &, const QRectF &) override {}
        void drawPath(const QPainterPath &) override {}
        // Each text item drawn adds one entry, in drawing order. The row test counts these entries
        // against the list's rows and pairs them by index.
        void drawTextItem(const QPointF &, const QTextItem &item) override { texts << item.text(); }
        Type type() const override { return QPaintEngine::User; }
        QStringList texts;
    };
    QSize m_size;
    int m_dpiX, m_dpiY;
    mutable Engine m_engine;
};

// Every status row of the list at its longest (a card still closing, a Start given up, a
// device lost at Stop, a failed open with the sound system's words and a long path): drawn
// whole within the list, or shortened with an ellipsis and whole in its tooltip.  What is
// drawn is read from the list's painting.
TEST_F(AudioInputWindowTest, EveryRowShowsItsLongestMessageWholeOrInItsTooltip)
{
    // Four status texts, returned in turn by sound_input_status_text[0]; each hex form includes
    // the NUL through size()+1.
    const std::string closing = "The sound device is still closing its last stream; capture begins once it has let go";
    const std::string givenUp = "The sound device is still closing its last stream (it stopped answering)";
    const std::string lost = "The sound device went away, failed or stopped delivering sound";
    const std::string failed = "Illegal combination of I/O devices: open /home/listener/.local/share/receivers/"
                               "usb-audio-codec-2/capture.fifo for reading failed: No such file or directory";
    uint32_t info[6] = {0, 1, 0, 0, 0, 0};
    const char name[] = "mdgps_test";
    // The three Starts receive 4, 0 and -9993 from sound_input_start_nowait, the start status
    // returns 3, and StopSoundInput returns 0, 0, 1, 0 in turn.
    probe->setScript({{"BuildSoundDeviceList", {1}},
                      {"sound_input_start_nowait", {4, 0, -9993}},
                      {"sound_input_start_status", {3}},
                      {"StopSoundInput", {0, 0, 1, 0}}},
                     {{"GetSoundDeviceInfo[0]", {probe::hex(info, sizeof info)}},
                      {"GetSoundDeviceInfo[1]", {probe::hex(name, sizeof name)}},
                      {"sound_input_status_text[0]",
                       {probe::hex(closing.c_str(), closing.size() + 1), probe::hex(givenUp.c_str(), givenUp.size() + 1),
                        probe::hex(lost.c_str(), lost.size() + 1), probe::hex(failed.c_str(), failed.size() + 1)}}});
    AudioInputWindow *w = openFromMenu();
    ASSERT_NE(w, nullptr);
    w->show();
    QListWidget *list = w->channelList;
    // The rows are painted on the viewport, so it is rendered, and tooltip events are sent to it.
    QWidget *rows = list->viewport();

    // Each tooltip goes within Qt's hide delay: all of them share one wait's patience.
    const QDeadlineTimer tooltipsGo(std::chrono::minutes(1));
    QElapsedTimer sinceFirstTooltip;
    sinceFirstTooltip.start();
    // These two counters feed only the failure message about a tooltip that stays.
    int tooltipsGone = 0; // rows checked, their tooltips gone
    qint64 lastGoneMs = 0;
    // Checks every row; how many are shortened.
    const auto everyRowShown = [&] {
        QApplication::processEvents(); // the list lays out its rows
        DrawnTexts drawn(rows);
        rows->render(&drawn);
        const QStringList texts = listRows(list);
        EXPECT_EQ(drawn.texts().size(), texts.size()) << drawn.texts().join('|').toStdString();
        // With a different count, pairing drawn texts with rows by index would compare the wrong
        // rows, so the check stops here.
        if (drawn.texts().size() != texts.size())
            return -1;
        const QFontMetrics fm(list->font());
        int shortened = 0;
        for (int i = 0; i < texts.size(); ++i) {
            const QString &row = texts[i];
            const QString &shown = drawn.texts()[i];
            SCOPED_TRACE(row.toStdString());
            // Uses the list's own font to measure the drawn text against the viewport width.
            EXPECT_LE(fm.horizontalAdvance(shown), rows->width()) << "drawn within the list: " << shown.toStdString();
            const QRect where = list->visualItemRect(list->item(i));
            EXPECT_LE(where.right(), rows->rect().right()) << "no row reaches past the list";
            // A ToolTip help event at the row's centre, given in both viewport and global
            // coordinates, as a hovering mouse would send it.
            QHelpEvent tip(QEvent::ToolTip, where.center(), rows->mapToGlobal(where.center()));
            QApplication::sendEvent(rows, &tip);
            if (shown == row) {
                EXPECT_FALSE(QToolTip::isVisible()) << "a row shown whole needs no tooltip";
            } else {
                ++shortened;
                // A shortened row ends in U+2026, the text before it starts the full row, and the
                // tooltip holds the whole row.
                EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << "cut without an ellipsis: " << shown.toStdString();
                EXPECT_TRUE(row.startsWith(shown.chopped(1))) << shown.toStdString();
                EXPECT_TRUE(QToolTip::isVisible());
                EXPECT_EQ(QToolTip::text(), row) << "the tooltip holds the whole row";
            }
            // Hides the tooltip and waits for it to go, so the next row's isVisible check is not
            // fooled by this one.
            QToolTip::hideText();
            if (!testsupport::waitFor(
                    [] { return !QToolTip::isVisible(); },
                    std::chrono::duration_cast<std::chrono::milliseconds>(tooltipsGo.remainingTimeAsDuration()))) {
                ADD_FAILURE() << "the tooltip \"" << QToolTip::text().toStdString()
                              << "\" stays once hidden, within the tooltips' minute; those of the " << tooltipsGone
                              << " rows checked before went within " << lastGoneMs << " ms";
                return -1;
            }
            ++tooltipsGone;
            lastGoneMs = sinceFirstTooltip.elapsed();
        }
        return shortened;
    };

    // A card still closing, then the Start given up.
    ASSERT_TRUE(testsupport::press(w->startButton)) << shownBy(w);
    // Start is enabled again once the start has been given up.
    ASSERT_TRUE(testsupport::waitFor([w] { return w->startButton->isEnabled(); })) << shownBy(w);
    // mid(3) skips the three channel rows; the two rows after them are the closing message and the
    // given-up message.
    ASSERT_EQ(listRows(list).mid(3),
              QStringList({QString::fromStdString("start stream 4 (" + closing + ")"),
                           QString::fromStdString("start stream 3 (" + givenUp + ")")}));
    EXPECT_GT(everyRowShown(), 0) << "these rows are longer than the list";
    // A capture, and its device lost at Stop.
    ASSERT_TRUE(testsupport::press(w->startButton)) << shownBy(w);
    ASSERT_TRUE(testsupport::press(w->stopButton)) << shownBy(w);
    ASSERT_EQ(listRows(list).last(), QString::fromStdString("stop stream 1 (" + lost + ")"));
    // Only requires that every row passes; whether the lost-device row is shortened is not
    // asserted.
    EXPECT_GE(everyRowShown(), 0);
    // A card that would not open.
    ASSERT_TRUE(testsupport::press(w->startButton)) << shownBy(w);
    // The failed open's row carries the returned -9993 and the full sound system text with its
    // long path.
    ASSERT_EQ(listRows(list).last(), QString::fromStdString("start stream -9993 (" + failed + ")"));
    EXPECT_GT(everyRowShown(), 0) << "this row is longer than the list";
}

} // namespace
