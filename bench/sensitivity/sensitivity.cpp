// Sensitivity and false-count benchmark of the channel demodulator.
//
// Sweep: one 7-word type 9 beacon per run (dgpsgen band synthesiser at the
// channel rate, carrier offset and clock error as given), Eb/N0 4..12 dB in
// 0.5 dB steps at 100 and 200 baud; prints the fraction of type 9 messages
// decoded with strict parity and with soft repair of one or two symbols per
// word.  Noise: pure complex white noise through the demodulators for many
// demodulator-hours; counts messages passing parity and those that would
// also pass the default checks (type 6 or 9, Z-count within 15 s), scaled
// to a band of 168 demodulators (84 channels x 2 bauds), and the frames that
// would be unidentified stations with every type on and a 1800 s Z-count
// tolerance, per hour of band on either grid.  Also prints the cost in ns
// per input sample of one demodulator.  The 90 % point is given both as the
// lowest grid point from which every point reaches 90 % and as the crossing
// between grid points.
//
//   sensitivity [--smoke] [--noise-only] [--messages N] [--noise-hours H] [--offset HZ]
//               [--ppm P] [--rate SPS] [--threads N]
#include "../common/bench_tools.h"
#include "../common/weak_station.h"
#include "dgpsgen/band.h"
#include "dsp/channel_demodulator.h"
#include "rtcm/word_sync.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int kModes = 3; // strict, 1 flip, 2 flips per word
const char *kModeNames[kModes] = {"strict", "repair1", "repair2"};

struct Options {
    bool smoke = false;
    bool noiseOnly = false; // skip the sensitivity sweep
    int messages = 300;
    double noiseHours = 20.0; // demodulator-hours per baud
    double offsetHz = 17.0;
    double ppm = 60.0;
    double rate = 1000.0; // what the band runner's bank gives (1000..1060 S/s)
    int threads = 0;
};

// Feeds every symbol of one demodulator to word syncs with different repair.
struct MultiSync : bc::ChannelDemodulator::SymbolTap, bc::rtcm::FrameSink {
    bc::rtcm::WordSync sync[kModes];
    std::vector<bc::rtcm::Frame> frames[kModes];
    int current = 0;
    MultiSync()
    {
        for (int m = 0; m < kModes; ++m) {
            bc::rtcm::WordSyncOptions o;
            o.maxFlips = m;
            sync[m].setOptions(o);
        }
    }
    void onSymbol(float c, double t) override
    {
        for (current = 0; current < kModes; ++current)
            sync[current].push(c, t, *this);
    }
    void onFrame(const bc::rtcm::Frame &f) override { frames[current].push_back(f); }
};

struct NullSink : bc::MessageSink {
    void onMessage(const bc::DecodedMessage &) override {}
};

// Default checks of the bookkeeping: type 6/9, Z-count within 15 s.
bool passesChecks(const bc::rtcm::Frame &f, int gpsUtc)
{
    if (f.header.type != 6 && f.header.type != 9)
        return false;
    double diff = std::fabs(std::fmod(f.time + gpsUtc, 3600.0) - f.header.zcount * 0.6);
    diff = std::min(diff, 3600.0 - diff);
    return diff <= 15.0;
}

// Fraction of type 9 messages decoded per mode at one Eb/N0.
void sensitivityPoint(const Options &o, int baud, double ebn0, uint64_t seed, double out[kModes])
{
    const dgpsgen::BandConfig cfg = bench::weakStationBand(o.rate, o.ppm, seed, baud, ebn0, o.offsetHz);
    dgpsgen::BandSynthesizer syn(cfg);

    const double warmup = 3.0;
    const double seconds = warmup + o.messages * 210.0 / baud + 1.0;
    const std::size_t total = static_cast<std::size_t>(seconds * o.rate);
    bc::ChannelDemodulator dem(o.rate, baud, bench::kWeakStationKHz, 0.0);
    dem.setSoftRepair(0);
    MultiSync ms;
    NullSink null;
    dem.setSymbolTap(&ms);
    std::vector<std::complex<float>> buf(4096);
    for (std::size_t i = 0; i < total; i += buf.size()) {
        const std::size_t n = std::min(buf.size(), total - i);
        syn.generate(buf.data(), n);
        dem.process(buf.data(), n, cfg.startUnix + static_cast<double>(i) / o.rate, null);
    }
    syn.finish();
    int sent = 0, got[kModes] = {0, 0, 0};
    for (const auto &m : syn.truth()) {
        if (!m.complete || m.type != 9)
            continue;
        const double t = cfg.startUnix + m.startSample / o.rate;
        if (t < cfg.startUnix + warmup)
            continue;
        ++sent;
        for (int k = 0; k < kModes; ++k) {
            bool found = std::any_of(ms.frames[k].begin(), ms.frames[k].end(), [&](const bc::rtcm::Frame &f) {
                return f.header.type == 9 && f.header.zcount == m.zcount && f.header.stationId == m.stationId
                       && std::fabs(f.time - t) < 0.5 / baud;
            });
            got[k] += found ? 1 : 0;
        }
    }
    for (int k = 0; k < kModes; ++k)
        out[k] = sent ? static_cast<double>(got[k]) / sent : 0.0;
}

// xoshiro256+ and Box-Muller: fast enough that the noise costs less than the
// demodulator.
struct FastNoise {
    uint64_t s[4];
    explicit FastNoise(uint64_t seed)
    {
        for (auto &v : s) {
            seed += 0x9E3779B97F4A7C15ull;
            uint64_t z = seed;
            z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
            z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
            v = z ^ (z >> 31);
        }
    }
    uint64_t next()
    {
        const uint64_t r = s[0] + s[3], t = s[1] << 17;
        s[2] ^= s[0];
        s[3] ^= s[1];
        s[1] ^= s[2];
        s[0] ^= s[3];
        s[2] ^= t;
        s[3] = (s[3] << 45) | (s[3] >> 19);
        return r;
    }
    std::complex<float> sample()
    {
        const double u1 = (static_cast<double>(next() >> 11) + 1.0) * (1.0 / 9007199254740993.0);
        const double u2 = static_cast<double>(next() >> 11) * (1.0 / 9007199254740992.0);
        const double r = std::sqrt(-std::log(u1)); // variance 1/2 per component
        return {static_cast<float>(r * std::cos(6.283185307179586 * u2)),
                static_cast<float>(r * std::sin(6.283185307179586 * u2))};
    }
};

struct NoiseResult {
    double hours = 0.0;
    long frames[kModes] = {0, 0, 0};  // passing parity (any type, Z-count)
    long counted[kModes] = {0, 0, 0}; // also passing the default checks
};

void noiseRun(const Options &o, int baud, double hours, uint64_t seed, NoiseResult &r)
{
    bc::ChannelDemodulator dem(o.rate, baud, 300.0, 0.0);
    dem.setSoftRepair(0);
    MultiSync ms;
    NullSink null;
    dem.setSymbolTap(&ms);
    FastNoise g(seed);
    const double t0 = 1700000000.0 + static_cast<double>(seed % 1000) * 7200.0;
    const std::size_t total = static_cast<std::size_t>(hours * 3600.0 * o.rate);
    std::vector<std::complex<float>> buf(8192);
    for (std::size_t i = 0; i < total; i += buf.size()) {
        const std::size_t n = std::min(buf.size(), total - i);
        for (std::size_t k = 0; k < n; ++k)
            buf[k] = g.sample();
        dem.process(buf.data(), n, t0 + static_cast<double>(i) / o.rate, null);
        for (int m = 0; m < kModes; ++m) {
            for (const auto &f : ms.frames[m]) {
                ++r.frames[m];
                if (passesChecks(f, 18))
                    ++r.counted[m];
            }
            ms.frames[m].clear();
        }
    }
    r.hours += hours;
}

double nsPerSample(double rate, int baud)
{
    bc::ChannelDemodulator dem(rate, baud, 300.0, 0.0);
    NullSink null;
    FastNoise g(3);
    std::vector<std::complex<float>> buf(static_cast<std::size_t>(rate * 60));
    for (auto &v : buf)
        v = g.sample();
    const auto a = std::chrono::steady_clock::now();
    for (std::size_t i = 0; i < buf.size(); i += 4096)
        dem.process(buf.data() + i, std::min<std::size_t>(4096, buf.size() - i), static_cast<double>(i) / rate, null);
    const auto b = std::chrono::steady_clock::now();
    return std::chrono::duration<double, std::nano>(b - a).count() / static_cast<double>(buf.size());
}

} // namespace

int main(int argc, char **argv)
{
    Options o;
    const bool parsed = bench::Options("[--smoke] [--noise-only] [--messages N] [--noise-hours H] [--offset HZ] "
                                       "[--ppm P] [--rate SPS] [--threads N]")
                            .flag("--smoke", o.smoke)
                            .flag("--noise-only", o.noiseOnly)
                            .integer("--messages", o.messages)
                            .number("--noise-hours", o.noiseHours)
                            .number("--offset", o.offsetHz)
                            .number("--ppm", o.ppm)
                            .number("--rate", o.rate)
                            .integer("--threads", o.threads)
                            .parse(argc, argv);
    if (!parsed)
        return 2;
    o.threads = bench::threadsOrHardware(o.threads);
    if (o.smoke) {
        o.messages = 40;
        o.noiseHours = 0.1;
    }

    const int bauds[2] = {100, 200};
    std::vector<std::array<double, kModes>> frac;
    if (!o.noiseOnly) {
        std::vector<double> ebn0s;
        if (o.smoke)
            ebn0s = {9.0};
        else
            for (double e = 4.0; e <= 12.0 + 1e-9; e += 0.5)
                ebn0s.push_back(e);
        frac.resize(ebn0s.size() * 2);
        std::printf("Sensitivity: 7-word type 9 messages decoded, %d per point, carrier offset %.1f Hz, clock %+.0f ppm, "
                    "%.0f S/s\n",
                    o.messages, o.offsetHz, o.ppm, o.rate);
        bench::parallelFor(static_cast<int>(frac.size()), o.threads, [&](int i) {
            double r[kModes];
            const int b = bauds[i % 2];
            sensitivityPoint(o, b, ebn0s[static_cast<std::size_t>(i / 2)], 1000 + static_cast<uint64_t>(i), r);
            for (int k = 0; k < kModes; ++k)
                frac[static_cast<std::size_t>(i)][static_cast<std::size_t>(k)] = r[k];
        });
        std::printf("%-8s | %-26s | %-26s\n", "Eb/N0", "100 baud", "200 baud");
        std::printf("%-8s | %-8s %-8s %-8s | %-8s %-8s %-8s\n", "dB", kModeNames[0], kModeNames[1], kModeNames[2],
                    kModeNames[0], kModeNames[1], kModeNames[2]);
        for (std::size_t e = 0; e < ebn0s.size(); ++e) {
            std::printf("%-8.1f |", ebn0s[e]);
            for (int b = 0; b < 2; ++b) {
                for (int k = 0; k < kModes; ++k)
                    std::printf(" %7.1f%%", 100.0 * frac[e * 2 + static_cast<std::size_t>(b)][static_cast<std::size_t>(k)]);
                std::printf(" |");
            }
            std::printf("\n");
        }
        // Lowest Eb/N0 from which every point reaches 90 %, and where the curve
        // crosses 90 % between the grid points (linear in dB).
        for (int b = 0; b < 2; ++b)
            for (int k = 0; k < kModes; ++k) {
                auto at = [&](std::size_t e) { return frac[e * 2 + static_cast<std::size_t>(b)][static_cast<std::size_t>(k)]; };
                std::size_t from = ebn0s.size();
                for (std::size_t e = ebn0s.size(); e-- > 0 && at(e) >= 0.9;)
                    from = e;
                if (from == ebn0s.size()) {
                    std::printf("90%% not reached: %d baud, %s\n", bauds[b], kModeNames[k]);
                    continue;
                }
                double cross = ebn0s[from];
                if (from > 0)
                    cross = ebn0s[from - 1]
                            + (ebn0s[from] - ebn0s[from - 1]) * (0.9 - at(from - 1)) / (at(from) - at(from - 1));
                std::printf("90%% reached at %4.1f dB (crossing %4.2f dB): %d baud, %s\n", ebn0s[from], cross, bauds[b],
                            kModeNames[k]);
            }
    }

    // False messages on pure noise.
    const int slices = o.smoke ? 1 : std::max(1, static_cast<int>(std::ceil(o.noiseHours / 2.0)));
    NoiseResult res[2];
    std::mutex mu;
    bench::parallelFor(2 * slices, o.threads, [&](int i) {
        NoiseResult r;
        noiseRun(o, bauds[i % 2], o.noiseHours / slices, 77 + static_cast<uint64_t>(i), r);
        std::lock_guard<std::mutex> lock(mu);
        NoiseResult &t = res[i % 2];
        t.hours += r.hours;
        for (int k = 0; k < kModes; ++k) {
            t.frames[k] += r.frames[k];
            t.counted[k] += r.counted[k];
        }
    });
    // Random headers pass the checks with probability 2/64 (type) times
    // 51/6000 (Z-count within 15 s of 6000 values): used to extrapolate
    // when the direct count is zero.
    const double checkPass = (2.0 / 64.0) * (51.0 / 6000.0);
    std::printf("\nFalse messages on pure noise (%.1f demodulator-hours per baud, %.0f S/s)\n", res[0].hours, o.rate);
    std::printf("%-8s | %-22s | %-22s | %-30s\n", "mode", "parity ok /demod-h", "counted /demod-h",
                "band of 168: counted per hour");
    for (int k = 0; k < kModes; ++k) {
        double f[2], c[2];
        for (int b = 0; b < 2; ++b) {
            f[b] = res[b].frames[k] / res[b].hours;
            c[b] = res[b].counted[k] / res[b].hours;
        }
        const double direct = 84.0 * (c[0] + c[1]);
        const double extrap = 84.0 * (f[0] + f[1]) * checkPass;
        std::printf("%-8s | %9.3f  %9.3f  | %9.4f  %9.4f  | %8.3f measured, %8.4f expected\n", kModeNames[k], f[0],
                    f[1], c[0], c[1], direct, extrap);
    }
    std::printf("(columns: 100 baud, 200 baud; 'expected' = parity-ok rate x type/Z-count pass probability)\n");
    // Every message type on and a Z-count tolerance of 1800 s (half the
    // hour: every Z-count passes): each noise frame that passes parity on an
    // empty channel is an unidentified station.  Per hour of band: 85
    // channels on the 0.5 kHz grid, 43 on the 1 kHz grid, each at both bauds.
    std::printf("\nAll message types, Z-count tolerance 1800 s: unidentified IDs per hour of band (default repair)\n");
    for (int channels : {85, 43})
        std::printf("  %s grid: %7.3f at 100 baud, %7.3f at 200 baud\n", channels == 85 ? "0.5 kHz" : "1 kHz  ",
                    channels * res[0].frames[1] / res[0].hours, channels * res[1].frames[1] / res[1].hours);

    std::printf("\nCost of one demodulator, ns per input sample:\n");
    for (double rate : {2000.0, 8000.0})
        for (int b : bauds)
            std::printf("  %5.0f S/s, %d baud: %6.1f ns\n", rate, b, nsPerSample(rate, b));

    if (o.smoke && !o.noiseOnly) {
        // The smoke run fails when decoding is plainly broken.
        for (std::size_t i = 0; i < 2; ++i)
            if (frac[i][1] < 0.9) {
                std::fprintf(stderr, "smoke: only %.0f%% decoded at 9 dB, %d baud\n", 100.0 * frac[i][1], bauds[i]);
                return 1;
            }
    }
    return 0;
}
