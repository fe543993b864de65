// RtcmFrameBuilder: RTCM SC-104 version 2 frames as a beacon sends them, the
// one frame builder of the project: the simulated SDRplay receiver's
// stations, the signal generator (tools/dgpsgen) and the demodulator's test
// source all assemble their frames here.  Built into the same static library
// as the MSK modulator (beaconcore_synth); no part of the C interface.
//
// A frame is two header words and up to 31 data words of 24 bits:
//   word 1: preamble 0x66 (8 bits), message type (6), station ID (10);
//   word 2: modified Z-count (13 bits, 0.6 s), sequence number (3), number
//           of data words (5), station health (3).
// Each word goes out as 30 bits with the parity of rtcm/rtcm_word.h (the
// library's decoder uses the same code; tests/rtcm works it by hand and
// dgpsgen's output is checked against gpsdecode): the data bits inverted
// when the previous word ended in D30* = 1, then six parity bits.  The
// builder carries what links one frame to the next, the last word sent (its
// D29*, D30*) and the sequence number, which counts frames modulo 8.
// Plain values; a builder is owned by one transmitter and is not
// thread-safe.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace bc {

// One frame before parity: the header fields a transmitter chooses and the
// data words.  The length comes from data; the sequence from the builder.
struct RtcmFrame {
    int type = 9;               // message type, 1..63 (6 bits)
    int stationId = 0;          // 0..1023 (10 bits)
    int zcount = 0;             // modified Z-count, 0..5999 (13 bits, 0.6 s units)
    int health = 0;             // 0..7 (3 bits)
    std::vector<uint32_t> data; // 24-bit data words (bit 23 sent first), at most 31

    int lengthWords() const { return static_cast<int>(data.size()); }
    int totalWords() const { return 2 + lengthWords(); }
};

// The two header words (24 data bits each) of a frame numbered `sequence`
// (0..7); each field is cut to its width.
uint32_t rtcmHeaderWord1(const RtcmFrame &frame);
uint32_t rtcmHeaderWord2(const RtcmFrame &frame, int sequence);

// Modified Z-count of the frame whose first bit goes out at unixTime (UTC
// seconds): seconds into the GPS hour of unixTime + gpsUtcOffsetS, in 0.6 s
// steps, cut toward zero; a time within 1 us below a step counts as on it
// (a Unix time as a double resolves about 0.2 us).  0..5999.
int rtcmModifiedZCount(double unixTime, int gpsUtcOffsetS);

class RtcmFrameBuilder {
public:
    // prevWord30: the word sent before the first one (bits 1 and 0 are its
    // D29* and D30*); firstSequence: the first frame's sequence number.
    explicit RtcmFrameBuilder(uint32_t prevWord30 = 0, int firstSequence = 0);

    // Appends the frame's 30-bit words (bit 29 sent first) to words30,
    // numbered with the next sequence number, and returns that number.
    int append(const RtcmFrame &frame, std::vector<uint32_t> &words30);
    // Appends one 30-bit word of 24 data bits outside any frame (lead-in or
    // fill between frames), chained like the words of a frame.
    void appendWord(uint32_t data24, std::vector<uint32_t> &words30);

    uint32_t lastWord() const { return m_prevWord; }
    int nextSequence() const { return m_sequence; }

private:
    uint32_t m_prevWord;
    int m_sequence;
};

// Appends the bits of 30-bit words, bit 29 of each word first, one bit (0 or
// 1) per byte.
void rtcmWordsToBits(const uint32_t *words30, std::size_t count, std::vector<uint8_t> &bits);
inline void rtcmWordsToBits(const std::vector<uint32_t> &words30, std::vector<uint8_t> &bits)
{
    rtcmWordsToBits(words30.data(), words30.size(), bits);
}

} // namespace bc
