// Whole-band false counts: feeds pure Gaussian noise through the library's
// C interface (feed_new_data_16_bits, one second at a time while ready) with
// the default decoder settings and the shipped station listing, then reports
// every count that appeared.  Nothing was sent, so every count is false.
//
//   bench_falsecount [--hours H] [--rate SPS] [--centre HZ] [--whole-khz] [--all-types] [--wide]
//                    [--seed N] [--threads N] [--max-counts N] [--max-unids N]
//
// With --max-counts the exit status is 1 when more counts than N appeared
// (--max-unids likewise for unidentified events).  --all-types also counts
// every message type and reports unidentified events, which shows how many
// noise frames pass parity and the Z-count test at all.  --wide is what a
// listener sets for a receiver whose clock is off: every message type and a
// Z-count tolerance of 1800 s (half the hour, so the Z-count test passes half
// of random Z-counts); it lists every unidentified event and gives their rate
// per hour of band.  --threads sets the decoder's worker count.
#include "../common/bench_tools.h"
#include "beaconcore.h"
#include "model/StationTable.h"
#include "stations/StationListLoader.h"

#include <QFile>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

// xorshift128+ with Box-Muller: fast enough to make an hour of wideband noise.
struct Noise {
    uint64_t s0, s1;
    explicit Noise(uint64_t seed) : s0(seed * 0x9E3779B97F4A7C15ull + 1), s1(seed ^ 0xD1B54A32D192ED03ull) {}
    uint64_t next()
    {
        uint64_t x = s0;
        const uint64_t y = s1;
        s0 = y;
        x ^= x << 23;
        s1 = x ^ y ^ (x >> 17) ^ (y >> 26);
        return s1 + y;
    }
    double uniform() { return (double(next() >> 11) + 0.5) * (1.0 / 9007199254740992.0); }
    void pair(double &a, double &b)
    {
        const double r = std::sqrt(-2.0 * std::log(uniform()));
        const double t = 2.0 * M_PI * uniform();
        a = r * std::cos(t);
        b = r * std::sin(t);
    }
};

int16_t clip(double v) { return int16_t(std::lround(std::fmax(-32768.0, std::fmin(32767.0, v)))); }

} // namespace

int main(int argc, char **argv)
{
    double hours = 1.0;
    double rate = 250000.0;
    double centre = 304000.0;
    bool half = true;
    bool allTypes = false;
    bool wide = false;
    uint64_t seed = 1;
    int maxCounts = -1;
    int maxUnids = -1;
    bool wholeKhz = false;
    std::string threads;
    const bool parsed = bench::Options("[--hours H] [--rate SPS] [--centre HZ] [--whole-khz] [--all-types] [--wide] "
                                       "[--seed N] [--threads N] [--max-counts N] [--max-unids N]")
                            .number("--hours", hours)
                            .number("--rate", rate)
                            .number("--centre", centre)
                            .flag("--whole-khz", wholeKhz)
                            .flag("--all-types", allTypes)
                            .flag("--wide", wide)
                            .integer("--seed", seed)
                            .word("--threads", threads)
                            .integer("--max-counts", maxCounts)
                            .integer("--max-unids", maxUnids)
                            .parse(argc, argv);
    if (!parsed)
        return 2;
    half = !wholeKhz;
    if (wide)
        allTypes = true; // the wide window is meant for every message type
    if (!threads.empty())
        setenv("BEACONCORE_THREADS", threads.c_str(), 1);

    QFile listing(QStringLiteral(MDGPS_LISTING_PATH));
    if (!listing.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read the station listing %s\n", MDGPS_LISTING_PATH);
        return 1;
    }
    auto stations = StationListLoader::createTable();
    StationListLoader::loadListing(listing.readAll(), {}, *stations);
    const int n = int(stations->numStations());

    const int tolerance = wide ? 1800 : 15;
    set_max_zcount_error(tolerance);
    set_zcount_offset(24);
    set_decodeAllMsgTypes(allTypes ? 1 : 0);
    set_decodeSteps(0, 0, 1, 1);
    set_station_list(stations->libraryAddress());
    setDemodObjects(half ? 1 : 0, centre, rate);

    const int frames = int(rate);
    const long seconds = std::lround(hours * 3600.0);
    std::vector<int16_t> block(std::size_t(frames) * 2);
    Noise noise(seed);
    const double sigma = 2000.0; // well inside 16 bits, far above quantisation
    const uint32_t t0 = 1700000000u;
    const auto start = std::chrono::steady_clock::now();
    for (long s = 0; s < seconds; ++s) {
        for (int k = 0; k < frames; ++k) {
            double i, q;
            noise.pair(i, q);
            block[2 * std::size_t(k)] = clip(sigma * i);
            block[2 * std::size_t(k) + 1] = clip(sigma * q);
        }
        while (ready_for_more_data() != 1)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        feed_new_data_16_bits(frames, block.data(), t0 + uint32_t(s));
    }
    stop_demod_tasks();
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    int64_t total = 0;
    for (int i = 0; i < n; ++i) {
        const int64_t c = stations->getCount(i);
        if (c > 0)
            std::printf("false count: %.1f kHz %d Bd ID %lld: %lld\n", stations->getFrequency(i),
                        int(stations->getBaud(i)), static_cast<long long>(stations->getRefID1(i)),
                        static_cast<long long>(c));
        total += c;
    }
    std::vector<UnidRecord> unids(12500);
    int64_t unidTotal = 0;
    for (int64_t got; (got = get_unid_stations(unids.data(), 10000)) > 0;) {
        unidTotal += got;
        if (wide)
            for (int64_t k = 0; k < got; ++k)
                std::printf("unidentified: ID %u on %.1f kHz %u Bd at %+.0f s\n", unids[std::size_t(k)].id,
                            double(unids[std::size_t(k)].frequency), unids[std::size_t(k)].baud,
                            double(unids[std::size_t(k)].timestamp) - double(t0));
    }

    std::printf("noise: %ld s at %.0f S/s centred on %.0f Hz, %s grid, %d stations listed, %s, Z-count within %d s\n",
                seconds, rate, centre, half ? "0.5 kHz" : "1 kHz", n, allTypes ? "all message types" : "types 6 and 9",
                tolerance);
    std::printf("false counts: %lld (%.3f per hour)\n", static_cast<long long>(total),
                double(total) / (double(seconds) / 3600.0));
    if (allTypes)
        std::printf("unidentified events (parity and Z-count passed, no station): %lld (%.3f per hour)\n",
                    static_cast<long long>(unidTotal), double(unidTotal) / (double(seconds) / 3600.0));
    std::printf("wall time: %.1f s\n", wall);
    if (maxCounts >= 0 && total > maxCounts)
        return 1;
    return maxUnids >= 0 && unidTotal > maxUnids ? 1 : 0;
}
