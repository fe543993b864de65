// AudioChannelDecoder with a stand-in demodulator: each set-up channel
// receives its own audio tone at DC, neighbours stay quiet, out-of-range
// channels and repeats are ignored, times follow the blocks' clock.
#include "pipeline/audio_channel_decoder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

using namespace bc;
using cf = std::complex<float>;

namespace {

// What one Probe collected: every sample in order, the t0 of its first call (left at -1 until one
// arrives) and how many resets it saw.
struct Seen {
    std::vector<cf> x;
    double firstT0 = -1;
    int resets = 0;
};

class Probe : public ChannelKernel {
public:
    explicit Probe(Seen &s) : m_s(s) {}
    void process(const cf *x, std::size_t n, double t0, MessageSink &) override
    {
        if (m_s.firstT0 < 0)
            m_s.firstT0 = t0;
        m_s.x.insert(m_s.x.end(), x, x + n);
    }
    void reset() override { ++m_s.resets; }

private:
    Seen &m_s;
};

struct NoSink : MessageSink {
    void onMessage(const DecodedMessage &) override {}
};

} // namespace

TEST(AudioChannelDecoder, EachChannelGetsItsOwnTone)
{
    NoSink sink;
    std::map<std::pair<int, double>, Seen> seen;
    // Called once per accepted channel; keying by (baud, kHz) and checking seen.size() later shows
    // that the repeat and the three rejected channels never got a kernel.
    AudioChannelDecoder dec(sink, [&](double, int baud, double kHz, double off) -> std::unique_ptr<ChannelKernel> {
        EXPECT_EQ(off, 0.0);
        return std::make_unique<Probe>(seen[{baud, kHz}]);
    });
    dec.addChannel(100, 300.0, 301.0);
    dec.addChannel(200, 300.0, 301.0);
    dec.addChannel(100, 300.0, 301.0); // repeat
    dec.addChannel(100, 300.0, 302.5);
    dec.addChannel(100, 300.0, 299.0); // below the tuned frequency
    dec.addChannel(100, 300.0, 325.0); // above the audio band
    dec.addChannel(150, 300.0, 303.0); // no such baud
    // Audio: 1025 Hz (channel 301 + 25 Hz), nothing at 2500 Hz.
    std::vector<int16_t> second(44100);
    const double start = 1.6e9;
    for (int s = 0; s < 3; ++s) {
        for (int i = 0; i < 44100; ++i) {
            // Time runs on across blocks, so the tone stays phase-continuous from one second to
            // the next.
            const double t = (s * 44100 + i) / 44100.0;
            second[i] = static_cast<int16_t>(std::lrint(16000 * std::cos(2 * M_PI * 1025 * t)));
        }
        dec.process(second.data(), second.size(), start + s);
    }
    dec.flush();
    EXPECT_EQ(dec.demodulatorCount(), 3u);
    ASSERT_EQ(seen.size(), 3u);
    const double rate = dec.channelRateHz();
    EXPECT_GE(rate, 2000.0);
    EXPECT_LE(rate, 4000.0);
    for (const auto &[key, s] : seen) {
        EXPECT_EQ(s.resets, 1);
        EXPECT_NEAR(s.firstT0, start, 0.2);
        ASSERT_GT(s.x.size(), static_cast<std::size_t>(2.5 * rate));
        double power = 0;
        const std::size_t from = static_cast<std::size_t>(0.5 * rate), to = static_cast<std::size_t>(2.5 * rate);
        for (std::size_t i = from; i < to; ++i)
            power += std::norm(s.x[i]);
        power /= static_cast<double>(to - from);
        if (key.second == 301.0) {
            // Only one sideband of the real cosine lands at baseband, so the magnitude is half its
            // scaled amplitude: 0.5 * 16000 / 32768 ≈ 0.244.
            EXPECT_NEAR(std::sqrt(power), 0.5 * 16000 / 32768.0, 0.01);
            // +25 Hz: the phase turns 25 times a second.
            const double turn = std::arg(s.x[from + 10] / s.x[from]) / (2 * M_PI) * rate / 10.0;
            // turn is the phase step over 10 samples in turns, scaled by rate/10 to Hz; at 3000
            // S/s, 25 Hz gives 0.083 turns, well inside the ±π range of arg.
            EXPECT_NEAR(turn, 25.0, 0.5);
        } else {
            // Both 301 kHz channels (100 and 200 Bd) take the branch above; only 302.5 kHz, 1475
            // Hz away from the tone, lands here.
            EXPECT_LT(power, 1e-7);
        }
    }
    // After clearing, processing creates no demodulators.
    dec.clearChannels();
    dec.process(second.data(), second.size(), start);
    EXPECT_EQ(dec.demodulatorCount(), 0u);
}
