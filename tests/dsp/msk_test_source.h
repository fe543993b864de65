// A small beacon transmitter for the demodulator's tests and benchmarks:
// RTCM SC-104 messages (types 9 and 6, back to back as a beacon sends them)
// by the project's one frame builder (synth/rtcm_frame.h),
// continuous-phase MSK (bit 1 = carrier + baud/4) by the project's one
// modulator (synth/msk_modulator.h), carrier offset and phase, sample-clock
// error, white Gaussian noise at an exact Eb/N0 (N0 = noise variance per
// complex sample / sample rate), and an optional neighbouring station.
// Ground truth of every message.
#pragma once

#include "synth/msk_modulator.h"
#include "synth/rtcm_frame.h"

#include <cmath>
#include <complex>
#include <cstdint>
#include <random>
#include <vector>

namespace bctest {

struct SourceConfig {
    double rate = 2000.0; // nominal complex samples per second
    int baud = 100;
    double seconds = 30.0;
    double offsetHz = 0.0; // carrier offset from the channel
    double phaseRad = 0.3;
    double clockPpm = 0.0;  // true rate = rate * (1 + ppm 1e-6)
    double bitPhase = 0.37; // fraction of a bit before the first bit edge
    bool invert = false;    // transmit every bit inverted
    bool noise = false;
    double ebn0Db = 100.0;
    double amplitude = 1.0;
    bool type9Only = false;
    int stationId = 523;
    double startUnix = 1700000000.0;
    uint64_t seed = 1;
    // Neighbour: another MSK station this far away (Hz), at this amplitude.
    double neighbourHz = 0.0;
    double neighbourAmplitude = 0.0;
};

struct SentMessage {
    double time = 0.0; // stream time of the first preamble bit's start
    int type = 0, stationId = 0, zcount = 0, length = 0;
};

struct Source {
    std::vector<std::complex<float>> samples;
    std::vector<SentMessage> messages;
};

// Bits (one per byte) of back-to-back messages; fills `sent` with the bit
// index of each message start.
inline std::vector<uint8_t> makeBits(const SourceConfig &c, int nbits, std::mt19937_64 &rng,
                                     std::vector<std::pair<int, SentMessage>> &sent)
{
    // Frames by the project's one frame builder, whose parity is the
    // decoder's own: a parity fault would show in tests/rtcm, which works the
    // parity by hand, and in dgpsgen's check against gpsdecode.
    bc::RtcmFrameBuilder builder;
    std::vector<uint32_t> words;
    // Lead-in: two arbitrary words.
    for (int i = 0; i < 2; ++i)
        builder.appendWord(static_cast<uint32_t>(rng()) & 0xFFFFFF, words);
    int n = 0;
    while (static_cast<int>(words.size()) * 30 < nbits) {
        SentMessage m;
        m.type = (c.type9Only || n % 3 != 2) ? 9 : 6;
        m.length = m.type == 9 ? 5 : 0;
        m.stationId = c.stationId;
        const int startBit = static_cast<int>(words.size()) * 30;
        m.zcount = bc::rtcmModifiedZCount(c.startUnix + (c.bitPhase + startBit) / c.baud, 18);
        bc::RtcmFrame frame;
        frame.type = m.type;
        frame.stationId = m.stationId;
        frame.zcount = m.zcount;
        for (int i = 0; i < m.length; ++i)
            frame.data.push_back(static_cast<uint32_t>(rng()) & 0xFFFFFF);
        builder.append(frame, words);
        sent.push_back({startBit, m});
        ++n;
    }
    std::vector<uint8_t> bits;
    bc::rtcmWordsToBits(words, bits);
    if (c.invert)
        for (auto &b : bits)
            b ^= 1;
    return bits;
}

// Adds an MSK signal of the bits to out (sample n at true time n / trueRate)
// through the project's one modulator.  The first bit begins bitPhase bits
// into the stream; the fraction of a bit before it carries a filler bit,
// started so that the carrier has `phase` plus its offset's turn at the
// first edge.
inline void addMsk(std::vector<std::complex<float>> &out, const std::vector<uint8_t> &bits, double trueRate, int baud,
                   double bitPhase, double offsetHz, double phase, double amp)
{
    const bool lead = bitPhase > 0.0;
    const uint8_t filler = 1;
    const double startPhase = lead ? phase - M_PI / 2 * bitPhase : phase;
    bc::MskModulator msk(trueRate, baud, offsetHz, startPhase, lead ? 1.0 - bitPhase : 0.0);
    if (lead)
        msk.pushBits(&filler, 1);
    msk.pushBits(bits);
    msk.modulateAdd(out.data(), out.size(), static_cast<float>(amp));
}

inline Source makeSource(const SourceConfig &c)
{
    std::mt19937_64 rng(c.seed);
    Source s;
    const double trueRate = c.rate * (1.0 + c.clockPpm * 1e-6);
    const std::size_t n = static_cast<std::size_t>(c.seconds * c.rate);
    s.samples.assign(n, {0, 0});
    const int nbits = static_cast<int>(c.seconds * c.baud) + 64;
    std::vector<std::pair<int, SentMessage>> sent;
    auto bits = makeBits(c, nbits, rng, sent);
    addMsk(s.samples, bits, trueRate, c.baud, c.bitPhase, c.offsetHz, c.phaseRad, c.amplitude);
    if (c.neighbourAmplitude > 0.0) {
        SourceConfig o = c;
        o.stationId = c.stationId ^ 0x155;
        std::vector<std::pair<int, SentMessage>> other;
        auto nb = makeBits(o, nbits, rng, other);
        addMsk(s.samples, nb, trueRate, c.baud, 0.71, c.offsetHz + c.neighbourHz, 1.1, c.neighbourAmplitude);
    }
    if (c.noise) {
        const double sigma2 = c.amplitude * c.amplitude * (trueRate / c.baud) / std::pow(10.0, c.ebn0Db / 10.0);
        std::normal_distribution<float> g(0.0f, static_cast<float>(std::sqrt(sigma2 / 2)));
        for (auto &x : s.samples)
            x += std::complex<float>(g(rng), g(rng));
    }
    // Messages wholly inside the stream; times in stream time (nominal rate).
    for (auto &p : sent) {
        SentMessage m = p.second;
        const double tTrue = (c.bitPhase + p.first) / c.baud; // true seconds
        const double endTrue = tTrue + (2 + m.length) * 30.0 / c.baud;
        if (endTrue * trueRate + 16 >= static_cast<double>(n))
            continue;
        m.time = c.startUnix + tTrue * trueRate / c.rate;
        s.messages.push_back(m);
    }
    return s;
}

// Pure complex white noise of unit variance per sample.
inline std::vector<std::complex<float>> makeNoise(std::size_t n, uint64_t seed)
{
    std::mt19937_64 rng(seed);
    std::normal_distribution<float> g(0.0f, static_cast<float>(std::sqrt(0.5)));
    std::vector<std::complex<float>> v(n);
    for (auto &x : v)
        x = {g(rng), g(rng)};
    return v;
}

} // namespace bctest
