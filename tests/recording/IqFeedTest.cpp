// The I/Q feed tick by tick against the recording probe: what is fed, with
// which frame counts and times, when it waits, and how a recording ends.
#include "ProbeLog.h"
#include "TestRecordings.h"

#include "engine/BeaconCore.h"
#include "model/AutoSave.h"
#include "model/Prompts.h"
#include "recording/IqFeed.h"
#include "recording/RecordingFile.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

// A host that owns one recording, and an auto-save, that write their events
// into the probe's log, so that their order against the library calls shows.
class LoggingHost : public IqFeedHost {
public:
    explicit LoggingHost(std::string logPath) : m_log(std::move(logPath))
    {
        autoSave.provide(this, [this] { note("tryToAutoSave()"); });
    }

    RecordingFile *currentRecording() override { return recording.get(); }
    int64_t secondsIntoFile() const override { return seconds; }
    void setSecondsIntoFile(int64_t s) override { seconds = s; }
    void releaseRecording() override
    {
        note("releaseRecording()");
        recording.reset();
    }
    void iqFeedEnded() override { note("iqFeedEnded()"); }

    AutoSave autoSave;
    std::unique_ptr<RecordingFile> recording;
    int64_t seconds = 0;

private:
    void note(const char *line)
    {
        if (FILE *f = std::fopen(m_log.c_str(), "ab")) {
            std::fputs(line, f);
            std::fputc('\n', f);
            std::fclose(f);
        }
    }
    std::string m_log;
};

class IqFeedTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(tmp.isValid());
        BeaconCore::setLibraryPath(QStringLiteral(BEACONCORE_PROBE_PATH));
        probe = std::make_unique<probe::ProbeSession>(tmp.path().toStdString());
        host = std::make_unique<LoggingHost>(probe->logPath());
        feed = std::make_unique<IqFeed>(*host, BeaconCore::instance(), host->autoSave);
    }

    // Opens raw sample bytes as the host's recording, positioned at byte 0.
    void openRaw(const QByteArray &bytes, int64_t rate, int64_t bits, uint32_t start)
    {
        const QString path = tmp.filePath(QStringLiteral("samples.raw"));
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        ASSERT_EQ(out.write(bytes), bytes.size());
        out.close();
        auto rec = std::make_unique<RecordingFile>(Prompts::installed());
        rec->sampleStream = std::make_unique<QFile>(path);
        ASSERT_TRUE(rec->sampleStream->open(QIODevice::ReadOnly));
        rec->framesPerSecond = rate;
        rec->bitsPerSample = bits;
        rec->startTimestamp = start;
        host->recording = std::move(rec);
        host->seconds = 0;
        feed->startFeed();
    }

    // Ticks until the feed stops (at most limit ticks); returns the ticks run.
    int runToEnd(int limit = 20)
    {
        int n = 0;
        while (feed->isRunning() && n < limit) {
            feed->tick();
            ++n;
        }
        return n;
    }

    // The log without the readiness queries.
    std::vector<std::string> work() const
    {
        std::vector<std::string> out;
        for (const std::string &l : probe->lines())
            if (l != "ready_for_more_data()")
                out.push_back(l);
        return out;
    }

    static std::string fed(const char *fn, int64_t frames, uint32_t t, const QByteArray &bytes)
    {
        return std::string(fn) + "(" + std::to_string(frames) + ",ptr," + std::to_string(t)
               + ") fnv1a=" + probe::fnv1aText(bytes.constData(), size_t(bytes.size()));
    }

    QTemporaryDir tmp;
    std::unique_ptr<probe::ProbeSession> probe;
    std::unique_ptr<LoggingHost> host;
    std::unique_ptr<IqFeed> feed;
};

// 2.5 s at 48 kHz of every width: two full seconds and the remainder, at
// t0, t0+1, t0+2, then the end sequence in its order.
TEST_F(IqFeedTest, FeedsWholeSecondsThenRemainderThenEndsInOrder)
{
    struct Width {
        int bits;
        int frame;
        const char *fn;
    };
    const Width widths[] = {
        {16, 4, "feed_new_data_16_bits"}, {24, 6, "feed_new_data_24_bits"}, {32, 8, "feed_new_data_32_bits"}};
    const uint32_t t0 = 1700000000;
    for (const Width &w : widths) {
        SCOPED_TRACE(w.bits);
        probe->clearLog();
        const int64_t second = 48000LL * w.frame;
        const QByteArray bytes = testrec::pattern(second * 5 / 2);
        openRaw(bytes, 48000, w.bits, t0);

        EXPECT_EQ(runToEnd(), 3);

        const std::vector<std::string> expected = {
            fed(w.fn, 48000, t0, bytes.mid(0, second)),
            fed(w.fn, 48000, t0 + 1, bytes.mid(second, second)),
            fed(w.fn, 24000, t0 + 2, bytes.mid(2 * second)),
            "releaseRecording()",
            "iqFeedEnded()",
            "stop_demod_tasks()",
            "tryToAutoSave()",
        };
        EXPECT_EQ(work(), expected);
        EXPECT_EQ(host->seconds, 3);
        EXPECT_FALSE(feed->isRunning());
        EXPECT_FALSE(host->recording);
    }
}

TEST_F(IqFeedTest, WholeNumberOfSecondsEndsInTheTickOfTheLastSecond)
{
    const QByteArray bytes = testrec::pattern(2 * 1000 * 4);
    openRaw(bytes, 1000, 16, 5000);
    feed->tick();
    EXPECT_TRUE(feed->isRunning());
    feed->tick();
    EXPECT_FALSE(feed->isRunning());
    EXPECT_EQ(probe->calls("feed_new_data_16_bits").size(), 2u);
    EXPECT_EQ(probe->calls("stop_demod_tasks").size(), 1u);
}

// Anything but exactly 1 from the library: nothing read, fed or counted, and
// a pending stop waits; the first ready tick feeds one second and stops.
TEST_F(IqFeedTest, FeedsOnlyWhenTheLibraryAnswersExactlyOne)
{
    probe->setScript({{"ready_for_more_data", {0, 2, -1, 1}}});
    const QByteArray bytes = testrec::pattern(5 * 1000 * 4);
    openRaw(bytes, 1000, 16, 100);
    feed->requestStop();
    for (int i = 0; i < 3; ++i)
        feed->tick();
    EXPECT_EQ(work(), std::vector<std::string>{});
    EXPECT_EQ(host->seconds, 0);
    EXPECT_TRUE(feed->stopPending());
    EXPECT_TRUE(feed->isRunning());

    feed->tick();
    const std::vector<std::string> expected = {
        fed("feed_new_data_16_bits", 1000, 100, bytes.mid(0, 4000)),
        "releaseRecording()",
        "iqFeedEnded()",
        "stop_demod_tasks()",
        "tryToAutoSave()",
    };
    EXPECT_EQ(work(), expected);
    EXPECT_FALSE(feed->stopPending());
    EXPECT_FALSE(feed->isRunning());
}

TEST_F(IqFeedTest, StopMidFileFeedsExactlyOneMoreSecondThenEndsAsAtEndOfFile)
{
    const QByteArray bytes = testrec::pattern(5 * 1000 * 4);
    openRaw(bytes, 1000, 16, 100);
    feed->tick();
    feed->requestStop();
    EXPECT_EQ(runToEnd(), 1);
    const std::vector<std::string> expected = {
        fed("feed_new_data_16_bits", 1000, 100, bytes.mid(0, 4000)),
        fed("feed_new_data_16_bits", 1000, 101, bytes.mid(4000, 4000)),
        "releaseRecording()",
        "iqFeedEnded()",
        "stop_demod_tasks()",
        "tryToAutoSave()",
    };
    EXPECT_EQ(work(), expected);
    EXPECT_EQ(host->seconds, 2);
    EXPECT_FALSE(feed->stopPending());
}

// Quit cuts the recording at once, wherever the library stands: no further second, the
// recording's end with its decodes finished, and the save left to Quit.  With no recording
// fed, it does nothing.
TEST_F(IqFeedTest, QuitEndsTheRecordingAtOnceAndLeavesTheSaveToQuit)
{
    feed->endForQuit();
    EXPECT_TRUE(work().empty());

    const QByteArray bytes = testrec::pattern(5 * 1000 * 4);
    openRaw(bytes, 1000, 16, 100);
    feed->tick();
    feed->requestStop(); // a stop that has not been honoured yet is ended too
    feed->endForQuit();
    const std::vector<std::string> expected = {
        fed("feed_new_data_16_bits", 1000, 100, bytes.mid(0, 4000)),
        "releaseRecording()",
        "iqFeedEnded()",
        "stop_demod_tasks()",
    };
    EXPECT_EQ(work(), expected);
    EXPECT_FALSE(feed->isRunning());
    EXPECT_FALSE(feed->stopPending());
    feed->tick();
    feed->endForQuit();
    EXPECT_EQ(work(), expected) << "an ended feed neither feeds nor ends again";
}

// A rate from the file whose second exceeds the block: the first 24,000,000
// bytes of each second are fed and the rest skipped, one second per tick.
TEST_F(IqFeedTest, SecondLargerThanTheBlockIsCutAndTheRestSkipped)
{
    const int64_t rate = 6500000; // 26,000,000 bytes a second at 16 bits
    const QByteArray bytes = testrec::pattern(30000000);
    openRaw(bytes, rate, 16, 42);
    EXPECT_EQ(runToEnd(), 2);
    const auto feeds = probe->calls("feed_new_data_16_bits");
    ASSERT_EQ(feeds.size(), 2u);
    EXPECT_EQ(feeds[0], fed("feed_new_data_16_bits", 6000000, 42, bytes.mid(0, 24000000)));
    EXPECT_EQ(feeds[1], fed("feed_new_data_16_bits", 1000000, 43, bytes.mid(26000000)));
}

TEST_F(IqFeedTest, OtherSampleWidthFeedsNothingAndEndsOnlyOnStop)
{
    openRaw(testrec::pattern(4000), 1000, 8, 100);
    for (int i = 0; i < 5; ++i)
        feed->tick();
    EXPECT_TRUE(feed->isRunning());
    EXPECT_EQ(host->seconds, 5);
    feed->requestStop();
    feed->tick();
    EXPECT_FALSE(feed->isRunning());
    const std::vector<std::string> expected = {"releaseRecording()", "iqFeedEnded()", "stop_demod_tasks()",
                                               "tryToAutoSave()"};
    EXPECT_EQ(work(), expected);
}

TEST_F(IqFeedTest, UnixTimeWrapsModulo2To32)
{
    const QByteArray bytes = testrec::pattern(2 * 1000 * 4);
    openRaw(bytes, 1000, 16, 0xFFFFFFFFu);
    runToEnd();
    const auto feeds = probe->calls("feed_new_data_16_bits");
    ASSERT_EQ(feeds.size(), 2u);
    EXPECT_EQ(feeds[0], fed("feed_new_data_16_bits", 1000, 0xFFFFFFFFu, bytes.mid(0, 4000)));
    EXPECT_EQ(feeds[1], fed("feed_new_data_16_bits", 1000, 0, bytes.mid(4000)));
}

TEST_F(IqFeedTest, IdleOrWithoutRecordingOnlyAllocatesAndAsks)
{
    EXPECT_EQ(feed->block(), nullptr);
    feed->tick(); // idle: the block is made, the library is not asked
    const unsigned char *block = feed->block();
    EXPECT_NE(block, nullptr);
    EXPECT_TRUE(probe->lines().empty());

    feed->startFeed(); // no recording
    feed->tick();
    EXPECT_EQ(probe->lines(), std::vector<std::string>{"ready_for_more_data()"});
    EXPECT_EQ(host->seconds, 0);

    // The same block serves the next recordings.
    openRaw(testrec::pattern(4000), 1000, 16, 1);
    runToEnd();
    EXPECT_EQ(feed->block(), block);
}

} // namespace
