// Noise whose bits happen to form frames, through the band runner, the real
// demodulators and the bookkeeping with every message type on and a Z-count
// tolerance of 1800 s (every Z-count passes): on an empty channel each such
// frame would be an unidentified station.  The band carries frames of random
// headers, 0..2 data words long (the shapes chance produces), whose symbols
// have noise-like magnitudes (half-normal); the same bits at a steady
// magnitude, a real station that nobody listed, are every one of them an
// unidentified event.
#include "core/settings.h"
#include "core/tally.h"
#include "pipeline/band_decoder.h"
#include "rtcm/rtcm_word.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

using namespace bc;
using cf = std::complex<float>;

namespace {

constexpr double kRate = 12000.0;
constexpr double kCentreHz = 305000.0;
constexpr double kChannelHz = 306000.0;
constexpr int kBaud = 100;

// Bits of back-to-back frames with random headers, and how many frames.
std::vector<uint8_t> frameBits(int seconds, std::mt19937_64 &rng, int *frames)
{
    std::vector<uint8_t> bits;
    unsigned d29 = 0, d30 = 0;
    auto send = [&](uint32_t data) {
        const uint32_t w = rtcm::encodeWord(data & 0xFFFFFF, d29, d30);
        for (int i = 29; i >= 0; --i)
            bits.push_back(static_cast<uint8_t>((w >> i) & 1));
        d29 = (w >> 1) & 1;
        d30 = w & 1;
    };
    send(0x5A5A5A);
    *frames = 0;
    while (bits.size() + 4 * 30 < static_cast<std::size_t>(seconds * kBaud)) {
        const uint32_t type = rng() % 64, id = rng() % 1024, zcount = rng() % 6000, length = rng() % 3;
        send((rtcm::kPreamble << 16) | (type << 10) | id);
        send((zcount << 11) | (uint32_t(rng() % 8) << 8) | (length << 3));
        for (uint32_t i = 0; i < length; ++i)
            send(static_cast<uint32_t>(rng()));
        ++*frames;
    }
    return bits;
}

// MSK as offset QPSK: symbol k = +-magnitude[k] (its sign changes where a
// bit is 1) on a half-sine pulse two bits long, j^k rotating the rails;
// on the channel 1 kHz above the centre, with a little white noise.
std::vector<cf> band(const std::vector<uint8_t> &bits, bool noiseLike, std::mt19937_64 &rng)
{
    std::normal_distribution<float> g(0.0f, 1.0f);
    std::vector<float> c(bits.size() + 1);
    float sign = 1.0f;
    for (std::size_t k = 0; k < c.size(); ++k) {
        if (k > 0 && bits[k - 1])
            sign = -sign;
        c[k] = sign * (noiseLike ? std::max(0.02f, std::fabs(g(rng))) : 0.8f);
    }
    const double spb = kRate / kBaud;
    std::vector<cf> x(static_cast<std::size_t>((c.size() + 2) * spb));
    const cf rails[4] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}};
    for (std::size_t n = 0; n < x.size(); ++n) {
        const double t = n / spb - 1.0; // in bits; symbol k peaks at t = k
        cf s = 0;
        for (long k = static_cast<long>(std::floor(t)); k <= static_cast<long>(std::floor(t)) + 1; ++k)
            if (k >= 0 && k < static_cast<long>(c.size()))
                s += rails[k & 3] * c[static_cast<std::size_t>(k)]
                     * static_cast<float>(std::cos(M_PI / 2 * (t - static_cast<double>(k))));
        const double ph = 2 * M_PI * (kChannelHz - kCentreHz) * n / kRate;
        x[n] = s * cf(static_cast<float>(std::cos(ph)), static_cast<float>(std::sin(ph)))
               + 0.01f * cf(g(rng), g(rng));
    }
    return x;
}

std::size_t unidentifiedEvents(const std::vector<cf> &x)
{
    Settings settings;
    settings.decodeAll = 1;
    settings.maxZcountError = 1800;
    Tally tally(settings); // no table: every counted frame is unidentified
    BandDecoder decoder(tally, makeDemodulatorKernel, 2);
    BandRequest req;
    req.centreHz = kCentreHz;
    req.rateHz = kRate;
    decoder.configure(req, StepPlan{});
    for (std::size_t at = 0; at < x.size(); at += 12000)
        decoder.process(x.data() + at, std::min<std::size_t>(12000, x.size() - at), 1700000000.0 + at / kRate);
    decoder.flush();
    return tally.undeliveredUnids();
}

} // namespace

TEST(NoiseFrames, FramesOfNoiseAreNoUnidentifiedStationsWithEveryTypeAndAWideWindow)
{
    std::mt19937_64 rng(12);
    int frames = 0;
    const std::vector<uint8_t> bits = frameBits(60, rng, &frames);
    ASSERT_GT(frames, 50);
    const std::size_t steady = unidentifiedEvents(band(bits, false, rng));
    EXPECT_GE(steady, static_cast<std::size_t>(frames - 2)); // the first may fall in the carrier's acquisition
    EXPECT_EQ(unidentifiedEvents(band(bits, true, rng)), 0u);
}
