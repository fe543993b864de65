// Phase-to-phasor lookup for the demodulators' oscillators: phase in
// cycles * 2^32 (wraps naturally), 4096 entries, error below 8e-4 rad.
// The table is built once on first use (thread-safe static init) and only
// read afterwards.
#pragma once

#include <complex>
#include <cstdint>

namespace bc::dsp {

constexpr int kSinCosBits = 12;

const std::complex<float> *sinCosTable();

// e^{j 2 pi phase / 2^32}
inline std::complex<float> phasor(const std::complex<float> *table, uint32_t phase)
{
    return table[(phase + (1u << (31 - kSinCosBits))) >> (32 - kSinCosBits) & ((1u << kSinCosBits) - 1)];
}

// Radians / cycles to the 2^32 phase scale (two's complement for negatives).
inline uint32_t cyclesToPhase(double cycles)
{
    double f = cycles - static_cast<double>(static_cast<int64_t>(cycles));
    return static_cast<uint32_t>(static_cast<int64_t>(f * 4294967296.0));
}

} // namespace bc::dsp
