#include "input/sdrplay_simulated.h"

#include "base/station_table.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <random>

namespace bc {

namespace {

constexpr double kTwoPi = 6.283185307179586;
constexpr int kSatellitesPerType9 = 3; // 40 bits each: five data words
// Behind the clock by more than this, the stream skips ahead (a stalled
// machine) rather than hand on a growing backlog.
constexpr int64_t kMaxLagSeconds = 3;

double unixNow()
{
    using namespace std::chrono;
    return duration_cast<duration<double>>(system_clock::now().time_since_epoch()).count();
}

// Appends `bits` low bits of v, most significant first.
void putBits(std::vector<uint8_t> &out, uint32_t v, int bits)
{
    for (int b = bits - 1; b >= 0; --b)
        out.push_back(uint8_t((v >> b) & 1u));
}

} // namespace

// ---- Choice of stations ----

std::vector<SimulatedStation> stationsOnAir(const StationTableBlock *t, double centreHz, double rateHz, bool halfKHz)
{
    std::vector<SimulatedStation> out;
    const int n = table::numStations(t);
    const double gridKHz = halfKHz ? 0.5 : 1.0;
    for (int i = 0; i < n && int(out.size()) < kSimulatedStations; ++i) {
        const StationRecord &r = t->records[i];
        const double kHz = double(table::loadFloat(&r.frequency));
        const int baud = int(std::lround(table::loadFloat(&r.baud)));
        const int ref = table::loadInt(&r.refID1), id = table::loadInt(&r.id);
        const int headerId = ref >= 0 && ref < 1024 ? ref : id;
        if (!std::isfinite(kHz) || (baud != 100 && baud != 200) || headerId < 0 || headerId >= 1024)
            continue;
        if (std::abs(kHz / gridKHz - std::round(kHz / gridKHz)) > 1e-3)
            continue;
        if (std::abs(kHz * 1000.0 - centreHz) > 0.4 * rateHz)
            continue;
        if (std::any_of(out.begin(), out.end(),
                        [&](const SimulatedStation &s) { return std::abs(s.kHz - kHz) < 0.25; }))
            continue;
        out.push_back({kHz, baud, headerId});
    }
    return out;
}

// ---- BeaconTransmitter ----

BeaconTransmitter::BeaconTransmitter(const SimulatedStation &station, double offsetHz, double rateHz, double startUnix,
                                     int gpsUtcS)
    : m_station(station), m_startUnix(startUnix), m_gpsUtc(gpsUtcS), m_bitsPerSample(double(station.baud) / rateHz),
      // Each station starts at its own phase of its carrier; its first bit
      // begins at sample 0.
      m_msk(rateHz, double(station.baud), offsetHz, std::fmod(double(station.stationId) * 0.7, kTwoPi))
{}

void BeaconTransmitter::queueFrame()
{
    const int type = m_type9Next ? 9 : 6;
    m_type9Next = !m_type9Next;
    RtcmFrame frame;
    frame.type = type;
    frame.stationId = m_station.stationId;
    if (type == 9) {
        std::vector<uint8_t> body;
        for (int s = 0; s < kSatellitesPerType9; ++s) {
            m_fill = m_fill * 1103515245u + 12345u;
            putBits(body, 0, 1);                         // scale factor
            putBits(body, (m_fill >> 8) & 3u, 2);        // UDRE
            putBits(body, uint32_t(3 + 7 * s) & 31u, 5); // satellite
            putBits(body, (m_fill >> 10) & 0xffffu, 16); // pseudorange correction
            putBits(body, (m_fill >> 3) & 0xffu, 8);     // range-rate correction
            putBits(body, (m_fill >> 20) & 0xffu, 8);    // issue of data
        }
        for (std::size_t w = 0; w + 24 <= body.size(); w += 24) {
            uint32_t v = 0;
            for (int b = 0; b < 24; ++b)
                v = (v << 1) | body[w + std::size_t(b)];
            frame.data.push_back(v);
        }
    }

    // The Z-count of the frame's first bit.
    frame.zcount = rtcmModifiedZCount(m_startUnix + double(m_bitsQueued) / double(m_station.baud), m_gpsUtc);
    const std::size_t first = m_words.size();
    m_frames.append(frame, m_words);

    std::vector<uint8_t> bits;
    rtcmWordsToBits(m_words.data() + first, m_words.size() - first, bits);
    m_msk.pushBits(bits);
    m_bitsQueued += bits.size();
}

void BeaconTransmitter::addTo(std::complex<float> *out, std::size_t n, float amplitude)
{
    // Frames are made ahead of the modulator, so that it never runs out of
    // bits (it would send idle bits): queued bits cover every bit these
    // samples touch.
    m_samples += n;
    const auto bitsTouched = uint64_t(std::ceil(double(m_samples) * m_bitsPerSample)) + 1;
    while (m_bitsQueued < bitsTouched)
        queueFrame();
    m_msk.modulateAdd(out, n, amplitude);
}

// ---- SimulatedSdrPlay ----

SimulatedSdrPlay::SimulatedSdrPlay(SimulatedSky sky) : m_sky(std::move(sky)) {}

SimulatedSdrPlay::~SimulatedSdrPlay() { close(); }

// A constant array with no destructor: a stream thread still running while the
// process exits (a caller that never stopped it) reads it safely to the end.
const std::array<int, 7> &SimulatedSdrPlay::lnaTable()
{
    static constexpr std::array<int, 7> table = {0, 6, 12, 18, 37, 42, 61};
    return table;
}

bool SimulatedSdrPlay::describe(std::string &info, std::string &name) const
{
    info = "simulated receiver: synthetic DGPS band, no hardware";
    name = kName;
    return true;
}

int64_t SimulatedSdrPlay::open()
{
    m_open = true;
    return kOk;
}

void SimulatedSdrPlay::close()
{
    stopStreaming();
    m_open = false;
}

int64_t SimulatedSdrPlay::lnaGainReductionDb() const { return lnaTable()[std::size_t(m_lnaState.load())]; }

int64_t SimulatedSdrPlay::reinit(int64_t mode, int64_t lnaState, int64_t gainReductionDb)
{
    if (lnaState < 0 || lnaState >= int64_t(lnaTable().size()) || gainReductionDb < kMinGainReductionDb
        || gainReductionDb > kMaxGainReductionDb)
        return kOutOfRange;
    m_mode = mode;
    m_agc = false;
    m_lnaState = lnaState;
    m_gRdB = gainReductionDb;
    return kOk;
}

int64_t SimulatedSdrPlay::setAgc(int64_t agc, int64_t setPointDbfs, int64_t lnaState)
{
    if (lnaState < 0 || lnaState >= int64_t(lnaTable().size())
        || (agc != 0 && (setPointDbfs < -72 || setPointDbfs > 0)))
        return kOutOfRange;
    m_lnaState = lnaState;
    m_agc = agc != 0;
    if (agc != 0) {
        m_setPoint = setPointDbfs;
        // The loop settles where the output sits at the set point.
        const double want =
            kNominalDbfs + double(kDefaultGainReductionDb) - double(lnaGainReductionDb()) - double(setPointDbfs);
        m_gRdB = std::clamp<int64_t>(std::llround(want), kMinGainReductionDb, kMaxGainReductionDb);
    }
    return kOk;
}

double SimulatedSdrPlay::outputDbfs() const
{
    return kNominalDbfs + double(kDefaultGainReductionDb - m_gRdB.load()) - double(lnaGainReductionDb());
}

int64_t SimulatedSdrPlay::startStreaming(double centreHz, double rateHz, bool halfKHz, Sink sink)
{
    if (!m_open)
        return kNotOpen;
    if (!std::isfinite(centreHz) || !std::isfinite(rateHz) || rateHz < 1000.0 || rateHz > 1e7 || centreHz <= 0)
        return kOutOfRange;
    Plan plan{centreHz, rateHz, {}, 0, std::move(sink)};
    if (m_sky.table)
        plan.stations = stationsOnAir(m_sky.table(), centreHz, rateHz, halfKHz);
    if (m_sky.gpsUtcOffsetS)
        plan.gpsUtcS = m_sky.gpsUtcOffsetS();
    std::lock_guard<std::mutex> lock(m_mutex);
    stopLocked();
    {
        std::lock_guard<std::mutex> stopLock(m_stopMutex);
        m_stop = false;
    }
    // Samples "captured" from the start of the current second, so every
    // second handed on begins on a whole UTC second.
    const int64_t startSecond = int64_t(std::floor(unixNow()));
    m_thread =
        std::thread([this, plan = std::move(plan), startSecond]() mutable { run(std::move(plan), startSecond); });
    return kOk;
}

void SimulatedSdrPlay::stopStreaming()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    stopLocked();
}

void SimulatedSdrPlay::stopLocked()
{
    if (!m_thread.joinable())
        return;
    {
        std::lock_guard<std::mutex> lock(m_stopMutex);
        m_stop = true;
    }
    m_wake.notify_all();
    m_thread.join();
}

bool SimulatedSdrPlay::streaming() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_thread.joinable();
}

void SimulatedSdrPlay::run(Plan plan, int64_t startSecond)
{
    std::vector<BeaconTransmitter> transmitters;
    const auto tuneAt = [&](int64_t second) {
        transmitters.clear();
        for (const SimulatedStation &s : plan.stations)
            transmitters.emplace_back(s, s.kHz * 1000.0 - plan.centreHz, plan.rateHz, double(second), plan.gpsUtcS);
    };
    tuneAt(startSecond);
    std::mt19937 rng(uint32_t(startSecond) ^ 0x5eed);
    // Noise for kEbN0Db100 at 100 baud with unit station amplitude:
    // Eb/N0 = A^2 Tb / (sigma^2 / Fs).
    const double sigma2 = plan.rateHz / (100.0 * std::pow(10.0, kEbN0Db100 / 10.0));
    std::normal_distribution<float> noise(0.0f, float(std::sqrt(sigma2 / 2.0)));
    const double totalPower = double(plan.stations.size()) + sigma2;

    std::vector<std::complex<float>> band;
    std::vector<int16_t> frames;
    int64_t k = 0; // seconds since startSecond
    for (;;) {
        const int64_t nowSecond = int64_t(std::floor(unixNow()));
        if (nowSecond - (startSecond + k) > kMaxLagSeconds) {
            k = nowSecond - startSecond - 1;
            tuneAt(startSecond + k);
        }
        const auto first = int64_t(std::floor(plan.rateHz * double(k)));
        const auto count = std::size_t(int64_t(std::floor(plan.rateHz * double(k + 1))) - first);
        band.assign(count, std::complex<float>(0.0f, 0.0f));
        for (auto &x : band)
            x = std::complex<float>(noise(rng), noise(rng));
        for (BeaconTransmitter &t : transmitters)
            t.addTo(band.data(), count, 1.0f);
        // The gains in force scale the whole band (per component RMS in full scale).
        const double rms = 32767.0 * std::pow(10.0, outputDbfs() / 20.0);
        const float scale = float(rms / std::sqrt(totalPower / 2.0));
        frames.resize(2 * count);
        for (std::size_t i = 0; i < count; ++i) {
            frames[2 * i] = int16_t(std::clamp(std::lround(band[i].real() * scale), -32768L, 32767L));
            frames[2 * i + 1] = int16_t(std::clamp(std::lround(band[i].imag() * scale), -32768L, 32767L));
        }

        // Hand the second on once it is over.
        const auto due = std::chrono::system_clock::time_point(std::chrono::seconds(startSecond + k + 1));
        {
            std::unique_lock<std::mutex> lock(m_stopMutex);
            if (m_wake.wait_until(lock, due, [this] { return m_stop; }))
                return;
        }
        if (plan.sink)
            plan.sink(frames.data(), int32_t(count), uint32_t(startSecond + k));
        ++k;
    }
}

std::unique_ptr<SdrPlayDevice> makeSdrPlayDevice(SimulatedSky sky)
{
    return std::make_unique<SimulatedSdrPlay>(std::move(sky));
}

} // namespace bc
