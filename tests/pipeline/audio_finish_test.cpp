// finish_audio_demod_tasks() through the C interface and the real audio
// decoder, on USB audio from dgpsgen with its ground truth: when it returns,
// every frame that lies whole in the audio handed over has been counted in
// the station table, and nothing comes after it; a frame that ends at the very
// end of that audio still sits in the channels' filters and demodulators (their
// tail, about 12 bits) and only the flush brings it out.
#include "beaconcore.h"
#include "core/engine.h"
#include "dgpsgen/band.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int kRate = 44100;
constexpr double kTunedKHz = 283.5;
constexpr double kChannelKHz = 285.0;
constexpr int kStationId = 201;
constexpr int kGpsUtcSeconds = 24;

// A station's audio as a receiver tuned to kTunedKHz hands it over, with the
// frames that count by default (types 6 and 9) and where each ends.
struct Recording {
    int baud = 0;
    double startUnix = 0;
    std::vector<int16_t> samples;
    struct Frame {
        double startUnix; // of its first bit
        double endSample; // just after its last bit
    };
    std::vector<Frame> frames; // whole within the generated audio, in order
    double samplesPerBit() const { return double(kRate) / baud; }
};

Recording generate(int baud, double startUnix)
{
    dgpsgen::BandConfig c;
    c.sampleRate = kRate;
    c.centreHz = kTunedKHz * 1000.0;
    c.startUnix = startUnix;
    c.gpsUtcOffsetS = kGpsUtcSeconds;
    c.realOutput = true;
    c.seed = 11;
    dgpsgen::StationConfig s;
    s.channelKHz = kChannelKHz;
    s.baud = baud;
    s.stationId = kStationId;
    s.ebn0Db = 25;
    c.stations.push_back(s);
    dgpsgen::BandSynthesizer synth(c);
    std::vector<float> x(std::size_t(12 * kRate));
    synth.generateReal(x.data(), x.size());
    synth.finish();

    Recording r;
    r.baud = baud;
    r.startUnix = startUnix;
    r.samples.resize(x.size());
    for (std::size_t i = 0; i < x.size(); ++i)
        r.samples[i] = int16_t(std::nearbyint(std::clamp(x[i], -1.0f, 1.0f) * 32767.0f));
    for (const dgpsgen::TruthMessage &m : synth.truth())
        if (m.complete && (m.type == 6 || m.type == 9))
            r.frames.push_back({m.startUnix, m.startSample + (2 + m.length) * 30 * r.samplesPerBit()});
    return r;
}

// The first frame that ends after `seconds` of the audio, or null.
const Recording::Frame *frameEndingAfter(const Recording &r, double seconds)
{
    const auto f = std::find_if(r.frames.begin(), r.frames.end(),
                                [&](const Recording::Frame &f) { return f.endSample > seconds * kRate; });
    return f == r.frames.end() ? nullptr : &*f;
}

class AudioFinish : public ::testing::Test {
protected:
    void TearDown() override
    {
        clear_audio_demods();
        finish_audio_demod_tasks();
        set_station_list(nullptr);
    }

    // A table of the one station at the recording's baud, nothing counted, and its channel: a
    // new recording, a new stream (the last one's decoding over before the table changes).
    static void setUp(const Recording &r)
    {
        clear_audio_demods();
        finish_audio_demod_tasks();
        std::memset(&s_table, 0, sizeof s_table);
        s_table.numStations = 1;
        StationRecord &station = s_table.records[0];
        station.frequency = float(kChannelKHz);
        station.id = station.refID1 = station.refID2 = kStationId;
        station.baud = uint32_t(r.baud);
        set_station_list(&s_table);
        set_zcount_offset(kGpsUtcSeconds);
        set_up_audio_demod(r.baud, kTunedKHz, kChannelKHz);
    }

    // The recording's first `samples` in blocks of a second, each stamped with its Unix second,
    // never more than the decoder's queue takes (as the program's feed does; it waits for the
    // queue here by letting the decoder catch up rather than by asking again).  Up to the
    // queue's seconds are still undecoded when it returns.
    static void handOver(const Recording &r, std::size_t samples)
    {
        for (std::size_t at = 0; at < samples; at += kRate) {
            if (ready_for_more_data_audio_tasks() == 0)
                bc::Engine::instance().audio().waitForFed();
            const std::size_t n = std::min<std::size_t>(kRate, samples - at);
            process_audio_demod(int32_t(n), const_cast<int16_t *>(r.samples.data() + at),
                                int64_t(r.startUnix) + int64_t(at / kRate));
        }
        ASSERT_EQ(bc::Engine::instance().audio().droppedBlocks(), 0u) << "the feed outran the decoder's queue";
    }

    static uint32_t count() { return __atomic_load_n(&s_table.records[0].count, __ATOMIC_RELAXED); }

    // The station's decode times, oldest first.
    static std::vector<uint32_t> times()
    {
        std::vector<uint32_t> t(64);
        t.resize(std::size_t(std::max<int64_t>(0, get_timestamps_for_station(0, t.data(), int32_t(t.size())))));
        return t;
    }

    static std::string said(const std::vector<uint32_t> &values)
    {
        std::ostringstream s;
        for (uint32_t v : values)
            s << ' ' << v;
        return s.str();
    }

    static StationTableBlock s_table; // 21 MB: not on the stack
};

StationTableBlock AudioFinish::s_table;

// Every frame whole in the audio is counted when finish returns, at the time it was sent, and
// once the decoder has nothing left to do the count is still the same.  The audio ends a word
// after a frame: past the channels' tail (about 12 bits), and inside the next frame, which is not whole.
TEST_F(AudioFinish, CountsEveryFrameHandedOverBeforeItReturnsAndNothingAfter)
{
    for (int baud : {100, 200}) {
        SCOPED_TRACE(::testing::Message() << baud << " Bd");
        const Recording r = generate(baud, 1700000000.0 + 1000 * baud);
        setUp(r);
        const Recording::Frame *last = frameEndingAfter(r, 8.0);
        ASSERT_NE(last, nullptr);
        const double cut = last->endSample + 30 * r.samplesPerBit();
        std::vector<uint32_t> sent;
        for (const Recording::Frame &f : r.frames)
            if (f.endSample <= cut)
                sent.push_back(uint32_t(std::floor(f.startUnix)));
        ASSERT_GE(sent.size(), 5u);

        handOver(r, std::size_t(cut));
        finish_audio_demod_tasks();
        const uint32_t atReturn = count();
        const std::vector<uint32_t> timesAtReturn = times();
        bc::Engine::instance().audio().waitForFed();
        EXPECT_EQ(atReturn, sent.size()) << "frames counted when finish returned, of those sent";
        EXPECT_EQ(count(), atReturn) << count() - atReturn << " frames were counted after finish had returned";
        ASSERT_EQ(timesAtReturn.size(), sent.size()) << "decode times at finish's return:" << said(timesAtReturn);
        for (std::size_t i = 0; i < sent.size(); ++i)
            EXPECT_NEAR(double(timesAtReturn[i]), double(sent[i]), 1.0)
                << "frame " << i << "; sent at" << said(sent) << ", counted at" << said(timesAtReturn);
    }
}

// The audio ends with a frame's last bit.  Decoding what was handed over without a flush (as
// the library decodes while the sound input captures) leaves that frame in the channels' tail;
// finish flushes the tail and counts it.
TEST_F(AudioFinish, FlushesAFrameThatEndsWithTheAudio)
{
    for (int baud : {100, 200}) {
        SCOPED_TRACE(::testing::Message() << baud << " Bd");
        const Recording r = generate(baud, 1710000000.0 + 1000 * baud);
        setUp(r);
        const Recording::Frame *last = frameEndingAfter(r, 8.0);
        ASSERT_NE(last, nullptr);
        const std::size_t cut = std::size_t(std::ceil(last->endSample));
        const auto whole = std::size_t(std::count_if(r.frames.begin(), r.frames.end(),
                                                     [&](const Recording::Frame &f) { return f.endSample <= cut; }));
        const uint32_t lastTime = uint32_t(std::floor(last->startUnix));

        handOver(r, cut);
        bc::Engine::instance().audio().waitForFed();
        const std::vector<uint32_t> before = times();
        ASSERT_EQ(count(), whole - 1) << "decoded without a flush: every frame but the last, which the tail holds;"
                                      << " decode times:" << said(before) << ", the last frame sent at " << lastTime;

        finish_audio_demod_tasks();
        EXPECT_EQ(count(), whole) << "the flush counts the frame in the tail";
        const std::vector<uint32_t> after = times();
        ASSERT_EQ(after.size(), whole) << "decode times:" << said(after);
        EXPECT_EQ(std::vector<uint32_t>(after.begin(), after.end() - 1), before) << "decode times:" << said(after);
        EXPECT_NEAR(double(after.back()), double(lastTime), 1.0) << "decode times:" << said(after);
    }
}

} // namespace
