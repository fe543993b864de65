// Band synthesiser: Eb/N0 calibration, ground truth against the signal,
// schedule, determinism and the pure-noise mode.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <map>
#include <set>
#include <vector>

#include "dgpsgen/band.h"
#include "dgpsgen/rtcm.h"

using namespace dgpsgen;
using cf = std::complex<float>;

namespace {

// Builds a band with one station on the 300 kHz channel and tunes the centre centreOffsetHz below
// it, so the station sits at +centreOffsetHz in baseband. For example, 400 puts it 400 Hz above
// centre and -500 puts it below. The fixed start time and seed make every run repeat exactly.
BandConfig oneStation(double rate, int baud, double ebn0, double centreOffsetHz)
{
    BandConfig c;
    c.sampleRate = rate;
    c.centreHz = 300000 - centreOffsetHz;
    c.startUnix = 1700000000;
    c.seed = 42;
    StationConfig s;
    s.channelKHz = 300;
    s.baud = baud;
    s.stationId = 321;
    s.ebn0Db = ebn0;
    c.stations.push_back(s);
    return c;
}

// Generates n samples from a freshly built synthesiser in one call, so two calls with equal
// configs start from the same state and can be compared sample by sample.
std::vector<cf> run(const BandConfig &c, size_t n, BandSynthesizer **keep = nullptr)
{
    std::vector<cf> out(n);
    BandSynthesizer b(c);
    b.generate(out.data(), n);
    (void)keep;
    return out;
}

// Folds an angle into [-pi, pi] by whole turns, so a phase step lying just across the ±pi seam
// compares as the small turn it is.
double wrap(double a)
{
    while (a > M_PI)
        a -= 2 * M_PI;
    while (a < -M_PI)
        a += 2 * M_PI;
    return a;
}

} // namespace

TEST(BandSynthesizer, NoiseMeetsTheRequestedEbN0)
{
    struct Case {
        double rate;
        int baud;
        double ebn0, ppm;
    };
    // Each case gives sample rate, baud, target Eb/N0 in dB and clock error in ppm. Together they
    // cover a negative Eb/N0, a very high one, and both signs of clock error.
    const Case cases[] = {{8000, 100, 6.0, 0}, {48000, 200, 12.0, 100}, {4000, 200, -3.0, -50}, {2000, 100, 30.0, 0}};
    for (const Case &k : cases) {
        SCOPED_TRACE(k.rate);
        BandConfig noisy = oneStation(k.rate, k.baud, k.ebn0, 400);
        noisy.clockPpm = k.ppm;
        // The clean copy keeps the same seed and switches only noise off. Subtracting its scaled
        // output from the noisy run therefore leaves the noise alone, as long as the signal parts
        // match apart from amplitude.
        BandConfig clean = noisy;
        clean.noise = false;
        const size_t n = static_cast<size_t>(k.rate * 20);
        std::vector<cf> a(n), b(n);
        BandSynthesizer sa(noisy), sb(clean);
        sa.generate(a.data(), n);
        sb.generate(b.data(), n);
        const double ampA = sa.stationAmplitude(0), ampB = sb.stationAmplitude(0);
        // The clean signal has a constant envelope at the stated amplitude.
        for (size_t i = 0; i < n; i += 97)
            ASSERT_NEAR(std::abs(b[i]), ampB, ampB * 1e-4);
        double noise = 0;
        // The two runs may give the station different amplitudes, so the clean samples are scaled
        // by ampA/ampB before subtracting.
        const float ratio = static_cast<float>(ampA / ampB);
        for (size_t i = 0; i < n; ++i)
            noise += std::norm(a[i] - ratio * b[i]);
        noise /= n;
        EXPECT_NEAR(noise / sa.noiseVariance(), 1.0, 0.02);
        // Eb is A² times samples per bit, and per-sample noise variance stands for N0, so Eb/N0 =
        // A²·fs/(baud·noise). The sample rate includes the clock error: 48000 at +100 ppm is
        // 48004.8 samples/s.
        const double trueRate = k.rate * (1 + k.ppm * 1e-6);
        const double measured = 10 * std::log10(ampA * ampA * trueRate / (k.baud * noise));
        EXPECT_NEAR(measured, k.ebn0, 0.2);
        // Output level: -20 dBFS RMS per component by default.
        double power = 0;
        for (const cf &v : a)
            power += std::norm(v);
        // RMS of one component is sqrt(total power / n / 2); 0.1 is the -20 dBFS level.
        EXPECT_NEAR(std::sqrt(power / n / 2), 0.1, 0.003);
    }
}

TEST(BandSynthesizer, AudioNoiseMeetsTheRequestedEbN0)
{
    BandConfig noisy = oneStation(44100, 100, 8.0, 1500); // USB: station 1500 Hz above the dial
    noisy.realOutput = true;
    BandConfig clean = noisy;
    clean.noise = false;
    const size_t n = 44100 * 10;
    std::vector<float> a(n), b(n);
    BandSynthesizer sa(noisy), sb(clean);
    sa.generateReal(a.data(), n);
    sb.generateReal(b.data(), n);
    const double ampA = sa.stationAmplitude(0), ampB = sb.stationAmplitude(0);
    double noise = 0, sig = 0;
    for (size_t i = 0; i < n; ++i) {
        // Residual after removing the scaled clean audio, summed as the noise power; the clean
        // power is summed alongside for the signal estimate.
        double d = a[i] - ampA / ampB * b[i];
        noise += d * d;
        sig += static_cast<double>(b[i]) * b[i];
    }
    noise /= n;
    // Rescales the clean power to the noisy run's amplitude; a real tone of amplitude A has mean
    // power A²/2.
    sig = sig / n * (ampA / ampB) * (ampA / ampB);
    EXPECT_NEAR(sig, ampA * ampA / 2, ampA * ampA * 0.01);
    // For real samples the noise spreads over 0 to fs/2, so N0 = 2·variance/fs. Eb is signal power
    // divided by the 100 Bd rate.
    const double n0 = 2 * noise / 44100;
    EXPECT_NEAR(10 * std::log10(sig / 100 / n0), 8.0, 0.2);
    // A tone at 1500 Hz: zero crossings about 2 * 1500 per second.
    int crossings = 0;
    // Counts sign changes over the first second. The MSK tones sit ±25 Hz (baud/4) from 1500 Hz,
    // which moves the count by about ±50, inside the tolerance of 60.
    for (size_t i = 1; i < 44100; ++i)
        crossings += (b[i] >= 0) != (b[i - 1] >= 0);
    EXPECT_NEAR(crossings, 3000, 60);
}

TEST(BandSynthesizer, AudioLeavesOutStationsBelowTheDial)
{
    // With the station below the dial the real output carries no station, so no truth message is
    // recorded.
    BandConfig c = oneStation(44100, 100, 20.0, -500); // station 500 Hz below the dial
    c.realOutput = true;
    BandSynthesizer s(c);
    std::vector<float> out(44100 * 3);
    s.generateReal(out.data(), out.size());
    EXPECT_TRUE(s.truth().empty());
}

TEST(BandSynthesizer, TruthMatchesTheTransmittedBitsWithClockError)
{
    // A 0 Hz carrier adds no rotation of its own, so each bit turns the phase by +pi/2 for a 1 or
    // -pi/2 for a 0, and the sign of the turn reads the bit.
    BandConfig c = oneStation(2000, 100, 30.0, 0); // carrier at 0 Hz: phase turn gives the bit
    c.noise = false;
    c.clockPpm = 100;
    c.gpsUtcOffsetS = 24;
    BandSynthesizer s(c);
    const size_t n = 2000 * 120;
    std::vector<cf> x(n);
    // Chunks of 7919 samples put message edges at varying places inside a call. The last chunk is
    // shorter: 240000 = 30·7919 + 2430.
    for (size_t pos = 0; pos < n; pos += 7919)
        s.generate(x.data() + pos, std::min<size_t>(7919, n - pos));
    // finish() closes the stream before truth is read. Messages running past the n generated
    // samples are then expected with complete false.
    s.finish();
    // The clock-corrected rate is 2000.2 samples/s, giving spb = 20.002 samples per bit.
    const double rate = 2000 * (1 + 100e-6), spb = rate / 100;
    int checked = 0;
    const TruthMessage *prev = nullptr;
    for (const TruthMessage &m : s.truth()) {
        // The start time is the sample index divided by the clock-corrected rate, not the nominal
        // one.
        EXPECT_NEAR(m.startUnix, c.startUnix + m.startSample / rate, 1e-6);
        EXPECT_EQ(m.zcount, bc::rtcmModifiedZCount(m.startUnix, 24));
        EXPECT_EQ(m.stationId, 321);
        // Two header words plus length data words.
        EXPECT_EQ(static_cast<int>(m.words.size()), m.length + 2);
        if (prev) {
            // Messages follow each other without gaps.
            EXPECT_NEAR(m.startSample, prev->startSample + prev->words.size() * 30 * spb, 1e-6);
            EXPECT_EQ(m.sequence, (prev->sequence + 1) % 8);
        }
        prev = &m;
        const double end = m.startSample + m.words.size() * 30 * spb;
        // A message is complete exactly when it lies wholly inside the generated samples. A
        // negative start means it was already under way at sample 0.
        EXPECT_EQ(m.complete, m.startSample >= 0 && end <= n);
        if (!m.complete)
            continue;
        std::vector<uint8_t> bits;
        bc::rtcmWordsToBits(m.words, bits);
        for (size_t j = 0; j < bits.size(); ++j) {
            // Rounded sample indices at the two edges of bit j; the ASSERT guards the read of
            // x[b].
            size_t a = static_cast<size_t>(std::lround(m.startSample + j * spb));
            size_t b = static_cast<size_t>(std::lround(m.startSample + (j + 1) * spb));
            ASSERT_LT(b, n);
            // The phase of x[b]/x[a] is the turn across one bit.
            double turn = wrap(std::arg(x[b] / x[a]));
            ASSERT_EQ(turn > 0 ? 1 : 0, bits[j]) << "message at " << m.startSample << " bit " << j;
        }
        ++checked;
    }
    EXPECT_GT(checked, 40);
}

TEST(BandSynthesizer, ScheduleOverAnHourIsAReferenceStations)
{
    // 500 samples/s, generated as 60 one-minute chunks into one reused buffer, gives an hour of
    // truth.
    BandConfig c = oneStation(500, 100, 20, 0);
    c.noise = false;
    BandSynthesizer s(c);
    std::vector<cf> x(500 * 60);
    for (int i = 0; i < 60; ++i)
        s.generate(x.data(), x.size());
    s.finish();
    std::map<int, int> count;
    std::map<int, std::set<int>> lengths;
    std::set<int> nullRuns;     // lengths of runs of back-to-back null frames
    std::set<int> satsPerGroup; // satellites in each run of type 9 frames
    int nulls = 0, sats = 0;
    for (const TruthMessage &m : s.truth()) {
        ++count[m.type];
        lengths[m.type].insert(m.length);
        // A run of type 6 or type 9 frames is recorded when some other type arrives. A run still
        // open at the end is not counted.
        if (m.type != 6 && nulls > 0) {
            nullRuns.insert(nulls);
            nulls = 0;
        }
        if (m.type != 9 && sats > 0) {
            satsPerGroup.insert(sats);
            sats = 0;
        }
        if (m.type == 6)
            ++nulls;
        if (m.type == 9)
            sats += m.length == 2 ? 1 : m.length == 4 ? 2 : 3;
    }
    // One type 3 every 30 s over an hour is 120 at most.
    EXPECT_GT(count[9], 1000);
    // Every 30 s, sent at the end of the group then under way.
    EXPECT_GE(count[3], 100);
    EXPECT_LE(count[3], 120);
    EXPECT_NEAR(count[7], 12, 1);
    EXPECT_NEAR(count[16], 6, 1);
    EXPECT_EQ(lengths[9], (std::set<int>{2, 4, 5})); // 1, 2 or 3 satellites a frame
    EXPECT_EQ(lengths[3], (std::set<int>{4}));
    EXPECT_EQ(lengths[7], (std::set<int>{9}));
    EXPECT_EQ(lengths[6], (std::set<int>{0}));
    EXPECT_EQ(nullRuns, (std::set<int>{1, 2, 3, 4}));
    for (int n : satsPerGroup) // a group covers the ten satellites (two groups meet without fill)
        EXPECT_EQ(n % 10, 0) << n;

    // At 200 Bd a null frame lasts 0.3 s: frames back to back share a Z-count.
    BandConfig fast = oneStation(1000, 200, 20, 0);
    fast.noise = false;
    BandSynthesizer f(fast);
    std::vector<cf> y(1000 * 60);
    f.generate(y.data(), y.size());
    // Truth is read here without calling finish().
    int shared = 0;
    for (size_t i = 1; i < f.truth().size(); ++i)
        shared += f.truth()[i].zcount == f.truth()[i - 1].zcount;
    EXPECT_GT(shared, 3);

    // With type9Only set, every frame must be type 9 of length 5 (three satellites); one more
    // minute is generated.
    BandConfig only = c;
    only.stations[0].schedule.type9Only = true;
    BandSynthesizer t(only);
    t.generate(x.data(), x.size());
    for (const TruthMessage &m : t.truth()) {
        EXPECT_EQ(m.type, 9);
        EXPECT_EQ(m.length, 5);
    }
}

TEST(BandSynthesizer, SameSeedSameSignalAndPureNoise)
{
    // Fading and impulses are on, so the check that equal seeds give equal output covers their
    // random draws as well; a new seed must change the output.
    BandConfig c = oneStation(20000, 200, 10, 1000);
    c.fading = true;
    c.impulsive = true;
    c.impulsesPerS = 20;
    std::vector<cf> a = run(c, 40000), b = run(c, 40000);
    EXPECT_EQ(a, b);
    c.seed = 43;
    EXPECT_NE(run(c, 40000), a);

    BandConfig none;
    none.sampleRate = 100000;
    BandSynthesizer s(none);
    std::vector<cf> x(200000);
    s.generate(x.data(), x.size());
    double p = 0, i2 = 0;
    for (const cf &v : x) {
        p += std::norm(v);
        i2 += v.real() * v.real();
    }
    EXPECT_NEAR(std::sqrt(p / x.size() / 2), 0.1, 0.001);
    EXPECT_NEAR(i2 / p, 0.5, 0.01);
    EXPECT_TRUE(s.truth().empty());
}

TEST(BandSynthesizer, TruthJsonNamesEveryField)
{
    BandConfig c = oneStation(1000, 100, 10, 0);
    BandSynthesizer s(c);
    std::vector<cf> x(3000);
    s.generate(x.data(), x.size());
    s.finish();
    // Only the key names are searched for; their values are not checked.
    std::string j = truthToJson(c, s.truth());
    for (const char *key : {"\"station\"", "\"channelKHz\"", "\"baud\"", "\"stationId\"", "\"start\"", "\"type\"",
                            "\"zcount\"", "\"sequence\"", "\"length\"", "\"complete\""})
        EXPECT_NE(j.find(key), std::string::npos) << key;
}

TEST(BandSynthesizer, FadingKeepsTheMeanPowerAndFadesDeep)
{
    // 4000 one-second blocks with 0.05 Hz fading span about 200 fade periods, enough for the mean
    // and the extremes to settle.
    BandConfig c = oneStation(400, 100, 20, 0);
    c.noise = false;
    c.fading = true;
    c.fadingHz = 0.05;
    BandSynthesizer s(c);
    const double a2 = s.stationAmplitude(0) * s.stationAmplitude(0);
    std::vector<cf> x(400);
    double sum = 0, lo = 1e9, hi = 0;
    const int seconds = 4000;
    for (int i = 0; i < seconds; ++i) {
        s.generate(x.data(), x.size());
        double p = 0;
        for (const cf &v : x)
            p += std::norm(v);
        p /= x.size();
        sum += p;
        lo = std::min(lo, p);
        hi = std::max(hi, p);
    }
    // The mean power stays within 15% of A², while block powers dip below 0.1·A² and rise above
    // 2·A².
    EXPECT_NEAR(sum / seconds / a2, 1.0, 0.15);
    EXPECT_LT(lo / a2, 0.1);
    EXPECT_GT(hi / a2, 2.0);
}

TEST(BandSynthesizer, ImpulsiveStaticRisesFarAboveTheNoise)
{
    // With no stations the output holds only noise and impulses.
    BandConfig c;
    c.sampleRate = 100000;
    c.impulsive = true;
    c.impulsesPerS = 5;
    c.impulseDb = 30;
    BandSynthesizer s(c);
    std::vector<cf> x(100000 * 10);
    s.generate(x.data(), x.size());
    const double sigma2 = s.noiseVariance();
    double peak = 0;
    size_t loud = 0;
    for (const cf &v : x) {
        peak = std::max(peak, static_cast<double>(std::norm(v)));
        // Counts samples more than 30 times the noise variance, about 15 dB up. The peak must pass
        // 300 times (about 25 dB), and loud samples must be over 100 but under 2% of the 10^6
        // samples.
        loud += std::norm(v) > 30 * sigma2;
    }
    EXPECT_GT(peak, 300 * sigma2);
    EXPECT_GT(loud, 100u);
    EXPECT_LT(loud, x.size() / 50);
}
