// Whole-band throughput of the I/Q path: a synthetic 16-bit recording (noise
// and MSK-like tones on some channels) converted to complex float as the feed
// does, then channelised and demodulated by the band runner.  Prints seconds
// of recording per second of wall time for each case and thread count, and
// the peak resident memory.
//
//   bench_throughput [--seconds S] [--threads 1,2,4] [--null] [--rate R]
//                    [--grid 1|0.5] [--steps off|on]
//
// --null runs a demodulator that does nothing (the bank and runner alone);
// --rate, --grid and --steps keep only the matching cases; --slice N converts
// and feeds each second in pieces of N frames (default: whole seconds, as the
// library's feed does).
#include "pipeline/band_decoder.h"
#include "pipeline/sample_convert.h"

#include <sys/resource.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

using namespace bc;
using cf = std::complex<float>;

namespace {

class NullKernel : public ChannelKernel {
public:
    void process(const cf *x, std::size_t n, double, MessageSink &) override
    {
        for (std::size_t i = 0; i < n; ++i)
            m_acc += x[i].real();
    }
    void reset() override {}
    float m_acc = 0;
};

} // namespace

// Stand-in while the library has no demodulator of its own; the library's
// definition replaces it.
__attribute__((weak)) std::unique_ptr<ChannelKernel> bc::makeDemodulatorKernel(double, int, double, double)
{
    return std::make_unique<NullKernel>();
}

namespace {

struct NullSink : MessageSink {
    void onMessage(const DecodedMessage &) override {}
};

std::vector<int16_t> makeSecond(double rate, double centre)
{
    const std::size_t n = static_cast<std::size_t>(rate);
    std::vector<int16_t> v(2 * n);
    std::mt19937 rng(1);
    std::normal_distribution<float> g(0.0f, 300.0f);
    const double tones[] = {287000, 291500, 300000, 304000, 313000, 322500};
    for (std::size_t i = 0; i < n; ++i) {
        double re = g(rng), im = g(rng);
        for (double f : tones) {
            const double ph = 2 * M_PI * (f - centre) * static_cast<double>(i) / rate + 0.001 * (i / 100 % 7);
            re += 1500 * std::cos(ph);
            im += 1500 * std::sin(ph);
        }
        v[2 * i] = static_cast<int16_t>(std::lrint(std::max(-32767.0, std::min(32767.0, re))));
        v[2 * i + 1] = static_cast<int16_t>(std::lrint(std::max(-32767.0, std::min(32767.0, im))));
    }
    return v;
}

double cpuSeconds()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           1e-6 * static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec);
}

double peakMB()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss / 1024.0;
}

} // namespace

int main(int argc, char **argv)
{
    double seconds = 20;
    std::vector<int> threads = {1, 2, 4};
    bool null = false;
    double onlyRate = 0, onlyGrid = 0;
    int onlySteps = -1;
    std::size_t slice = 0;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--seconds") && i + 1 < argc)
            seconds = std::atof(argv[++i]);
        else if (!std::strcmp(argv[i], "--threads") && i + 1 < argc) {
            threads.clear();
            for (char *p = std::strtok(argv[++i], ","); p; p = std::strtok(nullptr, ","))
                threads.push_back(std::atoi(p));
        } else if (!std::strcmp(argv[i], "--null"))
            null = true;
        else if (!std::strcmp(argv[i], "--rate") && i + 1 < argc)
            onlyRate = std::atof(argv[++i]);
        else if (!std::strcmp(argv[i], "--grid") && i + 1 < argc)
            onlyGrid = std::atof(argv[++i]);
        else if (!std::strcmp(argv[i], "--slice") && i + 1 < argc)
            slice = static_cast<std::size_t>(std::atol(argv[++i]));
        else if (!std::strcmp(argv[i], "--steps") && i + 1 < argc)
            onlySteps = std::strcmp(argv[++i], "on") == 0 ? 1 : 0;
    }
    struct Case {
        double rate;
        bool half;
        bool steps;
    };
    const Case cases[] = {{250000, false, false},  {250000, true, false},  {250000, false, true},
                          {250000, true, true},    {2000000, false, false}, {2000000, true, false},
                          {2000000, false, true},  {2000000, true, true}};
    // cpu ms/s: processor time of all threads per second of recording (a
    // busy machine slows the wall clock, much less this).
    std::printf("%-10s %-5s %-10s %-7s %-8s %-12s %-12s %s\n", "rate", "grid", "steps", "threads", "demods",
                "x realtime", "cpu ms/s", "peak MB");
    for (const Case &k : cases) {
        if ((onlyRate > 0 && k.rate != onlyRate) || (onlyGrid > 0 && (onlyGrid < 1) != k.half) ||
            (onlySteps >= 0 && onlySteps != (k.steps ? 1 : 0)))
            continue;
        const double centre = k.rate > 1e6 ? 1000000.0 : 300000.0;
        const std::vector<int16_t> second = makeSecond(k.rate, centre);
        std::vector<cf> conv(second.size() / 2);
        for (int t : threads) {
            NullSink sink;
            ChannelKernelFactory factory = [&](double rate, int baud, double kHz, double off) {
                if (null)
                    return std::unique_ptr<ChannelKernel>(std::make_unique<NullKernel>());
                return makeDemodulatorKernel(rate, baud, kHz, off);
            };
            BandDecoder dec(sink, factory, t);
            StepPlan steps;
            if (k.steps) {
                steps.offsetsHz.clear();
                for (int o = -50; o <= 50; o += 10)
                    steps.offsetsHz.push_back(o);
            }
            dec.configure({k.half, centre, k.rate}, steps);
            const double c0 = cpuSeconds();
            const auto t0 = std::chrono::steady_clock::now();
            for (int s = 0; s < static_cast<int>(seconds); ++s) {
                const std::size_t piece = slice > 0 ? slice : conv.size();
                for (std::size_t at = 0; at < conv.size(); at += piece) {
                    const std::size_t m = std::min(piece, conv.size() - at);
                    convertInt16(reinterpret_cast<const unsigned char *>(second.data() + 2 * at), m, conv.data() + at);
                    dec.process(conv.data() + at, m, 1.7e9 + s + static_cast<double>(at) / k.rate);
                }
            }
            dec.flush();
            const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
            const double cpu = cpuSeconds() - c0;
            std::printf("%-10.0f %-5s %-10s %-7d %-8zu %-12.1f %-12.2f %.0f\n", k.rate, k.half ? "0.5" : "1",
                        k.steps ? "+-50/10" : "off", t, dec.demodulatorCount(), seconds / wall,
                        1000.0 * cpu / seconds, peakMB());
            std::fflush(stdout);
        }
    }
    return 0;
}
