// Sensitivity of one weak station beside the impairments of a real band,
// through the whole I/Q signal path (channel bank, its filters, the
// demodulators with their default soft repair), not the demodulator alone.
//
// Scenarios, each an Eb/N0 sweep of the weak station (7-word type 9 messages,
// 300.0 kHz, carrier offset and clock error as given):
//   clean        white noise only (the reference);
//   static       impulsive static, dgpsgen's lightning crashes (mean rate and
//                peak above the noise as given);
//   n40@1k       a neighbour 40 dB stronger 1 kHz away, 1 kHz grid;
//   n30@0.5k     a neighbour 30 dB stronger 0.5 kHz away, half-kHz grid.
// A neighbour sends 200-baud frames (the wider spectrum; --neighbour-baud
// 100 for the narrower) on the usual schedule; "stronger" is carrier power.  The stream is quantised to
// 16 bits at the level dgpsgen gives (-20 dBFS RMS) and fed to the band
// runner's 16-bit entry, as a recording is.
//
// Prints the fraction decoded per point and the lowest Eb/N0 from which
// every point reaches 90 %, and each scenario's shift from the clean one.
//
//   sensitivity_impairments [--smoke] [--messages N] [--rate SPS]
//                           [--offset HZ] [--ppm P] [--crashes PER_S]
//                           [--crash-db DB] [--neighbour-baud 100|200]
//                           [--threads N]
//
// --rate: sample rate of the synthetic stream (default 8000: the band
// runner keeps only the channels around 300 kHz; 250000 or more brings in
// the front end and the whole band at a far higher cost).
#include "../common/bench_tools.h"
#include "../common/weak_station.h"
#include "dgpsgen/band.h"
#include "pipeline/band_decoder.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

namespace {

struct Options {
    bool smoke = false;
    int messages = 200;
    double rate = 8000.0;
    double offsetHz = 17.0;
    double ppm = 60.0;
    double crashesPerS = 3.0;
    double crashDb = 30.0;
    int neighbourBaud = 200;
    int threads = 0;
};

struct Scenario {
    const char *name;
    bool impulsive;
    double neighbourKHz; // 0: none
    double neighbourDb;  // carrier power above the weak station
    bool halfKHz;
};

const Scenario kScenarios[] = {{"clean", false, 0.0, 0.0, false},
                               {"static", true, 0.0, 0.0, false},
                               {"n40@1k", false, 301.0, 40.0, false},
                               {"n30@0.5k", false, 300.5, 30.0, true}};

struct Collect : bc::MessageSink {
    std::mutex mutex;
    std::vector<bc::DecodedMessage> got;
    void onMessage(const bc::DecodedMessage &m) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        got.push_back(m);
    }
};

std::int16_t toInt16(float v)
{
    return static_cast<std::int16_t>(std::lrint(std::clamp(v * 32768.0f, -32768.0f, 32767.0f)));
}

// Fraction of the weak station's type 9 messages decoded at one Eb/N0.
double point(const Options &o, const Scenario &sc, int baud, double ebn0, std::uint64_t seed)
{
    dgpsgen::BandConfig cfg = bench::weakStationBand(o.rate, o.ppm, seed, baud, ebn0, o.offsetHz);
    cfg.impulsive = sc.impulsive;
    cfg.impulsesPerS = o.crashesPerS;
    cfg.impulseDb = o.crashDb;
    if (sc.neighbourKHz > 0.0) {
        dgpsgen::StationConfig n;
        n.channelKHz = sc.neighbourKHz;
        n.baud = o.neighbourBaud;
        n.stationId = 654;
        // Eb = P / baud: the same power ratio at another baud is another Eb ratio.
        n.ebn0Db = ebn0 + sc.neighbourDb + 10.0 * std::log10(static_cast<double>(baud) / n.baud);
        n.offsetHz = -4.0;
        cfg.stations.push_back(n);
    }
    dgpsgen::BandSynthesizer syn(cfg);

    Collect sink;
    bc::BandDecoder dec(sink, bc::makeDemodulatorKernel, 1);
    dec.configure({sc.halfKHz, cfg.centreHz, o.rate}, bc::StepPlan{});
    const double warmup = 3.0;
    const double seconds = warmup + o.messages * 210.0 / baud + 1.0;
    const std::size_t total = static_cast<std::size_t>(seconds * o.rate);
    std::vector<std::complex<float>> buf(8192);
    std::vector<std::int16_t> raw(2 * buf.size());
    for (std::size_t i = 0; i < total; i += buf.size()) {
        const std::size_t n = std::min(buf.size(), total - i);
        syn.generate(buf.data(), n);
        for (std::size_t k = 0; k < n; ++k) {
            raw[2 * k] = toInt16(buf[k].real());
            raw[2 * k + 1] = toInt16(buf[k].imag());
        }
        dec.processInt16(raw.data(), n, cfg.startUnix + static_cast<double>(i) / o.rate);
    }
    dec.flush();
    syn.finish();
    int sent = 0, found = 0;
    for (const auto &m : syn.truth()) {
        if (m.station != 0 || !m.complete || m.type != 9)
            continue;
        const double t = cfg.startUnix + m.startSample / o.rate;
        if (t < cfg.startUnix + warmup)
            continue;
        ++sent;
        const bool hit = std::any_of(sink.got.begin(), sink.got.end(), [&](const bc::DecodedMessage &f) {
            return f.channelKHz == bench::kWeakStationKHz && f.baud == baud && f.type == 9 && f.zcount == m.zcount
                   && f.stationId == m.stationId && std::fabs(f.time - t) < 0.5 / baud;
        });
        found += hit ? 1 : 0;
    }
    return sent ? static_cast<double>(found) / sent : 0.0;
}

} // namespace

int main(int argc, char **argv)
{
    Options o;
    const bool parsed = bench::Options("[--smoke] [--messages N] [--rate SPS] [--offset HZ] [--ppm P] "
                                       "[--crashes PER_S] [--crash-db DB] [--neighbour-baud 100|200] [--threads N]")
                            .flag("--smoke", o.smoke)
                            .integer("--messages", o.messages)
                            .number("--rate", o.rate)
                            .number("--offset", o.offsetHz)
                            .number("--ppm", o.ppm)
                            .number("--crashes", o.crashesPerS)
                            .number("--crash-db", o.crashDb)
                            .integer("--neighbour-baud", o.neighbourBaud)
                            .integer("--threads", o.threads)
                            .parse(argc, argv);
    if (!parsed)
        return 2;
    o.neighbourBaud = o.neighbourBaud == 100 ? 100 : 200;
    o.threads = bench::threadsOrHardware(o.threads);
    std::vector<double> ebn0s;
    if (o.smoke) {
        o.messages = 30;
        ebn0s = {9.0};
    } else {
        for (double e = 3.0; e <= 12.0 + 1e-9; e += 0.5)
            ebn0s.push_back(e);
    }
    const int bauds[2] = {100, 200};
    const int nScen = static_cast<int>(sizeof kScenarios / sizeof kScenarios[0]);
    const std::size_t perScen = ebn0s.size() * 2;
    std::vector<double> frac(perScen * static_cast<std::size_t>(nScen));
    std::printf("Weak station at 300.0 kHz: 7-word type 9 messages, %d per point, carrier offset %.1f Hz, clock %+.0f "
                "ppm, %.0f S/s, 16-bit; static %.1f crashes/s at %+.0f dB\n",
                o.messages, o.offsetHz, o.ppm, o.rate, o.crashesPerS, o.crashDb);
    bench::parallelFor(static_cast<int>(frac.size()), o.threads, [&](int i) {
        const std::size_t k = static_cast<std::size_t>(i);
        const Scenario &sc = kScenarios[k / perScen];
        const std::size_t j = k % perScen;
        // The same seed per Eb/N0 and baud in every scenario: only the impairment differs.
        frac[k] = point(o, sc, bauds[j % 2], ebn0s[j / 2], 2000 + j);
    });

    std::printf("%-6s", "Eb/N0");
    for (int s = 0; s < nScen; ++s)
        std::printf(" | %-8s  100   200", kScenarios[s].name);
    std::printf("\n");
    for (std::size_t e = 0; e < ebn0s.size(); ++e) {
        std::printf("%-6.1f", ebn0s[e]);
        for (int s = 0; s < nScen; ++s)
            for (int b = 0; b < 2; ++b)
                std::printf("%s%6.1f", b == 0 ? " |   " : "",
                            100.0 * frac[static_cast<std::size_t>(s) * perScen + e * 2 + b]);
        std::printf("\n");
    }
    auto reach = [&](int s, int b) {
        double at = -1;
        for (std::size_t e = ebn0s.size(); e-- > 0;) {
            if (frac[static_cast<std::size_t>(s) * perScen + e * 2 + static_cast<std::size_t>(b)] < 0.9)
                break;
            at = ebn0s[e];
        }
        return at;
    };
    bool ok = true;
    for (int s = 0; s < nScen; ++s) {
        for (int b = 0; b < 2; ++b) {
            const double at = reach(s, b), ref = reach(0, b);
            if (at < 0) {
                std::printf("%-9s %d baud: 90%% not reached\n", kScenarios[s].name, bauds[b]);
                ok = false;
            } else if (s > 0 && ref >= 0) {
                std::printf("%-9s %d baud: 90%% at %4.1f dB (%+.1f dB from clean)\n", kScenarios[s].name, bauds[b], at,
                            at - ref);
            } else {
                std::printf("%-9s %d baud: 90%% at %4.1f dB\n", kScenarios[s].name, bauds[b], at);
            }
        }
    }
    // The smoke run fails when a scenario plainly breaks decoding.
    return o.smoke && !ok ? 1 : 0;
}
