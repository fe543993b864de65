// ChannelBank against the ideal channel signal: tones placed in channels come
// out mixed to DC with the exact phase and time of the stream, whatever the
// chunking; neighbours 500 Hz and 1 kHz away and far signals are rejected.
#include "dsp/channel_bank.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <functional>
#include <random>
#include <thread>
#include <vector>

using bc::ChannelBank;
using bc::ChannelBankConfig;
using cf = std::complex<float>;
using cd = std::complex<double>;
using Outputs = std::vector<std::vector<cf>>;

namespace {

struct Tone {
    double hz; // relative to the stream's DC
    double amp;
    double phase;
};

std::vector<cf> synth(double rate, std::size_t n, const std::vector<Tone> &tones, double noise = 0.0)
{
    std::vector<cf> x(n);
    std::mt19937 rng(7);
    std::normal_distribution<double> g(0.0, noise);
    for (std::size_t i = 0; i < n; ++i) {
        cd v = 0.0;
        for (const Tone &t : tones)
            v += std::polar(t.amp, 2.0 * M_PI * t.hz * i / rate + t.phase);
        if (noise > 0)
            v += cd(g(rng), g(rng));
        x[i] = cf(static_cast<float>(v.real()), static_cast<float>(v.imag()));
    }
    return x;
}

Outputs runChunked(ChannelBank &bank, const std::vector<cf> &x, std::size_t chunk)
{
    Outputs out;
    for (std::size_t at = 0; at < x.size(); at += chunk)
        bank.process(x.data() + at, std::min(chunk, x.size() - at), out);
    return out;
}

// Worst |out - ideal| / amp over outputs that stand for samples well inside x.
double worstError(const ChannelBank &bank, const Outputs &out, std::size_t c, const Tone &t, double channelHz,
                  double rate, std::size_t n)
{
    double worst = 0.0;
    for (std::size_t m = 0; m < out[c].size(); ++m) {
        const double idx = static_cast<double>(m) * bank.decimation() - bank.delaySamples();
        if (idx < 0.1 * rate || idx > static_cast<double>(n) - 1)
            continue;
        const cd ideal = std::polar(t.amp, 2.0 * M_PI * (t.hz - channelHz) * idx / rate + t.phase);
        worst = std::max(worst, std::abs(cd(out[c][m]) - ideal) / t.amp);
    }
    return worst;
}

double meanPower(const std::vector<cf> &v, std::size_t skip)
{
    double s = 0.0;
    std::size_t k = 0;
    for (std::size_t i = skip; i < v.size(); ++i, ++k)
        s += std::norm(v[i]);
    return k ? s / k : 0.0;
}

struct Case {
    const char *name;
    double rate;
    double centre; // RF of DC
    std::vector<double> channelsRf;
};

std::vector<Case> cases()
{
    std::vector<double> band, audio, narrow;
    for (double f = 283000; f <= 325000; f += 500)
        band.push_back(f);
    for (double f = 1000; f <= 4000; f += 500)
        audio.push_back(f);
    for (double f = 296000; f <= 314000; f += 1000)
        narrow.push_back(f);
    return {{"recording250k", 250000.0, 300000.0, band},
            {"recording2M", 2000000.0, 1000000.0, band},
            {"audio44k", 44100.0, 0.0, audio},
            {"noFrontEnd48k", 48000.0, 305000.0, narrow}};
}

} // namespace

TEST(ChannelBank, DesignStaysInTheDemodulatorsRange)
{
    for (const Case &k : cases()) {
        ChannelBankConfig cfg;
        cfg.inputRateHz = k.rate;
        for (double f : k.channelsRf)
            cfg.channelHz.push_back(f - k.centre);
        ChannelBank bank(cfg);
        SCOPED_TRACE(k.name);
        EXPECT_EQ(bank.channelCount(), k.channelsRf.size());
        EXPECT_GE(bank.outputRateHz(), 2000.0);
        EXPECT_LE(bank.outputRateHz(), 4000.0);
        // The band runner's wish: the lowest rate that stays alias-free.
        cfg.targetOutputRateHz = 1000.0;
        ChannelBank slow(cfg);
        EXPECT_GE(slow.outputRateHz(), 2.0 * cfg.stopHz);
        EXPECT_LE(slow.outputRateHz(), 1200.0);
        EXPECT_NEAR(slow.outputRateHz() * slow.decimation(), k.rate, 1e-6 * k.rate);
        EXPECT_NEAR(bank.outputRateHz() * bank.decimation(), k.rate, 1e-6 * k.rate);
    }
    ChannelBankConfig none;
    none.inputRateHz = 2000000.0;
    ChannelBank empty(none);
    Outputs out;
    std::vector<cf> x(5000, cf(0.5f, 0.0f));
    empty.process(x.data(), x.size(), out);
    EXPECT_TRUE(out.empty());
}

// Every channel carries its own tone somewhere in its passband; each output is
// the ideal tone mixed to DC (phase continuous across blocks), and the result
// does not depend on how the stream is cut into chunks.
TEST(ChannelBank, EveryChannelMatchesTheIdealSignalAtAnyChunking)
{
    for (const Case &k : cases()) {
        SCOPED_TRACE(k.name);
        ChannelBankConfig cfg;
        cfg.inputRateHz = k.rate;
        std::vector<Tone> tones;
        const double offsets[] = {0.0, 37.3, -121.0, 250.0, -280.0, 11.0, 199.0};
        for (std::size_t c = 0; c < k.channelsRf.size(); ++c) {
            cfg.channelHz.push_back(k.channelsRf[c] - k.centre);
            if (c % 2 == 0) // every other channel, so neighbours 1 kHz apart carry tones
                tones.push_back({cfg.channelHz.back() + offsets[c % 7], 0.01 * (1 + c % 3), 0.3 * c});
        }
        const std::size_t n = static_cast<std::size_t>(k.rate * 0.6);
        const std::vector<cf> x = synth(k.rate, n, tones);

        ChannelBank whole(cfg);
        const Outputs ref = runChunked(whole, x, x.size());
        ASSERT_EQ(ref.size(), cfg.channelHz.size());
        EXPECT_GT(ref[0].size(), static_cast<std::size_t>(0.3 * whole.outputRateHz()));
        std::size_t t = 0;
        for (std::size_t c = 0; c < ref.size(); c += 2, ++t)
            EXPECT_LT(worstError(whole, ref, c, tones[t], cfg.channelHz[c], k.rate, n), 2e-3) << "channel " << c;

        for (std::size_t chunk : {std::size_t(1), std::size_t(3), std::size_t(13), std::size_t(62720)}) {
            if (chunk == 1 && k.rate > 300000)
                continue; // per-sample feeding of 2 MS/s only slows the test
            ChannelBank bank(cfg);
            const Outputs out = runChunked(bank, x, chunk);
            ASSERT_EQ(out.size(), ref.size());
            for (std::size_t c = 0; c < ref.size(); ++c)
                ASSERT_EQ(out[c], ref[c]) << "chunk " << chunk << " channel " << c;
        }
        whole.reset();
        EXPECT_EQ(runChunked(whole, x, 4096), ref);
    }
}

TEST(ChannelBank, RejectsNeighboursAndFarSignals)
{
    const double rate = 250000.0;
    ChannelBankConfig cfg;
    cfg.inputRateHz = rate;
    cfg.channelHz = {5000.0};
    const struct {
        double away;
        double maxDb;
    } table[] = {{500, -60}, {-500, -60}, {1000, -65}, {-1000, -65}, {2750, -65}, {-60000, -65}, {110000, -65}};
    for (const auto &row : table) {
        ChannelBank bank(cfg);
        const std::vector<cf> x = synth(rate, 100000, {{5000.0 + row.away, 1.0, 0.0}});
        Outputs out;
        bank.process(x.data(), x.size(), out);
        const double db =
            10 * std::log10(meanPower(out[0], static_cast<std::size_t>(0.1 * bank.outputRateHz())) + 1e-30);
        EXPECT_LT(db, row.maxDb) << row.away << " Hz away";
    }
}

// Outputs stand for the wideband sample given by decimation() and
// delaySamples(); feeding tailSamples() zeros brings out the last real one.
TEST(ChannelBank, TailBringsOutTheLastSample)
{
    ChannelBankConfig cfg;
    cfg.inputRateHz = 2000000.0;
    cfg.channelHz = {-700000.0, -680000.0};
    ChannelBank bank(cfg);
    const std::size_t n = 123457;
    std::vector<cf> x = synth(cfg.inputRateHz, n, {{-700000.0, 1.0, 0.0}});
    Outputs out;
    bank.process(x.data(), x.size(), out);
    std::vector<cf> zeros(bank.tailSamples());
    bank.process(zeros.data(), zeros.size(), out);
    ASSERT_EQ(bank.outputCount(), out[0].size());
    const double lastIdx = static_cast<double>(out[0].size() - 1) * bank.decimation() - bank.delaySamples();
    EXPECT_GE(lastIdx, static_cast<double>(n - 1));
    // Just before the end the tone is still there at full strength.
    const std::size_t m =
        static_cast<std::size_t>((n - 1 - 3 * bank.decimation() + bank.delaySamples()) / bank.decimation());
    EXPECT_NEAR(std::abs(out[0][m - 40]), 1.0, 1e-2);
}

// 16-bit input straight into the front end gives what the converted samples
// (over 32768) give, bit for bit, at any chunking, with and without a front end.
TEST(ChannelBank, SixteenBitInputMatchesTheConvertedStream)
{
    for (const Case &k : cases()) {
        SCOPED_TRACE(k.name);
        ChannelBankConfig cfg;
        cfg.inputRateHz = k.rate;
        cfg.targetOutputRateHz = 1000.0;
        for (double f : k.channelsRf)
            cfg.channelHz.push_back(f - k.centre);
        const std::size_t n = static_cast<std::size_t>(k.rate * 0.3) + 17;
        const std::vector<cf> tones = synth(k.rate, n, {{cfg.channelHz[1] + 40.0, 0.3, 0.2}}, 0.05);
        std::vector<std::int16_t> raw(2 * n);
        std::vector<cf> asFloat(n);
        for (std::size_t i = 0; i < n; ++i) {
            raw[2 * i] = static_cast<std::int16_t>(std::clamp(std::lround(tones[i].real() * 32767.0), -32768L, 32767L));
            raw[2 * i + 1] =
                static_cast<std::int16_t>(std::clamp(std::lround(tones[i].imag() * 32767.0), -32768L, 32767L));
            asFloat[i] = cf(raw[2 * i] / 32768.0f, raw[2 * i + 1] / 32768.0f);
        }
        ChannelBank ref(cfg);
        const Outputs want = runChunked(ref, asFloat, asFloat.size());
        ASSERT_FALSE(want[0].empty());
        for (std::size_t chunk : {std::size_t(7), std::size_t(8191), std::size_t(40000), n}) {
            ChannelBank bank(cfg);
            Outputs out;
            for (std::size_t at = 0; at < n; at += chunk)
                bank.processInt16(raw.data() + 2 * at, std::min(chunk, n - at), out);
            ASSERT_EQ(out, want) << "chunk " << chunk;
        }
    }
}

// A front end cut into time slices (run here in scrambled order on threads
// of the test's own) gives what one thread gives, bit for bit, whatever the
// chunking, for float and 16-bit input; short chunks stay on the caller.
TEST(ChannelBank, TimeSlicesMatchOneThread)
{
    for (const Case &k : cases()) {
        SCOPED_TRACE(k.name);
        ChannelBankConfig cfg;
        cfg.inputRateHz = k.rate;
        cfg.targetOutputRateHz = 1000.0;
        for (double f : k.channelsRf)
            cfg.channelHz.push_back(f - k.centre);
        const std::size_t n = static_cast<std::size_t>(k.rate * 0.7) + 13;
        const std::vector<cf> x = synth(k.rate, n, {{cfg.channelHz[2] - 30.0, 0.3, 0.4}}, 0.05);
        std::vector<std::int16_t> raw(2 * n);
        for (std::size_t i = 0; i < n; ++i) {
            raw[2 * i] = static_cast<std::int16_t>(std::lround(x[i].real() * 32767.0));
            raw[2 * i + 1] = static_cast<std::int16_t>(std::lround(x[i].imag() * 32767.0));
        }
        ChannelBank ref(cfg);
        const Outputs want = runChunked(ref, x, n);
        ChannelBank ref16(cfg);
        Outputs want16;
        ref16.processInt16(raw.data(), n, want16);
        ASSERT_FALSE(want[0].empty());

        std::size_t tasksRun = 0;
        auto threads = [&tasksRun](std::size_t count, const std::function<void(std::size_t)> &task) {
            std::vector<std::thread> pool;
            for (std::size_t i = count; i-- > 0;)
                pool.emplace_back([&task, i] { task(i); });
            for (std::thread &t : pool)
                t.join();
            tasksRun += count;
        };
        for (std::size_t chunk : {std::size_t(5000), std::size_t(65536), std::size_t(250001), n}) {
            ChannelBank bank(cfg), bank16(cfg);
            bank.setParallel(threads, 5);
            bank16.setParallel(threads, 3);
            Outputs out, out16;
            for (std::size_t at = 0; at < n; at += chunk) {
                const std::size_t m = std::min(chunk, n - at);
                bank.process(x.data() + at, m, out);
                bank16.processInt16(raw.data() + 2 * at, m, out16);
            }
            ASSERT_EQ(out, want) << "chunk " << chunk;
            ASSERT_EQ(out16, want16) << "chunk " << chunk;
        }
        // Streams wide enough for a front end were cut at least once.
        EXPECT_EQ(tasksRun > 0, ref.frontDecimation() > 1);
    }
}

// The portable and the AVX2 16-bit mixers agree with a plain complex product
// at lengths off the vector width.
TEST(ChannelBank, SixteenBitMixersAgreeAtAwkwardLengths)
{
    std::mt19937 rng(3);
    std::uniform_int_distribution<int> s(-32768, 32767);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    for (std::size_t n : {0, 1, 7, 8, 9, 15, 16, 17, 31, 33, 100, 1023}) {
        std::vector<std::int16_t> x(2 * n + 2);
        std::vector<float> mr(n + 1), mi(n + 1);
        for (auto &v : x)
            v = static_cast<std::int16_t>(s(rng));
        for (std::size_t i = 0; i <= n; ++i) {
            mr[i] = u(rng);
            mi[i] = u(rng);
        }
        // Offset by one sample: unaligned starts.
        const std::int16_t *xs = x.data() + 2;
        std::vector<float> pr(n + 1, 9.0f), pi(n + 1, 9.0f);
        bc::bankMixInt16Generic(xs, mr.data() + 1, mi.data() + 1, pr.data(), pi.data(), n);
        for (std::size_t i = 0; i < n; ++i) {
            const cf want = cf(xs[2 * i], xs[2 * i + 1]) * cf(mr[i + 1], mi[i + 1]);
            ASSERT_NEAR(pr[i], want.real(), 1e-2f) << n << " " << i;
            ASSERT_NEAR(pi[i], want.imag(), 1e-2f) << n << " " << i;
        }
        EXPECT_EQ(pr[n], 9.0f);
        if (bc::BankMixInt16Fn avx = bc::bankMixInt16Avx2()) {
            std::vector<float> ar(n + 1, 9.0f), ai(n + 1, 9.0f);
            avx(xs, mr.data() + 1, mi.data() + 1, ar.data(), ai.data(), n);
            // (The AVX2 build may fuse a multiply into the add: equal up to rounding.)
            for (std::size_t i = 0; i < n; ++i) {
                ASSERT_NEAR(ar[i], pr[i], 1e-2f) << n << " " << i;
                ASSERT_NEAR(ai[i], pi[i], 1e-2f) << n << " " << i;
            }
            EXPECT_EQ(ar[n], 9.0f);
        }
    }
}
