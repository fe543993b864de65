// The I/Q and audio pipelines between the C interface and a decoder: sample
// conversion, order, readiness, overload, draining; plus the step plan.
#include "core/settings.h"
#include "pipeline/audio_pipeline.h"
#include "pipeline/iq_pipeline.h"
#include "pipeline/sample_convert.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstring>
#include <future>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

// NullSink throws away every decoded message; the pipelines only need some sink to pass to their
// decoder factory.
struct NullSink : bc::MessageSink {
    void onMessage(const bc::DecodedMessage &) override {}
};

// Shared record of what a fake decoder saw, with a gate that holds process().
struct Journal {
    // The mutex guards every field below: the fake decoders run on the pipeline's worker thread
    // while the test thread reads and changes the same fields.
    std::mutex m;
    std::condition_variable cv;
    // While open is false, FakeWideband::process waits until release() sets it true again, and so
    // does configure when holdConfigure is set. It starts true, so tests that never close the gate
    // run straight through.
    bool open = true;
    // True while a fake call is parked at the gate; waitInProcess() waits on it to learn that the
    // worker has taken a block off the queue.
    bool inProcess = false;
    bool holdConfigure = false;               // configure() waits at the gate too
    std::chrono::microseconds processCost{0}; // time each process() takes
    std::vector<std::string> events;
    // The t0 each process() call received, in call order; blocks holds a copy of that call's
    // samples at the same index.
    std::vector<double> t0s;
    std::vector<std::vector<std::complex<float>>> blocks;

    // Only shuts the gate, with no notify, because nothing waits for open to become false.
    void close()
    {
        std::lock_guard<std::mutex> l(m);
        open = false;
    }
    // Sets open under the lock and notifies after the lock is dropped, waking every process() or
    // configure() parked on the gate.
    void release()
    {
        {
            std::lock_guard<std::mutex> l(m);
            open = true;
        }
        cv.notify_all();
    }
    // Returns once a fake call is parked at the gate, so the test knows which block the decoder
    // holds before it feeds more.
    void waitInProcess()
    {
        std::unique_lock<std::mutex> l(m);
        cv.wait_for(l, std::chrono::minutes(1), [&] { return inProcess; }); // only a hang reaches the limit
    }
    // Appends under the lock; used by the calls that do not already hold the mutex.
    void add(std::string e)
    {
        std::lock_guard<std::mutex> l(m);
        events.push_back(std::move(e));
    }
};

// Logs configure, process and flush as strings in the shared Journal; process waits at the gate
// while it is closed and copies its block only after release.
struct FakeWideband : bc::WidebandDecoder {
    explicit FakeWideband(Journal &j) : j(j) {}
    // With holdConfigure set this parks at the gate just as process does, so a test can keep a new
    // plan in the middle of being built while it feeds. The event encodes centre, rate, half or
    // whole and the offset count, e.g. "configure 305000 1000 half steps 3".
    void configure(const bc::BandRequest &b, const bc::StepPlan &s) override
    {
        {
            std::unique_lock<std::mutex> l(j.m);
            if (j.holdConfigure) {
                j.inProcess = true;
                j.cv.notify_all();
                j.cv.wait(l, [&] { return j.open; });
                j.inProcess = false;
            }
        }
        j.add("configure " + std::to_string(int(b.centreHz)) + " " + std::to_string(int(b.rateHz)) + " "
              + (b.halfKHz ? "half" : "whole") + " steps " + std::to_string(s.offsetsHz.size()));
    }
    // The lock stays held for the whole call, including the processCost sleep, so a test thread
    // that reads the journal waits behind a slow decode.
    void process(const std::complex<float> *x, std::size_t n, double t0) override
    {
        std::unique_lock<std::mutex> l(j.m);
        j.inProcess = true;
        j.cv.notify_all();
        j.cv.wait(l, [&] { return j.open; });
        j.inProcess = false;
        if (j.processCost.count() > 0)
            std::this_thread::sleep_for(j.processCost);
        j.events.push_back("process");
        j.t0s.push_back(t0);
        // The n samples are copied so tests can inspect them after the call has returned.
        j.blocks.emplace_back(x, x + n);
    }
    void flush() override { j.add("flush"); }
    Journal &j;
};

// Logs each call as text; process records the frame count, the first sample and t0 cut to an
// integer, e.g. "process 44100 9 1700000000".
struct FakeAudio : bc::AudioDecoder {
    explicit FakeAudio(Journal &j) : j(j) {}
    void clearChannels() override { j.add("clear"); }
    // Frequencies are logged times ten as integers, so 300.0 and 301.5 show as 3000 and 3015.
    void addChannel(int baud, double tuned, double channel) override
    {
        j.add("add " + std::to_string(baud) + " " + std::to_string(int(tuned * 10)) + " "
              + std::to_string(int(channel * 10)));
    }
    // x[0] is read without a check; the audio test expects feeds with a negative count or null
    // data never to get here.
    void process(const int16_t *x, std::size_t n, double t0) override
    {
        j.add("process " + std::to_string(n) + " " + std::to_string(x[0]) + " " + std::to_string(int64_t(t0)));
    }
    void flush() override { j.add("flush"); }
    Journal &j;
};

// Each test gets a new IqPipeline whose factory builds a FakeWideband on this fixture's journal.
class IqPipelineTest : public ::testing::Test {
protected:
    NullSink sink;
    Journal journal;
    // sink and journal are declared above pipe, so they exist before the first decoder is built
    // and outlive the pipeline when the fixture is destroyed.
    bc::IqPipeline pipe{sink, [this](bc::MessageSink &) { return std::make_unique<FakeWideband>(journal); }};
    static constexpr int kRate = 1000; // frames per second, small for speed

    void feedSeconds(int bits, int count, uint32_t t0)
    {
        std::vector<unsigned char> block(std::size_t(kRate) * std::size_t(bits / 4), 0);
        for (int k = 0; k < count; ++k)
            pipe.feed(bits, kRate, block.data(), t0 + uint32_t(k));
    }
};

// Each integer format is divided by 2^(bits-1), so the most negative code maps to exactly -1 and
// the most positive to just under 1: 32767/32768 for 16 bits and 8388607/8388608 for the
// three-byte format.
TEST(SampleConvert, FormatsScaleToFullScaleOne)
{
    {
        const int16_t in[4] = {32767, -32768, 16384, 0};
        std::complex<float> out[2];
        bc::convertInt16(reinterpret_cast<const unsigned char *>(in), 2, out);
        EXPECT_FLOAT_EQ(out[0].real(), 32767.0f / 32768.0f);
        EXPECT_FLOAT_EQ(out[0].imag(), -1.0f);
        EXPECT_FLOAT_EQ(out[1].real(), 0.5f);
    }
    {
        const unsigned char in[12] = {0xff, 0xff, 0x7f, 0x00, 0x00, 0x80, 0x00, 0x00, 0x40, 0xff, 0xff, 0xff};
        std::complex<float> out[2];
        bc::convertInt24(in, 2, out);
        EXPECT_FLOAT_EQ(out[0].real(), 8388607.0f / 8388608.0f);
        EXPECT_FLOAT_EQ(out[0].imag(), -1.0f);
        EXPECT_FLOAT_EQ(out[1].real(), 0.5f);
        EXPECT_FLOAT_EQ(out[1].imag(), -1.0f / 8388608.0f);
    }
    {
        const int32_t in[2] = {INT32_MIN, 1 << 30};
        std::complex<float> out[1];
        bc::convertInt32(reinterpret_cast<const unsigned char *>(in), 1, out);
        EXPECT_FLOAT_EQ(out[0].real(), -1.0f);
        EXPECT_FLOAT_EQ(out[0].imag(), 0.5f);
    }
    {
        // Finite floats pass through unchanged; a NaN or infinity anywhere in a pair turns the
        // whole pair into 0+0j, as the second check expects.
        const float in[4] = {0.25f, -0.5f, NAN, INFINITY};
        std::complex<float> out[2];
        bc::convertFloat32(reinterpret_cast<const unsigned char *>(in), 2, out);
        EXPECT_EQ(out[0], std::complex<float>(0.25f, -0.5f));
        EXPECT_EQ(out[1], std::complex<float>(0.0f, 0.0f)) << "non-finite samples become silence";
    }
}

// looksLikeFloat32 gets 4096 words of Gaussian noise, written either as float bit patterns or as
// integers, and must tell them apart. Float levels run from 1e-4 to 1000, and integer levels from
// a spread of about 5 counts up to close to full scale. The fixed seed makes every run the same.
TEST(SampleConvert, TellsFloatFromIntegerWords)
{
    std::mt19937 rng(7);
    std::normal_distribution<float> noise(0.0f, 0.05f);
    struct Case {
        const char *what;
        std::vector<uint32_t> words;
        bool isFloat;
    };
    std::vector<Case> cases;
    auto floats = [&](float scale) {
        std::vector<uint32_t> w(4096);
        for (auto &x : w) {
            const float f = noise(rng) * scale;
            std::memcpy(&x, &f, 4);
        }
        return w;
    };
    auto ints = [&](double scale) {
        std::vector<uint32_t> w(4096);
        for (auto &x : w)
            x = uint32_t(int32_t(std::lround(double(noise(rng)) * scale)));
        return w;
    };
    cases.push_back({"float noise", floats(1.0f), true});
    cases.push_back({"quiet float noise", floats(1e-4f), true});
    cases.push_back({"loud float", floats(1000.0f), true});
    cases.push_back({"int32 at 20-bit level", ints(1 << 20), false});
    cases.push_back({"int32 near full scale", ints(double(1 << 30) * 8), false});
    cases.push_back({"int32 small", ints(100), false});
    cases.push_back({"all zero", std::vector<uint32_t>(4096, 0), true});
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(bc::looksLikeFloat32(reinterpret_cast<const unsigned char *>(c.words.data()), c.words.size()),
                  c.isFloat);
    }
}

// The expected lists run from minus to plus in step increments, e.g. -100,-70,...,50,80 (7
// entries). The cases also show three limits: reversed bounds give {0}, a step below 1 acts as 1,
// and the list stops at 201 entries (-1000..-800). The INT_MIN/INT_MAX case gives INT_MIN, -1,
// INT_MAX-1 without overflowing.
TEST(StepPlan, Offsets)
{
    struct Case {
        int32_t minus, plus, step;
        std::size_t size;
        int first, last;
    } cases[] = {
        {-3, 5, 1, 9, -3, 5},
        {0, 0, 1, 1, 0, 0},
        {5, -3, 1, 1, 0, 0},
        {-10, 10, 0, 21, -10, 10},
        {-10, 10, -7, 21, -10, 10},
        {-100, 100, 30, 7, -100, 80},
        {-1000, 1000, 1, 201, -1000, -800},
        {INT_MIN, INT_MAX, INT_MAX, 3, INT_MIN, INT_MAX - 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::Message() << c.minus << "," << c.plus << "," << c.step);
        const auto o = bc::makeStepOffsets(c.minus, c.plus, c.step);
        ASSERT_EQ(o.size(), c.size);
        EXPECT_EQ(o.front(), c.first);
        EXPECT_EQ(o.back(), c.last);
    }
    // A default Settings holds the single offset 0. setSteps(-3,5,1,2) builds the same nine
    // offsets as the first case and keeps 2 as the search step.
    bc::Settings s;
    EXPECT_EQ(s.steps().offsetsHz, std::vector<int>{0});
    s.setSteps(-3, 5, 1, 2);
    EXPECT_EQ(s.steps().offsetsHz.size(), 9u);
    EXPECT_EQ(s.steps().searchStep, 2);
}

// Before any configure, feeds are dropped rather than queued: the fake records no block, and stop
// leaves the pipeline ready.
TEST_F(IqPipelineTest, FeedsBeforeAPlanAreIgnored)
{
    feedSeconds(16, 2, 100);
    pipe.stop();
    EXPECT_TRUE(journal.blocks.empty());
    EXPECT_TRUE(pipe.ready());
}

// The first argument true shows as "half" in the configure event. Each t0 reaches the decoder
// unchanged, and stop decodes all three queued blocks before a single flush.
TEST_F(IqPipelineTest, BlocksReachTheDecoderInOrderAndStopFlushes)
{
    bc::StepPlan steps;
    steps.offsetsHz = {-10, 0, 10};
    pipe.configure(true, 305000.0, kRate, steps);
    std::vector<int16_t> block(2 * kRate);
    for (int k = 0; k < 3; ++k) {
        block[0] = int16_t(1000 * (k + 1));
        pipe.feed(16, kRate, block.data(), 200u + uint32_t(k));
    }
    block[0] = 0; // copied on feed
    pipe.stop();
    EXPECT_TRUE(pipe.idle());
    EXPECT_TRUE(pipe.ready());
    ASSERT_EQ(journal.events, (std::vector<std::string>{"configure 305000 1000 half steps 3", "process", "process",
                                                        "process", "flush"}));
    EXPECT_EQ(journal.t0s, (std::vector<double>{200, 201, 202}));
    // The third block's first sample was 3000 when it was fed, and it still reads 3000/32768 after
    // block[0] is zeroed.
    EXPECT_FLOAT_EQ(journal.blocks[2][0].real(), 3000.0f / 32768.0f);
    // 2*kRate int16 values form kRate I/Q frames, one second at kRate.
    EXPECT_EQ(journal.blocks[0].size(), std::size_t(kRate));
}

// The first 32-bit block of a recording fixes its format. The float block makes the integer block
// after it read as raw float bit patterns. A new configure starts a new recording, so the same
// integers are then scaled as int32: 2^30/2^31 = 0.5.
TEST_F(IqPipelineTest, ThirtyTwoBitChoiceHoldsForTheRecording)
{
    pipe.configure(false, 305000.0, 4, {});
    const float f[8] = {0.5f, -0.5f, 0.25f, 0.125f, 0.5f, 0.5f, 0.5f, 0.5f};
    const int32_t i[8] = {1 << 30, -(1 << 30), 100, -100, 5, -5, 7, -7};
    pipe.feed(32, 4, f, 1);
    pipe.feed(32, 4, i, 2); // still read as floats
    pipe.configure(false, 305000.0, 4, {});
    pipe.feed(32, 4, i, 3); // a new recording decides again
    pipe.stop();
    ASSERT_EQ(journal.blocks.size(), 3u);
    EXPECT_EQ(journal.blocks[0][0], std::complex<float>(0.5f, -0.5f));
    float asFloat;
    std::memcpy(&asFloat, &i[0], 4);
    EXPECT_EQ(journal.blocks[1][0].real(), asFloat);
    EXPECT_FLOAT_EQ(journal.blocks[2][0].real(), 0.5f);
    EXPECT_FLOAT_EQ(journal.blocks[2][0].imag(), -0.5f);
}

// An all-zero block converts to zeros under either reading, so the choice waits for the first
// block with sound; here that block holds integers.
TEST_F(IqPipelineTest, SilentStartDefersTheThirtyTwoBitChoice)
{
    pipe.configure(false, 305000.0, 4, {});
    const int32_t silence[8] = {};
    const int32_t i[8] = {1 << 30, -(1 << 30), 100, -100, 5, -5, 7, -7};
    pipe.feed(32, 4, silence, 1);
    pipe.feed(32, 4, i, 2);
    pipe.stop();
    ASSERT_EQ(journal.blocks.size(), 2u);
    EXPECT_EQ(journal.blocks[0][0], std::complex<float>(0.0f, 0.0f));
    EXPECT_FLOAT_EQ(journal.blocks[1][0].real(), 0.5f) << "judged as integers on the first sound";
}

// The decoder is held on second 0, so the test can count what is pending. ready() stays true with
// one or two seconds pending and turns false at three, and nothing is dropped.
TEST_F(IqPipelineTest, ReadyOnlyWhileAnotherSecondFits)
{
    pipe.configure(false, 305000.0, kRate, {});
    journal.close();
    EXPECT_TRUE(pipe.ready());
    feedSeconds(16, 1, 0);
    journal.waitInProcess();
    EXPECT_TRUE(pipe.ready()) << "one second in the decoder";
    feedSeconds(16, 1, 1);
    EXPECT_TRUE(pipe.ready()) << "two seconds pending";
    feedSeconds(16, 1, 2);
    EXPECT_FALSE(pipe.ready()) << "three seconds pending";
    journal.release();
    pipe.stop();
    EXPECT_TRUE(pipe.ready());
    EXPECT_EQ(journal.t0s.size(), 3u);
    EXPECT_EQ(pipe.droppedBlocks(), 0u);
}

// Readiness and the overload bound must agree to the last bit: blocks of a
// twentieth of a second sum to a hair over two seconds in floating point, and
// while a new plan is being built nothing counts as running.
TEST_F(IqPipelineTest, ReadyMeansTheNextSecondIsKept)
{
    // The first plan is set up and stopped with the gate open, so only the second configure parks
    // at it.
    pipe.configure(false, 305000.0, kRate, {});
    pipe.stop();
    {
        std::lock_guard<std::mutex> l(journal.m);
        journal.holdConfigure = true;
        journal.open = false;
    }
    pipe.configure(false, 305000.0, kRate, {});
    journal.waitInProcess();
    std::vector<unsigned char> block(std::size_t(kRate) * 4, 0);
    // 40 blocks of kRate/20 frames make two seconds, with t0 moving from 100 to 101 after 20
    // blocks.
    for (int k = 0; k < 40; ++k)
        pipe.feed(16, kRate / 20, block.data(), 100u + uint32_t(k / 20));
    ASSERT_TRUE(pipe.ready());
    // A full second fed after ready() said yes must be kept, so 41 blocks reach the decoder and
    // none are dropped.
    pipe.feed(16, kRate, block.data(), 102u);
    journal.release();
    pipe.stop();
    EXPECT_EQ(pipe.droppedBlocks(), 0u);
    EXPECT_EQ(journal.t0s.size(), 41u);
}

// The network relay feeds whenever a second is complete and never asks
// readiness; on a slow machine its queue never runs empty.  A stop must still
// return once what was fed before it is decoded and the decoder flushed.
TEST_F(IqPipelineTest, StopReturnsWhileTheRelayKeepsFeedingFasterThanTheDecoder)
{
    pipe.configure(false, 305000.0, kRate, {});
    // Each decode takes 2 ms while the relay feeds a second about every 0.3 ms, so the queue keeps
    // growing.
    journal.processCost = std::chrono::milliseconds(2);
    std::atomic<bool> relaying{true};
    std::atomic<int> fed{0};
    std::thread relay([&] {
        for (uint32_t t = 1000; relaying; ++t) {
            feedSeconds(16, 1, t);
            ++fed;
            std::this_thread::sleep_for(std::chrono::microseconds(300));
        }
    });
    // The stop comes once the decoder is at work and the relay well ahead of it.
    const auto processed = [&] {
        std::lock_guard<std::mutex> l(journal.m);
        return int(std::count(journal.events.begin(), journal.events.end(), "process"));
    };
    const auto busyBy = std::chrono::steady_clock::now() + std::chrono::minutes(1); // only a hang reaches it
    // Waits until at least one block is decoded and the relay has fed more than five seconds
    // beyond that.
    while (!(processed() > 0 && fed > processed() + 5) && std::chrono::steady_clock::now() < busyBy)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_GT(processed(), 0) << "the decoder never started";
    // stop runs on its own thread, so a hang shows up as a failed five-second wait instead of a
    // stuck test.
    auto stopped = std::async(std::launch::async, [&] { pipe.stop(); });
    const bool returned = stopped.wait_for(5s) == std::future_status::ready;
    // The relay is stopped only after the wait, so the first stop had to return while feeding
    // still went on.
    relaying = false;
    relay.join();
    stopped.get();
    EXPECT_TRUE(returned) << "stop waited for a queue the relay keeps filling";
    // A second stop, after the relay has ended, so nothing is still being fed or decoded when the
    // journal is read.
    pipe.stop();
    std::lock_guard<std::mutex> l(journal.m);
    EXPECT_NE(std::find(journal.events.begin(), journal.events.end(), "flush"), journal.events.end());
}

// Second 0 is held in the decoder while seconds 1 to 9 arrive. Only the newest three (7, 8, 9) are
// kept, and the six oldest are counted as dropped: 6 blocks of one second each, 6.0 s.
TEST_F(IqPipelineTest, FeederThatIgnoresReadinessLosesTheOldestSeconds)
{
    pipe.configure(false, 305000.0, kRate, {});
    journal.close();
    feedSeconds(16, 1, 0);
    journal.waitInProcess();
    feedSeconds(16, 9, 1); // seconds 1..9 while the decoder is held on second 0
    EXPECT_FALSE(pipe.ready());
    journal.release();
    pipe.stop();
    EXPECT_EQ(pipe.droppedBlocks(), 6u);
    EXPECT_DOUBLE_EQ(pipe.droppedSeconds(), 6.0);
    EXPECT_EQ(journal.t0s, (std::vector<double>{0, 7, 8, 9}));
}

// A new configure does not cut in: the old plan's two queued blocks are decoded and flushed before
// the new plan is configured, and stop then flushes the new plan.
TEST_F(IqPipelineTest, NewPlanAfterTheQueuedBlocksOfTheOldOne)
{
    pipe.configure(false, 300000.0, kRate, {});
    feedSeconds(24, 2, 10);
    pipe.configure(true, 310000.0, kRate, {});
    feedSeconds(24, 1, 50);
    pipe.stop();
    EXPECT_EQ(journal.events,
              (std::vector<std::string>{"configure 300000 1000 whole steps 1", "process", "process", "flush",
                                        "configure 310000 1000 half steps 1", "process", "flush"}));
}

// The expected events show a flush before each clearChannels, and drain ending with a flush.
TEST(AudioPipeline, SetUpAndAudioReachTheDecoderInOrder)
{
    NullSink sink;
    Journal journal;
    bc::AudioPipeline pipe(sink, [&](bc::MessageSink &) { return std::make_unique<FakeAudio>(journal); });
    EXPECT_TRUE(pipe.ready());
    pipe.clearChannels();
    pipe.addChannel(100, 300.0, 301.5);
    pipe.addChannel(200, 300.0, 301.5);
    std::vector<int16_t> second(44100, 9);
    // The 1 written into second[0] after this feed never appears; the logged first sample stays 9.
    pipe.feed(44100, second.data(), 1700000000);
    second[0] = 1;
    // A negative frame count here and null data on the next line each give no process event.
    pipe.feed(-3, second.data(), 0);
    pipe.feed(10, nullptr, 0);
    pipe.clearChannels();
    pipe.drain();
    EXPECT_TRUE(pipe.ready());
    EXPECT_EQ(journal.events, (std::vector<std::string>{"flush", "clear", "add 100 3000 3015", "add 200 3000 3015",
                                                        "process 44100 9 1700000000", "flush", "clear", "flush"}));
}

} // namespace
