// Conversion of recorded I/Q frames into complex float samples (full scale
// about 1.0), and the one place that tells a fed block's sample format: the
// width the caller names, and for 32-bit words the test that tells float32
// frames from int32 frames.
//
// The functions are pure, any thread.  A RecordingFormat holds one verdict
// and belongs to one reader: the I/Q pipeline's feeder thread keeps one for
// the decoder, the engine one (under its lock) for the spectrum display.
#pragma once

#include <complex>
#include <cstddef>
#include <cstdint>

namespace bc {

enum class SampleFormat { Int16, Int24, Int32, Float32, Word32Unknown };

// The format a feed of `bits` bits per sample names: 16 and 24 say it all;
// anything else is 32-bit words, which only their values tell apart.
SampleFormat formatOfWidth(int bits);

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

// Any format but Word32Unknown: `frames` frames into out[0..frames).
void convertFrames(SampleFormat f, const unsigned char *in, std::size_t frames, std::complex<float> *out);

// The format of one recording's blocks.  32-bit words are judged on the first
// block that is not all zero and the verdict holds for the rest of the
// recording: a quiet stretch later on must not flip it.
class RecordingFormat {
public:
    // The format to read a block of `frames` frames at `in` with, fed as
    // `fed` (formatOfWidth of its width).  32-bit words read as float while
    // every word so far was zero: such words read the same either way.
    SampleFormat of(SampleFormat fed, const unsigned char *in, std::size_t frames);
    // A new recording: the next 32-bit block is judged afresh.
    void reset() { m_word32 = SampleFormat::Word32Unknown; }

private:
    SampleFormat m_word32 = SampleFormat::Word32Unknown;
};

} // namespace bc
