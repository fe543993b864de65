/*
 * Builds RTCM frames by packing the header fields into 24-bit data words and encoding each word
 * against the last two bits of the word before it. The builder stores that previous word in
 * m_prevWord, so frames and fill words appended in order form one continuous parity chain. The
 * sequence number wraps modulo 8.
 */
#include "synth/rtcm_frame.h"

#include "rtcm/rtcm_word.h"

#include <cmath>

namespace bc {
namespace {

// Keeps only the low bits of v; a negative value keeps its two's complement low bits, so -1 in 3
// bits gives 7.
uint32_t field(long long v, int bits)
{
    return static_cast<uint32_t>(static_cast<unsigned long long>(v) & ((1ull << bits) - 1));
}

} // namespace

uint32_t rtcmHeaderWord1(const RtcmFrame &frame)
{
    return (rtcm::kPreamble << 16) | (field(frame.type, 6) << 10) | field(frame.stationId, 10);
}

uint32_t rtcmHeaderWord2(const RtcmFrame &frame, int sequence)
{
    return (field(frame.zcount, 13) << 11) | (field(sequence, 3) << 8) | (field(frame.lengthWords(), 5) << 3)
           | field(frame.health, 3);
}

int rtcmModifiedZCount(double unixTime, int gpsUtcOffsetS)
{
    double s = std::fmod(unixTime + gpsUtcOffsetS, 3600.0);
    if (s < 0)
        s += 3600.0;
    // The guard keeps a time meant to be on a 0.6 s step (e.g. 1.8 s) from
    // falling into the previous count.
    const int z = static_cast<int>(std::floor((s + 1e-6) / 0.6));
    // A time just under the end of the hour can round up to 6000, which wraps to 0.
    return z >= 6000 ? z - 6000 : z;
}

RtcmFrameBuilder::RtcmFrameBuilder(uint32_t prevWord30, int firstSequence)
    : m_prevWord(prevWord30), m_sequence(firstSequence & 7)
{}

void RtcmFrameBuilder::appendWord(uint32_t data24, std::vector<uint32_t> &words30)
{
    // Bits 1 and 0 of the previous 30-bit word are its D29* and D30*.
    m_prevWord = rtcm::encodeWord(data24 & 0xFFFFFF, (m_prevWord >> 1) & 1u, m_prevWord & 1u);
    words30.push_back(m_prevWord);
}

int RtcmFrameBuilder::append(const RtcmFrame &frame, std::vector<uint32_t> &words30)
{
    // The number is read before the increment, so the value returned is this frame's own sequence.
    const int sequence = m_sequence;
    m_sequence = (m_sequence + 1) & 7;
    appendWord(rtcmHeaderWord1(frame), words30);
    appendWord(rtcmHeaderWord2(frame, sequence), words30);
    for (uint32_t d : frame.data)
        appendWord(d, words30);
    return sequence;
}

void rtcmWordsToBits(const uint32_t *words30, std::size_t count, std::vector<uint8_t> &bits)
{
    bits.reserve(bits.size() + count * 30);
    for (std::size_t k = 0; k < count; ++k)
        for (int i = 29; i >= 0; --i)
            bits.push_back(static_cast<uint8_t>((words30[k] >> i) & 1u));
}

} // namespace bc
