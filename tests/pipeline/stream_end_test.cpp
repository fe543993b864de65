// The end of a stream through the band runner and the real demodulators: a
// frame counts only when every one of its bits was received.  A recording
// that stops exactly where a frame ends delivers that frame; one that stops a
// bit earlier does not, whatever the filters' tails make of the missing bit.
#include "dgpsgen/band.h"
#include "pipeline/band_decoder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <mutex>
#include <vector>

using namespace bc;

namespace {

struct Collect : MessageSink {
    std::mutex m;
    std::vector<DecodedMessage> got;
    void onMessage(const DecodedMessage &msg) override
    {
        std::lock_guard<std::mutex> lock(m);
        got.push_back(msg);
    }
};

dgpsgen::BandConfig band(int baud)
{
    dgpsgen::BandConfig c;
    c.sampleRate = 12000;
    c.centreHz = 305000;
    c.startUnix = 1700000000;
    c.seed = 5;
    dgpsgen::StationConfig s;
    s.channelKHz = 306;
    s.baud = baud;
    s.stationId = 77;
    s.ebn0Db = 20;
    c.stations.push_back(s);
    return c;
}

std::vector<std::complex<float>> generate(const dgpsgen::BandConfig &c, std::size_t n,
                                          std::vector<dgpsgen::TruthMessage> *truth = nullptr)
{
    dgpsgen::BandSynthesizer synth(c);
    std::vector<std::complex<float>> x(n);
    synth.generate(x.data(), n);
    synth.finish();
    if (truth)
        *truth = synth.truth();
    return x;
}

} // namespace

TEST(StreamEnd, AFrameCountsOnlyWhenItsLastBitWasReceived)
{
    for (int baud : {100, 200}) {
        const dgpsgen::BandConfig c = band(baud);
        std::vector<dgpsgen::TruthMessage> truth;
        generate(c, std::size_t(c.sampleRate * 8), &truth);
        // The last frame that ends after 5 s.
        const double spb = c.sampleRate / baud;
        const dgpsgen::TruthMessage *last = nullptr;
        for (const auto &m : truth)
            if (m.complete && m.startSample + (2 + m.length) * 30 * spb > 5 * c.sampleRate)
                last = &m;
        ASSERT_TRUE(last);
        const double end = last->startSample + (2 + last->length) * 30 * spb;

        const struct {
            const char *what;
            std::size_t samples;
            bool counted;
        } cuts[] = {
            {"stops where the frame ends", std::size_t(std::ceil(end)), true},
            {"stops one bit before", std::size_t(std::floor(end - spb)), false},
            {"stops three bits before", std::size_t(std::floor(end - 3 * spb)), false},
        };
        for (const auto &cut : cuts) {
            SCOPED_TRACE(::testing::Message() << baud << " Bd, recording " << cut.what);
            const auto x = generate(c, cut.samples);
            Collect sink;
            BandDecoder decoder(sink, makeDemodulatorKernel, 2);
            BandRequest req;
            req.centreHz = c.centreHz;
            req.rateHz = c.sampleRate;
            decoder.configure(req, StepPlan{});
            for (std::size_t at = 0; at < x.size(); at += 12000) {
                const std::size_t n = std::min<std::size_t>(12000, x.size() - at);
                decoder.process(x.data() + at, n, c.startUnix + double(at) / c.sampleRate);
            }
            decoder.flush();
            int frames = 0, before = 0;
            for (const DecodedMessage &m : sink.got) {
                if (m.baud != baud || m.stationId != 77)
                    continue;
                if (std::fabs(m.time - last->startUnix) < 0.5 / baud)
                    ++frames;
                else if (m.time < last->startUnix)
                    ++before;
            }
            EXPECT_EQ(frames, cut.counted ? 1 : 0);
            EXPECT_GT(before, 0); // the frames before it are there
        }
    }
}
