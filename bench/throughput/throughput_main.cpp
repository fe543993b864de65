// Whole-band throughput of the I/Q path: seconds of a 16-bit recording
// decoded per second of wall time, per number of cores the process may use.
//
// The input is a busy band from the dgpsgen synthesiser (ten stations on the
// half-kHz grid at 100 and 200 baud, real RTCM frames on their usual
// schedule, Eb/N0 16..22 dB), made in memory before the clock starts, so
// neither the disk nor the page cache is measured.  It goes through what the
// C interface runs: the feed's copy of each second and its feeder thread
// (path "feed", warmed up by a few seconds before the clock starts, as a
// running program's pipeline is), or straight into the band runner's 16-bit entry (path
// "direct"), or converted to complex float first (path "float").  For each
// core count the process pins itself to the first N processors it may run on
// before the library is built, so the library's worker pool has N threads,
// as under `taskset`.  The figure is the best of --repeat runs: other work on
// the machine only ever slows a run down.
//
//   bench_throughput [--rate 2e6,1e7] [--grid 1,0.5] [--cores 1,2,8]
//                    [--seconds S] [--content C] [--repeat N]
//                    [--path feed|direct|float] [--input band|tones]
//                    [--steps off|on]
//
// --content: seconds of distinct signal made (fed over and over, the stream
// time running on, until --seconds are fed); --input tones: the constant
// tones on six channels that this bench used to feed, for comparison.
// Columns: x realtime (wall), cpu ms/s (processor time of all threads per
// second of signal), messages (as delivered by the demodulators: a changed
// figure means the decoding changed), peak MB (resident; the input's own
// size is printed in the header).
#include "../common/bench_tools.h"
#include "dgpsgen/band.h"
#include "pipeline/band_decoder.h"
#include "pipeline/iq_pipeline.h"
#include "pipeline/sample_convert.h"

#include <sched.h>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

using namespace bc;
using cf = std::complex<float>;

namespace {

struct CountingSink : MessageSink {
    std::atomic<long> messages{0};
    void onMessage(const DecodedMessage &) override { ++messages; }
};

std::vector<double> numberList(const char *s)
{
    std::vector<double> out;
    std::string text(s);
    std::size_t at = 0;
    while (at <= text.size()) {
        const std::size_t end = std::min(text.find(',', at), text.size());
        out.push_back(std::atof(text.substr(at, end - at).c_str()));
        at = end + 1;
    }
    return out;
}

std::int16_t toInt16(float v)
{
    return static_cast<std::int16_t>(std::lrint(std::clamp(v * 32768.0f, -32768.0f, 32767.0f)));
}

// The busy band: stations across 283.5..325 kHz on both grids.
std::vector<std::int16_t> makeBand(double rate, double centre, double seconds)
{
    dgpsgen::BandConfig cfg;
    cfg.sampleRate = rate;
    cfg.centreHz = centre;
    cfg.startUnix = 1700000000.0;
    cfg.seed = 5;
    const struct {
        double kHz;
        int baud;
        double ebn0, offset;
    } stations[] = {{287.0, 100, 20, 0}, {289.5, 200, 20, 5}, {293.0, 100, 18, 0}, {296.5, 200, 20, -7},
                    {300.0, 100, 22, 0}, {304.0, 200, 20, 0}, {308.5, 100, 20, 3}, {312.0, 200, 16, 0},
                    {316.0, 100, 20, 0}, {320.5, 200, 20, 0}};
    int id = 101;
    for (const auto &s : stations) {
        dgpsgen::StationConfig st;
        st.channelKHz = s.kHz;
        st.baud = s.baud;
        st.stationId = id++;
        st.ebn0Db = s.ebn0;
        st.offsetHz = s.offset;
        cfg.stations.push_back(st);
    }
    dgpsgen::BandSynthesizer syn(cfg);
    const std::size_t n = static_cast<std::size_t>(rate * seconds);
    std::vector<std::int16_t> out(2 * n);
    std::vector<cf> chunk(1 << 16);
    for (std::size_t at = 0; at < n; at += chunk.size()) {
        const std::size_t m = std::min(chunk.size(), n - at);
        syn.generate(chunk.data(), m);
        for (std::size_t i = 0; i < m; ++i) {
            out[2 * (at + i)] = toInt16(chunk[i].real());
            out[2 * (at + i) + 1] = toInt16(chunk[i].imag());
        }
    }
    return out;
}

// What this bench fed before: noise and six steady tones, one second repeated.
std::vector<std::int16_t> makeTones(double rate, double centre)
{
    const std::size_t n = static_cast<std::size_t>(rate);
    std::vector<std::int16_t> v(2 * n);
    std::uint64_t s = 1;
    auto gauss = [&s] {
        double u = 0;
        for (int k = 0; k < 4; ++k) {
            s = s * 6364136223846793005ull + 1442695040888963407ull;
            u += static_cast<double>(s >> 11) / 9007199254740992.0;
        }
        return (u - 2.0) * 300.0 * std::sqrt(3.0);
    };
    const double tones[] = {287000, 291500, 300000, 304000, 313000, 322500};
    for (std::size_t i = 0; i < n; ++i) {
        double re = gauss(), im = gauss();
        for (double f : tones) {
            const double ph = 2 * M_PI * (f - centre) * static_cast<double>(i) / rate + 0.001 * (i / 100 % 7);
            re += 1500 * std::cos(ph);
            im += 1500 * std::sin(ph);
        }
        v[2 * i] = static_cast<std::int16_t>(std::lrint(std::clamp(re, -32767.0, 32767.0)));
        v[2 * i + 1] = static_cast<std::int16_t>(std::lrint(std::clamp(im, -32767.0, 32767.0)));
    }
    return v;
}

double cpuSeconds()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec)
           + 1e-6 * static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec);
}

double peakMB()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_maxrss) / 1024.0;
}

// Pins the process (every thread made from now on) to the first `cores`
// processors of `allowed`.
bool pinTo(const cpu_set_t &allowed, int cores)
{
    cpu_set_t set;
    CPU_ZERO(&set);
    int taken = 0;
    for (int c = 0; c < CPU_SETSIZE && taken < cores; ++c) {
        if (CPU_ISSET(c, &allowed)) {
            CPU_SET(c, &set);
            ++taken;
        }
    }
    return taken == cores && sched_setaffinity(0, sizeof(set), &set) == 0;
}

struct Run {
    double wall = 0, cpu = 0;
    long messages = 0;
    std::size_t demods = 0;
};

Run runOnce(const std::vector<std::int16_t> &input, double rate, double centre, bool half, bool steps,
            const std::string &path, double seconds)
{
    const std::size_t perSecond = static_cast<std::size_t>(rate);
    const std::size_t have = input.size() / 2 / perSecond;
    CountingSink sink;
    StepPlan plan;
    if (steps) {
        plan.offsetsHz.clear();
        for (int o = -50; o <= 50; o += 10)
            plan.offsetsHz.push_back(o);
    }
    Run r;
    const auto feedSecond = [&](auto &&feed) {
        for (int s = 0; s < static_cast<int>(seconds); ++s)
            feed(input.data() + 2 * perSecond * (static_cast<std::size_t>(s) % have),
                 1700000000u + static_cast<unsigned>(s));
    };
    if (path == "feed") {
        IqPipeline pipe(sink, [](MessageSink &m) { return makeWidebandDecoder(m); });
        pipe.configure(half, centre, rate, plan);
        // A running program has its pipeline, its decoder and the feed's
        // block copies long before a recording's second minute: a few seconds
        // before the clock starts bring them into being.
        for (unsigned s = 0; s < 4; ++s) {
            while (!pipe.ready())
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            pipe.feed(16, static_cast<std::int32_t>(perSecond), input.data(), 1600000000u + s);
        }
        pipe.stop();
        sink.messages = 0;
        const double c0 = cpuSeconds();
        const auto t0 = std::chrono::steady_clock::now();
        feedSecond([&](const std::int16_t *x, unsigned t) {
            // The application's feed timer asks readiness each tick.
            while (!pipe.ready())
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            pipe.feed(16, static_cast<std::int32_t>(perSecond), x, t);
        });
        pipe.stop();
        r.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        r.cpu = cpuSeconds() - c0;
    } else {
        BandDecoder dec(sink, makeDemodulatorKernel);
        dec.configure({half, centre, rate}, plan);
        r.demods = dec.demodulatorCount();
        std::vector<cf> conv(path == "float" ? perSecond : 0);
        const double c0 = cpuSeconds();
        const auto t0 = std::chrono::steady_clock::now();
        feedSecond([&](const std::int16_t *x, unsigned t) {
            if (path == "float") {
                // Converted in the feed's old slices of 65536 frames.
                for (std::size_t at = 0; at < perSecond; at += 65536) {
                    const std::size_t m = std::min<std::size_t>(65536, perSecond - at);
                    convertInt16(reinterpret_cast<const unsigned char *>(x + 2 * at), m, conv.data());
                    dec.process(conv.data(), m, t + static_cast<double>(at) / rate);
                }
            } else {
                dec.processInt16(x, perSecond, t);
            }
        });
        dec.flush();
        r.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        r.cpu = cpuSeconds() - c0;
    }
    r.messages = sink.messages.load();
    if (r.demods == 0)
        r.demods = planChannels({half, centre, rate}).size() * 2 * plan.offsetsHz.size();
    return r;
}

} // namespace

int main(int argc, char **argv)
{
    std::vector<double> rates = {2e6, 1e7}, grids = {1, 0.5}, cores = {1, 2, 8};
    double seconds = 30, content = 10;
    int repeat = 3;
    std::string path = "feed", input = "band";
    std::string stepsWord = "off";
    const auto list = [](std::vector<double> &target) {
        return [&target](const char *v) {
            target = numberList(v);
            return true;
        };
    };
    const bool parsed = bench::Options("[--rate R,..] [--grid 1,0.5] [--cores N,..] [--seconds S] [--content C] "
                                       "[--repeat N] [--path feed|direct|float] [--input band|tones] [--steps off|on]")
                            .text("--rate", list(rates))
                            .text("--grid", list(grids))
                            .text("--cores", list(cores))
                            .number("--seconds", seconds)
                            .number("--content", content)
                            .integer("--repeat", repeat)
                            .word("--path", path)
                            .word("--input", input)
                            .word("--steps", stepsWord)
                            .parse(argc, argv);
    if (!parsed)
        return 2;
    repeat = std::max(1, repeat);
    const bool steps = stepsWord == "on";
    if (path != "feed" && path != "direct" && path != "float") {
        std::fprintf(stderr, "bench_throughput: unknown path %s\n", path.c_str());
        return 2;
    }
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    sched_getaffinity(0, sizeof(allowed), &allowed);

    std::printf("%-9s %-4s %-5s %-6s %-6s %-10s %-9s %-9s %s\n", "rate", "grid", "cores", "path", "demods",
                "x realtime", "cpu ms/s", "messages", "peak MB");
    for (double rate : rates) {
        const double centre = 304250.0;
        const double made = input == "tones" ? 1.0 : std::min(content, seconds);
        const std::vector<std::int16_t> signal =
            input == "tones" ? makeTones(rate, centre) : makeBand(rate, centre, made);
        std::printf("# %.0f S/s: %s input, %.0f s made (%.0f MB), %.0f s fed, best of %d\n", rate, input.c_str(), made,
                    static_cast<double>(signal.size()) * 2.0 / 1048576.0, seconds, repeat);
        for (double grid : grids) {
            for (double c : cores) {
                const int n = static_cast<int>(c);
                if (!pinTo(allowed, n)) {
                    std::printf("# %d cores: not available here\n", n);
                    continue;
                }
                Run best;
                for (int k = 0; k < repeat; ++k) {
                    const Run r = runOnce(signal, rate, centre, grid < 1.0, steps, path, seconds);
                    if (k == 0 || r.wall < best.wall)
                        best = r;
                }
                std::printf("%-9.0f %-4s %-5d %-6s %-6zu %-10.1f %-9.2f %-9ld %.0f\n", rate, grid < 1.0 ? "0.5" : "1",
                            n, path.c_str(), best.demods, seconds / best.wall, 1000.0 * best.cpu / seconds,
                            best.messages, peakMB());
                std::fflush(stdout);
            }
        }
    }
    sched_setaffinity(0, sizeof(allowed), &allowed);
    return 0;
}
