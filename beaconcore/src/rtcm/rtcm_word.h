// RTCM SC-104 version 2 words: the 30-bit word, its six parity bits and the
// D29*/D30* rule that chains each word to the one sent before it.
//
// Bit layout used throughout the decoder: a 30-bit word holds D1 (sent
// first) in bit 29 down to D30 in bit 0; a 24-bit data word holds d1 in
// bit 23.  Plain functions, no state; safe from any thread.
#pragma once

#include <cstdint>

namespace bc::rtcm {

constexpr uint32_t kPreamble = 0x66; // d1..d8 of every first header word
constexpr int kWordBits = 30;
constexpr int kMaxDataWords = 31; // the 5-bit length field

// Six parity bits D25..D30 (D25 in bit 5) of data bits d1..d24, given the
// last two bits D29*, D30* (0 or 1) of the previous word as received.
uint32_t parity(uint32_t data24, unsigned d29s, unsigned d30s);

// The word as transmitted: data inverted when D30* is 1, then the parity.
uint32_t encodeWord(uint32_t data24, unsigned d29s, unsigned d30s);

// True when the received 30-bit word passes parity; data24 receives d1..d24
// with the D30* inversion undone (may be null).
bool checkWord(uint32_t word30, unsigned d29s, unsigned d30s, uint32_t *data24);

// Header fields of the two header words (24-bit data, d1 in bit 23).
struct Header {
    int type = 0;      // 6 bits
    int stationId = 0; // 10 bits
    int zcount = 0;    // 13 bits, 0.6 s units
    int sequence = 0;  // 3 bits
    int length = 0;    // 5 bits: data words after the header
    int health = 0;    // 3 bits
};
inline bool hasPreamble(uint32_t data24) { return (data24 >> 16) == kPreamble; }
inline void decodeHeader1(uint32_t data24, Header &h)
{
    h.type = static_cast<int>((data24 >> 10) & 0x3F);
    h.stationId = static_cast<int>(data24 & 0x3FF);
}
inline void decodeHeader2(uint32_t data24, Header &h)
{
    h.zcount = static_cast<int>(data24 >> 11);
    h.sequence = static_cast<int>((data24 >> 8) & 7);
    h.length = static_cast<int>((data24 >> 3) & 31);
    h.health = static_cast<int>(data24 & 7);
}

} // namespace bc::rtcm
