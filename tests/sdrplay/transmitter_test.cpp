// One simulated station's transmission: every word passes RTCM parity in the
// chain of words, the headers carry the station, alternating types 9 and 6,
// a running sequence and the Z-count of the frame's first bit, and the MSK
// carries exactly those bits, whatever the chunk sizes.
#include "input/sdrplay_simulated.h"
#include "rtcm/rtcm_word.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

namespace {

using bc::BeaconTransmitter;
using bc::SimulatedStation;

constexpr double kStart = 1765700000.3; // a UTC time with a fraction
constexpr int kGpsUtc = 18;

int zcountAt(double unix) { return int(std::floor(std::fmod(unix + kGpsUtc, 3600.0) / 0.6 + 1e-6)); }

TEST(BeaconTransmitter, FramesAreValidRtcmWithTheStationAndTheZcountOfTheirFirstBit)
{
    for (int baud : {100, 200}) {
        SCOPED_TRACE(baud);
        const double rate = 8000.0;
        BeaconTransmitter tx({300.0, baud, 705}, 0.0, rate, kStart, kGpsUtc);
        std::vector<std::complex<float>> out(size_t(rate * 12.0));
        tx.addTo(out.data(), out.size(), 1.0f);

        const std::vector<uint32_t> &words = tx.wordsSent();
        ASSERT_GE(words.size(), 20u);
        uint32_t prev = 0;
        std::size_t w = 0, bitsBefore = 0;
        int frames = 0, lastSequence = -1;
        while (w + 2 <= words.size()) {
            uint32_t d1, d2;
            ASSERT_TRUE(bc::rtcm::checkWord(words[w], (prev >> 1) & 1, prev & 1, &d1)) << "word " << w;
            ASSERT_TRUE(bc::rtcm::checkWord(words[w + 1], (words[w] >> 1) & 1, words[w] & 1, &d2));
            bc::rtcm::Header h;
            ASSERT_TRUE(bc::rtcm::hasPreamble(d1));
            bc::rtcm::decodeHeader1(d1, h);
            bc::rtcm::decodeHeader2(d2, h);
            EXPECT_EQ(h.type, frames % 2 == 0 ? 9 : 6);
            EXPECT_EQ(h.length, h.type == 9 ? 5 : 0);
            EXPECT_EQ(h.stationId, 705);
            EXPECT_EQ(h.zcount, zcountAt(kStart + double(bitsBefore) / baud)) << "frame " << frames;
            if (lastSequence >= 0) {
                EXPECT_EQ(h.sequence, (lastSequence + 1) % 8);
            }
            lastSequence = h.sequence;
            prev = words[w + 1];
            for (int k = 0; k < h.length && w + 2 + std::size_t(k) < words.size(); ++k) {
                ASSERT_TRUE(bc::rtcm::checkWord(words[w + 2 + k], (prev >> 1) & 1, prev & 1, nullptr));
                prev = words[w + 2 + k];
            }
            w += 2 + std::size_t(h.length);
            bitsBefore += 30 * std::size_t(2 + h.length);
            ++frames;
        }
        EXPECT_GE(frames, 4);
    }
}

TEST(BeaconTransmitter, MskCarriesTheWordsBitsInAnyChunks)
{
    // 80 samples a bit at 100 baud; carrier at 0 Hz: each bit turns the
    // phase by +pi/2 (a 1) or -pi/2 (a 0).
    const double rate = 8000.0;
    const int perBit = 80;
    BeaconTransmitter whole({305.0, 100, 12}, 0.0, rate, kStart, kGpsUtc);
    BeaconTransmitter chunked({305.0, 100, 12}, 0.0, rate, kStart, kGpsUtc);
    const std::size_t n = std::size_t(perBit) * 600 + 1;
    std::vector<std::complex<float>> a(n), b(n);
    whole.addTo(a.data(), n, 0.5f);
    for (std::size_t at = 0, step = 1; at < n; at += step, step = step * 3 % 53 + 1)
        chunked.addTo(b.data() + at, std::min(step, n - at), 0.5f);
    for (std::size_t i = 0; i < n; i += 97)
        ASSERT_NEAR(std::abs(a[i] - b[i]), 0.0, 1e-5) << i;
    EXPECT_NEAR(std::abs(a[1234]), 0.5, 1e-5);

    std::vector<int> sent;
    for (uint32_t word : whole.wordsSent())
        for (int bit = 29; bit >= 0; --bit)
            sent.push_back(int((word >> bit) & 1));
    ASSERT_GE(sent.size(), 600u);
    for (int k = 0; k < 600; ++k) {
        const double turn = std::arg(a[std::size_t((k + 1) * perBit)] * std::conj(a[std::size_t(k * perBit)]));
        ASSERT_NEAR(std::abs(turn), M_PI / 2, 0.01) << "bit " << k;
        ASSERT_EQ(turn > 0 ? 1 : 0, sent[std::size_t(k)]) << "bit " << k;
    }
}

} // namespace
