// The simulated SDRplay receiver: a device that behaves like one (it opens,
// tunes, streams and takes gain calls) and, while streaming, puts a live
// synthetic DGPS band on the air: the stations its SimulatedSky names, each
// sending RTCM SC-104 frames (types 9 and 6, Z-counts from the clock) as MSK
// at its baud, in white noise, scaled by the gains in force.
//
// Which stations are on the air is the device's own choice (stationsOnAir):
// the first of the application's table that the band plan decodes.
//
// BeaconTransmitter is the pure kernel (no clock, no thread): one station's
// frames, built by the shared frame builder (synth/rtcm_frame.h), sent
// through the shared MSK modulator (synth/msk_modulator.h) and added into a
// buffer in chunks of any size.
// SimulatedSdrPlay owns the stream thread, paced by the system clock: it
// produces each second of signal and hands it on when that second is over,
// stamped with the UTC second at which it began, as a receiver would.
#pragma once

#include "input/sdrplay_device.h"
#include "synth/msk_modulator.h"
#include "synth/rtcm_frame.h"

#include <array>
#include <atomic>
#include <complex>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

namespace bc {

// The stations a simulated device transmits for a band plan: the first ones
// of `table` (at most kSimulatedStations) inside the band clear of its edges,
// on the channel grid in use, each on a frequency of its own.  Null table:
// none.  Reads the table as the library does, any thread.
constexpr int kSimulatedStations = 3;
std::vector<SimulatedStation> stationsOnAir(const StationTableBlock *table, double centreHz, double rateHz,
                                            bool halfKHz);

class BeaconTransmitter {
public:
    // offsetHz: carrier in the baseband; rateHz: samples per second;
    // startUnix: UTC time of sample 0 (Z-counts); gpsUtcS: GPS - UTC seconds.
    BeaconTransmitter(const SimulatedStation &station, double offsetHz, double rateHz, double startUnix, int gpsUtcS);

    // Adds amplitude * the next n samples to out.
    void addTo(std::complex<float> *out, std::size_t n, float amplitude);

    // The 30-bit words of the frames begun so far, in order (tests).
    const std::vector<uint32_t> &wordsSent() const { return m_words; }

private:
    void queueFrame();

    SimulatedStation m_station;
    double m_startUnix;
    int m_gpsUtc;
    double m_bitsPerSample;
    MskModulator m_msk;
    uint64_t m_samples = 0;    // samples produced
    uint64_t m_bitsQueued = 0; // bits handed to m_msk
    bool m_type9Next = true;
    RtcmFrameBuilder m_frames; // the chain of words and the sequence number
    std::vector<uint32_t> m_words;
    uint32_t m_fill = 0x2a5c3; // changing content of the correction words
};

class SimulatedSdrPlay : public SdrPlayDevice {
public:
    static constexpr const char *kName = "SDRplay (simulated)";
    static constexpr int64_t kDefaultGainReductionDb = 40;
    static constexpr int64_t kMinGainReductionDb = 20, kMaxGainReductionDb = 59;
    // Output level (dBFS, per I or Q) at gRdB 40 and LNA state 0; every dB of
    // less reduction is a dB more.
    static constexpr double kNominalDbfs = -20.0;
    // Eb/N0 of a 100-baud station; a 200-baud one is 3 dB lower.
    static constexpr double kEbN0Db100 = 20.0;

    explicit SimulatedSdrPlay(SimulatedSky sky);
    ~SimulatedSdrPlay() override;

    bool describe(std::string &info, std::string &name) const override;
    int64_t open() override;
    void close() override;
    int64_t startStreaming(double centreHz, double rateHz, bool halfKHz, Sink sink) override;
    void stopStreaming() override;
    bool streaming() const override;
    int64_t reinit(int64_t mode, int64_t lnaState, int64_t gainReductionDb) override;
    int64_t setAgc(int64_t agc, int64_t setPointDbfs, int64_t lnaState) override;
    int64_t gainReductionDb() const override { return m_gRdB.load(); }
    int64_t lnaGainReductionDb() const override;

    // Reduction in dB of each LNA state (a typical low-frequency band table).
    static const std::array<int, 7> &lnaTable();

private:
    struct Plan {
        double centreHz, rateHz;
        std::vector<SimulatedStation> stations;
        int gpsUtcS;
        Sink sink;
    };
    void run(Plan plan, int64_t startSecond);
    void stopLocked();
    double outputDbfs() const;

    SimulatedSky m_sky;
    std::atomic<bool> m_open{false};
    std::atomic<int64_t> m_gRdB{kDefaultGainReductionDb};
    std::atomic<int64_t> m_lnaState{0};
    std::atomic<int64_t> m_mode{0};
    std::atomic<bool> m_agc{false};
    std::atomic<int64_t> m_setPoint{-30};

    mutable std::mutex m_mutex; // guards m_thread (start, stop, state)
    std::mutex m_stopMutex;     // guards m_stop; the stream thread waits on it
    std::condition_variable m_wake;
    bool m_stop = false;
    std::thread m_thread;
};

} // namespace bc
