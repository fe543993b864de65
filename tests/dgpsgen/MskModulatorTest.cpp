// The one MSK modulator (beaconcore/src/synth): frequencies, phase continuity, exact bit edges, chunking.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

#include "synth/msk_modulator.h"

using bc::MskModulator;
using cf = std::complex<float>;

namespace {

double wrap(double a)
{
    while (a > M_PI)
        a -= 2 * M_PI;
    while (a < -M_PI)
        a += 2 * M_PI;
    return a;
}

std::vector<uint8_t> pattern(size_t n)
{
    std::vector<uint8_t> b(n);
    uint32_t x = 0x1234567;
    for (auto &v : b) {
        x = x * 1103515245u + 12345u;
        v = (x >> 16) & 1;
    }
    return b;
}

} // namespace

TEST(MskModulator, EachBitTurnsThePhaseByAQuarterCycle)
{
    // Rates with a whole and a fractional number of samples per bit.
    struct Case {
        double rate, baud, offset, bitPhase;
    };
    const Case cases[] = {
        {8000, 100, 500, 0.0}, {2000, 200, -310.5, 0.25}, {1234.5, 100, 47.0, 0.7}, {44100, 200, 1500, 0.5}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.rate);
        std::vector<uint8_t> bits = pattern(60);
        MskModulator m(c.rate, c.baud, c.offset, 1.0, c.bitPhase);
        m.pushBits(bits);
        const double spb = c.rate / c.baud;
        const size_t n = static_cast<size_t>(spb * 59);
        std::vector<cf> s(n + 1);
        m.modulate(s.data(), s.size());
        // Envelope is constant; the sample-to-sample phase step never jumps
        // beyond the two tone frequencies.
        const double stepC = 2 * M_PI * c.offset / c.rate, stepD = 2 * M_PI * c.baud / 4 / c.rate;
        for (size_t k = 0; k + 1 < s.size(); ++k) {
            ASSERT_NEAR(std::abs(s[k]), 1.0, 1e-5);
            double d = wrap(std::arg(s[k + 1] / s[k]) - stepC);
            ASSERT_LE(std::fabs(d), stepD + 2e-3) << k;
        }
        // Phase at the edge of bit i (fractional sample, interpolated along
        // the carrier) advances by +/- pi/2 (+ carrier) over each whole bit.
        // Phase at a fractional position: the last sample before it advanced
        // at the frequency of the bit that ends there.
        auto phaseAt = [&](double pos, int bitBefore) {
            size_t k = static_cast<size_t>(std::floor(pos));
            return std::arg(s[k]) + (pos - k) * (stepC + (bitBefore ? stepD : -stepD));
        };
        for (int i = 1; i < 58; ++i) {
            double a = (i - c.bitPhase) * spb, b = a + spb;
            double turn = wrap(phaseAt(b, bits[i]) - phaseAt(a, bits[i - 1]) - 2 * M_PI * c.offset / c.baud);
            EXPECT_NEAR(turn, bits[i] ? M_PI / 2 : -M_PI / 2, 3e-3) << "bit " << i;
        }
    }
}

TEST(MskModulator, ToneFrequenciesAreCarrierPlusMinusQuarterBaud)
{
    const double rate = 48000, baud = 100, offset = 1000;
    for (int bit = 0; bit <= 1; ++bit) {
        MskModulator m(rate, baud, offset);
        std::vector<uint8_t> bits(50, static_cast<uint8_t>(bit));
        m.pushBits(bits);
        std::vector<cf> s(static_cast<size_t>(rate / baud * 40));
        m.modulate(s.data(), s.size());
        double total = 0;
        for (size_t k = 0; k + 1 < s.size(); ++k)
            total += std::arg(s[k + 1] / s[k]);
        double hz = total / (s.size() - 1) * rate / (2 * M_PI);
        EXPECT_NEAR(hz, offset + (bit ? 25.0 : -25.0), 0.01);
    }
}

TEST(MskModulator, ChunkedOutputEqualsOneShot)
{
    const std::vector<uint8_t> bits = pattern(40);
    MskModulator one(1234.5, 200, -100, 0.3, 0.4), chunked(1234.5, 200, -100, 0.3, 0.4);
    one.pushBits(bits);
    chunked.pushBits(bits);
    std::vector<cf> a(200), b(200, cf(0, 0));
    one.modulate(a.data(), a.size());
    size_t pos = 0;
    const size_t sizes[] = {1, 3, 13, 53, 1, 7};
    for (size_t i = 0; pos < b.size(); ++i) {
        size_t n = std::min(sizes[i % 6], b.size() - pos);
        chunked.modulateAdd(b.data() + pos, n, 1.0f);
        pos += n;
    }
    for (size_t k = 0; k < a.size(); ++k)
        ASSERT_EQ(a[k], b[k]) << k;
    EXPECT_EQ(one.bitsStarted(), chunked.bitsStarted());
}

TEST(MskModulator, RunsOnWithIdleBitsWhenTheQueueIsEmpty)
{
    MskModulator m(1000, 100, 0);
    std::vector<cf> s(1000);
    m.modulate(s.data(), s.size());
    EXPECT_EQ(m.bitsStarted(), 100u);
    EXPECT_EQ(m.queuedBits(), 0u);
    // Alternating bits: the phase returns within a quarter cycle.
    EXPECT_LT(std::fabs(wrap(std::arg(s[999] / s[0]))), M_PI / 2 + 0.1);
}
