// "Open Audio File...": the channel plan inside the USB passband, the order
// of the library calls, the start time, and a file that cannot be opened.
#include "AudioTestHost.h"
#include "ProbeLog.h"

#include "engine/BeaconCore.h"
#include "model/PreferencesRecord.h"
#include "model/Prompts.h"

#include <QPointer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

TEST(AudioChannelPlan, ChannelsInsideThePassband)
{
    using V = std::vector<double>;
    // Per case: tuned frequency and bandwidth in kHz, the half-kHz flag, and the expected
    // channels; e.g. 299.7 + 3 gives 300, 301, 302 on the whole-kHz grid, and 282 + 1.5 with half
    // gives 283, 283.5, leaving 282 and 282.5 out while 325 is still kept.
    struct Case {
        double tuned, bandwidth;
        bool half;
        V expected;
    } cases[] = {
        {300, 4, false, {300, 301, 302, 303, 304}},
        {300, 4, true, {300, 300.5, 301, 301.5, 302, 302.5, 303, 303.5, 304}},
        {299.7, 3, false, {300, 301, 302}},
        {300, 0, false, {300}},
        {300.5, 0, false, {}},
        {300.5, 0, true, {300.5}},
        {250, 20, false, {}},
        {326, 5, true, {}},
        {324.5, 10, true, {324.5, 325}},
        {282, 1.5, true, {283, 283.5}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.tuned << " + " << c.bandwidth << (c.half ? " half" : ""));
        EXPECT_EQ(AudioRecording::channelPlan(c.tuned, c.bandwidth, c.half), c.expected);
    }
    // Within the 283 to 325 range the cases show, whole kHz give 325 - 283 + 1 = 43 channels, and
    // half kHz give 42 * 2 + 1 = 85.
    EXPECT_EQ(AudioRecording::channelPlan(0, 1000, false).size(), 43u);
    EXPECT_EQ(AudioRecording::channelPlan(0, 1000, true).size(), 85u);
}

class OpenAudio : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // Points BeaconCore at the probe library, whose calls probeLog reads back.
        BeaconCore::setLibraryPath(QStringLiteral(BEACONCORE_PROBE_PATH));
        Prompts::install(&prompts);
        // A tuned frequency of 1 yields no channel, so set_up_audio_demod calls with 300 prove the
        // plan was made from settings read after the dialog.
        settings.audioFileSettings.tunedFreq = 1;
        host.answerDialog = [this] {
            EXPECT_EQ(probeLog.names(), std::vector<std::string>{"clear_audio_demods"})
                << "demodulators cleared before the dialog, set up after it";
            // The expected timestamp 1709302350 drops the .9 second; it does not round up.
            settings.audioFileSettings.startTimesecs = 3792147150.9; // 2024-03-01 14:12:30.9
            settings.audioFileSettings.tunedFreq = 300;
            settings.audioFileSettings.bandwidth = 1;
        };
    }
    void TearDown() override { Prompts::install(nullptr); }

    QString makeFile(qint64 bytes)
    {
        // The space in the name checks that it reaches the title unchanged.
        const QString path = dir.filePath(QStringLiteral("usb audio.raw"));
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(QByteArray(bytes, '\0'));
        return path;
    }

    QTemporaryDir dir;
    // Declared after dir, so the directory exists when the session is built on its path.
    probe::ProbeSession probeLog{dir.path().toStdString()};
    ScriptedPrompts prompts;
    PreferencesRecord settings;
    AudioTestHost host;
};

TEST_F(OpenAudio, SetsUpTheChannelsOpensTheFileAndStartsTheFeed)
{
    settings.halfKHzChannels = 1;
    // 3 * 88200 + 88199 bytes is one byte short of four seconds, so the expected length of 3 shows
    // that a partial second is cut off.
    prompts.openAnswers.push_back({makeFile(3 * 88200 + 88199)});
    EXPECT_TRUE(AudioRecording::onFileOpenAudioFile(settings, host, BeaconCore::instance(), prompts));

    // With half-kHz on, each channel 300, 300.5 and 301 is set up twice, first with 100 and then
    // with 200, in channel order.
    EXPECT_EQ(probeLog.lines(), (std::vector<std::string>{
                                    "clear_audio_demods()",
                                    "set_up_audio_demod(100,300,300)",
                                    "set_up_audio_demod(200,300,300)",
                                    "set_up_audio_demod(100,300,300.5)",
                                    "set_up_audio_demod(200,300,300.5)",
                                    "set_up_audio_demod(100,300,301)",
                                    "set_up_audio_demod(200,300,301)",
                                }));
    EXPECT_EQ(host.startTimestamp, 1709302350) << "2024-03-01 14:12:30 read as UTC";
    EXPECT_EQ(host.fileLengthSeconds, 3);
    EXPECT_EQ(host.numSecondsIntoFile, 0);
    EXPECT_TRUE(host.feedStarted);
    ASSERT_NE(host.AudioReadStream, nullptr);
    EXPECT_EQ(host.AudioReadStream->pos(), 0);
    EXPECT_EQ(host.title, QStringLiteral("Merivane DGPS usb audio.raw"));
    EXPECT_TRUE(host.progressVisible);
    EXPECT_FALSE(host.checkingLabelVisible);
    EXPECT_TRUE(prompts.messages.isEmpty());
}

TEST_F(OpenAudio, ShortFileHasNoWholeSecond)
{
    // One byte short of a second: the length is 0, yet the feed still starts.
    AudioRecording::openAudioFile(makeFile(88199), settings, host, BeaconCore::instance(), prompts);
    EXPECT_EQ(host.fileLengthSeconds, 0);
    EXPECT_TRUE(host.feedStarted);
}

TEST_F(OpenAudio, CancelledDialogDoesNothing)
{
    // No open answer is queued, so the file dialog comes back empty, and neither the library nor
    // the settings dialog is reached.
    EXPECT_TRUE(AudioRecording::onFileOpenAudioFile(settings, host, BeaconCore::instance(), prompts));
    EXPECT_TRUE(probeLog.lines().empty());
    EXPECT_EQ(host.dialogShown, 0);
}

TEST_F(OpenAudio, FileThatCannotBeOpened)
{
    AudioRecording::openAudioFile(dir.filePath(QStringLiteral("missing.raw")), settings, host, BeaconCore::instance(),
                                  prompts);
    EXPECT_EQ(prompts.messages, QStringList{QStringLiteral("Can't Open File")});
    // Dialog and channel setup come before the file is opened: two calls each for 300 and 301
    // without half-kHz.
    EXPECT_EQ(probeLog.calls("set_up_audio_demod").size(), 4u) << "the demodulators stay set up";
    EXPECT_FALSE(host.feedStarted);
    EXPECT_EQ(host.title, QStringLiteral("before"));
    EXPECT_FALSE(host.progressVisible);
    EXPECT_EQ(host.fileLengthSeconds, -1);
}

TEST_F(OpenAudio, ReplacesAStreamLeftOpenByAStop)
{
    const QString path = makeFile(88200);
    host.AudioReadStream = std::make_unique<QFile>(path);
    host.AudioReadStream->open(QIODevice::ReadOnly);
    // Sought to 100, so position 0 afterwards shows a fresh stream, not the old one.
    host.AudioReadStream->seek(100);
    // The QPointer becomes null once the QFile it watches is destroyed.
    QPointer<QFile> old = host.AudioReadStream.get();
    AudioRecording::openAudioFile(path, settings, host, BeaconCore::instance(), prompts);
    EXPECT_TRUE(old.isNull()) << "the earlier stream is closed and gone";
    EXPECT_EQ(host.AudioReadStream->pos(), 0);
}

} // namespace
