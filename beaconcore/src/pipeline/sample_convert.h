// Conversion of recorded I/Q frames into complex float samples (full scale
// about 1.0), and the test that tells float32 frames from int32 frames.
//
// Pure functions without state; called from the I/Q pipeline's feeder thread.
#pragma once

#include <complex>
#include <cstddef>
#include <cstdint>

namespace bc {

enum class SampleFormat { Int16, Int24, Int32, Float32, Word32Unknown };

// Bytes per I/Q frame (two samples) of a format; 8 for both 32-bit kinds.
std::size_t frameBytes(SampleFormat f);

// frames interleaved I,Q in native (little-endian) order into out[0..frames).
void convertInt16(const unsigned char *in, std::size_t frames, std::complex<float> *out); // / 32768
void convertInt24(const unsigned char *in, std::size_t frames, std::complex<float> *out); // packed, / 2^23
void convertInt32(const unsigned char *in, std::size_t frames, std::complex<float> *out); // / 2^31
void convertFloat32(const unsigned char *in, std::size_t frames, std::complex<float> *out);

// True when the 32-bit words look like IEEE float samples: finite, normal and
// of a plausible size.  Integer ADC samples read as floats are mostly
// denormals (small positive values), NaNs (small negative values) or of
// absurd size.  All-zero input counts as float.
bool looksLikeFloat32(const unsigned char *in, std::size_t words);
// Float32, Int32, or Word32Unknown when every word is zero (nothing to tell by:
// a recording that starts with silence is judged on its first sound).
SampleFormat word32Verdict(const unsigned char *in, std::size_t words);

} // namespace bc
