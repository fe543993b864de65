// The audio-file feed through the recording probe: one second (88200 bytes)
// per ready tick with the Unix time of its first sample, the end of the file
// (the library's work finished, then the auto-save), readiness, a stop that
// leaves the stream open, and Quit's end of the file.
#include "AudioTestHost.h"
#include "ProbeLog.h"

#include "engine/BeaconCore.h"
#include "model/AutoSave.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class Feed : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // Each ask for the auto-save records the library calls made before it.
        autoSave.provide(this, [this] { saves.push_back(probeLog.names()); });
    }

    // Binds the recording probe; done before the feed is made, since the feed
    // keeps the binding it is given.
    static BeaconCore &boundProbe()
    {
        BeaconCore::setLibraryPath(QStringLiteral(BEACONCORE_PROBE_PATH));
        return BeaconCore::instance();
    }

    // A file of n bytes, byte k = k * 7 mod 251, opened as the host's stream.
    QByteArray openFile(qint64 n)
    {
        QByteArray bytes(n, Qt::Uninitialized);
        for (qint64 k = 0; k < n; ++k)
            bytes[k] = char((k * 7) % 251);
        const QString path = dir.filePath(QStringLiteral("audio.raw"));
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
        f.close();
        host.AudioReadStream = std::make_unique<QFile>(path);
        host.AudioReadStream->open(QIODevice::ReadOnly);
        host.startTimestamp = 1700000000;
        host.numSecondsIntoFile = 0;
        feed.running = true;
        return bytes;
    }

    QTemporaryDir dir;
    probe::ProbeSession probeLog{dir.path().toStdString()};
    AudioTestHost host;
    AutoSave autoSave;
    std::vector<std::vector<std::string>> saves;
    AudioFeed feed{host, boundProbe(), autoSave};
};

std::string call(int samples, int64_t t, const QByteArray &bytes)
{
    return "process_audio_demod(" + std::to_string(samples) + ",ptr," + std::to_string(t)
           + ") fnv1a=" + probe::fnv1aText(bytes.constData(), bytes.size());
}

TEST_F(Feed, HandsWholeSecondsThenTheRestThenEnds)
{
    // Two seconds, 1000 bytes and one odd byte (dropped from the samples);
    // the rest after the second whole second is no second of its own.
    const QByteArray bytes = openFile(2 * 88200 + 1001);
    for (int k = 0; k < 3; ++k)
        feed.tick();
    EXPECT_EQ(probeLog.calls("process_audio_demod"),
              (std::vector<std::string>{call(44100, 1700000000, bytes.mid(0, 88200)),
                                        call(44100, 1700000001, bytes.mid(88200, 88200)),
                                        call(500, 1700000002, bytes.mid(176400, 1000))}));
    EXPECT_EQ(feed.lastBlock().size(), 1001) << "the block holds exactly the bytes read";
    EXPECT_EQ(host.numSecondsIntoFile, 2);
    EXPECT_TRUE(feed.running) << "the end is found on the next ready tick";
    EXPECT_NE(host.AudioReadStream, nullptr);

    host.progressVisible = true;
    feed.tick();
    EXPECT_FALSE(feed.running);
    EXPECT_EQ(host.AudioReadStream, nullptr);
    EXPECT_EQ(host.title, QStringLiteral("Merivane DGPS"));
    EXPECT_FALSE(host.progressVisible);
    EXPECT_EQ(host.ended, 1);
    EXPECT_EQ(host.numSecondsIntoFile, 2);

    // At the end the library decodes all it was handed, then the decodes are saved once.
    EXPECT_EQ(probeLog.calls("finish_audio_demod_tasks").size(), 1u)
        << "the library was not asked to finish the file at its end";
    ASSERT_EQ(saves.size(), 1u) << "auto-saves asked for at the file's end";
    EXPECT_EQ(saves[0].back(), "finish_audio_demod_tasks") << "saved before the library finished the file";

    feed.tick();
    EXPECT_EQ(probeLog.calls("process_audio_demod").size(), 3u);
    EXPECT_EQ(host.ended, 1);
    EXPECT_EQ(saves.size(), 1u);
    EXPECT_EQ(probeLog.calls("finish_audio_demod_tasks").size(), 1u);
    // No I/Q input is touched.
    EXPECT_TRUE(probeLog.calls("stop_demod_tasks").empty());
}

TEST_F(Feed, EmptyAndWholeSecondFiles)
{
    openFile(0);
    feed.tick();
    EXPECT_TRUE(probeLog.calls("process_audio_demod").empty());
    EXPECT_FALSE(feed.running);
    EXPECT_EQ(host.ended, 1);

    probeLog.clearLog();
    openFile(88200);
    feed.tick();
    feed.tick();
    EXPECT_EQ(probeLog.calls("process_audio_demod").size(), 1u);
    EXPECT_FALSE(feed.running);
    EXPECT_EQ(host.numSecondsIntoFile, 1);
}

TEST_F(Feed, WaitsForTheLibraryEvenAtTheEnd)
{
    openFile(0);
    for (int64_t notReady : {0, -1}) {
        probeLog.setScript({{"ready_for_more_data_audio_tasks", {notReady}}});
        feed.tick();
        EXPECT_TRUE(feed.running) << "no end-of-file handling while the library is busy";
        EXPECT_EQ(host.ended, 0);
    }
    probeLog.setScript({});
    feed.tick();
    EXPECT_EQ(host.ended, 1);
}

TEST_F(Feed, StopLeavesTheStreamOpenAndTheSecondsCounted)
{
    openFile(3 * 88200);
    feed.tick();
    feed.running = false; // a stop command
    feed.tick();
    feed.tick();
    EXPECT_EQ(probeLog.calls("process_audio_demod").size(), 1u);
    EXPECT_TRUE(probeLog.calls("ready_for_more_data_audio_tasks").size() == 1u) << "idle ticks ask nothing";
    ASSERT_NE(host.AudioReadStream, nullptr);
    EXPECT_TRUE(host.AudioReadStream->isOpen());
    EXPECT_EQ(host.AudioReadStream->pos(), 88200);
    EXPECT_EQ(host.numSecondsIntoFile, 1);
    EXPECT_EQ(host.ended, 0);
}

// Quit ends the file where it is: closed and released, the library's work on what it was
// handed finished, the host told, and no save of its own (Quit saves once, after every input).
// A file stopped or ended before is finished only if audio went to the library since.
TEST_F(Feed, QuitEndsTheFileAndFinishesWhatTheLibraryWasHanded)
{
    struct Case {
        const char *what;
        int fedSeconds;   // ready ticks before Quit on a file of 3 seconds
        bool stopped;     // the user's stop before Quit
        int finishes;     // finish_audio_demod_tasks calls by Quit
        int ended;        // the host told, by Quit
    };
    const Case cases[] = {
        {"being fed", 1, false, 1, 1},
        {"stopped after a second was fed", 1, true, 1, 0},
        {"opened, nothing fed yet", 0, false, 0, 1},
        {"decoded to its end", 4, false, 0, 0}, // the end finished it
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        probeLog.clearLog();
        saves.clear();
        host.ended = 0;
        openFile(3 * 88200);
        for (int k = 0; k < c.fedSeconds; ++k)
            feed.tick();
        if (c.stopped)
            feed.running = false;
        const int endedBefore = host.ended;
        const std::size_t savesBefore = saves.size();
        probeLog.clearLog();

        feed.endForQuit();
        EXPECT_FALSE(feed.running);
        EXPECT_EQ(probeLog.calls("finish_audio_demod_tasks").size(), std::size_t(c.finishes))
            << "finish_audio_demod_tasks calls by Quit";
        EXPECT_TRUE(probeLog.calls("process_audio_demod").empty()) << "nothing more is fed at Quit";
        EXPECT_EQ(host.ended - endedBefore, c.ended) << "times Quit told the host the feed ended";
        EXPECT_EQ(saves.size(), savesBefore) << "Quit's end of the file saved on its own";
        if (!c.stopped) {
            EXPECT_EQ(host.AudioReadStream, nullptr) << "the file is still open";
        }
        feed.endForQuit();
        EXPECT_TRUE(probeLog.calls("finish_audio_demod_tasks").size() == std::size_t(c.finishes))
            << "a second Quit finishes again what was finished";
        host.AudioReadStream.reset();
    }
}

TEST_F(Feed, NoStreamMeansNothing)
{
    feed.running = true;
    feed.tick();
    EXPECT_TRUE(feed.running);
    EXPECT_TRUE(probeLog.calls("process_audio_demod").empty());
}

} // namespace
