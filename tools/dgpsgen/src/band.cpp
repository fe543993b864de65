/*
 * Synthesizes a band of DGPS beacons as complex baseband or real audio samples, and keeps a
 * ground-truth record of every RTCM message sent. setup() turns the BandConfig into per-station
 * state: amplitudes, modulator start positions, random schedules, satellite lists and fading
 * tones. It then scales everything to the requested output RMS. generate() and generateReal() work
 * in blocks of at most kBlock samples. For each block they write noise, then renderStations()
 * (which calls fillBits and makeMessage to queue frames into each station's MSK modulator and
 * append TruthMessage entries), then impulses. settle() marks entries complete once their last bit
 * lies inside the generated samples, and finish() decides all remaining entries.
 */
#include "dgpsgen/band.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <deque>
#include <sstream>

#include "random.h"

namespace dgpsgen {
namespace {

// Largest block handled per pass; generateReal's scratch buffer is sized to it, so a block must
// never exceed it.
constexpr size_t kBlock = 4096;

// One beacon: its bit stream, modulator, schedule state and fading.
struct Station {
    StationConfig cfg;
    int index = 0;
    bool active = true;    // inside the passband (real mode drops the rest)
    double rate = 0;       // true sample rate
    double spb = 0;        // samples per bit
    // Negative when the stream began before the recording; e.g. -0.5 s at 2 MHz gives -1e6.
    double s0 = 0;         // sample position of bit 0 of the stream
    double basebandHz = 0; // carrier in the baseband
    double amplitude = 0;  // A (after output scaling)
    std::unique_ptr<bc::MskModulator> mod;
    uint64_t modStartSample = 0; // first sample the modulator produces
    uint64_t queuedEndBit = 0;   // bit index after the last bit made
    uint64_t skipBits = 0;       // bits of the stream before sample 0
    bc::RtcmFrameBuilder frames; // the chain of words and the sequence number
    Rng rng;
    int groupIndex = 0; // next type 9 message of the group (type9Only)
    int satCursor = 0;  // next satellite of the type 9 group, 0 = between groups
    // Type 6 frames still to send after a finished type 9 group.
    int nullsLeft = 0;
    // Unix times each periodic type was last sent; makeMessage's due() compares the message start
    // time against these plus the period.
    double last3 = 0, last7 = 0, last16 = 0;
    // Corrections for this station's satellites; makeMessage drifts their PRC each time they are
    // sent.
    std::vector<SatCorrection> sats;
    // Fading: sum of sinusoids.
    std::vector<double> fadeFreq, fadePhase;
};

// Unix time of a sample position, using the true clock rate so that a ppm error stretches message
// times.
double gpsNow(const BandConfig &c, double rate, double sample) { return c.startUnix + sample / rate; }

} // namespace

struct BandSynthesizer::Impl {
    BandConfig cfg;
    double rate = 0; // true sample rate
    std::vector<Station> stations;
    std::vector<TruthMessage> truth;
    // Parallel to truth: the sample just after each message's last bit, used by settle().
    std::vector<double> truthEnd; // end sample of each message
    size_t firstOpen = 0;         // truth entries before this are settled
    // Samples produced over all calls; the renderers treat it as the first sample of the current
    // block, so it is advanced only after a block is rendered.
    uint64_t generated = 0;
    double sigma2 = 0;    // noise variance after scaling
    double refNoise2 = 0; // impulse reference power
    Rng noiseRng;
    Rng impulseRng;
    struct Impulse {
        double start, tau, peak; // samples, samples, amplitude
        double end;
    };
    std::deque<Impulse> impulses;
    // Sample position of the next impulse start; INFINITY when impulses are off, which keeps
    // renderImpulses' creation loop from running.
    double nextImpulse = 0;
    std::vector<std::complex<float>> scratch;

    // The noise and impulse generators get their own second arguments (1 and 2); setup uses 3 and
    // stations use 100+i.
    explicit Impl(const BandConfig &c) : cfg(c), noiseRng(c.seed, 1), impulseRng(c.seed, 2) {}

    void setup();
    void makeMessage(Station &s);
    void fillBits(Station &s, uint64_t untilSample);
    void settle(bool final);
    void renderStations(std::complex<float> *out, size_t n);
    void renderImpulses(std::complex<float> *out, size_t n);
};

void BandSynthesizer::Impl::setup()
{
    // Timing uses the true rate, e.g. 2e6 with clockPpm 10 gives 2000020, while carrier placement
    // and the passband tests use the nominal sampleRate.
    rate = cfg.sampleRate * (1.0 + cfg.clockPpm * 1e-6);
    const double refSigma2 = 1.0;
    double signalPower = 0;
    Rng setupRng(cfg.seed, 3);
    for (size_t i = 0; i < cfg.stations.size(); ++i) {
        Station s;
        s.cfg = cfg.stations[i];
        s.index = static_cast<int>(i);
        s.rate = rate;
        // Fractional samples per bit, e.g. 2000020 / 100 baud = 20000.2.
        s.spb = rate / s.cfg.baud;
        // Carrier relative to the centre, e.g. channel 304 kHz with centreHz 304250 gives -250 Hz.
        s.basebandHz = s.cfg.channelKHz * 1000.0 + s.cfg.offsetHz - cfg.centreHz;
        s.rng = Rng(cfg.seed, 100 + i);
        const double ebn0 = std::pow(10.0, s.cfg.ebn0Db / 10.0);
        if (cfg.realOutput) {
            // Real (USB audio) output keeps only stations between 0 Hz and Nyquist; a carrier
            // below the tuned frequency is dropped.
            s.active = s.basebandHz > 0 && s.basebandHz < cfg.sampleRate / 2;
            // S = Eb/N0 * baud * N0, N0 = 2 sigma_r^2 / Fs, A^2 = 2 S.
            s.amplitude = std::sqrt(2.0 * ebn0 * s.cfg.baud * 2.0 * refSigma2 / rate);
            if (s.active)
                signalPower += s.amplitude * s.amplitude / 2.0;
        } else {
            s.active = std::fabs(s.basebandHz) < cfg.sampleRate / 2;
            // Complex: A^2 = Eb/N0 * baud * sigma^2 / rate with unit reference noise, e.g. 10 dB,
            // 100 baud, 2 MHz gives A^2 = 5e-4, A = 0.0224.
            s.amplitude = std::sqrt(ebn0 * s.cfg.baud * refSigma2 / rate);
            if (s.active)
                signalPower += s.amplitude * s.amplitude;
        }
        // Stream start: by default within one long message before sample 0.
        double first = s.cfg.firstMessageAtS;
        // NaN means unset: the stream starts at a random time up to one 7-word (210-bit) message
        // before sample 0, e.g. up to 2.1 s at 100 baud.
        if (std::isnan(first))
            first = -setupRng.uniform() * 7.0 * 30.0 / s.cfg.baud;
        s.s0 = first * rate;
        // The stream began earlier: the modulator starts at sample 0 after skipBits whole bits,
        // and receives the leftover bit fraction. E.g. s0 = -50001 with spb 20000 gives 2.50005
        // bits, so 2 are skipped and 0.50005 is passed on.
        if (s.s0 < 0) {
            double bits = -s.s0 / s.spb;
            s.skipBits = static_cast<uint64_t>(std::floor(bits));
            s.modStartSample = 0;
            s.mod = std::make_unique<bc::MskModulator>(rate, s.cfg.baud, s.basebandHz, setupRng.uniform() * 2 * M_PI,
                                                       bits - std::floor(bits));
        } else {
            // The stream starts later: the modulator starts at the first whole sample at or after
            // s0, and receives the gap to s0 in bits.
            s.modStartSample = static_cast<uint64_t>(std::ceil(s.s0));
            double bits = (static_cast<double>(s.modStartSample) - s.s0) / s.spb;
            s.mod =
                std::make_unique<bc::MskModulator>(rate, s.cfg.baud, s.basebandHz, setupRng.uniform() * 2 * M_PI, bits);
        }
        // Schedule: each periodic type was last sent at a random earlier time.
        const double t0 = cfg.startUnix + first;
        // Each last time lies within one period before t0, so the first of each periodic type
        // falls at a random point within its first period.
        s.last3 = t0 - s.rng.uniform() * s.cfg.schedule.type3PeriodS;
        s.last7 = t0 - s.rng.uniform() * s.cfg.schedule.type7PeriodS;
        s.last16 = t0 - s.rng.uniform() * s.cfg.schedule.type16PeriodS;
        int nsat = std::max(1, std::min(32, s.cfg.schedule.satellites));
        if (s.cfg.schedule.type9Only)
            nsat = std::max(nsat, 3);
        std::vector<int> prns(32);
        for (int k = 0; k < 32; ++k)
            prns[k] = k + 1;
        // Partial Fisher-Yates shuffle: the first nsat entries become distinct random PRNs.
        for (int k = 0; k < nsat; ++k)
            std::swap(prns[k], prns[k + s.rng.below(32 - k)]);
        for (int k = 0; k < nsat; ++k) {
            SatCorrection c;
            c.prn = prns[k];
            // UDRE 0 or 1, PRC within ±20 m, RRC within ±0.1 m/s, IOD 0..255.
            c.udre = s.rng.below(2);
            c.prcM = (s.rng.uniform() - 0.5) * 40.0;
            c.rrcMps = (s.rng.uniform() - 0.5) * 0.2;
            c.iod = s.rng.below(256);
            s.sats.push_back(c);
        }
        if (cfg.fading) {
            // Sum of 16 equal-weight complex tones with Doppler fadingHz*cos(alpha), where the
            // angles are spread around the circle with jitter. This gives a Rayleigh-like gain
            // whose mean power renderStations normalises to one.
            for (int m = 0; m < 16; ++m) {
                double alpha = 2 * M_PI * (m + s.rng.uniform()) / 16.0;
                s.fadeFreq.push_back(cfg.fadingHz * std::cos(alpha));
                s.fadePhase.push_back(2 * M_PI * s.rng.uniform());
            }
        }
        stations.push_back(std::move(s));
    }
    // Scales the total power so each output component has RMS outputRms: a complex target is
    // 2*rms^2, a real one rms^2. E.g. -20 dBFS with noise only gives scale sqrt(0.02) = 0.141 and
    // sigma2 = 0.02. With no power at all the scale stays 1.
    double noisePower = cfg.noise ? refSigma2 : 0.0;
    double total = noisePower + signalPower;
    double target = cfg.realOutput ? cfg.outputRms * cfg.outputRms : 2.0 * cfg.outputRms * cfg.outputRms;
    double scale = total > 0 ? std::sqrt(target / total) : 1.0;
    for (Station &s : stations)
        s.amplitude *= scale;
    sigma2 = cfg.noise ? refSigma2 * scale * scale : 0.0;
    // Scaled reference power even with noise off, so impulse levels do not depend on --no-noise.
    refNoise2 = refSigma2 * scale * scale;
    if (cfg.impulsive && cfg.impulsesPerS > 0)
        nextImpulse = -std::log(1.0 - impulseRng.uniform()) / cfg.impulsesPerS * rate;
    else
        nextImpulse = INFINITY;
}

// Chooses the next frame by priority. In type9Only mode it sends a three-satellite group.
// Otherwise, between groups with no nulls pending, it sends types 3, 7 or 16 when due, then any
// pending nulls, then the next type 9 chunk. It then stamps the header, chains the words, queues
// the bits and records the truth.
void BandSynthesizer::Impl::makeMessage(Station &s)
{
    const ScheduleConfig &sc = s.cfg.schedule;
    const uint64_t startBit = s.queuedEndBit;
    // A message starts right after the previous queued bit, so consecutive frames abut with no
    // gap; the position can be negative.
    const double startSample = s.s0 + static_cast<double>(startBit) * s.spb;
    const double t = gpsNow(cfg, rate, startSample);
    bc::RtcmFrame m;
    int nsat = static_cast<int>(s.sats.size());
    // Number of three-satellite groups, ceil(nsat/3).
    int groupSize = (nsat + 2) / 3;
    // A period of zero or less disables that message type.
    auto due = [&](double period, double last) { return period > 0 && t - last >= period; };
    if (sc.type9Only) {
        std::vector<SatCorrection> three;
        for (int k = 0; k < 3; ++k)
            three.push_back(s.sats[(s.groupIndex * 3 + k) % nsat]);
        s.groupIndex = (s.groupIndex + 1) % std::max(1, groupSize);
        m = rtcmType9(three);
    } else if (s.satCursor == 0 && s.nullsLeft == 0 && due(sc.type3PeriodS, s.last3)) {
        double x, y, z;
        wgs84ToEcef(s.cfg.latDeg, s.cfg.lonDeg, 30.0, &x, &y, &z);
        m = rtcmType3(x, y, z);
        s.last3 = t;
    } else if (s.satCursor == 0 && s.nullsLeft == 0 && due(sc.type7PeriodS, s.last7)) {
        std::vector<BeaconAlmanacEntry> alm;
        for (int k = 0; k < std::max(1, sc.almanacBeacons); ++k) {
            BeaconAlmanacEntry b;
            b.latDeg = s.cfg.latDeg + k * 1.5;
            b.lonDeg = s.cfg.lonDeg + k * 2.0;
            // Extra almanac entries are invented neighbours, e.g. stationId 5, k=1: (35+13)%83 =
            // 48 gives 307.5 kHz and id 22.
            b.freqKHz = k == 0 ? s.cfg.channelKHz : 283.5 + 0.5 * ((s.cfg.stationId * 7 + k * 13) % 83);
            b.stationId = k == 0 ? s.cfg.stationId : (s.cfg.stationId + 17 * k) % 1024;
            b.baud = k == 0 ? s.cfg.baud : 100;
            b.rangeKm = 250;
            alm.push_back(b);
        }
        m = rtcmType7(alm);
        s.last7 = t;
    } else if (s.satCursor == 0 && s.nullsLeft == 0 && due(sc.type16PeriodS, s.last16)) {
        m = rtcmType16(sc.text);
        s.last16 = t;
    } else if (s.nullsLeft > 0) {
        m = rtcmType6();
        --s.nullsLeft;
    } else {
        std::vector<SatCorrection> part;
        // One to three satellites, never past the end, e.g. nsat 5 with cursor 4 takes 1.
        const int take = std::min(nsat - s.satCursor, 1 + s.rng.below(3));
        for (int k = s.satCursor; k < s.satCursor + take; ++k) {
            // Corrections drift slowly between groups.
            s.sats[k].prcM += s.sats[k].rrcMps * 5.0;
            if (std::fabs(s.sats[k].prcM) > 60)
                s.sats[k].rrcMps = -s.sats[k].rrcMps;
            part.push_back(s.sats[k]);
        }
        m = rtcmType9(part);
        s.satCursor += take;
        if (s.satCursor >= nsat) {
            s.satCursor = 0;
            const int lo = std::max(0, sc.nullsMin), hi = std::max(lo, sc.nullsMax);
            // The null count is drawn from [lo, hi], with hi raised to lo, e.g. nullsMin 2,
            // nullsMax 1 gives exactly 2.
            s.nullsLeft = lo + s.rng.below(hi - lo + 1);
        }
    }
    // Header fields are masked to their widths: 10-bit station id and 3-bit health.
    m.stationId = s.cfg.stationId & 1023;
    m.health = s.cfg.health & 7;
    m.zcount = bc::rtcmModifiedZCount(t, cfg.gpsUtcOffsetS);

    TruthMessage tm;
    tm.station = s.index;
    tm.channelKHz = s.cfg.channelKHz;
    tm.baud = s.cfg.baud;
    tm.stationId = m.stationId;
    tm.startUnix = t;
    tm.startSample = startSample;
    tm.type = m.type;
    tm.zcount = m.zcount;
    tm.length = m.lengthWords();
    // Fills tm.words and returns the sequence number; the builder carries the chain between
    // frames, so calls must follow transmission order.
    tm.sequence = s.frames.append(m, tm.words);

    std::vector<uint8_t> bits;
    bc::rtcmWordsToBits(tm.words, bits);
    const uint64_t nbits = bits.size();
    // Bits that lie before sample 0 are not transmitted into the stream.
    size_t skip = 0;
    // Bits before sample 0 are not pushed, but queuedEndBit still advances by the full length so
    // later frames stay aligned; the frame stays in truth with a negative start.
    if (startBit < s.skipBits)
        skip = static_cast<size_t>(std::min<uint64_t>(nbits, s.skipBits - startBit));
    s.mod->pushBits(bits.data() + skip, bits.size() - skip);
    s.queuedEndBit += nbits;
    truth.push_back(std::move(tm));
    // E.g. startSample 1000 with 150 bits at spb 20000 ends at 3001000.
    truthEnd.push_back(startSample + static_cast<double>(nbits) * s.spb);
}

void BandSynthesizer::Impl::fillBits(Station &s, uint64_t untilSample)
{
    // Keep the queue at least one bit beyond the block so it never runs dry.
    while (s.s0 + static_cast<double>(s.queuedEndBit) * s.spb < static_cast<double>(untilSample) + s.spb)
        makeMessage(s);
}

// An entry is ended when its last bit lies before generated, and it is complete only if it also
// started at or after sample 0. With final set, every unended entry is marked incomplete.
// firstOpen remembers the earliest still-open entry so later calls skip the settled prefix.
void BandSynthesizer::Impl::settle(bool final)
{
    // Messages are appended roughly in time order per station; scan the open tail.
    size_t i = firstOpen;
    bool allSettled = true;
    for (; i < truth.size(); ++i) {
        TruthMessage &m = truth[i];
        bool ended = truthEnd[i] <= static_cast<double>(generated);
        if (ended || final) {
            m.complete = ended && m.startSample >= 0;
        } else {
            m.complete = false;
            if (allSettled)
                firstOpen = i;
            allSettled = false;
        }
    }
    if (allSettled)
        firstOpen = truth.size();
}

// Adds every active station over the block [generated, generated+n); a station whose modulator
// starts later only fills the part from modStartSample on.
void BandSynthesizer::Impl::renderStations(std::complex<float> *out, size_t n)
{
    const uint64_t a = generated, b = generated + n;
    for (Station &s : stations) {
        if (!s.active || s.amplitude <= 0)
            continue;
        if (b <= s.modStartSample)
            continue;
        uint64_t from = std::max(a, s.modStartSample);
        // Bits must be queued before modulating so the modulator never runs out within the block.
        fillBits(s, b);
        size_t off = static_cast<size_t>(from - a);
        size_t len = static_cast<size_t>(b - from);
        if (!cfg.fading) {
            s.mod->modulateAdd(out + off, len, static_cast<float>(s.amplitude));
            continue;
        }
        // Fading gain held over sub-blocks of 10 ms: the slowest bit lasts 10 ms
        // and the fading is far slower still.
        const size_t sub = std::max<size_t>(1, static_cast<size_t>(rate / 100.0));
        size_t k = 0;
        while (k < len) {
            size_t m = std::min(sub, len - k);
            double t = (static_cast<double>(from + k) + m / 2.0) / rate;
            double re = 0, im = 0;
            for (size_t j = 0; j < s.fadeFreq.size(); ++j) {
                double ph = 2 * M_PI * s.fadeFreq[j] * t + s.fadePhase[j];
                re += std::cos(ph);
                im += std::sin(ph);
            }
            // Dividing by sqrt(16) makes the mean gain power equal amplitude^2, matching the
            // unfaded level.
            double g = s.amplitude / std::sqrt(static_cast<double>(s.fadeFreq.size()));
            s.mod->modulateAdd(out + off + k, m,
                               std::complex<float>(static_cast<float>(g * re), static_cast<float>(g * im)));
            k += m;
        }
    }
}

// Creates every impulse that starts before the block end, then adds exponentially decaying complex
// Gaussian bursts to the samples they overlap.
void BandSynthesizer::Impl::renderImpulses(std::complex<float> *out, size_t n)
{
    const double a = static_cast<double>(generated), b = a + static_cast<double>(n);
    while (nextImpulse < b) {
        Impulse im;
        im.start = nextImpulse;
        // Decay constant 50 to 550 µs, e.g. 0.3 ms at 2 MHz gives tau = 600 samples.
        im.tau = (0.05e-3 + impulseRng.uniform() * 0.5e-3) * rate; // 50..550 us decay
        // After 6 tau the envelope is down to e^-6, about 0.25 % of the peak.
        im.end = im.start + 6.0 * im.tau;
        // Peak power is the reference noise power raised by impulseDb, times a random factor
        // between 0.3 and 1.3.
        im.peak = std::sqrt(refNoise2 * std::pow(10.0, cfg.impulseDb / 10.0) * (0.3 + impulseRng.uniform()));
        impulses.push_back(im);
        nextImpulse += -std::log(1.0 - impulseRng.uniform()) / cfg.impulsesPerS * rate;
    }
    const std::complex<float> *tab = bc::mskSineTable();
    for (const Impulse &im : impulses) {
        if (im.start >= b || im.end <= a)
            continue;
        size_t k0 = im.start > a ? static_cast<size_t>(std::ceil(im.start - a)) : 0;
        size_t k1 = std::min(n, static_cast<size_t>(std::ceil(im.end - a)));
        const float decay = static_cast<float>(std::exp(-1.0 / im.tau));
        // The envelope starts at its value for the first sample inside this block, so a burst
        // continues smoothly across block edges.
        float env = static_cast<float>(im.peak * std::exp(-(a + k0 - im.start) / im.tau));
        for (size_t k = k0; k < k1; ++k) {
            out[k] += env * impulseRng.complexGaussian(tab);
            env *= decay;
        }
    }
    // Only ended impulses at the front are removed; the deque is in start order, so a shorter
    // later one waits and is skipped by the overlap test.
    while (!impulses.empty() && impulses.front().end <= b)
        impulses.pop_front();
}

BandSynthesizer::BandSynthesizer(const BandConfig &cfg) : d_(std::make_unique<Impl>(cfg)) { d_->setup(); }
BandSynthesizer::~BandSynthesizer() = default;

void BandSynthesizer::generate(std::complex<float> *out, size_t n)
{
    const std::complex<float> *tab = bc::mskSineTable();
    while (n > 0) {
        size_t m = std::min(n, kBlock);
        // Noise overwrites the block first, and stations and impulses are then added on top.
        if (d_->cfg.noise && d_->sigma2 > 0) {
            const float sd = static_cast<float>(std::sqrt(d_->sigma2));
            for (size_t k = 0; k < m; ++k)
                out[k] = sd * d_->noiseRng.complexGaussian(tab);
        } else {
            std::fill(out, out + m, std::complex<float>(0, 0));
        }
        d_->renderStations(out, m);
        if (d_->cfg.impulsive)
            d_->renderImpulses(out, m);
        d_->generated += m;
        out += m;
        n -= m;
    }
    // Truth is settled once per call, after all blocks of this call.
    d_->settle(false);
}

// Stations and impulses are rendered complex and their real part is taken; noise is added
// afterwards as real samples.
void BandSynthesizer::generateReal(float *out, size_t n)
{
    std::vector<std::complex<float>> &tmp = d_->scratch;
    tmp.resize(kBlock);
    const float sd = static_cast<float>(std::sqrt(d_->sigma2));
    while (n > 0) {
        size_t m = std::min(n, kBlock);
        std::fill(tmp.begin(), tmp.begin() + m, std::complex<float>(0, 0));
        d_->renderStations(tmp.data(), m);
        if (d_->cfg.impulsive)
            d_->renderImpulses(tmp.data(), m);
        for (size_t k = 0; k < m; ++k)
            out[k] = tmp[k].real();
        if (d_->cfg.noise && sd > 0) {
            // Two real Gaussians per draw pair: I and Q of a unit complex sample
            // have variance 1/2 each.
            const std::complex<float> *tab = bc::mskSineTable();
            // Each complex draw yields two real samples, scaled by sqrt 2 so each has variance
            // sigma2; an odd block end uses only the real part of the last draw.
            const float s2 = sd * static_cast<float>(M_SQRT2);
            for (size_t k = 0; k < m; k += 2) {
                std::complex<float> g = d_->noiseRng.complexGaussian(tab);
                out[k] += s2 * g.real();
                if (k + 1 < m)
                    out[k + 1] += s2 * g.imag();
            }
        }
        d_->generated += m;
        out += m;
        n -= m;
    }
    d_->settle(false);
}

uint64_t BandSynthesizer::samplesGenerated() const { return d_->generated; }
const std::vector<TruthMessage> &BandSynthesizer::truth() const { return d_->truth; }
void BandSynthesizer::finish() { d_->settle(true); }
double BandSynthesizer::noiseVariance() const { return d_->sigma2; }
double BandSynthesizer::stationAmplitude(int i) const
{
    // Returns 0 for an index outside the station list.
    return i >= 0 && i < static_cast<int>(d_->stations.size()) ? d_->stations[i].amplitude : 0.0;
}
const BandConfig &BandSynthesizer::config() const { return d_->cfg; }

// A fixed second argument (7) means the same seed adds the same noise, independent of any
// synthesizer.
void addComplexNoise(std::complex<float> *x, size_t n, double sigma2, uint64_t seed)
{
    Rng rng(seed, 7);
    const std::complex<float> *tab = bc::mskSineTable();
    const float sd = static_cast<float>(std::sqrt(sigma2));
    for (size_t k = 0; k < n; ++k)
        x[k] += sd * rng.complexGaussian(tab);
}

// Inverse of the complex amplitude formula, e.g. A = 1, 2 MHz, 100 baud, 10 dB gives 2e6 / 1000 =
// 2000.
double noiseVarianceFor(double amplitude, double baud, double sampleRate, double ebn0Db)
{
    // Eb/N0 = A^2 Fs / (baud sigma^2)
    return amplitude * amplitude * sampleRate / (baud * std::pow(10.0, ebn0Db / 10.0));
}

namespace {
// Fixed-point text with a point whatever the locale of the process that
// links the generator (the tests run it inside Qt applications).
std::string num(double v, int prec = 6)
{
    // 400 characters hold any double in fixed notation at the precisions used here.
    char b[400];
    const auto r = std::to_chars(b, b + sizeof b, v, std::chars_format::fixed, prec);
    return std::string(b, r.ptr);
}
} // namespace

// Builds the JSON by hand; only numbers and booleans are written, so nothing needs escaping. Word
// contents are not included.
std::string truthToJson(const BandConfig &cfg, const std::vector<TruthMessage> &messages)
{
    std::ostringstream o;
    o << "{\n  \"sampleRate\": " << num(cfg.sampleRate, 3) << ",\n  \"centreHz\": " << num(cfg.centreHz, 3)
      << ",\n  \"startUnix\": " << num(cfg.startUnix, 6) << ",\n  \"gpsUtcOffset\": " << cfg.gpsUtcOffsetS
      << ",\n  \"clockPpm\": " << num(cfg.clockPpm, 3) << ",\n  \"seed\": " << cfg.seed
      << ",\n  \"noise\": " << (cfg.noise ? "true" : "false") << ",\n  \"stations\": [";
    for (size_t i = 0; i < cfg.stations.size(); ++i) {
        const StationConfig &s = cfg.stations[i];
        o << (i ? "," : "") << "\n    {\"index\": " << i << ", \"channelKHz\": " << num(s.channelKHz, 3)
          << ", \"baud\": " << s.baud << ", \"stationId\": " << s.stationId << ", \"ebn0\": " << num(s.ebn0Db, 2)
          << ", \"offsetHz\": " << num(s.offsetHz, 3) << "}";
    }
    o << "\n  ],\n  \"messages\": [";
    for (size_t i = 0; i < messages.size(); ++i) {
        const TruthMessage &m = messages[i];
        o << (i ? "," : "") << "\n    {\"station\": " << m.station << ", \"channelKHz\": " << num(m.channelKHz, 3)
          << ", \"baud\": " << m.baud << ", \"stationId\": " << m.stationId << ", \"start\": " << num(m.startUnix, 6)
          << ", \"sample\": " << num(m.startSample, 3) << ", \"type\": " << m.type << ", \"zcount\": " << m.zcount
          << ", \"sequence\": " << m.sequence << ", \"length\": " << m.length
          << ", \"complete\": " << (m.complete ? "true" : "false") << "}";
    }
    o << "\n  ]\n}\n";
    return o.str();
}

} // namespace dgpsgen
