// The recording queue driven tick by tick with the I/Q feed and the
// recording probe: the order of chosen files, the start of each file and its
// refusals, the stop commands, the progress shown, and the ticks that arrive
// while a message box of the queue is open.
#include "ProbeLog.h"
#include "RecordingFixtures.h"
#include "TestRecordings.h"

#include "app/AppObject.h"
#include "engine/BeaconCore.h"
#include "model/AutoSave.h"
#include "model/IqDecoderHolder.h"
#include "model/Prompts.h"
#include "model/Session.h"
#include "recording/IqFeed.h"
#include "recording/RecordingFile.h"
#include "recording/RecordingQueue.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class FakeView : public RecordingQueueView {
public:
    void setTitle(const QString &t) override { title = t; }
    void setProgressVisible(bool v) override { progressVisible = v; }
    void hideCheckingForNewFilesLabel() override { checkingLabelVisible = false; }
    void showProgress(const QString &s, int64_t max, int64_t value, const QString &time) override
    {
        secondsText = s;
        maximum = max;
        this->value = value;
        timeText = time;
    }

    QString title;
    bool progressVisible = false;
    bool checkingLabelVisible = true;
    QString secondsText, timeText;
    int64_t maximum = -1, value = -1;
};

// A message box during which the one-second timer fires, as Qt timers do in a
// modal loop.
class TickingPrompts : public ScriptedPrompts {
public:
    void message(const QString &text) override
    {
        ScriptedPrompts::message(text);
        if (queue)
            queue->tick();
    }
    RecordingQueue *queue = nullptr;
};

QString nameOf(const QString &path) { return QFileInfo(path).fileName(); }

class RecordingQueueTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(tmp.isValid());
        BeaconCore::setLibraryPath(QStringLiteral(BEACONCORE_PROBE_PATH));
        probe = std::make_unique<probe::ProbeSession>(tmp.path().toStdString());
        Prompts::install(&prompts);
        app = std::make_unique<AppObject>();
        queue = std::make_unique<RecordingQueue>(view, appObject().context());
        autoSave.provide(this, [this] { ++autoSaves; });
        feed = std::make_unique<IqFeed>(*queue, BeaconCore::instance(), autoSave);
        queue->attachIqFeed(feed.get());
    }
    void TearDown() override
    {
        feed.reset();
        queue.reset();
        app.reset();
        Prompts::install(nullptr);
    }

    QString recording(int64_t startUnix, double seconds, uint16_t bits = 16, int64_t byteRate = -1)
    {
        testrec::SdrSharpSpec s;
        s.startUnix = startUnix;
        s.rate = 1000;
        s.bits = bits;
        s.byteRate = byteRate;
        const int frame = bits / 4 > 0 ? bits / 4 : 2;
        return testrec::writeSdrSharp(tmp.path(), s, testrec::pattern(int64_t(seconds * 1000) * frame));
    }

    std::vector<std::string> feeds() const { return probe->calls("feed_new_data_16_bits"); }

    void feedToEnd()
    {
        for (int i = 0; i < 50 && feed->isRunning(); ++i)
            feed->tick();
    }

    QTemporaryDir tmp;
    std::unique_ptr<probe::ProbeSession> probe;
    TickingPrompts prompts;
    std::unique_ptr<AppObject> app;
    FakeView view;
    AutoSave autoSave;
    int autoSaves = 0;
    std::unique_ptr<RecordingQueue> queue;
    std::unique_ptr<IqFeed> feed;
};

TEST_F(RecordingQueueTest, SeveralChosenFilesQueueByStartTimeBehindWhatIsQueued)
{
    const QString late = recording(1700000300, 1);
    const QString early = recording(1700000100, 1);
    const QString middle = recording(1700000200, 1);
    queue->enqueue(QStringLiteral("/already/queued.wav"));

    prompts.openAnswers.push_back({late, early, middle});
    EXPECT_TRUE(queue->onFileOpenIqFile());
    EXPECT_EQ(queue->queuedFiles(), (QStringList{QStringLiteral("/already/queued.wav"), early, middle, late}));
    EXPECT_EQ(appObject().iqDirectory, late);

    // One file is appended unread: a missing one shows nothing now.
    prompts.openAnswers.push_back({QStringLiteral("/no/such/recording.wav")});
    queue->onFileOpenIqFile();
    EXPECT_EQ(queue->queuedFiles().last(), QStringLiteral("/no/such/recording.wav"));
    EXPECT_TRUE(prompts.messages.isEmpty());

    // A cancelled dialog changes nothing.
    queue->onFileOpenIqFile();
    EXPECT_EQ(queue->queuedCount(), 5);
}

TEST_F(RecordingQueueTest, StartingARecordingPreparesTheLibraryAndTheDisplay)
{
    appObject().halfKHzChannels = 1;
    appObject().session().dataOffset = 4096;
    testrec::SdrSharpSpec s; // 48 kHz, 304250 Hz, 2023-11-14 22:13:20
    const QByteArray samples = testrec::pattern(48000 * 4 * 5 / 2);
    queue->enqueue(testrec::writeSdrSharp(tmp.path(), s, samples));

    queue->tick();

    EXPECT_EQ(probe->calls("setDemodObjects"), std::vector<std::string>{"setDemodObjects(1,304250,48000)"});
    EXPECT_TRUE(feed->isRunning());
    EXPECT_TRUE(queue->queuedFiles().isEmpty());
    EXPECT_EQ(queue->fileLengthSeconds(), 2);
    EXPECT_EQ(queue->startTimestamp(), 1700000000);
    EXPECT_EQ(view.title, queue->recording()->title);
    EXPECT_TRUE(view.title.startsWith(QStringLiteral("SDRSharp "))) << view.title.toStdString();
    EXPECT_TRUE(view.progressVisible);
    EXPECT_FALSE(view.checkingLabelVisible);

    // The feed starts dataOffset bytes into the samples.
    feed->tick();
    ASSERT_EQ(feeds().size(), 1u);
    const QByteArray first = samples.mid(4096, 48000 * 4);
    EXPECT_EQ(feeds()[0], "feed_new_data_16_bits(48000,ptr,1700000000) fnv1a="
                              + probe::fnv1aText(first.constData(), size_t(first.size())));
}

// What each tick shows: seconds fed of the length, and the signal time by
// the UTC clock whatever the local time zone.
TEST_F(RecordingQueueTest, ProgressShowsSecondsAndUtcSignalTime)
{
    const QByteArray oldTz = qgetenv("TZ");
    qputenv("TZ", "America/St_Johns");
    tzset();

    queue->tick(); // nothing decoded yet: the zero values
    EXPECT_EQ(view.secondsText, QStringLiteral("0 of 0 seconds"));
    EXPECT_TRUE(view.timeText.endsWith(QStringLiteral(" 00:00:00"))) << view.timeText.toStdString();
    EXPECT_TRUE(view.timeText.contains(QStringLiteral("1970"))) << view.timeText.toStdString();

    queue->enqueue(recording(1700000000, 3));
    queue->tick();
    feed->tick();
    queue->tick();
    EXPECT_EQ(view.secondsText, QStringLiteral("1 of 3 seconds"));
    EXPECT_EQ(view.maximum, 3);
    EXPECT_EQ(view.value, 1);
    EXPECT_TRUE(view.timeText.endsWith(QStringLiteral(" 22:13:21"))) << view.timeText.toStdString();
    EXPECT_DOUBLE_EQ(appObject().session().signalTime(), 1700000001.0 + 2082844800.0);

    if (oldTz.isNull())
        qunsetenv("TZ");
    else
        qputenv("TZ", oldTz);
    tzset();
}

// A FIFO among several chosen files: opening it to read a start time would
// block the program until something writes into it.  The kernel reports every
// open of the FIFO (inotify, queued by the open itself), and a writer here
// releases an open that blocks, so that the test ends either way.
TEST_F(RecordingQueueTest, AFifoAmongChosenFilesIsNeverOpened)
{
    const QString fifo = tmp.filePath(QStringLiteral("pipe_iq.wav"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(::inotify_add_watch(watch, QFile::encodeName(fifo).constData(), IN_OPEN), 0);
    std::atomic<bool> stop{false};
    std::thread writer([&] {
        while (!stop) {
            const int fd = ::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0) // only succeeds while a reader has it open
                ::close(fd);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    });
    const QString a = recording(1700000200, 1), b = recording(1700000100, 1);
    prompts.openAnswers.push_back({a, fifo, b});
    EXPECT_TRUE(queue->onFileOpenIqFile());
    stop = true;
    writer.join();
    alignas(inotify_event) char events[4096];
    EXPECT_LT(::read(watch, events, sizeof events), 0) << "the FIFO was opened";
    ::close(watch);
    EXPECT_EQ(queue->queuedCount(), 3);
    EXPECT_TRUE(queue->queuedFiles().contains(fifo));

    // Its turn in the queue: skipped unopened, like a single chosen FIFO.
    queue->onEditStopProcessingAllFiles();
    queue->enqueue(fifo);
    queue->tick();
    EXPECT_TRUE(queue->queuedFiles().isEmpty());
    EXPECT_FALSE(feed->isRunning());
}

// A refused recording shows one box: the reader's own reason when it gave
// one (the queue's "Data length is zero" would say nothing more), else the queue's.
TEST_F(RecordingQueueTest, RefusedRecordingsShowOneMessageAndTheNextFileStartsNextTick)
{
    QFile junk(tmp.filePath(QStringLiteral("junk.wav")));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write(QByteArray(4000, 'x'));
    junk.close();
    // An audio recording: a plain WAVE file of one channel.
    fixtures::IqParams audio;
    audio.rate = 44100;
    QByteArray monoBytes = fixtures::rfSpace1(audio);
    fixtures::poke16(monoBytes, 22, 1);
    QFile mono(tmp.filePath(QStringLiteral("evening 44k mono.wav")));
    ASSERT_TRUE(mono.open(QIODevice::WriteOnly));
    mono.write(monoBytes);
    mono.close();

    struct Case {
        QString path;
        QStringList messages;
    };
    const QString gone = tmp.filePath(QStringLiteral("deleted since it was queued.wav"));
    const Case cases[] = {
        {junk.fileName(), {QStringLiteral("No RIFF Field")}},
        {mono.fileName(),
         {QStringLiteral("evening 44k mono.wav holds one channel: it is an audio recording, not an I/Q recording. "
                         "Audio recordings open with Open Audio File.")}},
        {gone, {gone + QStringLiteral(" does not exist")}},
        {recording(1700000000, 3, 16, 1000000), {QStringLiteral("numberSeconds is zero")}},
        // A width the feed cannot hand over would be fed forever.
        {recording(1700000010, 3, 8, 2000), {QStringLiteral("bits_per_sample is not 16, 24 or 32: 8")}},
    };
    const QString good = recording(1700000020, 2);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        probe->clearLog();
        prompts.messages.clear();
        queue->enqueue(c.path);
        queue->enqueue(good);

        queue->tick();
        EXPECT_EQ(prompts.messages, c.messages);
        EXPECT_FALSE(feed->isRunning());
        EXPECT_FALSE(view.progressVisible);
        EXPECT_TRUE(probe->calls("setDemodObjects").empty());
        EXPECT_EQ(queue->queuedFiles(), QStringList{good});

        queue->tick();
        EXPECT_TRUE(feed->isRunning());
        EXPECT_EQ(probe->calls("setDemodObjects").size(), 1u);
        feedToEnd();
    }
}

// The one-second timer keeps firing under a message box that the queue's tick shows: those
// ticks must not start the next file behind the refused one.
TEST_F(RecordingQueueTest, TickInsideAMessageBoxStartsNothing)
{
    prompts.queue = queue.get();
    const QString refused = recording(1700000000, 3, 16, 1000000); // no whole second
    const QString good = recording(1700000100, 2);
    queue->enqueue(refused);
    queue->enqueue(good);

    queue->tick();
    EXPECT_EQ(prompts.messages, QStringList{QStringLiteral("numberSeconds is zero")});
    EXPECT_FALSE(feed->isRunning());
    EXPECT_EQ(queue->queuedFiles(), QStringList{good});
    EXPECT_TRUE(probe->calls("setDemodObjects").empty());

    queue->tick();
    EXPECT_TRUE(feed->isRunning());
}

TEST_F(RecordingQueueTest, NothingStartsWhileAFeedRunsOrStartsAreHeld)
{
    queue->enqueue(recording(1700000000, 2));
    queue->enqueue(recording(1700000100, 2));

    queue->audioFeedStarted(QStringLiteral("/recordings/usb.wav"), 1700000500, 3);
    queue->tick();
    EXPECT_EQ(queue->queuedCount(), 2);
    queue->audioFeedStopped();

    {
        // The audio-file settings dialog holds starts while it is open.
        RecordingQueue::StartHold hold = queue->holdStarts();
        queue->tick();
        EXPECT_EQ(queue->queuedCount(), 2);
        EXPECT_FALSE(feed->isRunning());
    }

    queue->tick(); // one file per tick
    EXPECT_EQ(queue->queuedCount(), 1);
    queue->tick(); // the feed runs: the next waits
    EXPECT_EQ(queue->queuedCount(), 1);
    feedToEnd();
    queue->tick();
    EXPECT_TRUE(queue->queuedFiles().isEmpty());
    EXPECT_TRUE(feed->isRunning());
}

// A stop chosen while nothing is fed is not carried into the next file.
TEST_F(RecordingQueueTest, StopWhileIdleDoesNotCutTheNextRecording)
{
    queue->onEditStopProcessingFile();
    EXPECT_TRUE(feed->stopPending());
    queue->enqueue(recording(1700000000, 3));
    queue->tick();
    EXPECT_FALSE(feed->stopPending());
    feedToEnd();
    EXPECT_EQ(feeds().size(), 3u);
}

TEST_F(RecordingQueueTest, StopAllEndsTheFileAfterOneMoreSecondAndEmptiesTheQueue)
{
    queue->enqueue(recording(1700000000, 5));
    queue->enqueue(recording(1700000100, 2));
    queue->tick();
    feed->tick();
    view.title = QStringLiteral("SDRSharp ...");

    EXPECT_TRUE(queue->onEditStopProcessingAllFiles());
    EXPECT_TRUE(queue->queuedFiles().isEmpty());
    EXPECT_EQ(view.title, QStringLiteral("Merivane DGPS"));
    EXPECT_FALSE(view.progressVisible);

    feed->tick();
    EXPECT_FALSE(feed->isRunning());
    EXPECT_EQ(feeds().size(), 2u);
    EXPECT_EQ(probe->calls("stop_demod_tasks").size(), 1u);
    EXPECT_EQ(autoSaves, 1);
    EXPECT_FALSE(queue->recording());

    queue->tick();
    EXPECT_FALSE(feed->isRunning());
    EXPECT_EQ(probe->calls("setDemodObjects").size(), 1u);
}

// Quit would leave undecoded the recording being decoded, those queued behind
// it and those the watched folder has not queued yet: it asks, naming them by
// file name, and Cancel leaves the decode and the queue as they were.
TEST_F(RecordingQueueTest, QuitAsksWhileRecordingsAreLeftAndCancelKeepsThemGoing)
{
    EXPECT_TRUE(queue->mayQuit());
    EXPECT_TRUE(prompts.questions.isEmpty()) << "nothing to lose: no question";

    // Three chosen together: the first decodes, two wait behind it.
    const QString a = recording(1700000100, 3), b = recording(1700000200, 2), c = recording(1700000300, 2);
    prompts.openAnswers.push_back({c, a, b});
    queue->onFileOpenIqFile();
    queue->tick();
    feed->tick();
    ASSERT_TRUE(feed->isRunning());
    ASSERT_EQ(queue->decodingFile(), a);

    prompts.answers.push_back(Prompts::Cancel);
    EXPECT_FALSE(queue->mayQuit({QStringLiteral("/watched/dawn.wav")}));
    ASSERT_EQ(prompts.questions.size(), 1);
    EXPECT_EQ(prompts.questions[0], QStringLiteral("4 recordings have not been decoded. Quit anyway?"));
    EXPECT_EQ(prompts.explanations[0], QStringLiteral("Being decoded: ") + nameOf(a) + QStringLiteral("\nQueued: ")
                                           + nameOf(b) + QStringLiteral(", ") + nameOf(c)
                                           + QStringLiteral("\nNew in the watched folder: dawn.wav"));

    // Cancelled: the decode goes on to its end and the queue goes on behind it.
    EXPECT_EQ(queue->queuedFiles(), (QStringList{b, c}));
    feedToEnd();
    EXPECT_EQ(feeds().size(), 3u);
    queue->tick();
    ASSERT_TRUE(feed->isRunning());
    EXPECT_EQ(queue->decodingFile(), b);

    prompts.answers.push_back(Prompts::Action);
    EXPECT_TRUE(queue->mayQuit());
    EXPECT_EQ(prompts.questions.last(), QStringLiteral("2 recordings have not been decoded. Quit anyway?"));

    // A recording the user stopped is given up already; with nothing queued
    // there is nothing to ask.
    queue->onEditStopProcessingAllFiles();
    ASSERT_TRUE(feed->isRunning());
    EXPECT_TRUE(queue->mayQuit());
    EXPECT_EQ(prompts.questions.size(), 2);
}

// Once Quit is certain, the recording being decoded ends at once, its decoder given back and
// nothing saved (Quit's own save follows), and no queued recording starts after it.
TEST_F(RecordingQueueTest, QuitEndsTheDecodeAtOnceAndStartsNoQueuedRecording)
{
    const QString a = recording(1700000100, 3), b = recording(1700000200, 2);
    prompts.openAnswers.push_back({a, b});
    queue->onFileOpenIqFile();
    queue->tick();
    feed->tick();
    ASSERT_EQ(queue->decodingFile(), a);

    queue->endForQuit();
    EXPECT_FALSE(feed->isRunning());
    EXPECT_EQ(queue->recording(), nullptr);
    EXPECT_TRUE(appObject().session().iqDecoder().isFree())
        << "held by " << appObject().session().iqDecoder().holderName().toStdString();
    EXPECT_EQ(view.title, QStringLiteral("Merivane DGPS"));
    EXPECT_EQ(autoSaves, 0);
    EXPECT_TRUE(queue->queuedFiles().isEmpty());
    EXPECT_EQ(probe->calls("stop_demod_tasks").size(), 1u);
    queue->tick();
    feed->tick();
    EXPECT_FALSE(feed->isRunning()) << "the queue started " << queue->decodingFile().toStdString();
    EXPECT_EQ(feeds().size(), 1u);
}

// The question for recordings that wait behind a live source, one file or
// many: a few names a line, then how many more.
TEST_F(RecordingQueueTest, QuitQuestionNamesAFewFilesALineBehindALiveSourceOrNot)
{
    const QStringList queued = {QStringLiteral("/r/one.wav"),   QStringLiteral("/r/two.wav"),
                                QStringLiteral("/r/three.wav"), QStringLiteral("/r/four.wav"),
                                QStringLiteral("/r/five.wav"),  QStringLiteral("/r/six.wav")};
    const QStringList watched = {QStringLiteral("/w/a"), QStringLiteral("/w/b"), QStringLiteral("/w/c"),
                                 QStringLiteral("/w/d"), QStringLiteral("/w/e"), QStringLiteral("/w/f"),
                                 QStringLiteral("/w/g"), QStringLiteral("/w/h")};
    struct Case {
        const char *name;
        bool live;
        qsizetype queued;
        QStringList watched;
        QString question;
        QString explanation;
        QString audioFile = QString(); // an audio file being decoded
    };
    const Case cases[] = {
        {"one behind a live source", true, 1, {},
         QStringLiteral("1 recording waits for the I/Q decoder and has not been decoded. Quit anyway?"),
         QStringLiteral("Queued: one.wav")},
        {"many behind a live source", true, 6, watched,
         QStringLiteral("14 recordings wait for the I/Q decoder and have not been decoded. Quit anyway?"),
         QStringLiteral("Queued: one.wav, two.wav, three.wav, four.wav, five.wav and 1 more\n"
                        "New in the watched folder: a, b, c, d, e and 3 more")},
        {"one in the watched folder", false, 0, {QStringLiteral("/w/only.wav")},
         QStringLiteral("1 recording has not been decoded. Quit anyway?"),
         QStringLiteral("New in the watched folder: only.wav")},
        {"five queued", false, 5, {},
         QStringLiteral("5 recordings have not been decoded. Quit anyway?"),
         QStringLiteral("Queued: one.wav, two.wav, three.wav, four.wav, five.wav")},
        {"an audio file alone", false, 0, {}, QStringLiteral("1 recording has not been decoded. Quit anyway?"),
         QStringLiteral("Being decoded: usb.wav"), QStringLiteral("/a/usb.wav")},
        {"an audio file, which needs no I/Q decoder, and two behind a live source", true, 2, {},
         QStringLiteral("3 recordings have not been decoded. Quit anyway?"),
         QStringLiteral("Being decoded: usb.wav\nQueued: one.wav, two.wav"), QStringLiteral("/a/usb.wav")},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        IqDecoderHolder::Hold live;
        if (k.live) {
            live = appObject().session().iqDecoder().acquire(IqDecoderHolder::Source::SdrPlay);
            ASSERT_TRUE(live);
        }
        queue->onEditStopProcessingAllFiles();
        for (qsizetype i = 0; i < k.queued; ++i)
            queue->enqueue(queued[i]);
        if (!k.audioFile.isEmpty())
            queue->audioFeedStarted(k.audioFile, 1700000500, 3);
        prompts.questions.clear();
        prompts.explanations.clear();

        EXPECT_FALSE(queue->mayQuit(k.watched));
        EXPECT_EQ(prompts.questions, QStringList{k.question});
        EXPECT_EQ(prompts.explanations, QStringList{k.explanation});
        EXPECT_EQ(queue->queuedCount(), k.queued) << "the queue is kept";
    }

    // A live run alone leaves no recording undecoded.
    IqDecoderHolder::Hold live = appObject().session().iqDecoder().acquire(IqDecoderHolder::Source::SdrNetwork);
    ASSERT_TRUE(live);
    queue->onEditStopProcessingAllFiles();
    prompts.questions.clear();
    EXPECT_TRUE(queue->mayQuit());
    EXPECT_TRUE(prompts.questions.isEmpty());
}

} // namespace
