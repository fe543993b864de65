// The whole channel demodulator on synthetic channel-rate signals: every
// message decoded with its time and Z-count over baud, carrier offset,
// sample rate, chunk size, clock error, polarity and a strong neighbour; a
// weak station's frames whose header and first data word needed repair.
#include "dsp/channel_demodulator.h"
#include "dgpsgen/band.h"
#include "dsp/msk_test_source.h"
#include "rtcm/rtcm_word.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <mutex>

using namespace bc;

namespace {

struct Collect : MessageSink {
    std::vector<DecodedMessage> got;
    void onMessage(const DecodedMessage &m) override { got.push_back(m); }
};

std::vector<DecodedMessage> demodulate(const bctest::SourceConfig &cfg, const bctest::Source &src,
                                       std::vector<std::size_t> chunks, double offsetHz = 0.0)
{
    ChannelDemodulator dem(cfg.rate, cfg.baud, 300.0, offsetHz);
    Collect sink;
    std::size_t i = 0, c = 0;
    while (i < src.samples.size()) {
        std::size_t n = std::min(chunks[c++ % chunks.size()], src.samples.size() - i);
        dem.process(src.samples.data() + i, n, cfg.startUnix + static_cast<double>(i) / cfg.rate, sink);
        i += n;
    }
    return sink.got;
}

// A decode the checks downstream would accept: type 6 or 9, Z-count within
// 15 s of its time (GPS-UTC 18 s as the source uses).
bool plausible(const DecodedMessage &d)
{
    double diff = std::fabs(std::fmod(d.time + 18.0, 3600.0) - d.zcount * 0.6);
    diff = std::min(diff, 3600.0 - diff);
    return (d.type == 6 || d.type == 9) && diff <= 15.0;
}

// Every message sent after the first `warmup` seconds must be decoded, with
// the right time (within a fifth of a bit), type, station and Z-count.
// Nothing may be decoded that was not sent, except patterns inside data
// words that look like a header and that the checks downstream refuse.
void expectAllDecoded(const bctest::SourceConfig &cfg, const bctest::Source &src,
                      const std::vector<DecodedMessage> &got, double warmup, const std::string &what)
{
    const double tol = 0.2 / cfg.baud;
    int missed = 0;
    for (const auto &m : src.messages) {
        auto it = std::find_if(got.begin(), got.end(), [&](const DecodedMessage &d) {
            return std::fabs(d.time - m.time) < tol && d.type == m.type && d.zcount == m.zcount
                   && d.stationId == m.stationId;
        });
        if (it == got.end() && m.time >= cfg.startUnix + warmup)
            ++missed;
    }
    EXPECT_EQ(missed, 0) << what;
    for (const auto &d : got) {
        bool sent = std::any_of(src.messages.begin(), src.messages.end(), [&](const bctest::SentMessage &m) {
            return std::fabs(d.time - m.time) < tol && d.zcount == m.zcount;
        });
        EXPECT_TRUE(sent || !plausible(d)) << what << ": unexpected message at " << d.time - cfg.startUnix;
        EXPECT_EQ(d.channelKHz, 300.0);
        EXPECT_EQ(d.baud, cfg.baud);
    }
}

} // namespace

TEST(ChannelDemodulator, CleanSignalsOverBaudOffsetRateAndChunks)
{
    const std::vector<std::vector<std::size_t>> chunkings = {{1}, {3}, {13}, {4096}, {1, 3, 13, 4096}};
    int run = 0;
    for (int baud : {100, 200})
        for (double offset : {0.0, 15.0, -15.0, 30.0, -30.0})
            for (double rate : {2000.0, 2500.0}) {
                bctest::SourceConfig cfg;
                cfg.baud = baud;
                cfg.offsetHz = offset;
                cfg.rate = rate;
                cfg.seconds = baud == 100 ? 16.0 : 10.0;
                cfg.seed = 100 + run;
                cfg.phaseRad = 0.7 * run;
                cfg.bitPhase = 0.13 * (run % 7);
                auto src = bctest::makeSource(cfg);
                auto got = demodulate(cfg, src, chunkings[static_cast<std::size_t>(run) % chunkings.size()]);
                expectAllDecoded(cfg, src, got, 2.0,
                                 "baud " + std::to_string(baud) + " offset " + std::to_string(offset) + " rate "
                                     + std::to_string(rate));
                ++run;
            }
}

TEST(ChannelDemodulator, ClockErrorPolarityAndRates)
{
    struct Case {
        int baud;
        double rate, ppm, offset;
        bool invert;
    } cases[] = {
        {100, 2000, 100, 10, false}, {100, 2000, -100, -20, true}, {200, 2500, 100, 25, true},
        {200, 2000, -100, 0, false}, {100, 1000, 0, 5, false},     {200, 8000, 50, -30, false},
        {100, 8000, 0, 30, true},    {200, 1000, 0, 12, false},
    };
    int i = 0;
    for (const auto &c : cases) {
        bctest::SourceConfig cfg;
        cfg.baud = c.baud;
        cfg.rate = c.rate;
        cfg.clockPpm = c.ppm;
        cfg.offsetHz = c.offset;
        cfg.invert = c.invert;
        cfg.seconds = c.baud == 100 ? 16.0 : 10.0;
        cfg.seed = 7 + i++;
        auto src = bctest::makeSource(cfg);
        auto got = demodulate(cfg, src, {257});
        expectAllDecoded(cfg, src, got, 2.0, "case " + std::to_string(i));
    }
}

TEST(ChannelDemodulator, SearchOffsetShiftsTheListeningFrequency)
{
    // A carrier 150 Hz above the channel is found by the demodulator with
    // offset +150 (and, being outside +-40 Hz, not by the one at 0).
    bctest::SourceConfig cfg;
    cfg.offsetHz = 150.0;
    cfg.seconds = 12.0;
    auto src = bctest::makeSource(cfg);
    auto got = demodulate(cfg, src, {500}, 150.0);
    expectAllDecoded(cfg, src, got, 2.0, "offset 150");
    for (auto &m : got)
        EXPECT_EQ(m.offsetHz, 150.0);
    EXPECT_TRUE(demodulate(cfg, src, {500}, 0.0).empty());
}

TEST(ChannelDemodulator, StrongNeighbourHalfAKilohertzAway)
{
    for (int baud : {100, 200})
        for (double side : {500.0, -500.0}) {
            bctest::SourceConfig cfg;
            cfg.baud = baud;
            cfg.rate = 2000;
            cfg.offsetHz = 10.0;
            cfg.neighbourHz = side;
            cfg.neighbourAmplitude = 10.0; // 20 dB stronger
            cfg.noise = true;
            cfg.ebn0Db = 15.0;
            cfg.seconds = baud == 100 ? 16.0 : 10.0;
            auto src = bctest::makeSource(cfg);
            auto got = demodulate(cfg, src, {1024});
            expectAllDecoded(cfg, src, got, 2.0, "neighbour " + std::to_string(side));
        }
}

TEST(ChannelDemodulator, ResetStartsAfreshAndNoiseGivesNothing)
{
    bctest::SourceConfig cfg;
    cfg.seconds = 8.0;
    auto src = bctest::makeSource(cfg);
    ChannelDemodulator dem(cfg.rate, cfg.baud, 300.0, 0.0);
    Collect sink;
    auto noise = bctest::makeNoise(static_cast<std::size_t>(cfg.rate * 20), 5);
    dem.process(noise.data(), noise.size(), 0.0, sink);
    EXPECT_TRUE(sink.got.empty());
    dem.reset();
    dem.process(src.samples.data(), src.samples.size(), cfg.startUnix, sink);
    expectAllDecoded(cfg, src, sink.got, 2.0, "after reset");
}

namespace {

struct TapSymbols : ChannelDemodulator::SymbolTap {
    std::vector<float> c;
    std::vector<double> t;
    void onSymbol(float v, double time) override
    {
        c.push_back(v);
        t.push_back(time);
    }
};

} // namespace

TEST(ChannelDemodulator, AWeakStationsFrameWhoseHeaderAndFirstDataWordNeedRepairCounts)
{
    // A weak 100-baud station (5 dB) sending 7-word type 9 frames.  Frames
    // whose header and first data word both fail parity as received can only
    // be counted by repairing both; every word of those frames passing
    // parity after repair is what confirms the repaired header.
    dgpsgen::BandConfig cfg;
    cfg.sampleRate = 1000;
    cfg.centreHz = 300000;
    cfg.startUnix = 1700000000;
    cfg.seed = 8;
    dgpsgen::StationConfig weak;
    weak.channelKHz = 300;
    weak.baud = 100;
    weak.stationId = 321;
    weak.ebn0Db = 5.0;
    weak.schedule.type9Only = true;
    weak.firstMessageAtS = 0.25;
    cfg.stations.push_back(weak);
    dgpsgen::BandSynthesizer synth(cfg);
    std::vector<std::complex<float>> x(std::size_t(420 * cfg.sampleRate));
    synth.generate(x.data(), x.size());
    synth.finish();

    ChannelDemodulator dem(cfg.sampleRate, weak.baud, 300.0, 0.0);
    TapSymbols tap;
    dem.setSymbolTap(&tap);
    Collect sink;
    for (std::size_t at = 0; at < x.size(); at += 4000)
        dem.process(x.data() + at, std::min<std::size_t>(4000, x.size() - at), cfg.startUnix + double(at) / 1000.0,
                    sink);

    // Whether word w of the frame starting at bit b passes parity as received
    // (bit k is the sign change between symbols k and k+1).
    auto bit = [&](std::size_t k) { return unsigned((tap.c[k] < 0.0f) != (tap.c[k + 1] < 0.0f)); };
    auto passes = [&](std::size_t b, int w) {
        const std::size_t first = b + std::size_t(w) * 30;
        uint32_t word = 0;
        for (std::size_t k = first; k < first + 30; ++k)
            word = (word << 1) | bit(k);
        return rtcm::checkWord(word, bit(first - 2), bit(first - 1), nullptr);
    };
    int bothRepaired = 0, counted = 0;
    for (const dgpsgen::TruthMessage &m : synth.truth()) {
        if (!m.complete || m.startUnix < cfg.startUnix + 3.0)
            continue;
        const auto at = std::lower_bound(tap.t.begin(), tap.t.end(), m.startUnix - 0.5 / weak.baud);
        if (at == tap.t.end() || std::fabs(*at - m.startUnix) >= 0.5 / weak.baud)
            continue;
        const std::size_t b = std::size_t(at - tap.t.begin());
        if (b + 7 * 30 + 1 >= tap.c.size() || (passes(b, 0) && passes(b, 1)) || passes(b, 2))
            continue;
        ++bothRepaired;
        counted += std::any_of(sink.got.begin(), sink.got.end(), [&](const DecodedMessage &d) {
            return d.type == 9 && d.zcount == m.zcount && std::fabs(d.time - m.startUnix) < 0.5 / weak.baud;
        });
    }
    ASSERT_GE(bothRepaired, 3);
    EXPECT_GE(2 * counted, bothRepaired) << counted << " of " << bothRepaired << " counted";
}
