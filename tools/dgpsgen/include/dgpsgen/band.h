// Band synthesiser: many DGPS beacons, noise, fading and static in one
// complex baseband stream, with a ground truth of every message sent.
//
// Eb/N0 of a station is defined exactly as
//     Eb/N0 = (A^2 * Tb) / N0,   Tb = 1/baud,   N0 = sigma^2 / Fs
// where A is the station's (mean) complex envelope amplitude, sigma^2 the
// total variance (I plus Q) of the complex white Gaussian noise per sample,
// and Fs the true sample rate (nominal rate * (1 + clockPpm * 1e-6)).  With
// fading, A^2 is the mean power (the fading gain has unit mean power).
// In real (audio) mode the signal is Re(A e^{j phi}) (power A^2/2), the noise
// real with variance sigma_r^2 and one-sided N0 = 2 sigma_r^2 / Fs, and
// Eb/N0 = (A^2/2) * Tb / N0.
//
// Everything is deterministic from the seed.  The stream is produced in
// chunks of any size; ground truth grows as messages start.  One object per
// stream, used from one thread.
#ifndef DGPSGEN_BAND_H
#define DGPSGEN_BAND_H

#include <complex>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "dgpsgen/rtcm.h"

namespace dgpsgen {

// Which messages a station sends and how often (seconds; 0 disables a type),
// as a reference station does: each type 9 frame carries 1..3 satellites
// (drawn from the seed, so frame lengths vary) until every satellite in view
// was sent, then come nullsMin..nullsMax type 6 null frames back to back as
// fill; the periodic types go in between groups.  Sequence numbers count
// mod 8 across every frame; each frame's Z-count is taken at its start.
struct ScheduleConfig {
    int satellites = 10;                                   // satellites in view, 1..32 (a station sends up to 12)
    double type3PeriodS = 30;                              // reference station position
    double type7PeriodS = 300;                             // beacon almanac
    double type16PeriodS = 600;                            // special text
    int nullsMin = 0;                                      // type 6 null frames after each type 9 group: at least
    int nullsMax = 4;                                      // ... and at most (drawn from the seed)
    int almanacBeacons = 3;                                // beacons in a type 7 message (3 words each)
    std::string text = "THIS IS A DGPS REFERENCE STATION"; // type 16 text
    bool type9Only = false; // send only 7-word type 9 messages, 3 satellites each (benchmarks)
};

struct StationConfig {
    double channelKHz = 300.0;          // on the 0.5 kHz grid (any value accepted)
    int baud = 100;                     // 100 or 200
    int stationId = 0;                  // 10-bit header station ID
    double ebn0Db = 20.0;               // Eb/N0 in dB (definition above)
    double offsetHz = 0.0;              // transmitter error, Hz added to channelKHz
    double latDeg = 50.0, lonDeg = 0.0; // reference station position (type 3)
    int health = 0;                     // 3-bit health in every header
    ScheduleConfig schedule;
    // Time (s, relative to the recording start) of the first preamble bit of
    // the first message; negative: the stream began earlier and the
    // recording starts within it.  NaN (default): chosen from the seed within
    // the first message's length before the start.
    double firstMessageAtS = std::numeric_limits<double>::quiet_NaN();
};

struct BandConfig {
    double sampleRate = 2e6;    // nominal samples per second
    double centreHz = 300000.0; // frequency at 0 Hz of the baseband
    double startUnix = 0.0;     // Unix time of the first sample
    int gpsUtcOffsetS = 18;     // GPS minus UTC, seconds (Z-counts)
    std::vector<StationConfig> stations;
    bool noise = true; // add white Gaussian noise (stations keep their Eb/N0)
    // Sample clock error: the true rate is sampleRate*(1+ppm*1e-6) while the
    // recording states sampleRate, so bits, carriers and message times drift
    // against the nominal sample index.  The tuning (centreHz) is taken as
    // exact; a transmitter or tuning error is a station's offsetHz.
    double clockPpm = 0.0;
    bool fading = false;       // Rayleigh fading per station
    double fadingHz = 0.05;    // Doppler spread of the fading
    bool impulsive = false;    // impulsive static (lightning crashes)
    double impulsesPerS = 3.0; // mean rate of crashes
    double impulseDb = 30.0;   // crash peak power above the noise power, dB
    uint64_t seed = 1;
    bool realOutput = false; // audio: real samples, stations at centre + f (USB)
    // Output level: RMS of the whole output (per real component) in full
    // scale units (1.0 = full scale).  Default -20 dBFS.
    double outputRms = 0.1;
};

// Ground truth of one message as transmitted.
struct TruthMessage {
    int station = 0; // index into BandConfig::stations
    double channelKHz = 0;
    int baud = 0;
    int stationId = 0;
    double startUnix = 0;   // true UTC of the first preamble bit's start
    double startSample = 0; // its position in the output, samples (fractional)
    int type = 0;
    int zcount = 0;
    int sequence = 0;
    int length = 0;              // data words
    bool complete = false;       // the whole message lies within the generated stream
    std::vector<uint32_t> words; // transmitted 30-bit words
};

class BandSynthesizer {
public:
    explicit BandSynthesizer(const BandConfig &cfg);
    ~BandSynthesizer();
    BandSynthesizer(const BandSynthesizer &) = delete;
    BandSynthesizer &operator=(const BandSynthesizer &) = delete;

    // Produces the next n complex samples (complex mode).
    void generate(std::complex<float> *out, size_t n);
    // Produces the next n real samples (realOutput mode).
    void generateReal(float *out, size_t n);

    uint64_t samplesGenerated() const;
    // Messages started so far; complete is final for messages that ended
    // before the samples generated so far; finish() settles the rest.
    const std::vector<TruthMessage> &truth() const;
    void finish();

    // Levels actually used (after output scaling): noise variance per sample
    // (I+Q, or real variance in real mode) and each station's amplitude A.
    double noiseVariance() const;
    double stationAmplitude(int i) const;
    const BandConfig &config() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d_;
};

// Adds complex white Gaussian noise of total variance sigma2 (I+Q) per sample.
// Deterministic for a given seed.
void addComplexNoise(std::complex<float> *x, size_t n, double sigma2, uint64_t seed);

// Noise variance sigma^2 (I+Q) that gives ebn0Db for a complex signal of
// amplitude A at baud and sample rate Fs (definition above).
double noiseVarianceFor(double amplitude, double baud, double sampleRate, double ebn0Db);

// Ground truth as JSON: {"sampleRate":…, "centreHz":…, "startUnix":…,
// "gpsUtcOffset":…, "stations":[…], "messages":[{"station":…, "channelKHz":…,
// "baud":…, "stationId":…, "start":…, "sample":…, "type":…, "zcount":…,
// "sequence":…, "length":…, "complete":…}, …]}
std::string truthToJson(const BandConfig &cfg, const std::vector<TruthMessage> &messages);

} // namespace dgpsgen

#endif
