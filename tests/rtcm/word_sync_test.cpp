// Word sync and message assembly on symbol streams built from known bits:
// sync at any position and polarity, dropping a message whose data word
// fails, resync right after, and soft repair of weak symbols only.
#include "dsp/msk_test_source.h"
#include "rtcm/word_sync.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

using namespace bc::rtcm;

namespace {

struct Collect : FrameSink {
    std::vector<Frame> frames;
    void onFrame(const Frame &f) override { frames.push_back(f); }
};

struct SymbolStream {
    std::vector<float> c;
    std::vector<std::pair<int, bctest::SentMessage>> sent;
};

// Symbols whose products give the bits: bit 1 = sign change.  Symbol 0 is
// a reference, so bit i lies between symbols lead + i and lead + i + 1.
SymbolStream symbolsFor(const bctest::SourceConfig &cfg, int nbits, int leadSymbols)
{
    std::mt19937_64 rng(cfg.seed);
    SymbolStream s;
    auto bits = bctest::makeBits(cfg, nbits, rng, s.sent);
    s.c.push_back(1.0f);
    for (int i = 0; i < leadSymbols; ++i)
        s.c.push_back((rng() & 1) ? 1.0f : -1.0f);
    float c = s.c.back();
    for (uint8_t b : bits) {
        if (b)
            c = -c;
        s.c.push_back(c);
    }
    return s;
}

std::vector<Frame> run(const std::vector<float> &c, const WordSyncOptions &opt = {})
{
    WordSync ws(opt);
    Collect out;
    for (std::size_t k = 0; k < c.size(); ++k)
        ws.push(c[k], static_cast<double>(k), out);
    return out.frames;
}

} // namespace

TEST(WordSync, FindsEveryMessageAtAnyOffsetAndPolarity)
{
    for (int lead : {0, 1, 7, 29}) {
        for (bool invert : {false, true}) {
            bctest::SourceConfig cfg;
            cfg.invert = invert;
            cfg.seed = 10 + lead;
            auto s = symbolsFor(cfg, 3000, lead);
            auto frames = run(s.c);
            // Messages that end before the stream does.
            std::size_t expected = 0;
            for (auto &p : s.sent)
                if (lead + p.first + (2 + p.second.length) * 30 + 1 <= static_cast<int>(s.c.size()))
                    ++expected;
            ASSERT_EQ(frames.size(), expected) << "lead " << lead << " invert " << invert;
            for (std::size_t i = 0; i < frames.size(); ++i) {
                const auto &m = s.sent[i].second;
                EXPECT_EQ(frames[i].time, static_cast<double>(lead + s.sent[i].first));
                EXPECT_EQ(frames[i].header.type, m.type);
                EXPECT_EQ(frames[i].header.zcount, m.zcount);
                EXPECT_EQ(frames[i].header.stationId, m.stationId);
                EXPECT_EQ(frames[i].words, 2 + m.length);
                EXPECT_EQ(frames[i].repairs, 0);
            }
        }
    }
}

TEST(WordSync, BadDataWordDropsMessageAndNextIsFound)
{
    bctest::SourceConfig cfg;
    cfg.type9Only = true;
    auto s = symbolsFor(cfg, 2000, 0);
    auto clean = run(s.c);
    ASSERT_GE(clean.size(), 5u);
    // A confident symbol error in the 4th data word of message 2 (no repair
    // may touch it), and one in the first header word of message 4.
    auto bad = s.c;
    bad[static_cast<std::size_t>(s.sent[2].first + 5 * 30 + 12)] *= -1.0f;
    bad[static_cast<std::size_t>(s.sent[4].first + 20)] *= -1.0f;
    auto frames = run(bad);
    ASSERT_EQ(frames.size(), clean.size() - 2);
    std::vector<double> times;
    for (auto &f : frames)
        times.push_back(f.time);
    EXPECT_EQ(std::count(times.begin(), times.end(), static_cast<double>(s.sent[2].first)), 0);
    EXPECT_EQ(std::count(times.begin(), times.end(), static_cast<double>(s.sent[3].first)), 1);
    EXPECT_EQ(std::count(times.begin(), times.end(), static_cast<double>(s.sent[4].first)), 0);
    EXPECT_EQ(std::count(times.begin(), times.end(), static_cast<double>(s.sent[5].first)), 1);
}

TEST(WordSync, SoftRepairFixesOnlyWeakSymbols)
{
    bctest::SourceConfig cfg;
    cfg.type9Only = true;
    auto s = symbolsFor(cfg, 1000, 0);
    const std::size_t n = run(s.c).size();
    // Weak wrong symbols: one in the second header word, one in data word 3
    // (two per word with maxFlips 2), one at a word boundary.
    auto weak = s.c;
    const std::size_t m0 = static_cast<std::size_t>(s.sent[1].first);
    weak[m0 + 30 + 4] *= -0.1f;
    weak[m0 + 4 * 30 + 10] *= -0.1f;
    weak[m0 + 4 * 30 + 20] *= -0.15f;
    weak[m0 + 6 * 30] *= -0.1f; // boundary of data words 4 and 5
    WordSyncOptions strict;
    strict.maxFlips = 0;
    WordSyncOptions one;
    one.maxFlips = 1;
    WordSyncOptions two;
    two.maxFlips = 2;
    EXPECT_EQ(run(weak, strict).size(), n - 1);
    EXPECT_EQ(run(weak, one).size(), n - 1); // the double error needs two flips
    auto repaired = run(weak, two);
    ASSERT_EQ(repaired.size(), n);
    EXPECT_EQ(repaired[1].repairs, 4);
    EXPECT_EQ(repaired[1].header.zcount, s.sent[1].second.zcount);
    // The same errors at full strength are not repaired.
    auto strong = s.c;
    strong[m0 + 30 + 4] *= -1.0f;
    EXPECT_EQ(run(strong, two).size(), n - 1);
}

TEST(WordSync, RandomSymbolsGiveNoMessages)
{
    std::mt19937_64 rng(99);
    std::normal_distribution<float> g(0.0f, 1.0f);
    std::vector<float> c(200000);
    for (auto &v : c)
        v = g(rng);
    // A header passes on about 2^-20 of positions (2^-17 with repair) and
    // each data word needs 6 (4) more parity bits: at most a stray one here.
    EXPECT_LE(run(c).size(), 1u);
}

namespace {

// Symbols of frames given as 24-bit data words (header words included),
// sent back to back after a lead-in word; starts[i] is frame i's first bit,
// which lies between symbols starts[i] and starts[i] + 1.
struct Frames {
    std::vector<float> c;
    std::vector<int> starts;
};

Frames symbolsOf(const std::vector<std::vector<uint32_t>> &frames)
{
    std::vector<uint8_t> bits;
    unsigned d29 = 0, d30 = 0;
    auto send = [&](uint32_t data) {
        const uint32_t w = encodeWord(data, d29, d30);
        for (int i = 29; i >= 0; --i)
            bits.push_back(static_cast<uint8_t>((w >> i) & 1));
        d29 = (w >> 1) & 1;
        d30 = w & 1;
    };
    send(0x123456);
    Frames f;
    for (const auto &words : frames) {
        f.starts.push_back(static_cast<int>(bits.size()));
        for (uint32_t d : words)
            send(d);
    }
    send(0xABCDEF); // a word after the last frame
    float c = 1.0f;
    f.c.push_back(c);
    for (uint8_t b : bits) {
        if (b)
            c = -c;
        f.c.push_back(c);
    }
    return f;
}

uint32_t header1(int type, int id) { return (0x66u << 16) | (uint32_t(type) << 10) | uint32_t(id); }
uint32_t header2(int zcount, int seq, int length)
{
    return (uint32_t(zcount) << 11) | (uint32_t(seq) << 8) | (uint32_t(length) << 3);
}

std::vector<uint32_t> frame(int type, int id, int seq, int length)
{
    std::vector<uint32_t> w = {header1(type, id), header2(1000, seq, length)};
    for (int i = 0; i < length; ++i)
        w.push_back((0x5A5A5Au * uint32_t(i + 1 + seq)) & 0xFFFFFF);
    return w;
}

} // namespace

TEST(WordSync, AHeaderPatternInsideAFrameBeingReceivedIsNotAFrame)
{
    // The middle frame's data words are, bit for bit, the header of a null
    // frame from station 123: words that pass parity at a frame position.
    std::vector<uint32_t> carrier = frame(16, 511, 1, 4);
    carrier[3] = header1(6, 123);
    carrier[4] = header2(1000, 5, 0);
    const Frames f = symbolsOf({frame(9, 511, 0, 5), carrier, frame(9, 511, 2, 5)});

    auto ids = [](const std::vector<Frame> &frames) {
        std::vector<int> out;
        for (const Frame &x : frames)
            out.push_back(x.header.stationId);
        return out;
    };
    // Received whole: only the three real frames.
    EXPECT_EQ(ids(run(f.c)), (std::vector<int>{511, 511, 511}));
    // The carrier's last word fails: its words stopped checking, so the
    // pattern inside it can no longer be ruled out and is handed out.
    auto broken = f.c;
    for (int k = 12; k < 16; ++k)
        broken[static_cast<std::size_t>(f.starts[1] + 5 * 30 + k)] *= -1.0f;
    EXPECT_EQ(ids(run(broken)), (std::vector<int>{511, 123, 511}));
}

TEST(WordSync, ARepairedHeaderIsConfirmedByTheWholeFrameOrTheNextWordUnrepaired)
{
    // Null frame, type 9, null frame, type 9, type 16 of one data word, null
    // frame; weak wrong symbols (which repair may flip) at chosen words.
    const Frames f = symbolsOf({frame(6, 300, 0, 0), frame(9, 300, 1, 5), frame(6, 300, 2, 0), frame(9, 300, 3, 5),
                                frame(16, 300, 4, 1), frame(6, 300, 5, 0)});
    const struct {
        const char *what;
        std::vector<std::pair<int, int>> weak; // (frame, word)
        std::vector<int> sequences;            // frames handed out
    } cases[] = {
        {"type 9 header repaired, first data word clean", {{1, 1}}, {0, 1, 2, 3, 4, 5}},
        {"type 9 header and first data word repaired", {{1, 1}, {1, 2}}, {0, 1, 2, 3, 4, 5}},
        {"type 9 header and every data word repaired", {{1, 0}, {1, 2}, {1, 3}, {1, 4}, {1, 5}, {1, 6}},
         {0, 1, 2, 3, 4, 5}},
        {"type 9 header and a later data word repaired", {{1, 1}, {1, 4}}, {0, 1, 2, 3, 4, 5}},
        {"null frame header repaired, next frame clean", {{2, 1}}, {0, 1, 2, 3, 4, 5}},
        {"null frame header and next frame's first word repaired", {{2, 1}, {3, 0}}, {0, 1, 3, 4, 5}},
        {"one-word frame: header repaired, its data word clean", {{4, 1}}, {0, 1, 2, 3, 4, 5}},
        {"one-word frame: header and its data word repaired", {{4, 1}, {4, 2}}, {0, 1, 2, 3, 5}},
    };
    for (const auto &row : cases) {
        SCOPED_TRACE(row.what);
        auto c = f.c;
        for (auto [frameIndex, word] : row.weak)
            c[static_cast<std::size_t>(f.starts[static_cast<std::size_t>(frameIndex)] + word * 30 + 14)] *= -0.1f;
        std::vector<int> got;
        for (const Frame &x : run(c))
            got.push_back(x.header.sequence);
        EXPECT_EQ(got, row.sequences);
    }
}

TEST(WordSync, FramesOfNoiseLikeSymbolsAreNotHandedOut)
{
    // Clean frames whose symbol magnitudes are redrawn: far from zero with
    // some spread (a weak station) decode, also with a crash of static on a
    // symbol of each frame; half-normal (noise with the same signs) does
    // not, though every word passes parity.
    const Frames f = symbolsOf({frame(9, 300, 0, 5), frame(6, 300, 1, 0), frame(3, 300, 2, 4)});
    std::mt19937_64 rng(4);
    std::normal_distribution<float> g(0.0f, 1.0f);
    auto redraw = [&](float centre) {
        auto c = f.c;
        for (auto &v : c)
            v = std::copysign(std::max(0.05f, std::fabs(centre + g(rng))), v);
        return c;
    };
    EXPECT_EQ(run(redraw(3.0f)).size(), 3u); // mean squared over variance about 9
    auto crash = redraw(3.0f);
    for (int start : f.starts)
        crash[static_cast<std::size_t>(start + 40)] *= 20.0f;
    EXPECT_EQ(run(crash).size(), 3u);
    EXPECT_EQ(run(redraw(0.0f)).size(), 0u); // about 1.75
    WordSyncOptions everything;
    everything.minSymbolSnr = 0.0;
    EXPECT_EQ(run(redraw(0.0f), everything).size(), 3u);
}
