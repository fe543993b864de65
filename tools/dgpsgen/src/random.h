// Small deterministic random sources for the generator (not cryptographic).
#ifndef DGPSGEN_RANDOM_H
#define DGPSGEN_RANDOM_H

#include <cmath>
#include <complex>
#include <cstdint>

#include "synth/msk_modulator.h"

namespace dgpsgen {

inline uint64_t splitmix64(uint64_t &s)
{
    uint64_t z = (s += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// xoshiro256** generator.
class Rng {
public:
    explicit Rng(uint64_t seed = 1, uint64_t stream = 0)
    {
        uint64_t s = seed * 0x9E3779B97F4A7C15ull ^ (stream + 0x632BE59BD9B4E019ull);
        for (auto &v : s_)
            v = splitmix64(s);
    }
    uint64_t next()
    {
        const uint64_t r = rotl(s_[1] * 5, 7) * 9;
        const uint64_t t = s_[1] << 17;
        s_[2] ^= s_[0];
        s_[3] ^= s_[1];
        s_[1] ^= s_[2];
        s_[0] ^= s_[3];
        s_[2] ^= t;
        s_[3] = rotl(s_[3], 45);
        return r;
    }
    // Uniform in [0, 1).
    double uniform() { return static_cast<double>(next() >> 11) * (1.0 / 9007199254740992.0); }
    int below(int n) { return static_cast<int>(uniform() * n); }
    double gaussian()
    {
        double u1 = (static_cast<double>(next() >> 11) + 0.5) * (1.0 / 9007199254740992.0);
        return std::sqrt(-2.0 * std::log(u1)) * std::cos(2.0 * M_PI * uniform());
    }
    // Complex Gaussian of unit total variance (I+Q) from one 64-bit draw:
    // 32 bits of radius, 13 bits of angle through the sine table.
    std::complex<float> complexGaussian(const std::complex<float> *table)
    {
        const uint64_t x = next();
        const float u = (static_cast<float>(static_cast<uint32_t>(x >> 32)) + 0.5f) * 2.3283064e-10f;
        const float r = std::sqrt(-std::log(u));
        return r * table[x & ((1u << bc::kMskTableBits) - 1)];
    }

private:
    static uint64_t rotl(uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }
    uint64_t s_[4];
};

} // namespace dgpsgen

#endif
