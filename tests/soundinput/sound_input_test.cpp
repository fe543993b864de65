// The library's live sound input on real ALSA devices without hardware (the
// FIFO-fed "mdgps_test" PCMs): enumeration, capture level, decoding a station
// from the captured audio, a stream that ends by itself, a card that stalls
// beside one that works, a close that is slow, a start on a card still
// closing that never waits, a start that fails.  Also the callback's ring and
// a stream's capture on their own, the JACK library's thread creator, the
// machine's pressure account from the kernel's text and the stall rule on it
// as the background thread reads it, and the card behind a device's names.
#include "WaitFor.h"
#include "alsa_test_device.h"
#include "sound_device_row.h"

#include "beaconcore.h"
#include "core/engine.h"
#include "input/alsa_card.h"
#include "input/block_ring.h"
#include "input/cpu_pressure.h"
#include "input/jack_thread_start.h"
#include "input/scheduler_accounts.h"
#include "input/sound_capture.h"
#include "input/sound_input.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

extern "C" {
#include <alsa/asoundlib.h>
}

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <future>
#include <iterator>
#include <mutex>
#include <optional>
#include <pthread.h>
#include <sched.h>
#include <sstream>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

using testsupport::AlsaTestDevice;

using testsupport::waitFor;
using Clock = std::chrono::steady_clock;

// Popup row of a test device among the inputs, or -1; lists the devices anew.
int64_t testDeviceRow(const char *deviceName = AlsaTestDevice::kName) { return soundDeviceRow(deviceName); }

// What the capture and both test cards show, for a wait that gave up: the capture's level,
// backlog and state beside each card's writer, so that a card that kept the capture waiting
// (the machine's fault) is told from a capture that failed beside a punctual card (the
// program's).
std::string captureState(const bc::SoundInput &input)
{
    const auto yesNo = [](bool b) { return b ? "yes" : "no"; };
    std::ostringstream s;
    s << "the capture: level " << input.volume() << ", capturing: " << yesNo(input.capturing())
      << ", lost: " << yesNo(input.lost()) << ", stream open: " << yesNo(input.streamOpen()) << ", start status "
      << input.startStatus() << ", " << input.backlogSeconds()
      << " s not yet decoded, an ended capture undecoded: " << yesNo(input.endedCaptureUndecoded()) << ", "
      << input.droppedBlocks() << " blocks its ring refused, " << bc::SoundInput::closesPending() << " closes running; "
      << AlsaTestDevice::instance().describe() << "; " << AlsaTestDevice::second().describe();
    return s.str();
}

// The same of the library's own sound input, with the backlog the program reads.
std::string captureState()
{
    return captureState(bc::Engine::instance().sound())
           + "; check_not_done_processing_audio: " + std::to_string(check_not_done_processing_audio());
}

class SoundInput : public ::testing::Test {
protected:
    void TearDown() override
    {
        for (AlsaTestDevice *d : {&AlsaTestDevice::instance(), &AlsaTestDevice::second()}) {
            d->silence();
            d->restore();
        }
        QuitDgpsStuff();
        // A close a test left running in the background (its card answers again now) ends
        // before the next test lists or opens the cards.
        EXPECT_TRUE(waitFor([] { return bc::SoundInput::closesPending() == 0; })) << captureState();
        bc::Engine::instance().sound().setLimits({});
    }
};

// Ids of this process's threads now (PortAudio runs one per open stream).
// Linux hands out thread ids in turn, so an id that appears after a moment
// belongs to a thread started after it, whatever else came and went.
QSet<QString> threadIds()
{
    const QDir tasks(QStringLiteral("/proc/self/task"));
    const QStringList ids = tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    return QSet<QString>(ids.begin(), ids.end());
}

std::string statusWords(int64_t status)
{
    char text[BEACONCORE_TEXT_BLOCK_BYTES];
    sound_input_status_text(status, text);
    return text;
}

// The sound system in use once, as in a session: one whole start and stop
// (the libraries keep some threads from their first use on).
void useTheSoundSystemOnce(int64_t row)
{
    CreateDgpsBackgroundThread();
    const int64_t started = StartSoundInput(row);
    EXPECT_EQ(started, 0) << statusWords(started);
    EXPECT_TRUE(waitFor([] { return GetCurrentInputVolume() > 0; })) << "the first use captures: " << captureState();
    EXPECT_EQ(StopSoundInput(), 0);
}

template<typename F>
std::chrono::milliseconds timed(F &&f)
{
    const auto t0 = Clock::now();
    f();
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t0);
}

// Runs f on a thread of its own while the first card stalls, waited for as anything the
// program must do: how long it took (printed only; bench_sound_input measures it), or
// nothing when it did not return.  Then the card resumes to let it go, so the test ends and
// says which call waited on the device.
template<typename F>
std::optional<std::chrono::milliseconds> returnsWhileStalled(F &&f)
{
    auto call = std::async(std::launch::async, [&f] { return timed(f); });
    if (waitFor([&call] { return call.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }))
        return call.get();
    AlsaTestDevice::instance().resume();
    call.wait();
    return std::nullopt;
}

TEST(BlockRing, RefusesWhenFullKeepsOrderAndCutsLongBlocks)
{
    bc::BlockRing ring(4); // three usable slots
    int16_t samples[bc::BlockRing::kSlotFrames + 10];
    for (std::size_t i = 0; i < std::size(samples); ++i)
        samples[i] = int16_t(i);
    EXPECT_TRUE(ring.push(samples, 3, 10.0, 44100));
    EXPECT_TRUE(ring.push(samples + 1, std::size(samples), 11.0, 44100));
    EXPECT_TRUE(ring.push(samples + 2, 1, 12.0, 48000));
    EXPECT_FALSE(ring.push(samples, 1, 13.0, 44100));
    EXPECT_EQ(ring.dropped(), 1u);
    EXPECT_EQ(ring.size(), 3u);

    const bc::BlockRing::Slot *s = ring.front();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->count, 3u);
    EXPECT_EQ(s->t0, 10.0);
    ring.pop();
    s = ring.front();
    EXPECT_EQ(s->count, bc::BlockRing::kSlotFrames);
    EXPECT_EQ(s->samples[0], 1);
    ring.pop();
    s = ring.front();
    EXPECT_EQ(s->samples[0], 2);
    EXPECT_EQ(s->rateHz, 48000.0);
    ring.pop();
    EXPECT_EQ(ring.front(), nullptr);
    EXPECT_TRUE(ring.push(samples, 1, 14.0, 44100)) << "room again after the consumer caught up";
}

TEST(SoundInputStatus, EveryResultHasWords)
{
    const struct {
        int64_t status;
        const char *words;
    } cases[] = {
        {BEACONCORE_SOUND_OK, "No error"},
        {BEACONCORE_SOUND_DEVICE_LOST, "The sound device went away, failed or stopped delivering sound"},
        {BEACONCORE_SOUND_NO_SUCH_INPUT, "No input device at that position"},
        {BEACONCORE_SOUND_STILL_CLOSING, "The sound device is still closing its last stream (it stopped answering)"},
        {BEACONCORE_SOUND_STARTING,
         "The sound device is still closing its last stream; capture begins once it has let go"},
        {-9996, "Invalid device"}, // PortAudio's own texts
        {-9993, "Illegal combination of I/O devices"},
        {-1, "Invalid error code"},
        {7, "Unknown status"},
        {int64_t(INT32_MIN) - 1, "Unknown status"},
    };
    for (const auto &c : cases) {
        char text[BEACONCORE_TEXT_BLOCK_BYTES];
        std::memset(text, 'x', sizeof text);
        EXPECT_EQ(sound_input_status_text(c.status, text), 0);
        EXPECT_STREQ(text, c.words) << c.status;
    }
    EXPECT_EQ(sound_input_status_text(-9996, nullptr), 0) << "no block: nothing written";
}

TEST_F(SoundInput, ListsTheTestDeviceAndShowsItsLevelWhileCapturing)
{
    const int64_t row = testDeviceRow();
    ASSERT_GE(row, 0) << "the ALSA test device is not listed";
    EXPECT_EQ(StartSoundInput(row + 1000), BEACONCORE_SOUND_NO_SUCH_INPUT);
    EXPECT_EQ(GetCurrentInputVolume(), 0);

    AlsaTestDevice::instance().loopTone(1500, 8000);
    CreateDgpsBackgroundThread();
    ASSERT_EQ(StartSoundInput(row), 0);
    EXPECT_TRUE(waitFor([] { return GetCurrentInputVolume() > 7000; })) << captureState();
    EXPECT_LE(GetCurrentInputVolume(), 8001);
    // Captured in real time, decoded as it comes: nothing waits a whole second.
    EXPECT_TRUE(waitFor([] { return check_not_done_processing_audio() == 0; })) << captureState();
    EXPECT_EQ(StopSoundInput(), 0);
    EXPECT_EQ(GetCurrentInputVolume(), 0);
    EXPECT_EQ(StopSoundInput(), 0) << "stopping twice is harmless";

    // Quitting frees everything; the next opening lists and captures again.
    QuitDgpsStuff();
    const int64_t again = testDeviceRow();
    ASSERT_EQ(again, row);
    CreateDgpsBackgroundThread();
    ASSERT_EQ(StartSoundInput(again), 0);
    EXPECT_TRUE(waitFor([] { return GetCurrentInputVolume() > 7000; })) << captureState();
    EXPECT_EQ(StopSoundInput(), 0);
}

// PortAudio asks the JACK library for a client at every listing, JACK server or
// none; that library's threads start through the creator that returns once they
// run (a thread whose first turn came late was freed before it ran: a crash).
TEST_F(SoundInput, EveryListingStartsTheJackLibrarysThreadsThroughTheWaitingCreator)
{
    const int64_t before = bc::jackThreadsStarted();
    ASSERT_GE(testDeviceRow(), 0);
    EXPECT_GT(bc::jackThreadsStarted(), before);
}

// A thread routine that waits until the test lets it end, so that its thread is still there to
// be looked at when its creator returns.
struct HeldRoutine {
    std::mutex mutex;
    std::condition_variable changed;
    bool released = false;

    static void *run(void *self)
    {
        auto *held = static_cast<HeldRoutine *>(self);
        std::unique_lock<std::mutex> lock(held->mutex);
        held->changed.wait(lock, [held] { return held->released; });
        return nullptr;
    }
    void release()
    {
        std::lock_guard<std::mutex> lock(mutex);
        released = true;
        changed.notify_all();
    }
};

// The creator given to the JACK library returns only once its new thread has run.  Each round
// creates a thread that cannot have its first turn before its creator waits: the creating
// thread is alone on one processor at the batch policy, which the new thread inherits with
// that processor, and a batch thread made ready never takes the processor from the thread
// running there: only that thread's wait lets it in (or, seldom, the end of its time slice or
// a real-time thread's turn there, which can only hide a fault for a round).  When the creator
// returns, the new thread's own CPU-time clock must show that it has run.  A creator that
// returned right after starting the thread would return before its first turn.
TEST(JackThreadStart, TheCreatorReturnsOnlyOnceItsNewThreadHasRun)
{
    constexpr int kRounds = 20;
    int obstacle = -1; // 0 once the creating thread runs alone on its processor at the batch policy
    std::thread creating([&obstacle] {
        sched_param none{};
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(sched_getcpu(), &one);
        obstacle = ::pthread_setschedparam(::pthread_self(), SCHED_BATCH, &none);
        if (obstacle == 0)
            obstacle = ::pthread_setaffinity_np(::pthread_self(), sizeof one, &one);
        for (int round = 0; obstacle == 0 && round < kRounds; ++round) {
            HeldRoutine routine;
            pthread_t thread{};
            const int created = bc::createThreadWhenRunning(&thread, nullptr, &HeldRoutine::run, &routine);
            if (created != 0) {
                ADD_FAILURE() << "round " << round << ": no thread: " << std::strerror(created);
                return;
            }
            clockid_t clock{};
            timespec ran{};
            const bool read = ::pthread_getcpuclockid(thread, &clock) == 0 && ::clock_gettime(clock, &ran) == 0;
            const bool hadRun = ran.tv_sec > 0 || ran.tv_nsec > 0;
            // Told before the thread can run: a creator that did not wait may have left it
            // nothing sound to start from.
            if (!read)
                ADD_FAILURE() << "round " << round << ": the new thread's CPU-time clock cannot be read";
            else if (!hadRun)
                ADD_FAILURE() << "round " << round
                              << ": the creator returned before its new thread had run: it did not wait for its thread";
            routine.release();
            ::pthread_join(thread, nullptr);
            if (!read || !hadRun)
                return;
        }
    });
    creating.join();
    EXPECT_EQ(obstacle, 0) << "the creating thread could not be held to one processor at the batch policy: "
                           << std::strerror(obstacle);
}

// USB audio of one station at 285 kHz (a receiver tuned to 283.5 kHz), 40 s from dgpsgen,
// whose frames carry the time `start` at its first sample; empty, with the tool's words in
// `error`, when it fails.
std::vector<int16_t> stationAudio(const QString &file, int64_t start, std::string &error)
{
    QProcess gen;
    gen.start(QStringLiteral(DGPSGEN),
              {"--out", file, "--format", "audio", "--tuned", "283.5", "--seconds", "40", "--start",
               QString::number(start), "--gps-utc", "24", "--station", "285:100:201:20", "--seed", "3"});
    if (!gen.waitForFinished(120000)) {
        error = "dgpsgen did not finish within 120 s";
        return {};
    }
    if (gen.exitCode() != 0) {
        error = "dgpsgen failed: " + gen.readAllStandardError().toStdString();
        return {};
    }
    QFile raw(file);
    if (!raw.open(QIODevice::ReadOnly)) {
        error = "cannot read " + file.toStdString();
        return {};
    }
    const QByteArray bytes = raw.readAll();
    std::vector<int16_t> samples(std::size_t(bytes.size() / 2));
    std::memcpy(samples.data(), bytes.constData(), samples.size() * 2);
    return samples;
}

// The station's frames are counted from the captured audio, at the capture's UTC time.  The
// frames carry the time at which the audio is to begin, and the decoder refuses a frame whose
// time is more than the Z-count tolerance off the capture's clock: that time is fixed once
// everything else is set up, and far enough ahead that the audio is made before it comes, so
// that the audio begins at the time it carries however slow the machine.
TEST_F(SoundInput, DecodesAStationInTheCapturedAudio)
{
    constexpr int kZcountToleranceSeconds = 15; // the library's default
    static StationTableBlock table{};
    std::memset(&table, 0, sizeof table);
    table.numStations = 2;
    table.records[0].frequency = 300.0f; // outside the passband
    table.records[0].id = table.records[0].refID1 = table.records[0].refID2 = 201;
    table.records[0].baud = 100;
    table.records[1].frequency = 285.0f;
    table.records[1].id = table.records[1].refID1 = table.records[1].refID2 = 201;
    table.records[1].baud = 100;
    set_station_list(&table);
    set_zcount_offset(24);
    set_max_zcount_error(kZcountToleranceSeconds);

    const int64_t row = testDeviceRow();
    ASSERT_GE(row, 0);
    CreateDgpsBackgroundThread();
    set_decodeSteps(0, 0, 1, 1);
    clear_audio_demods();
    for (double channel : {284.0, 285.0, 286.0}) {
        set_up_audio_demod(100, 283.5, channel);
        set_up_audio_demod(200, 283.5, channel);
    }
    ASSERT_EQ(StartSoundInput(row), 0);

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    int64_t start = 0;
    std::vector<int16_t> samples;
    // Ahead by twice what the last try took, when the audio was not ready in time.
    for (int64_t lead = 2;;) {
        const int64_t asked = std::time(nullptr);
        start = asked + lead;
        std::string error;
        samples = stationAudio(dir.filePath(QStringLiteral("usb.raw")), start, error);
        ASSERT_FALSE(samples.empty()) << error;
        const int64_t made = std::time(nullptr);
        if (made < start)
            break;
        lead = std::max(2 * lead, 2 * (made - asked) + 2);
        ASSERT_LE(lead, 3600) << "making 40 s of audio took " << made - asked << " s";
    }
    AlsaTestDevice::instance().play(std::move(samples), start);
    const auto count = [] { return __atomic_load_n(&table.records[1].count, __ATOMIC_RELAXED); };
    const auto began = [start] {
        const double at = AlsaTestDevice::instance().contentStartedAt();
        std::ostringstream s;
        if (at > 0)
            s << "the audio began " << at - double(start) << " s after the time it carries";
        else
            s << "the audio has not begun " << std::time(nullptr) - start << " s after the time it carries";
        s << " (frames more than " << kZcountToleranceSeconds << " s off the capture's clock are refused)";
        return s.str();
    };
    EXPECT_TRUE(waitFor([&] { return count() > 0; })) << "no decode of 285 kHz; " << began() << "; " << captureState();
    EXPECT_EQ(__atomic_load_n(&table.records[0].count, __ATOMIC_RELAXED), 0u);
    const int64_t last = get_last_timestamp_for_station(1);
    const int64_t now = int64_t(std::time(nullptr));
    EXPECT_GE(last, start) << began();
    EXPECT_LE(last, now) << "decode times are the capture's UTC clock";
    EXPECT_EQ(StopSoundInput(), 0);
    set_station_list(nullptr);
}

TEST_F(SoundInput, AStreamThatEndsByItselfStopsCaptureAndReportsIt)
{
    const int64_t row = testDeviceRow();
    ASSERT_GE(row, 0);
    AlsaTestDevice::instance().loopTone(1000, 5000);
    CreateDgpsBackgroundThread();
    ASSERT_EQ(StartSoundInput(row), 0);
    ASSERT_TRUE(waitFor([] { return GetCurrentInputVolume() > 4000; })) << captureState();

    // What PortAudio calls when the device goes away under the stream.
    bc::Engine::instance().sound().streamFinished();
    EXPECT_EQ(GetCurrentInputVolume(), 0);
    EXPECT_TRUE(waitFor([] { return check_not_done_processing_audio() == 0; }))
        << "what was captured drains: " << captureState();
    EXPECT_EQ(StopSoundInput(), 1) << "the status tells that the stream had ended";
    EXPECT_EQ(StopSoundInput(), 0);

    // The same device (plugged in again) starts as before.
    ASSERT_EQ(StartSoundInput(row), 0);
    EXPECT_TRUE(waitFor([] { return GetCurrentInputVolume() > 4000; })) << captureState();
    EXPECT_EQ(StopSoundInput(), 0);
}

// The background thread ends a lost stream at once and closes it on a helper; a Start right
// after must not open the device while that close still runs, round after round.
TEST_F(SoundInput, ARestartRightAfterTheDeviceWasLostCapturesAgain)
{
    const int64_t row = testDeviceRow();
    ASSERT_GE(row, 0);
    AlsaTestDevice::instance().loopTone(1000, 5000);
    CreateDgpsBackgroundThread();
    bc::SoundInput &sound = bc::Engine::instance().sound();
    // 40 rounds where a start takes milliseconds; a sanitizer build's device
    // opens take seconds, so there the rounds that fit in half a minute (at
    // least three) stand for them.
    const auto started = std::chrono::steady_clock::now();
    int round = 0;
    for (; round < 40 && (round < 3 || std::chrono::steady_clock::now() - started < std::chrono::seconds(30));
         ++round) {
        SCOPED_TRACE(round);
        ASSERT_EQ(StartSoundInput(row), 0);
        ASSERT_TRUE(waitFor([] { return GetCurrentInputVolume() > 4000; })) << "captures again: " << captureState();
        EXPECT_EQ(sound_input_lost(), 0);
        sound.streamFinished(); // the device goes away under the stream
        ASSERT_TRUE(waitFor([&] { return !sound.streamOpen(); }))
            << "the background thread ends it: " << captureState();
        EXPECT_EQ(StopSoundInput(), 1) << "device lost";
    }
    std::printf("%d restarts\n", round);
}

TEST_F(SoundInput, ADeviceThatStallsIsNoticedAndStopAndQuitStillReturn)
{
    const int64_t row = testDeviceRow();
    ASSERT_GE(row, 0);
    AlsaTestDevice::instance().loopTone(1000, 5000);
    useTheSoundSystemOnce(row);
    const QSet<QString> beforeStart = threadIds();
    ASSERT_EQ(StartSoundInput(row), 0);
    ASSERT_TRUE(waitFor([] { return GetCurrentInputVolume() > 4000; })) << captureState();
    const QSet<QString> capture = threadIds() - beforeStart;
    ASSERT_FALSE(capture.isEmpty()) << "PortAudio's capture thread is among the new ones";
    EXPECT_EQ(sound_input_lost(), 0);

    // The writer stops with the FIFO open: PortAudio's thread blocks in the
    // device's read and would hold an abort for as long as the stall lasts.
    AlsaTestDevice::instance().pause();
    // Noticed when no audio came for Limits::silentAfterDelivery; the wait's limit is only a bound
    // that holds on a loaded machine.
    bool lost = false;
    const auto noticed = timed([&lost] { lost = waitFor([] { return sound_input_lost() == 1; }); });
    EXPECT_TRUE(lost) << "noticed about a second after the last audio: " << captureState();
    EXPECT_EQ(GetCurrentInputVolume(), 0);

    int64_t status = -1;
    const auto stopped = returnsWhileStalled([&] { status = StopSoundInput(); });
    ASSERT_TRUE(stopped) << "Stop returns, whatever the device does: " << captureState();
    EXPECT_EQ(status, 1) << "device lost";
    EXPECT_EQ(sound_input_lost(), 0) << "Stop cleared it";
    const auto quitted = returnsWhileStalled([] { QuitDgpsStuff(); });
    ASSERT_TRUE(quitted) << "Quit returns, whatever the device does: " << captureState();
    std::printf("stall noticed after %lld ms, Stop took %lld ms, Quit %lld ms\n",
                static_cast<long long>(noticed.count()), static_cast<long long>(stopped->count()),
                static_cast<long long>(quitted->count()));

    // The device comes back: the stream held by the stall is let go of, and
    // capture works again.
    AlsaTestDevice::instance().resume();
    ASSERT_TRUE(waitFor([] { return bc::SoundInput::closesPending() == 0; })) << "the close ends: " << captureState();
    // Among the threads started with the capture (the decoders' workers may be too, and
    // stay), PortAudio's is gone: nothing is left reading the card.
    EXPECT_LT((threadIds() & capture).size(), capture.size()) << "the thread that read the stalled card is gone";
    CreateDgpsBackgroundThread();
    ASSERT_EQ(testDeviceRow(), row);
    ASSERT_EQ(StartSoundInput(row), 0);
    EXPECT_TRUE(waitFor([] { return GetCurrentInputVolume() > 4000; })) << captureState();
    EXPECT_EQ(StopSoundInput(), 0);
}

TEST_F(SoundInput, ASourceThatEndsIsNoticedAndNothingKeepsReadingIt)
{
    const int64_t row = testDeviceRow();
    ASSERT_GE(row, 0);
    AlsaTestDevice::instance().loopTone(1000, 5000);
    useTheSoundSystemOnce(row);
    const QSet<QString> beforeStart = threadIds();
    ASSERT_EQ(StartSoundInput(row), 0);
    ASSERT_TRUE(waitFor([] { return GetCurrentInputVolume() > 4000; })) << captureState();
    const QSet<QString> capture = threadIds() - beforeStart;
    ASSERT_FALSE(capture.isEmpty()) << "PortAudio's capture thread is among the new ones";

    // The writer closes the FIFO: the device reads its end, again and again.
    AlsaTestDevice::instance().endSource();
    bool lost = false;
    const auto noticed = timed([&lost] { lost = waitFor([] { return sound_input_lost() == 1; }); });
    EXPECT_TRUE(lost) << "noticed about a second after the source ended: " << captureState();
    std::printf("end of the source noticed after %lld ms\n", static_cast<long long>(noticed.count()));
    EXPECT_EQ(GetCurrentInputVolume(), 0);
    EXPECT_TRUE(waitFor([] { return check_not_done_processing_audio() == 0; }))
        << "no overrun shown: " << captureState();
    // Among the threads started with the capture (the decoders' workers may be too, and
    // stay), PortAudio's is gone.
    EXPECT_TRUE(waitFor([&] { return (threadIds() & capture).size() < capture.size(); }))
        << "the stream is ended: no thread is left reading the dead source; " << captureState();
    EXPECT_EQ(StopSoundInput(), 1);

    ASSERT_TRUE(AlsaTestDevice::instance().restore());
    ASSERT_EQ(StartSoundInput(row), 0);
    EXPECT_TRUE(waitFor([] { return GetCurrentInputVolume() > 4000; })) << captureState();
    EXPECT_EQ(StopSoundInput(), 0);
}

// One card stalls and holds its close; another works.  The stalled card's close blocks only
// itself: the working card starts and captures at once, the stalled one is refused with words
// that say why, until it answers again.
TEST_F(SoundInput, AStalledCardBlocksOnlyItselfAndAWorkingCardStartsBesideIt)
{
    AlsaTestDevice &stalling = AlsaTestDevice::instance();
    AlsaTestDevice &working = AlsaTestDevice::second();
    const int64_t stallingRow = testDeviceRow(stalling.name());
    const int64_t workingRow = testDeviceRow(working.name());
    ASSERT_GE(stallingRow, 0);
    ASSERT_GE(workingRow, 0);
    working.loopTone(700, 6000);
    stalling.loopTone(1000, 5000);
    CreateDgpsBackgroundThread();
    ASSERT_EQ(StartSoundInput(stallingRow), 0);
    ASSERT_TRUE(waitFor([] { return GetCurrentInputVolume() > 4000; })) << captureState();

    stalling.pause();
    ASSERT_TRUE(waitFor([] { return sound_input_lost() == 1; })) << captureState();
    EXPECT_EQ(StopSoundInput(), 1) << "device lost";
    ASSERT_TRUE(waitFor([&] { return stalling.readerBlocked(); })) << captureState();
    ASSERT_GE(bc::SoundInput::closesPending(), 1) << "the stalled card holds its close";

    const int64_t started = StartSoundInput(workingRow);
    EXPECT_EQ(started, 0) << statusWords(started);
    EXPECT_TRUE(waitFor([] { return GetCurrentInputVolume() > 5000; }))
        << "the working card captures: " << captureState();
    const int64_t stopped = StopSoundInput();
    EXPECT_EQ(stopped, 0) << "the working card: " << statusWords(stopped);

    const int64_t refused = StartSoundInput(stallingRow);
    EXPECT_EQ(refused, BEACONCORE_SOUND_STILL_CLOSING);
    EXPECT_NE(statusWords(refused).find("still closing"), std::string::npos) << statusWords(refused);
    EXPECT_EQ(StopSoundInput(), 0);

    stalling.resume();
    ASSERT_TRUE(waitFor([] { return bc::SoundInput::closesPending() == 0; })) << "the close ends: " << captureState();
    ASSERT_EQ(StartSoundInput(stallingRow), 0);
    EXPECT_TRUE(waitFor([] { return GetCurrentInputVolume() > 4000; })) << captureState();
    EXPECT_EQ(StopSoundInput(), 0);
}

// A working card whose close outlasts Stop's wait (here its read is held, and Stop does not
// wait at all): nothing is lost, the close finishes in the background, and a Start of the same
// card waits for it.
TEST_F(SoundInput, ASlowCloseOfAWorkingCardIsNotALostDevice)
{
    bc::SoundInput &sound = bc::Engine::instance().sound();
    bc::SoundInput::Limits limits;
    limits.silentAfterDelivery = 3600; // the hold below is not taken for a stall
    limits.stopWait = std::chrono::milliseconds(0);
    limits.ownCloseWait = std::chrono::milliseconds(0);
    sound.setLimits(limits);
    AlsaTestDevice &card = AlsaTestDevice::instance();
    const int64_t row = testDeviceRow();
    ASSERT_GE(row, 0);
    card.loopTone(1000, 5000);
    CreateDgpsBackgroundThread();
    ASSERT_EQ(StartSoundInput(row), 0);
    ASSERT_TRUE(waitFor([] { return GetCurrentInputVolume() > 4000; })) << captureState();

    card.pause();
    ASSERT_TRUE(waitFor([&] { return card.readerBlocked(); })) << captureState();
    EXPECT_EQ(StopSoundInput(), 0) << "a slow close is not a lost device";
    EXPECT_EQ(sound_input_lost(), 0);
    ASSERT_GE(bc::SoundInput::closesPending(), 1) << "the close goes on in the background";
    EXPECT_EQ(StartSoundInput(row), BEACONCORE_SOUND_STILL_CLOSING) << "not waited for: still closing";

    card.resume();
    limits.ownCloseWait = std::chrono::minutes(1); // however long the close takes on a loaded machine
    sound.setLimits(limits);
    EXPECT_EQ(StartSoundInput(row), 0) << "waits for its own close, then captures";
    EXPECT_TRUE(waitFor([] { return GetCurrentInputVolume() > 4000; })) << captureState();
    EXPECT_EQ(StopSoundInput(), 0);
}

// The card stops answering and the user presses Stop before the stall is noticed (here it
// never is): the close goes on in the background.  A start that never waits gives the caller
// back at once, under any name of that card, and the capture begins by itself when the card
// lets go; a wait that runs out is given up with words that say why; another card starts at
// once, and a stop ends the wait.
TEST_F(SoundInput, AStartOnACardStillClosingNeverWaitsAndCapturesOnceTheCloseEnds)
{
    bc::SoundInput &sound = bc::Engine::instance().sound();
    bc::SoundInput::Limits limits;
    limits.silentAfterDelivery = 3600;
    sound.setLimits(limits);
    AlsaTestDevice &card = AlsaTestDevice::instance();
    AlsaTestDevice &other = AlsaTestDevice::second();
    const int64_t row = testDeviceRow();
    const int64_t aliasRow = testDeviceRow(AlsaTestDevice::kAliasName);
    const int64_t otherRow = testDeviceRow(other.name());
    ASSERT_GE(row, 0);
    ASSERT_GE(aliasRow, 0) << "the card's second name is listed";
    ASSERT_GE(otherRow, 0);
    other.loopTone(700, 6000);
    card.loopTone(1000, 5000);
    CreateDgpsBackgroundThread();
    ASSERT_EQ(sound_input_start_nowait(row, 60000), 0) << "nothing closing: starts at once";
    EXPECT_EQ(sound_input_start_status(), 0);
    ASSERT_TRUE(waitFor([] { return GetCurrentInputVolume() > 4000; })) << captureState();

    card.pause();
    ASSERT_TRUE(waitFor([&] { return card.readerBlocked(); })) << captureState();
    EXPECT_EQ(StopSoundInput(), 0) << "not noticed as a stall: a slow close";
    ASSERT_GE(bc::SoundInput::closesPending(), 1) << "the close is held by the card";

    const int64_t waiting = sound_input_start_nowait(aliasRow, 60000);
    EXPECT_EQ(waiting, BEACONCORE_SOUND_STARTING)
        << "the card's other name waits for its close: " << statusWords(waiting);
    EXPECT_EQ(sound_input_start_status(), BEACONCORE_SOUND_STARTING);
    EXPECT_EQ(GetCurrentInputVolume(), 0);
    EXPECT_EQ(StopSoundInput(), 0);
    EXPECT_EQ(sound_input_start_status(), 0) << "Stop ends the wait";

    EXPECT_EQ(sound_input_start_nowait(otherRow, 60000), 0) << "another card starts at once";
    EXPECT_TRUE(waitFor([] { return GetCurrentInputVolume() > 5000; })) << captureState();
    EXPECT_EQ(StopSoundInput(), 0);

    EXPECT_EQ(sound_input_start_nowait(row, 0), BEACONCORE_SOUND_STILL_CLOSING) << "no wait allowed";
    EXPECT_EQ(sound_input_start_nowait(row, 1), BEACONCORE_SOUND_STARTING);
    ASSERT_TRUE(waitFor([] { return sound_input_start_status() != BEACONCORE_SOUND_STARTING; })) << captureState();
    const int64_t givenUp = sound_input_start_status();
    EXPECT_EQ(givenUp, BEACONCORE_SOUND_STILL_CLOSING) << "the card did not let go within the wait";
    EXPECT_NE(statusWords(givenUp).find("still closing"), std::string::npos) << statusWords(givenUp);

    EXPECT_EQ(sound_input_start_nowait(row, 60000), BEACONCORE_SOUND_STARTING);
    card.resume();
    ASSERT_TRUE(waitFor([] { return sound_input_start_status() != BEACONCORE_SOUND_STARTING; })) << captureState();
    EXPECT_EQ(sound_input_start_status(), 0) << "the capture began once the card let go";
    EXPECT_TRUE(waitFor([] { return GetCurrentInputVolume() > 4000; })) << captureState();
    EXPECT_EQ(StopSoundInput(), 0);
}

// A decoder for a SoundInput of a test's own that counts what it is handed and can hold the
// first hand-over (the sink) or the end of the stream until the test lets it go: a decoder
// that falls behind, so that a call that should wait for it is seen to wait.
struct HeldDecoder {
    std::mutex mutex;
    std::condition_variable changed;
    bool holdFirst = false; // the next hand-over waits for release()
    bool holdEnd = false;   // the next end of stream waits for release()
    bool holding = false;   // one of them waits now
    uint64_t fed = 0;       // samples handed over
    uint64_t endedAt = 0;   // what had been handed over when the last stream ended
    int streamsEnded = 0;

    bc::SoundInput::Sink sink()
    {
        return [this](const int16_t *, std::size_t n, double) {
            std::unique_lock<std::mutex> lock(mutex);
            hold(lock, holdFirst);
            fed += n;
        };
    }
    bc::SoundInput::EndOfStream endOfStream()
    {
        return [this] {
            std::unique_lock<std::mutex> lock(mutex);
            hold(lock, holdEnd);
            endedAt = fed;
            ++streamsEnded;
        };
    }
    bool isHolding()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return holding;
    }
    void release()
    {
        std::lock_guard<std::mutex> lock(mutex);
        holdFirst = holdEnd = false;
        changed.notify_all();
    }
    // In words, for a wait that gave up.
    std::string state()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return std::string("the decoder: holding: ") + (holding ? "yes" : "no") + ", " + std::to_string(fed)
               + " samples handed over, " + std::to_string(streamsEnded) + " streams ended";
    }

private:
    void hold(std::unique_lock<std::mutex> &lock, bool &flag)
    {
        if (!flag)
            return;
        holding = true;
        changed.wait(lock, [&flag] { return !flag; });
        holding = false;
    }
};

// The thread (a kernel thread id) sleeps: it waits for something, and will not go on by itself.
bool threadAsleep(int tid)
{
    QFile stat(QStringLiteral("/proc/self/task/%1/stat").arg(tid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray text = stat.readAll();
    const int close = text.lastIndexOf(')');
    return close >= 0 && text.mid(close + 2, 1) == "S";
}

// Stop returns once the background thread has handed every frame the capture queued to the
// decoder and the decoder has ended the stream, so whatever was captured before Stop has been
// decoded when it returns (the program's auto-save comes right after it); Stop after Stop has
// nothing to wait for.  Round after round, stopping while the card delivers, to a decoder
// that holds the first hand-over of the round until Stop has ended the capture and sleeps (or
// has returned), and with the device's close not waited for at all: a Stop that returned
// before the decoding ended is seen, however long the close takes.
TEST_F(SoundInput, StopReturnsOnceEverythingCapturedIsDecoded)
{
    HeldDecoder decoder;
    bc::SoundInput input(decoder.sink(), [] { return 0.0; }, decoder.endOfStream());
    bc::SoundInput::Limits limits;
    limits.stopWait = std::chrono::milliseconds(0);
    limits.ownCloseWait = std::chrono::minutes(1); // the last round's close, however slow
    input.setLimits(limits);
    const int64_t row =
        soundDeviceRowAmong(AlsaTestDevice::kName, input.buildDeviceList(),
                            [&input](int64_t i, uint32_t *info, char *name) { input.deviceInfo(i, info, name); });
    ASSERT_GE(row, 0);
    AlsaTestDevice::instance().loopTone(1000, 5000);
    for (int round = 1; round <= 5; ++round) {
        SCOPED_TRACE(round);
        const uint64_t before = input.framesHandedOver();
        {
            std::lock_guard<std::mutex> lock(decoder.mutex);
            decoder.holdFirst = true;
        }
        ASSERT_EQ(input.start(row), 0);
        // A few buffers in, so that Stop comes while the card delivers, and the decoder holds.
        ASSERT_TRUE(waitFor([&] { return input.volume() > 4000 && decoder.isHolding(); }))
            << captureState(input) << "; " << decoder.state();

        std::atomic<int> stopThread{0};
        std::atomic<bool> stopReturned{false};
        int64_t status = -1;
        struct {
            int streamsEnded;
            uint64_t endedAt, fed;
        } atReturn{};
        std::thread stopper([&] {
            stopThread = int(::syscall(SYS_gettid));
            status = input.stop();
            {
                std::lock_guard<std::mutex> lock(decoder.mutex);
                atReturn = {decoder.streamsEnded, decoder.endedAt, decoder.fed};
            }
            stopReturned = true;
        });
        EXPECT_TRUE(waitFor([&] {
            return stopReturned || (stopThread != 0 && !input.capturing() && threadAsleep(stopThread));
        })) << "Stop neither returned nor slept (its thread asleep: "
            << (stopThread != 0 && threadAsleep(stopThread) ? "yes" : "no") << "); " << captureState(input) << "; "
            << decoder.state();
        decoder.release();
        stopper.join();
        EXPECT_EQ(status, 0);
        EXPECT_EQ(atReturn.streamsEnded, round) << "the stream's decoding ended before Stop returned";
        EXPECT_EQ(atReturn.endedAt, atReturn.fed) << "and after its last samples";
        EXPECT_EQ(atReturn.fed, input.framesHandedOver()) << "the card's rate is the decoder's: nothing resampled";
        EXPECT_GT(input.framesHandedOver(), before);
    }
    EXPECT_EQ(input.stop(), 0);
    std::lock_guard<std::mutex> lock(decoder.mutex);
    EXPECT_EQ(decoder.streamsEnded, 5) << "nothing to end";
}

// A capture that ended by itself is decoded to its end by the background thread alone; until
// its end of stream has returned, the input says that an ended capture is not yet decoded
// (what check_not_done_processing_audio reports, and the program's save after a loss waits
// for).  A running capture is not an ended one.
TEST_F(SoundInput, ACaptureThatEndedByItselfIsUndecodedUntilItsStreamHasEnded)
{
    HeldDecoder decoder;
    bc::SoundInput input(decoder.sink(), [] { return 0.0; }, decoder.endOfStream());
    const int64_t row =
        soundDeviceRowAmong(AlsaTestDevice::kName, input.buildDeviceList(),
                            [&input](int64_t i, uint32_t *info, char *name) { input.deviceInfo(i, info, name); });
    ASSERT_GE(row, 0);
    AlsaTestDevice::instance().loopTone(1000, 5000);
    {
        std::lock_guard<std::mutex> lock(decoder.mutex);
        decoder.holdEnd = true;
    }
    ASSERT_EQ(input.start(row), 0);
    ASSERT_TRUE(waitFor([&] { return input.volume() > 4000; })) << captureState(input);
    EXPECT_FALSE(input.endedCaptureUndecoded()) << "capturing";

    input.streamFinished(); // the device goes away under the stream
    EXPECT_TRUE(input.lost());
    EXPECT_TRUE(input.endedCaptureUndecoded());
    ASSERT_TRUE(waitFor([&] { return decoder.isHolding(); }))
        << "the end of the lost stream is under way: " << captureState(input) << "; " << decoder.state();
    EXPECT_TRUE(input.endedCaptureUndecoded()) << "its end of stream has not returned";
    decoder.release();
    EXPECT_TRUE(waitFor([&] { return !input.endedCaptureUndecoded(); }))
        << captureState(input) << "; " << decoder.state();
    {
        std::lock_guard<std::mutex> lock(decoder.mutex);
        EXPECT_EQ(decoder.streamsEnded, 1);
        EXPECT_EQ(decoder.endedAt, decoder.fed);
        EXPECT_EQ(decoder.fed, input.framesHandedOver());
    }
    EXPECT_EQ(input.stop(), BEACONCORE_SOUND_DEVICE_LOST);
    EXPECT_FALSE(input.endedCaptureUndecoded());
}

// Each stream writes into a capture of its own.  A callback of the old stream that passed its
// check just before the stop and the next start writes its buffer into the old capture, never
// into the new one (whose ring has a single producer); until that write has ended the old
// capture is not settled, so the background thread reads its ring to the end only after it,
// and a callback after the stop writes nothing and ends its stream.
TEST(SoundCapture, ALateBufferOfAnOldStreamStaysInItsOwnCaptureAndIsReadWithIt)
{
    const std::vector<int16_t> buffer(1024, 12345);
    bc::SoundCapture old(44100, 100.0, 8);
    ASSERT_TRUE(old.take(buffer.data(), buffer.size(), 100.05, 1e9));
    EXPECT_EQ(old.peak(), 12345);
    EXPECT_FALSE(old.settled()) << "a running capture";

    bc::SoundCapture next(44100, 100.1, 8);
    {
        const bc::SoundCapture::Writer late(old); // the late callback's check passes
        ASSERT_TRUE(late.allowed());
        EXPECT_TRUE(old.stop()) << "then Stop";
        EXPECT_FALSE(old.settled()) << "its write is still to come";
        EXPECT_TRUE(old.write(buffer.data(), buffer.size(), 100.1, 1e9 + 0.05)) << "and only then its write";
    }
    EXPECT_TRUE(old.settled()) << "nothing more can be written";
    EXPECT_EQ(old.ring().size(), 2u);
    EXPECT_EQ(old.framesQueued(), 2048u);
    EXPECT_EQ(next.ring().size(), 0u);
    EXPECT_EQ(next.framesDelivered(), 0u);
    EXPECT_EQ(next.peak(), 0);
    EXPECT_FALSE(old.take(buffer.data(), buffer.size(), 100.12, 1e9 + 0.07)) << "its next callback ends it";
    EXPECT_EQ(old.ring().size(), 2u);
    EXPECT_TRUE(old.settled());
    EXPECT_FALSE(old.lost()) << "our own stop is no loss";
    old.finished();
    EXPECT_FALSE(old.lost()) << "nor is the end of the stream it asked for";
}

// How a capture ends by itself: the device goes away (finished), or delivers faster than any
// card (a source that has ended); the time of a buffer is the capture time of its first sample.
TEST(SoundCapture, EndsWhenTheDeviceGoesAwayOrDeliversFasterThanAnyCard)
{
    const std::vector<int16_t> buffer(1024, -300);
    const double start = 50.0;
    {
        bc::SoundCapture c(44100, start, 8);
        ASSERT_TRUE(c.take(buffer.data(), buffer.size(), start + 1.0, 2000.0));
        EXPECT_EQ(c.peak(), 300);
        EXPECT_EQ(c.ring().front()->t0, 2000.0 - 1024 / 44100.0);
        c.finished(); // the device went away under the stream
        EXPECT_TRUE(c.lost());
        EXPECT_FALSE(c.stalled());
        EXPECT_EQ(c.peak(), 0) << "no level once ended";
        EXPECT_FALSE(c.stop()) << "already ended";
    }
    {
        bc::SoundCapture c(44100, start, 8);
        c.markStart(start + 5); // the open took a while: the checks count from the stream's start
        const std::vector<int16_t> twoSeconds(88200, 1);
        EXPECT_TRUE(c.take(twoSeconds.data(), twoSeconds.size(), start + 5.3, 0.0)) << "within the buffers' reach";
        EXPECT_FALSE(c.take(twoSeconds.data(), twoSeconds.size(), start + 5.4, 0.0)) << "4 s of audio in 0.4 s";
        EXPECT_TRUE(c.lost());
        EXPECT_FALSE(c.stalled());
    }
}

// Whether the device stalled, on a clock the test drives: the background thread looks every
// `look` seconds and finds the reading thread blocked or runnable, having run `runs` and
// waited for a processor `waits` of each second before, and the machine with some thread
// waiting for a processor `contended` of each second (-1: no such account).  Silence counts
// only where the device was given the time to deliver: a reader kept from the processor, a
// machine whose processors were contended (the card's feeder may have waited), or a look
// that came late, is a busy machine and no stall; a card that stops delivering is still
// found, on a busy machine later, and so is a reader that runs and brings nothing.  The
// silence starts at the first look that finds no new frame.
TEST(SoundCapture, StallsOnlyWhenTheDeviceWasGivenTheTimeToDeliver)
{
    const struct {
        const char *what;
        bool audioFirst;
        double look;
        bool readerKnown, runnable;
        double runs, waits, contended;
        double notLostBy, lostBy; // seconds of the driven clock; lostBy < 0: never within notLostBy
    } cases[] = {
        {"silent after audio, reader blocked, no account of the machine (no pressure file)", true, 0.005, true, false,
         0, 0, -1, 0.8, 0.82},
        {"silent after audio, no account of the reader nor of the machine", true, 0.005, false, false, 0, 0, -1, 0.8,
         0.82},
        {"silent after audio, an idle machine", true, 0.005, true, false, 0, 0, 0, 0.8, 0.82},
        {"never delivered", false, 0.005, false, false, 0, 0, -1, 10.0, 10.02},
        {"the reader waits for a processor at every look", true, 0.005, true, true, 0, 0, -1, 60, -1},
        {"the reader waited half of the time, then blocked", true, 0.005, true, false, 0, 0.5, -1, 1.55, 1.65},
        {"the reader runs all the time and brings nothing", true, 0.005, true, true, 1.0, 0, -1, 0.8, 0.82},
        {"the background thread looks once a second", true, 1.0, true, false, 0, 0, -1, 10.0, 11.0},
        {"a late look and a starved reader", true, 1.0, true, true, 0, 0, -1, 60, -1},
        {"the machine was contended half of the time, reader blocked", true, 0.005, true, false, 0, 0, 0.5, 1.55,
         1.65},
        {"the machine is contended all the time, reader blocked", true, 0.005, true, false, 0, 0, 1.0, 7.9, 8.1},
        {"the machine is contended all the time, no account of the reader", true, 0.005, false, false, 0, 0, 1.0, 7.9,
         8.1},
        {"never delivered on a machine contended all the time", false, 0.005, true, false, 0, 0, 1.0, 99, 101},
        {"the machine is contended and the reader starved", true, 0.005, true, true, 0, 0, 1.0, 60, -1},
    };
    const std::vector<int16_t> buffer(1024, 700);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const double start = 100.0;
        bc::SoundCapture capture(44100, start, 8);
        if (c.audioFirst) {
            ASSERT_TRUE(capture.take(buffer.data(), buffer.size(), start, 1e9));
        }
        const double until = c.lostBy < 0 ? c.notLostBy : c.lostBy;
        double lostAt = -1;
        for (int k = 1; lostAt < 0 && k * c.look <= until + 1e-9; ++k) {
            const double t = k * c.look;
            const auto accounts = [&c, t] {
                bc::SoundCapture::Accounts a;
                a.reader = {c.readerKnown, c.runnable, c.runs * t, c.waits * t};
                a.machine = {c.contended >= 0, std::max(0.0, c.contended) * t};
                return a;
            };
            if (capture.stallCheck(start + t, accounts, 0.8, 10.0))
                lostAt = t;
        }
        if (c.lostBy < 0) {
            EXPECT_LT(lostAt, 0) << "lost after " << lostAt << " s";
            EXPECT_TRUE(capture.capturing());
            continue;
        }
        EXPECT_GT(lostAt, c.notLostBy);
        EXPECT_LE(lostAt, c.lostBy);
        EXPECT_TRUE(capture.lost());
        EXPECT_TRUE(capture.stalled());
        EXPECT_FALSE(capture.stallCheck(start + until + 10, {}, 0.8, 10.0)) << "ended once";
    }
}

// The machine's account as the kernel's text gives it: the "some" line's total, microseconds
// since boot, in seconds; unknown where no such total can be read, and an unknown account
// leaves the stall rule counting all of a silence (the rows above with no account of the
// machine: a stalled card is still lost after 0.8 s).  Then the machine's own file, read where
// the library reads it, where the kernel keeps one, and as the sound input reads it.
TEST(CpuPressure, TheContendedTimeIsTheSomeLinesTotalInSeconds)
{
    const struct {
        const char *what;
        const char *text;
        bool known;
        double seconds;
    } cases[] = {
        {"both lines, as the kernel writes them",
         "some avg10=0.12 avg60=0.34 avg300=0.56 total=1234567\n"
         "full avg10=0.00 avg60=0.00 avg300=0.00 total=7654321\n",
         true, 1.234567},
        {"the \"some\" line alone, without its newline (kernels before 5.13 write no \"full\")",
         "some avg10=0.00 avg60=0.00 avg300=0.00 total=250000", true, 0.25},
        {"\"full\" first",
         "full avg10=0.00 avg60=0.00 avg300=0.00 total=7654321\n"
         "some avg10=0.12 avg60=0.34 avg300=0.56 total=1234567\n",
         true, 1.234567},
        {"no total on the \"some\" line: the \"full\" line's is another account",
         "some avg10=0.12 avg60=0.34 avg300=0.56\n"
         "full avg10=0.00 avg60=0.00 avg300=0.00 total=7654321\n",
         false, 0},
        {"a \"full\" line alone", "full avg10=0.00 avg60=0.00 avg300=0.00 total=7654321\n", false, 0},
        {"an empty text (the file read nothing)", "", false, 0},
        {"garbage", "\x01\x02 binary, then some total=12", false, 0},
        {"a total that is no number", "some avg10=0.00 avg60=0.00 avg300=0.00 total=many\n", false, 0},
        {"a total that runs on into other text", "some avg10=0.00 avg60=0.00 avg300=0.00 total=12ab\n", false, 0},
        {"weeks of contention, more than 32 bits", "some avg10=0.00 avg60=0.00 avg300=0.00 total=1234567890123\n", true,
         1234567.890123},
        {"the top of the kernel's 64-bit counter",
         "some avg10=0.00 avg60=0.00 avg300=0.00 total=18446744073709551615\n", true, 18446744073709.551615},
        {"more than the kernel's counter holds", "some avg10=0.00 avg60=0.00 avg300=0.00 total=18446744073709551616\n",
         false, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const bc::SoundCapture::MachineAccount account = bc::cpuPressureAccount(c.text);
        EXPECT_EQ(account.known, c.known) << "whether the account is known";
        if (c.known) {
            EXPECT_NEAR(account.contendedSeconds, c.seconds, c.seconds * 1e-12) << "seconds from the microseconds";
        }
    }

    constexpr const char *kKernelsFile = "/proc/pressure/cpu";
    if (::access(kKernelsFile, F_OK) != 0) {
        std::printf("the machine's own row is skipped: its kernel keeps no pressure account (%s is absent)\n",
                    kKernelsFile);
        return;
    }
    std::ifstream file(bc::kCpuPressureFile);
    ASSERT_TRUE(file.is_open()) << "the library reads " << bc::kCpuPressureFile << ", which cannot be opened here, "
                                << "where the kernel keeps its account in " << kKernelsFile;
    const std::string text{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    const bc::SoundCapture::MachineAccount live = bc::cpuPressureAccount(text);
    ASSERT_TRUE(live.known) << "the machine's account is not read from its text: " << text;
    // Read after the account: the time since boot, its whole seconds (read without the C
    // library, whose numbers follow the user's locale).
    std::ifstream uptime("/proc/uptime");
    const std::string sinceBoot{std::istreambuf_iterator<char>(uptime), std::istreambuf_iterator<char>()};
    long long bootSeconds = -1;
    std::from_chars(sinceBoot.data(), sinceBoot.data() + sinceBoot.size(), bootSeconds);
    ASSERT_GE(bootSeconds, 0) << "/proc/uptime reads: " << sinceBoot;
    EXPECT_GE(live.contendedSeconds, 0.0);
    EXPECT_LE(live.contendedSeconds, double(bootSeconds + 1)) << "more contended time than time since boot: " << text;
    // The background thread's own reading, where it reads unless told otherwise: the same
    // account, read after the text above.
    const bc::SoundCapture::MachineAccount own = bc::SchedulerAccounts().read(0).machine;
    ASSERT_TRUE(own.known) << "the sound input's own reading finds no account of the machine";
    EXPECT_GE(own.contendedSeconds, live.contendedSeconds) << "the text read before: " << text;
}

// The stall rule on the machine's account as the library reads it: the scheduler's accounts
// of the background thread, pointed at a pressure file the test writes before every look of
// the driven clock (in place, as the kernel's file changes under a descriptor kept open),
// with some thread waiting for a processor `contended` of each second.  A silent card on a
// contended machine is lost as late as the table above has it; an account that is not read
// (no file, say) leaves the rule counting all of the silence.  No reader: its account is
// unknown, so the machine's alone bounds the silence.
TEST(SchedulerAccounts, TheStallRuleTakesTheMachinesContentionFromItsPressureFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const struct {
        const char *what;
        bool file;
        double contended;
        double notLostBy, lostBy;
    } cases[] = {
        {"the machine is contended all the time", true, 1.0, 7.9, 8.1},
        {"the machine was contended half of the time", true, 0.5, 1.55, 1.65},
        {"no pressure file (a kernel that keeps no account)", false, 0.0, 0.8, 0.82},
    };
    const std::vector<int16_t> buffer(1024, 700);
    const std::string path = QFile::encodeName(dir.filePath(QStringLiteral("cpu"))).toStdString();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        std::remove(path.c_str());
        // Microseconds since boot, from a boot long ago.
        const auto writeAccount = [&](double t) {
            std::ofstream file(path, std::ios::trunc);
            file << "some avg10=12.00 avg60=10.00 avg300=8.00 total=" << 987654321 + std::llround(c.contended * t * 1e6)
                 << "\nfull avg10=0.00 avg60=0.00 avg300=0.00 total=0\n";
        };
        if (c.file)
            writeAccount(0.0);
        bc::SchedulerAccounts accounts(path);
        const double start = 100.0, look = 0.005;
        bc::SoundCapture capture(44100, start, 8);
        ASSERT_TRUE(capture.take(buffer.data(), buffer.size(), start, 1e9));
        double lostAt = -1;
        for (int k = 1; lostAt < 0 && k * look <= c.lostBy + 1e-9; ++k) {
            const double t = k * look;
            if (c.file)
                writeAccount(t);
            if (capture.stallCheck(start + t, [&accounts] { return accounts.read(0); }, 0.8, 10.0))
                lostAt = t;
        }
        const bc::SoundCapture::MachineAccount read = accounts.read(0).machine;
        std::ostringstream account;
        account << "; the machine's account as the library reads it at the end: "
                << (read.known ? "known, " + std::to_string(read.contendedSeconds) + " s contended since boot"
                               : std::string("unknown"));
        EXPECT_GT(lostAt, c.notLostBy) << "lost after " << lostAt << " s of silence" << account.str();
        EXPECT_LE(lostAt, c.lostBy) << "lost after " << lostAt << " s of silence (-1: not within " << c.lostBy
                                    << " s)" << account.str();
    }
}

// Audio that comes again before the silence is long enough starts the count afresh.  The
// scheduler's accounts are read only at looks that find no new frame: a card that delivers
// before every look costs none.
TEST(SoundCapture, AudioAgainStartsTheSilenceAfreshAndOnlySilenceReadsTheAccounts)
{
    const std::vector<int16_t> buffer(1024, 700);
    bc::SoundCapture c(44100, 0.0, 8);
    int reads = 0;
    const auto accounts = [&reads] {
        ++reads;
        return bc::SoundCapture::Accounts{};
    };
    double t = 0.0;
    const std::vector<int16_t> small(200, 700); // a buffer every 5 ms: 40000 frames a second
    for (int k = 0; k < 200; ++k) {
        ASSERT_TRUE(c.take(small.data(), small.size(), t, 1e9 + t));
        t += 0.005;
        EXPECT_FALSE(c.stallCheck(t, accounts, 0.8, 10.0));
    }
    EXPECT_EQ(reads, 0) << "a new frame at every look";
    for (int round = 0; round < 5; ++round) {
        ASSERT_TRUE(c.take(buffer.data(), buffer.size(), t, 1e9 + t));
        for (int k = 0; k < 160; ++k) { // 0.8 s of looks, the first of which sees the buffer
            t += 0.005;
            EXPECT_FALSE(c.stallCheck(t, accounts, 0.8, 10.0)) << "round " << round << " at " << t;
        }
    }
    EXPECT_TRUE(c.capturing());
    EXPECT_EQ(reads, 5 * 159) << "every look but the one that saw the buffer";
}

// The card behind a device, equal for all of its names: through plugins, inline or named
// slaves and an asym's capture side to the hardware PCM; a chain without hardware keyed by its
// last named PCM ("null" holds nothing); unknown names and loops by their own name.  The
// definitions are made for the test only, on ALSA's own configuration (cards need not exist).
TEST(AlsaCard, EveryNameOfACardGivesTheSameKey)
{
    snd_config_t *top = nullptr;
    ASSERT_GE(snd_config_update_ref(&top), 0);
    snd_config_t *config = nullptr;
    ASSERT_GE(snd_config_copy(&config, top), 0);
    snd_config_unref(top);
    const std::string text = R"(
pcm.t_plug5 { type plug; slave.pcm "hw:5,0" }
pcm.t_asym5 { type asym; playback.pcm "null"; capture.pcm { type dsnoop; ipc_key 4711; slave { pcm { type hw; card 5 } } } }
pcm.t_named { type plug; slave "t_plug5" }
pcm.t_like_a_card_default { type asym; playback.pcm "null"; capture.pcm { type plug; slave.pcm { type softvol; slave.pcm { type dsnoop; ipc_key 4712; slave { pcm "hw:5,0" } } control { name "Capture Volume"; card 5 } } } }
pcm.t_file_a { type file; slave.pcm "null"; file "/dev/null"; infile "/tmp/a" }
pcm.t_file_a_plug { type plug; slave.pcm "t_file_a" }
pcm.t_file_b { type file; slave.pcm "null"; file "/dev/null"; infile "/tmp/b" }
pcm.t_loop { type plug; slave.pcm "t_loop" }
)";
    snd_input_t *in = nullptr;
    ASSERT_GE(snd_input_buffer_open(&in, text.data(), ssize_t(text.size())), 0);
    ASSERT_GE(snd_config_load(config, in), 0);
    snd_input_close(in);

    const struct {
        const char *name;
        const char *key;
    } cases[] = {
        {"Test Card: USB Audio (hw:5,0)", "hw:5,0"}, // PortAudio's hardware row
        {"hw:5,0", "hw:5,0"},
        {"hw:5", "hw:5,0"},
        {"plughw:5,0", "hw:5,0"},
        {"t_plug5", "hw:5,0"},
        {"t_asym5", "hw:5,0"},
        {"t_named", "hw:5,0"},
        {"t_like_a_card_default", "hw:5,0"}, // a card's "default" as ALSA's card files make it
        {"hw:5,1", "hw:5,1"},
        {"Test Card: USB Audio #2 (hw:6,0)", "hw:6,0"},
        {"t_file_a", "pcm:t_file_a"},
        {"t_file_a_plug", "pcm:t_file_a"},
        {"t_file_b", "pcm:t_file_b"},
        {"no_such_pcm", "pcm:no_such_pcm"},
        {"t_loop", "pcm:t_loop"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(bc::alsaCardKey(config, c.name), c.key) << c.name;
    snd_config_delete(config);

    // The test cards, on the process's own configuration: one key for the first card's two
    // names, another for the second card.
    EXPECT_EQ(bc::alsaCardKey(AlsaTestDevice::kAliasName), bc::alsaCardKey(AlsaTestDevice::kName));
    EXPECT_NE(bc::alsaCardKey(AlsaTestDevice::kSecondName), bc::alsaCardKey(AlsaTestDevice::kName));
}

// A card whose capture file went away after it was listed: the start fails with PortAudio's
// code, and its words carry ALSA's own account of the cause.
TEST_F(SoundInput, AFailedStartSaysTheCauseInTheHostsWords)
{
    AlsaTestDevice &card = AlsaTestDevice::second();
    const int64_t row = testDeviceRow(card.name());
    ASSERT_GE(row, 0);
    card.removeFifo();
    CreateDgpsBackgroundThread();
    const int64_t status = StartSoundInput(row);
    ASSERT_EQ(status, -9993);
    EXPECT_EQ(statusWords(status), "Illegal combination of I/O devices: open " + card.fifoPath().toStdString()
                                       + " for reading failed: " + std::strerror(ENOENT))
        << "the sound system's words, in the user's language";
    EXPECT_EQ(statusWords(-9996), "Invalid device") << "only the failed start's status carries them";

    ASSERT_TRUE(card.restore());
    ASSERT_EQ(StartSoundInput(row), 0);
    EXPECT_EQ(statusWords(-9993), "Illegal combination of I/O devices") << "a start that worked clears them";
    EXPECT_EQ(StopSoundInput(), 0);
}

} // namespace

int main(int argc, char **argv)
{
    // Before anything reads the ALSA configuration.
    if (!testsupport::AlsaTestDevice::instance().install()) {
        std::fprintf(stderr, "cannot set up the ALSA test device\n");
        return 1;
    }
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
