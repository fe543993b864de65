// The band both sensitivity benches measure: one weak station sending only
// type 9 messages on 300.0 kHz, centred in the band, its first message a
// quarter second in.  The impairments bench adds static and neighbours on top.
#ifndef BENCH_COMMON_WEAK_STATION_H
#define BENCH_COMMON_WEAK_STATION_H

#include "dgpsgen/band.h"

#include <cstdint>

namespace bench {

constexpr double kWeakStationKHz = 300.0;
constexpr int kWeakStationId = 321;

// rateHz: samples per second; clockPpm: sample-clock error; ebn0Db: the weak
// station's Eb/N0; offsetHz: its carrier's offset from the channel.
inline dgpsgen::BandConfig weakStationBand(double rateHz, double clockPpm, std::uint64_t seed, int baud, double ebn0Db,
                                           double offsetHz)
{
    dgpsgen::BandConfig cfg;
    cfg.sampleRate = rateHz;
    cfg.centreHz = kWeakStationKHz * 1000.0;
    cfg.startUnix = 1700000000.0;
    cfg.clockPpm = clockPpm;
    cfg.seed = seed;
    dgpsgen::StationConfig weak;
    weak.channelKHz = kWeakStationKHz;
    weak.baud = baud;
    weak.stationId = kWeakStationId;
    weak.ebn0Db = ebn0Db;
    weak.offsetHz = offsetHz;
    weak.schedule.type9Only = true;
    weak.firstMessageAtS = 0.25;
    cfg.stations.push_back(weak);
    return cfg;
}

} // namespace bench

#endif
