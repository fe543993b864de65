/*
 * Turns the fed sample width into a SampleFormat and frame size, and converts interleaved I/Q
 * frames into complex float scaled to about ±1. 32-bit data carries no type, so word32Verdict
 * guesses float or integer from how many words look like plausible floats. RecordingFormat keeps
 * the first decisive verdict for the whole recording, and falls back to float while none exists.
 */
#include "pipeline/sample_convert.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace bc {

SampleFormat formatOfWidth(int bits)
{
    // Any width other than 16 or 24 is taken as 32-bit of unknown type.
    return bits == 16 ? SampleFormat::Int16 : bits == 24 ? SampleFormat::Int24 : SampleFormat::Word32Unknown;
}

std::size_t frameBytes(SampleFormat f)
{
    switch (f) {
    case SampleFormat::Int16: return 4;
    case SampleFormat::Int24: return 6;
    // Covers Int32, Float32 and Word32Unknown alike.
    default: return 8;
    }
}

void convertInt16(const unsigned char *in, std::size_t frames, std::complex<float> *out)
{
    constexpr float k = 1.0f / 32768.0f;
    for (std::size_t i = 0; i < frames; ++i) {
        int16_t s[2];
        // memcpy reads the pair without an alignment requirement, in native byte order.
        std::memcpy(s, in + 4 * i, 4);
        out[i] = {s[0] * k, s[1] * k};
    }
}

static inline int32_t read24(const unsigned char *p)
{
    // The three bytes are read low byte first.
    const uint32_t u = uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16);
    // 0xFFFFFF becomes 0xFFFFFF00, and the shift back gives -1.
    return int32_t(u << 8) >> 8; // sign-extend bit 23
}

void convertInt24(const unsigned char *in, std::size_t frames, std::complex<float> *out)
{
    constexpr float k = 1.0f / 8388608.0f;
    for (std::size_t i = 0; i < frames; ++i) {
        const unsigned char *p = in + 6 * i;
        out[i] = {float(read24(p)) * k, float(read24(p + 3)) * k};
    }
}

void convertInt32(const unsigned char *in, std::size_t frames, std::complex<float> *out)
{
    // Scaling is done in double so the full 32-bit value is divided before rounding to float.
    constexpr double k = 1.0 / 2147483648.0;
    for (std::size_t i = 0; i < frames; ++i) {
        int32_t s[2];
        std::memcpy(s, in + 8 * i, 8);
        out[i] = {float(s[0] * k), float(s[1] * k)};
    }
}

void convertFloat32(const unsigned char *in, std::size_t frames, std::complex<float> *out)
{
    for (std::size_t i = 0; i < frames; ++i) {
        float s[2];
        std::memcpy(s, in + 8 * i, 8);
        // A NaN or infinity would poison every filter downstream.
        out[i] = {std::isfinite(s[0]) ? s[0] : 0.0f, std::isfinite(s[1]) ? s[1] : 0.0f};
    }
}

SampleFormat word32Verdict(const unsigned char *in, std::size_t words)
{
    // At most 65536 words are examined.
    const std::size_t n = std::min<std::size_t>(words, 1 << 16);
    std::size_t nonZero = 0, plausible = 0;
    for (std::size_t i = 0; i < n; ++i) {
        uint32_t bits;
        std::memcpy(&bits, in + 4 * i, 4);
        // ±0 is skipped: it is the same bit pattern as integer zero, apart from the sign.
        if ((bits & 0x7fffffffu) == 0)
            continue;
        ++nonZero;
        float f;
        std::memcpy(&f, &bits, 4);
        const float a = std::fabs(f);
        if (std::isnormal(f) && a >= 1e-12f && a <= 1e4f)
            ++plausible;
    }
    // An all-zero block decides nothing, so RecordingFormat asks again on the next block.
    if (nonZero == 0)
        return SampleFormat::Word32Unknown;
    // At least 90% plausible makes it float: with 1000 non-zero words, 900 plausible gives Float32
    // and 899 gives Int32.
    return plausible * 10 >= nonZero * 9 ? SampleFormat::Float32 : SampleFormat::Int32;
}

void convertFrames(SampleFormat f, const unsigned char *in, std::size_t frames, std::complex<float> *out)
{
    switch (f) {
    case SampleFormat::Int16: convertInt16(in, frames, out); break;
    case SampleFormat::Int24: convertInt24(in, frames, out); break;
    case SampleFormat::Int32: convertInt32(in, frames, out); break;
    default: convertFloat32(in, frames, out); break;
    }
}

SampleFormat RecordingFormat::of(SampleFormat fed, const unsigned char *in, std::size_t frames)
{
    if (fed != SampleFormat::Word32Unknown)
        return fed;
    // Each frame holds two 32-bit words.
    if (m_word32 == SampleFormat::Word32Unknown)
        m_word32 = word32Verdict(in, frames * 2);
    return m_word32 == SampleFormat::Word32Unknown ? SampleFormat::Float32 : m_word32;
}

bool looksLikeFloat32(const unsigned char *in, std::size_t words)
{
    // An undecided verdict counts as float.
    return word32Verdict(in, words) != SampleFormat::Int32;
}

} // namespace bc
