// The Audio Input Configuration window's logic without a window: the channel
// plan, the SdrDx tuning messages, and AudioInputController against the probe
// library (exact library calls in order, list rows, stored settings) and a
// fake SdrDx sending from 127.0.0.1.
#include "CommaLocale.h"
#include "FreePort.h"
#include "ProbeLog.h"
#include "ScopedPrompts.h"
#include "WaitFor.h"

#include "audioinput/AudioChannelPlan.h"
#include "audioinput/AudioInputController.h"
#include "audioinput/SdrDxTuning.h"
#include "audioinput/SdrDxTuningMessage.h"
#include "engine/BeaconCore.h"
#include "model/DefaultPorts.h"
#include "model/PreferencesRecord.h"
#include "model/Prompts.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QTemporaryDir>
#include <QTimer>
#include <QUdpSocket>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <vector>

namespace {

using Plan = QList<double>;

TEST(AudioChannelPlan, ChannelsLieStrictlyInsideThePassband)
{
    const struct {
        double tuned, width, step;
        Plan expected;
    } cases[] = {
        {283.5, 3, 1, {284, 285, 286}},
        {283.5, 3, 0.5, {284, 284.5, 285, 285.5, 286}},
        {283, 3, 1, {284, 285}}, // neither 283 (= tuned) nor 286 (= tuned + width)
        {282, 2, 1, {283}},
        {324, 2, 1, {325}}, // the band's last channel
        {300, 0, 1, {}},
        {7100, 3, 1, {}},
        {283.2, 0.5, 0.5, {283.5}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(AudioChannelPlan::channels(c.tuned, c.width, c.step), c.expected)
            << c.tuned << " " << c.width << " " << c.step;
    const Plan all = AudioChannelPlan::channels(280, 50, 0.5);
    EXPECT_EQ(all.size(), 85);
    EXPECT_EQ(all.first(), 283.0);
    EXPECT_EQ(all.last(), 325.0);
}

TEST(AudioChannelPlan, KilohertzTextHasNoTrailingZeros)
{
    const struct {
        double kHz;
        const char *text;
    } cases[] = {{284, "284"}, {284.5, "284.5"}, {283.25, "283.25"}, {7100, "7100"}, {0, "0"}, {-0.0, "0"}, {3, "3"}};
    for (const auto &c : cases)
        EXPECT_EQ(AudioChannelPlan::kHzText(c.kHz), QString::fromLatin1(c.text));
}

TEST(SdrDxTuningMessage, FieldsKeysAndValues)
{
    using V = SdrDxTuningMessage::Value;
    struct Expect {
        V::Kind kind;
        double kHz;
    };
    const struct {
        const char *payload;
        std::vector<Expect> values;
    } cases[] = {
        {"freq:285000|highd:3000", {{V::TunedFrequency, 285}, {V::Bandwidth, 3}}},
        {"FREQ:285500", {{V::TunedFrequency, 285.5}}},
        {"Freq:285000", {{V::TunedFrequency, 285}}},
        {"freq:285000:7", {{V::TunedFrequency, 285}}},
        {"freq", {{V::TunedFrequency, 0}}},
        {"freq:abc", {{V::TunedFrequency, 0}}},
        {"freq:7100000", {{V::TunedFrequency, 7100}}},
        {"mode:usb|lowd:100||x:freq:1", {}},
        {"|highd:2700|freq:283500|highd:3000", {{V::Bandwidth, 2.7}, {V::TunedFrequency, 283.5}, {V::Bandwidth, 3}}},
    };
    for (const auto &c : cases) {
        const auto got = SdrDxTuningMessage::parse(QByteArray(c.payload));
        ASSERT_EQ(std::size_t(got.size()), c.values.size()) << c.payload;
        for (std::size_t i = 0; i < c.values.size(); ++i) {
            EXPECT_EQ(got[int(i)].kind, c.values[i].kind) << c.payload;
            EXPECT_DOUBLE_EQ(got[int(i)].kHz, c.values[i].kHz) << c.payload;
        }
    }
}

using testsupport::waitFor;

// Hex of a 24-byte info block (six native u32) for the probe's script.
std::string infoHex(std::vector<uint32_t> v)
{
    v.resize(6);
    return probe::hex(v.data(), v.size() * 4);
}

std::string nameHex(const char *name) { return probe::hex(name, std::strlen(name) + 1); }

class AudioInputControllerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(tmp.isValid());
        session = std::make_unique<probe::ProbeSession>(tmp.path().toStdString());
        prefs.audioFileSettings.tunedFreq = 283.5;
        prefs.audioFileSettings.bandwidth = 3;
        prefs.searchStep = 2;
        prefs.minusFreq = -3;
        prefs.plusFreq = 5;
        prefs.stepSize = 0;
        prefs.sdrDxPort = DefaultPorts::kSdrDxTuning;
    }

    // Three devices: an output, then two inputs.
    // words: the texts sound_input_status_text writes, one per call.
    void scriptDevices(std::map<std::string, std::vector<int64_t>> results = {}, std::vector<std::string> words = {})
    {
        results["BuildSoundDeviceList"] = {3};
        results["readMaxVal"] = {++m_scripts}; // a new script: the probe counts calls afresh
        std::map<std::string, std::vector<std::string>> blocks = {
            {"GetSoundDeviceInfo[0]",
             {infoHex({7, 0, 2, 0, 7, 0}), infoHex({8, 2, 0, 8, 0, 0xFFFFFFFFu}), infoHex({9, 1, 0, 9, 0, 0})}},
            {"GetSoundDeviceInfo[1]", {nameHex("Speakers"), nameHex("USB Audio CODEC"), nameHex("mdgps_test")}}};
        for (const std::string &w : words)
            blocks["sound_input_status_text[0]"].push_back(nameHex(w.c_str()));
        session->setScript(results, blocks);
    }

    std::unique_ptr<AudioInputController> open(const QString &defaultName = QString())
    {
        // An auto-save notes the library calls made before it.
        auto c = std::make_unique<AudioInputController>(core, prefs, defaultName, prompts,
                                                        [this] { saves.push_back(session->lines()); });
        c->pollTimer()->stop(); // the tests poll themselves
        c->open();
        return c;
    }

    QTemporaryDir tmp;
    std::unique_ptr<probe::ProbeSession> session;
    BeaconCore core{QStringLiteral(BEACONCORE_PROBE_PATH)};
    PreferencesRecord prefs;
    ScriptedPrompts prompts;
    std::vector<std::vector<std::string>> saves; // per auto-save, the library calls before it
    int m_scripts = 0;
};

TEST_F(AudioInputControllerTest, OpeningListsTheInputsAndPreselectsByName)
{
    const struct {
        const char *defaultName;
        int row;
    } cases[] = {{"", 0}, {"MDGPS_TEST", 1}, {"usb audio codec", 0}, {"Speakers", 0}};
    for (const auto &c : cases) {
        scriptDevices();
        session->clearLog();
        auto ctl = open(QString::fromLatin1(c.defaultName));
        EXPECT_EQ(ctl->popupRows(), QStringList({"USB Audio CODEC", "mdgps_test"}));
        EXPECT_EQ(ctl->selectedRow(), c.row) << c.defaultName;
        EXPECT_EQ(ctl->soundInputDeviceIDs(), QList<qint64>({1, 2}));
        EXPECT_EQ(session->lines(),
                  (std::vector<std::string>{"BuildSoundDeviceList()", "GetSoundDeviceInfo(0,ptr,ptr)",
                                            "GetSoundDeviceInfo(1,ptr,ptr)", "GetSoundDeviceInfo(2,ptr,ptr)",
                                            "CreateDgpsBackgroundThread()", "set_sound_input_decodeSteps(0,0,1,2)"}));
        const SoundDevice &d = ctl->soundDevices()[1];
        EXPECT_EQ(d.id, 8);
        EXPECT_EQ(d.numInputChannels, 2);
        EXPECT_EQ(d.inputID, 8);
        EXPECT_EQ(d.variableGain, 4294967295LL) << "copied without sign extension";
        EXPECT_EQ(ctl->tunedText(), "283.5");
        EXPECT_EQ(ctl->bandwidthText(), "3");
        EXPECT_EQ(ctl->portText(), QString::number(DefaultPorts::kSdrDxTuning));
    }
}

TEST_F(AudioInputControllerTest, StartLaysOutTheChannelsAndCapturesStopReportsCloseHandsBackTheSteps)
{
    scriptDevices({{"StopSoundInput", {0, 0, 5}}});
    auto ctl = open();
    ctl->setSelectedRow(1);
    session->clearLog();
    ctl->start();
    EXPECT_TRUE(ctl->isRunning());
    EXPECT_EQ(ctl->rows(), QStringList({"284", "285", "286"}));
    EXPECT_EQ(session->lines(),
              (std::vector<std::string>{"clear_audio_demods()", "set_up_audio_demod(100,283.5,284)",
                                        "set_up_audio_demod(200,283.5,284)", "set_up_audio_demod(100,283.5,285)",
                                        "set_up_audio_demod(200,283.5,285)", "set_up_audio_demod(100,283.5,286)",
                                        "set_up_audio_demod(200,283.5,286)", "StopSoundInput()",
                                        "sound_input_start_nowait(1,3000)"}));
    EXPECT_EQ(prefs.audioFileSettings.deviceNumber, 1);
    EXPECT_TRUE(saves.empty()) << "Start saves nothing";

    session->clearLog();
    ctl->stop();
    EXPECT_FALSE(ctl->isRunning());
    EXPECT_EQ(ctl->rows(), QStringList({"284", "285", "286", "stop stream 0"}));
    // The library's stop returns once the capture is decoded: the auto-save follows it.
    ASSERT_EQ(saves.size(), 1u) << "Stop asks for the auto-save";
    EXPECT_EQ(saves[0], std::vector<std::string>{"StopSoundInput()"});

    ctl->setTunedText(QStringLiteral("290.5 kHz"));
    ctl->setBandwidthText(QStringLiteral("x"));
    ctl->setPortText(QStringLiteral("58090abc"));
    session->clearLog();
    ctl->close();
    EXPECT_EQ(session->lines(), (std::vector<std::string>{"StopSoundInput()", "QuitDgpsStuff()",
                                                          "set_sound_input_decodeSteps(-3,5,1,2)"}));
    ASSERT_EQ(saves.size(), 2u) << "closing asks for the auto-save";
    EXPECT_EQ(saves[1], session->lines()) << "after the stop and the quit, which decode what they end";
    EXPECT_EQ(prefs.stepSize, 1);
    EXPECT_EQ(prefs.audioFileSettings.tunedFreq, 290.5);
    EXPECT_EQ(prefs.audioFileSettings.bandwidth, 0.0);
    EXPECT_EQ(prefs.sdrDxPort, 58090) << "stored with the box unchecked";
}

// Under a comma locale the listener types a decimal comma: Start reads it like
// the point, lays out the channels of that passband and stores the numbers.
TEST_F(AudioInputControllerTest, ADecimalCommaIsReadLikeThePoint)
{
    ScopedCommaLocale comma;
    if (!comma.ok())
        GTEST_SKIP() << "de_DE.UTF-8 is not generated (scripts/install-deps.sh does it)";
    const struct {
        const char *tuned, *bandwidth;
        double tunedKHz, bandwidthKHz;
        const char *rows;
    } cases[] = {
        {"285,25", "2,75", 285.25, 2.75, "286 287"},
        {"2,835e2 kHz", "3", 283.5, 3, "284 285 286"},
        {"300.5", "2,5", 300.5, 2.5, "301 302"}, // the point still reads
        {"290", ",5", 290, 0.5, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.tuned);
        scriptDevices();
        auto ctl = open();
        ctl->setTunedText(QString::fromLatin1(c.tuned));
        ctl->setBandwidthText(QString::fromLatin1(c.bandwidth));
        ctl->start();
        EXPECT_EQ(prefs.audioFileSettings.tunedFreq, c.tunedKHz);
        EXPECT_EQ(prefs.audioFileSettings.bandwidth, c.bandwidthKHz);
        EXPECT_EQ(ctl->rows().join(QLatin1Char(' ')).toStdString(), c.rows);
        ctl->close();
    }
}

TEST_F(AudioInputControllerTest, StopShowsTheLibrarysStatus)
{
    scriptDevices({{"StopSoundInput", {0, 1}}});
    auto ctl = open();
    ctl->start();
    ctl->stop();
    EXPECT_EQ(ctl->rows().last(), "stop stream 1");
}

TEST_F(AudioInputControllerTest, ResetAppendsTheStoredPlanAgain)
{
    scriptDevices();
    prefs.halfKHzChannels = 1; // Reset follows the setting, not the box
    auto ctl = open();
    ctl->setHalfKHz(false);
    ctl->start();
    ctl->setTunedText(QStringLiteral("300")); // not read by Reset
    session->clearLog();
    ctl->reset();
    EXPECT_EQ(ctl->rows(), QStringList({"284", "285", "286", "284", "284.5", "285", "285.5", "286"}));
    const auto names = session->names();
    EXPECT_EQ(names.front(), "clear_audio_demods");
    EXPECT_EQ(session->calls("set_up_audio_demod").size(), 10u);
    EXPECT_TRUE(session->calls("sound_input_start_nowait").empty()) << "the capture is not touched";
    EXPECT_TRUE(ctl->isRunning());
}

TEST_F(AudioInputControllerTest, StartWithoutAnyInputStillLaysOutAndStoresNoDevice)
{
    session->setScript({{"BuildSoundDeviceList", {0}}});
    auto ctl = open(QStringLiteral("mdgps_test"));
    EXPECT_TRUE(ctl->popupRows().isEmpty());
    EXPECT_EQ(ctl->selectedRow(), -1);
    ctl->setBandwidthText(QString());
    session->clearLog();
    ctl->start();
    EXPECT_EQ(session->lines(), (std::vector<std::string>{"clear_audio_demods()", "StopSoundInput()"}));
    EXPECT_TRUE(ctl->rows().isEmpty());
    EXPECT_EQ(prefs.audioFileSettings.deviceNumber, -1);
    EXPECT_TRUE(ctl->isRunning());
}

TEST_F(AudioInputControllerTest, LevelAndOverrunFollowEveryPoll)
{
    scriptDevices({{"GetCurrentInputVolume", {0, 40000, 1200, -5}}, {"check_not_done_processing_audio", {0, 2, 0, 1}}});
    auto ctl = open();
    const struct {
        int level;
        bool overrun;
    } polls[] = {{0, false}, {32768, true}, {1200, false}, {0, true}};
    for (const auto &p : polls) {
        ctl->poll();
        EXPECT_EQ(ctl->level(), p.level);
        EXPECT_EQ(ctl->overrun(), p.overrun);
    }
}

TEST_F(AudioInputControllerTest, AStartTheLibraryRefusesSaysWhyInWordsAndLeavesStartEnabled)
{
    // The device went away between the listing and Start.
    scriptDevices({{"sound_input_start_nowait", {-9993, 0}}}, {"Illegal combination of I/O devices"});
    auto ctl = open();
    ctl->setSelectedRow(1);
    std::vector<bool> shown;
    QObject::connect(ctl.get(), &AudioInputController::runningChanged, [&](bool running) { shown.push_back(running); });
    prompts.messages.clear();
    ctl->start();
    EXPECT_FALSE(ctl->isRunning());
    ASSERT_FALSE(shown.empty());
    EXPECT_FALSE(shown.back()) << "Start enabled, Stop disabled";
    EXPECT_EQ(ctl->rows().last(), "start stream -9993 (Illegal combination of I/O devices)");
    EXPECT_EQ(session->calls("sound_input_status_text"), std::vector<std::string>{"sound_input_status_text(-9993,ptr)"});
    ASSERT_EQ(prompts.messages.size(), 1);
    EXPECT_EQ(prompts.messages[0], "The sound input \"mdgps_test\" could not be started: Illegal combination of I/O "
                                   "devices (status -9993).");

    // The next Start succeeds: running as usual.
    ctl->start();
    EXPECT_TRUE(ctl->isRunning());
    EXPECT_TRUE(shown.back());
    EXPECT_EQ(prompts.messages.size(), 1);
}

// Start on a card still closing its last stream: the library answers at once that the capture
// begins once the card lets go, the row says so and Stop stays at hand; the poll then shows
// the outcome: a row when the capture began, or, when the wait was given up, what a refused
// Start shows.  A Stop during the wait ends it, and the poll asks no more.
TEST_F(AudioInputControllerTest, AStartOnACardStillClosingReturnsAtOnceAndThePollShowsTheOutcome)
{
    const std::string closing = "The sound device is still closing its last stream; capture begins once it has let go";
    const std::string stuck = "The sound device is still closing its last stream (it stopped answering)";
    scriptDevices({{"sound_input_start_nowait", {4}}, {"sound_input_start_status", {4, 0, 4, 3}}},
                  {closing, closing, stuck, closing});
    auto ctl = open();
    ctl->setSelectedRow(1);
    std::vector<bool> shown;
    QObject::connect(ctl.get(), &AudioInputController::runningChanged, [&](bool running) { shown.push_back(running); });
    prompts.messages.clear();
    const QString waitingRow = QStringLiteral("start stream 4 (%1)").arg(QString::fromStdString(closing));

    ctl->start();
    EXPECT_TRUE(ctl->isRunning());
    EXPECT_TRUE(ctl->startPending());
    EXPECT_TRUE(shown.back()) << "Stop enabled during the wait";
    EXPECT_EQ(ctl->rows(), QStringList({"284", "285", "286", waitingRow}));
    ctl->poll();
    EXPECT_TRUE(ctl->startPending()) << "still closing";
    EXPECT_EQ(ctl->rows().last(), waitingRow);
    ctl->poll();
    EXPECT_FALSE(ctl->startPending());
    EXPECT_EQ(ctl->rows().last(), "start stream 0") << "the capture began";
    EXPECT_TRUE(ctl->isRunning());
    EXPECT_TRUE(prompts.messages.isEmpty());

    ctl->stop();
    ctl->start();
    ctl->poll();
    ctl->poll();
    EXPECT_FALSE(ctl->startPending());
    EXPECT_FALSE(ctl->isRunning()) << "given up: idle again";
    EXPECT_FALSE(shown.back()) << "Start enabled";
    EXPECT_EQ(ctl->rows().last(), QStringLiteral("start stream 3 (%1)").arg(QString::fromStdString(stuck)));
    ASSERT_EQ(prompts.messages.size(), 1);
    EXPECT_EQ(prompts.messages[0], QStringLiteral("The sound input \"mdgps_test\" could not be started: %1 (status 3).")
                                       .arg(QString::fromStdString(stuck)));

    ctl->start();
    EXPECT_TRUE(ctl->startPending());
    ctl->stop();
    EXPECT_FALSE(ctl->startPending());
    EXPECT_EQ(ctl->rows().last(), "stop stream 0");
    ctl->poll();
    EXPECT_EQ(session->calls("sound_input_start_status").size(), 4u) << "no wait left to ask about";
    EXPECT_EQ(session->calls("sound_input_start_nowait"),
              std::vector<std::string>(3, "sound_input_start_nowait(1,3000)"));
}

// A capture that ends by itself is shown once, and saved once the library has decoded it to
// its end: at a poll after the one that saw the loss (the backlog figure that one read came
// before it), when check_not_done_processing_audio is back at 0, and not before.  Stop then
// reports the library's status and saves as every Stop does.
TEST_F(AudioInputControllerTest, ACaptureThatEndsByItselfIsShownOnceSavedOnceDecodedAndStopReportsIt)
{
    scriptDevices({{"sound_input_lost", {0, 1}},
                   {"check_not_done_processing_audio", {0, 0, 1, 1, 0}},
                   {"StopSoundInput", {0, 1}}});
    auto ctl = open();
    ctl->setSelectedRow(0);
    ctl->start();
    const QStringList planned = ctl->rows();
    EXPECT_TRUE(ctl->autoSaveTimer()->isActive());
    const struct {
        bool lostShown;
        std::size_t saves;
    } polls[] = {
        {false, 0}, // capturing
        {true, 0},  // the loss seen
        {true, 0},  // still decoding what the capture got
        {true, 0},
        {true, 1}, // decoded: saved
        {true, 1}, // once
    };
    int n = 0;
    for (const auto &p : polls) {
        SCOPED_TRACE(++n);
        ctl->poll();
        EXPECT_EQ(ctl->rows(), p.lostShown ? planned + QStringList{"sound input lost"} : planned) << "said once";
        EXPECT_EQ(saves.size(), p.saves);
        EXPECT_EQ(ctl->autoSaveTimer()->isActive(), !p.lostShown) << "no periodic save of a lost capture";
    }
    ASSERT_EQ(saves.size(), 1u);
    EXPECT_EQ(saves[0].back(), "check_not_done_processing_audio()") << "saved right after it said 0";
    EXPECT_EQ(std::count(saves[0].begin(), saves[0].end(), "check_not_done_processing_audio()"), 5);
    ctl->stop();
    EXPECT_EQ(ctl->rows().last(), "stop stream 1");
    EXPECT_EQ(saves.size(), 2u) << "Stop saves";
}

// The periodic save runs while a capture runs, as every live input's does, every 6 s: from
// the capture's start (or from the moment a Start that waited for its card began capturing)
// to its end; a tick saves only then.  Every state the window reaches has a row.
TEST_F(AudioInputControllerTest, ThePeriodicSaveRunsWhileACaptureRuns)
{
    using Reach = std::function<void(AudioInputController &)>;
    const Reach start = [](AudioInputController &c) { c.start(); };
    const struct {
        const char *state;
        std::map<std::string, std::vector<int64_t>> script;
        Reach reach;
        bool saving;
    } cases[] = {
        {"opened", {}, [](AudioInputController &) {}, false},
        {"capturing", {}, start, true},
        {"capturing, polled", {}, [](AudioInputController &c) { c.start(), c.poll(); }, true},
        {"started without an input", {}, [](AudioInputController &c) { c.setSelectedRow(-1), c.start(); }, false},
        {"Start refused", {{"sound_input_start_nowait", {-9996}}}, start, false},
        {"Start waits for its card",
         {{"sound_input_start_nowait", {4}}, {"sound_input_start_status", {4}}},
         [](AudioInputController &c) { c.start(), c.poll(); },
         false},
        {"the card let go: capturing",
         {{"sound_input_start_nowait", {4}}, {"sound_input_start_status", {4, 0}}},
         [](AudioInputController &c) { c.start(), c.poll(), c.poll(); },
         true},
        {"the wait for the card given up",
         {{"sound_input_start_nowait", {4}}, {"sound_input_start_status", {3}}},
         [](AudioInputController &c) { c.start(), c.poll(); },
         false},
        {"stopped", {}, [](AudioInputController &c) { c.start(), c.stop(); }, false},
        {"the card lost", {{"sound_input_lost", {1}}}, [](AudioInputController &c) { c.start(), c.poll(); }, false},
        {"closed", {}, [](AudioInputController &c) { c.start(), c.close(); }, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.state);
        scriptDevices(c.script);
        auto ctl = open();
        ctl->setSelectedRow(1);
        c.reach(*ctl);
        EXPECT_EQ(ctl->autoSaveTimer()->isActive(), c.saving);
        const std::size_t before = saves.size();
        ctl->autoSaveTick();
        EXPECT_EQ(saves.size() - before, c.saving ? 1u : 0u);
    }

    // The timer's own ticks save, every live input's period apart.
    scriptDevices();
    auto ctl = open();
    ctl->setSelectedRow(1);
    ctl->start();
    EXPECT_EQ(ctl->autoSaveTimer()->interval(), 6000);
    const std::size_t before = saves.size();
    ctl->autoSaveTimer()->setInterval(1);
    EXPECT_TRUE(waitFor([&] { return saves.size() > before; }))
        << "no save from the timer's ticks; timer active: " << ctl->autoSaveTimer()->isActive() << ", interval "
        << ctl->autoSaveTimer()->interval() << " ms, capture running: " << ctl->isRunning();
}

TEST_F(AudioInputControllerTest, PortsOutsideOneTo65535AreRefusedWithAMessage)
{
    scriptDevices();
    for (const char *port : {"", "0", "-4", "65536", "4294967295"}) {
        auto ctl = open();
        prompts.messages.clear();
        ctl->setPortText(QString::fromLatin1(port));
        ctl->setUseSdrDx(true);
        EXPECT_TRUE(prefs.useSdrDx);
        EXPECT_FALSE(ctl->sdrDx().isBound()) << port;
        EXPECT_TRUE(ctl->rows().isEmpty()) << port;
        ASSERT_EQ(prompts.messages.size(), 1) << port;
        EXPECT_TRUE(prompts.messages[0].contains("1 to 65535")) << prompts.messages[0].toStdString();
        ctl->setUseSdrDx(false);
        EXPECT_FALSE(prefs.useSdrDx);
        EXPECT_TRUE(ctl->rows().isEmpty());
    }
}

TEST_F(AudioInputControllerTest, TheTuningSocketListensOnLoopbackOnly)
{
    scriptDevices();
    prefs.useSdrDx = true;
    std::unique_ptr<AudioInputController> ctl;
    const quint16 port = testsupport::takeFreePort([&](quint16 p) {
        prefs.sdrDxPort = p;
        ctl = open();
        return ctl->sdrDx().isBound();
    });
    ASSERT_NE(port, 0);
    EXPECT_EQ(ctl->rows(), QStringList({"connect ", "connected "}));
    EXPECT_EQ(ctl->sdrDx().localAddress(), QHostAddress(QHostAddress::LocalHost));

    // A second socket on the same port cannot bind: the row says so, the option stays on.
    auto other = std::make_unique<AudioInputController>(core, prefs, QString(), prompts, nullptr);
    other->pollTimer()->stop();
    other->open();
    EXPECT_EQ(other->rows(), QStringList({"connect ", "NOT connected "}));
    EXPECT_TRUE(prefs.useSdrDx);
}

class SdrDxFollowing : public AudioInputControllerTest {
protected:
    void SetUp() override
    {
        AudioInputControllerTest::SetUp();
        prefs.useSdrDx = true;
        scriptDevices();
        port = testsupport::takeFreePort([&](quint16 p) {
            prefs.sdrDxPort = p;
            ctl = open();
            return ctl->sdrDx().isBound();
        });
        ASSERT_NE(port, 0);
        ctl->setSelectedRow(1);
        countdown = ctl->sdrDx().findChild<QTimer *>(QStringLiteral("sdrDxRestartTimer"));
        ASSERT_NE(countdown, nullptr);
    }
    void send(const QByteArray &text) { sender.writeDatagram(text, QHostAddress(QHostAddress::LocalHost), port); }
    // What the controller shows of SdrDx's tuning and its restart, for a wait that gave up.
    std::string shown() const
    {
        return "tuned " + ctl->tunedText().toStdString() + " kHz, bandwidth " + ctl->bandwidthText().toStdString()
               + " kHz; SdrDx's socket bound: " + (ctl->sdrDx().isBound() ? "yes" : "no")
               + "; restart pending: " + (ctl->sdrDx().restartPending() ? "yes" : "no") + "; countdown: "
               + (countdown->isActive() ? std::to_string(countdown->remainingTime()) + " ms left"
                                        : std::string("stopped"))
               + "; library calls: " + std::to_string(session->lines().size());
    }

    quint16 port = 0;
    QUdpSocket sender;
    std::unique_ptr<AudioInputController> ctl;
    QTimer *countdown = nullptr; // the restart's countdown, which a test may drive
};

TEST_F(SdrDxFollowing, ValuesFillTheFieldsAndWaitForTheNextStartWhenIdle)
{
    send("freq:285000|highd:2700");
    ASSERT_TRUE(waitFor([&] { return ctl->bandwidthText() == "2.7"; })) << shown();
    EXPECT_EQ(ctl->tunedText(), "285");
    EXPECT_TRUE(ctl->sdrDx().restartPending());
    session->clearLog();
    ASSERT_TRUE(waitFor([&] { return !ctl->sdrDx().restartPending(); })) << shown();
    EXPECT_TRUE(session->lines().empty()) << "not running: no restart";

    // Other keys change nothing: when a later datagram's value arrives, no
    // countdown runs yet.
    std::vector<bool> pendingAtNextValue;
    QObject::connect(&ctl->sdrDx(), &SdrDxTuning::tunedFrequency,
                     [&] { pendingAtNextValue.push_back(ctl->sdrDx().restartPending()); });
    send("mode:USB|lowd:100");
    send("freq:286000");
    ASSERT_TRUE(waitFor([&] { return ctl->tunedText() == "286"; })) << shown();
    EXPECT_EQ(pendingAtNextValue, std::vector<bool>{false}) << "other keys change nothing";
    EXPECT_EQ(ctl->bandwidthText(), "2.7");
}

TEST_F(SdrDxFollowing, ABurstWhileRunningGivesOneRestartASecondAfterTheLast)
{
    // A single-shot second, started by every value: the restart comes a
    // second after the last value of a burst.
    EXPECT_EQ(countdown->interval(), 1000);
    EXPECT_TRUE(countdown->isSingleShot());

    // The test is the countdown's clock from here: a value started it when it
    // runs again after the test stopped it, and it ends when the test says.
    countdown->setInterval(3600 * 1000);
    ctl->start();
    session->clearLog();
    // Each value arrives in milliseconds: the burst's values share one wait's patience.
    const QDeadlineTimer burst(std::chrono::minutes(1));
    QElapsedTimer sinceBurst;
    sinceBurst.start();
    qint64 lastShownMs = 0; // when the value before was shown
    for (int k = 0; k < 25; ++k) {
        countdown->stop();
        const QString tuned = AudioChannelPlan::kHzText((283000 + 100 * k) / 1000.0);
        send(QByteArray("freq:") + QByteArray::number(283000 + 100 * k) + "|highd:3000");
        ASSERT_TRUE(waitFor([&] { return ctl->tunedText() == tuned; },
                            std::chrono::duration_cast<std::chrono::milliseconds>(burst.remainingTimeAsDuration())))
            << "value " << k << " of the burst (" << tuned.toStdString()
            << " kHz) not shown within the burst's minute; the values before it were shown within " << lastShownMs
            << " ms: " << shown();
        lastShownMs = sinceBurst.elapsed();
        EXPECT_TRUE(countdown->isActive()) << "value " << k << " starts the countdown again";
    }
    EXPECT_TRUE(session->calls("sound_input_start_nowait").empty()) << "no restart during the burst";

    countdown->setInterval(0); // the second after the last value has passed
    ASSERT_TRUE(waitFor([&] { return !session->calls("sound_input_start_nowait").empty(); }))
        << "no restart after the burst: " << shown();
    EXPECT_FALSE(countdown->isActive()) << "nothing left to restart again";
    EXPECT_EQ(session->calls("sound_input_start_nowait").size(), 1u);
    EXPECT_EQ(session->calls("StopSoundInput").size(), 2u) << "Stop, then Start's own stop";
    EXPECT_EQ(ctl->tunedText(), "285.4");
    EXPECT_EQ(prefs.audioFileSettings.tunedFreq, 285.4);
    EXPECT_EQ(ctl->rows(), QStringList({"286", "287", "288"}));
    EXPECT_TRUE(ctl->isRunning());
}

} // namespace
