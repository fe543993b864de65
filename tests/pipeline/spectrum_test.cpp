// Spectrum kernel and monitor: a tone shows at its display bin, bins outside
// the input's band stay 0, readouts hold still bit for bit while nothing
// arrives and change while samples flow.
#include "pipeline/spectrum.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>

using namespace bc;
using cf = std::complex<float>;

namespace {
// A tone of amplitude 0.5 at hz from the centre, plus faint Gaussian noise; each seed gives the
// same block every run.
std::vector<cf> toneAndNoise(double rate, double hz, std::size_t n, unsigned seed)
{
    std::vector<cf> x(n);
    std::mt19937 rng(seed);
    std::normal_distribution<float> g(0.0f, 1e-4f);
    for (std::size_t i = 0; i < n; ++i)
        x[i] = std::polar(0.5f, static_cast<float>(2 * M_PI * hz * i / rate)) + cf(g(rng), g(rng));
    return x;
}
} // namespace

// The display grid is fixed, with bin 512 at 305 kHz and kSpectrumBinHz per bin, whatever the
// input's centre and rate. So the peak is expected at 512 + (toneRf - 305000)/kSpectrumBinHz. The
// rows cover a wide band, a centre far below the display and a 12 kHz band.
TEST(Spectrum, ToneAtItsBinAndNothingOutsideTheBand)
{
    const struct {
        double rate, centre, toneRf;
    } table[] = {{250000, 300000, 300000}, {2000000, 1000000, 320000}, {12000, 305000, 306000}};
    for (const auto &row : table) {
        const std::vector<cf> x = toneAndNoise(row.rate, row.toneRf - row.centre, 300000, 1);
        uint32_t out[kSpectrumBins];
        computeBeaconSpectrum(x.data(), x.size(), row.rate, row.centre, out);
        const int expect = static_cast<int>(std::lround(512 + (row.toneRf - 305000) / kSpectrumBinHz));
        const int peak = static_cast<int>(std::max_element(out, out + kSpectrumBins) - out);
        EXPECT_NEAR(peak, expect, 1) << row.rate;
        EXPECT_GT(out[peak], 250u); // -6 dBFS
        EXPECT_LE(out[peak], static_cast<uint32_t>(kSpectrumHeight));
        if (row.rate == 12000) {
            EXPECT_EQ(out[0], 0u); // 280 kHz, far outside 299..311 kHz
            EXPECT_EQ(out[1023], 0u);
        }
    }
    uint32_t out[kSpectrumBins];
    // Empty input gives all zeros, with no noise floor.
    computeBeaconSpectrum(nullptr, 0, 250000, 300000, out);
    EXPECT_EQ(*std::max_element(out, out + kSpectrumBins), 0u);
}

// Two renders with no push between them must match exactly, and one short push must change the
// next render.
TEST(Spectrum, MonitorHoldsStillUntilSamplesArrive)
{
    SpectrumMonitor mon;
    uint32_t a[kSpectrumBins], b[kSpectrumBins];
    mon.render(a);
    EXPECT_EQ(*std::max_element(a, a + kSpectrumBins), 0u);
    EXPECT_EQ(mon.maxValue(), 0);

    mon.configure(250000, 300000);
    const auto x = toneAndNoise(250000, 1000, 50000, 1);
    mon.push(x.data(), x.size());
    mon.render(a);
    mon.render(b);
    EXPECT_EQ(0, std::memcmp(a, b, sizeof a));
    // 16384 is 0.5 on a 32768 full scale, the tone's amplitude.
    EXPECT_NEAR(mon.maxValue(), 16384, 10);

    const auto y = toneAndNoise(250000, 1000, 3000, 2); // a short block of new noise
    mon.push(y.data(), y.size());
    mon.render(b);
    EXPECT_NE(0, std::memcmp(a, b, sizeof a));
}
