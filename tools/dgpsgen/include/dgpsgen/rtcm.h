// RTCM SC-104 version 2 encoder for synthetic DGPS beacon transmissions.
//
// Builds messages (header + data words), applies the 30-bit word parity with
// the D29*/D30* rule and turns them into the bit stream a beacon transmits.
// Plain value types and free functions: no threads, no global state; an
// RtcmWordEncoder carries only the last two parity bits between messages.
#ifndef DGPSGEN_RTCM_H
#define DGPSGEN_RTCM_H

#include <cstdint>
#include <string>
#include <vector>

namespace dgpsgen {

constexpr uint32_t kRtcmPreamble = 0x66; // 8 bits, first bits of every message

// One message before parity: header fields plus 24-bit data words.
struct RtcmMessage {
    int type = 9;               // 1..63 (6 bits)
    int stationId = 0;          // 0..1023 (10 bits)
    int zcount = 0;             // modified Z-count, 0..5999 (13 bits, 0.6 s units)
    int sequence = 0;           // 0..7 (3 bits)
    int health = 0;             // 0..7 (3 bits)
    std::vector<uint32_t> data; // data words, 24 bits each (bit 23 sent first); length = data.size() (<= 31)

    int lengthWords() const { return static_cast<int>(data.size()); }
    int totalWords() const { return 2 + lengthWords(); }
};

// Six parity bits D25..D30 of a 24-bit data word d1..d24 (d1 = bit 23),
// given the previous word's last two transmitted bits D29* and D30*.
uint32_t rtcmParity(uint32_t data24, int d29star, int d30star);

// The 30-bit word as transmitted (bit 29 first): data bits inverted when
// D30* is 1, followed by the parity bits.  prevWord30 is the previous
// transmitted word (its bits 1 and 0 are D29* and D30*).
uint32_t rtcmEncodeWord(uint32_t data24, uint32_t prevWord30);

// Inverse of rtcmEncodeWord for tests: returns true and the 24 data bits when
// the parity holds.
bool rtcmDecodeWord(uint32_t word30, uint32_t prevWord30, uint32_t *data24);

// Header words (24 data bits each) of a message.
uint32_t rtcmHeaderWord1(const RtcmMessage &m); // preamble, type, station ID
uint32_t rtcmHeaderWord2(const RtcmMessage &m); // Z-count, sequence, length, health

// Turns messages into transmitted 30-bit words, keeping D29*/D30* across calls
// so that consecutive messages form one continuous, valid stream.
class RtcmWordEncoder {
public:
    // prevWord30: the word "before" the first one (default: D29* = D30* = 0).
    explicit RtcmWordEncoder(uint32_t prevWord30 = 0) : prev_(prevWord30) {}
    std::vector<uint32_t> encode(const RtcmMessage &m);
    void encodeAppend(const RtcmMessage &m, std::vector<uint32_t> &words);
    uint32_t lastWord() const { return prev_; }

private:
    uint32_t prev_;
};

// Bits of transmitted words, 30 per word, bit 29 of each word first, no gaps;
// each output byte holds one bit (0 or 1).
void rtcmWordsToBits(const std::vector<uint32_t> &words30, std::vector<uint8_t> &bits);

// The RTCM SC-104 serial byte format ("6 of 8"): five bytes per word, each
// holding six transmitted bits in reversed order (first bit in bit 0) with
// 01 in the top two bits.
std::vector<uint8_t> rtcmPackSerial(const std::vector<uint32_t> &words30);

// Modified Z-count: seconds into the GPS hour of (unixTime + gpsUtcOffsetS),
// divided by 0.6 and cut toward zero (times within 1 us below a 0.6 s
// boundary count as on it); 0..5999.
int rtcmModifiedZCount(double unixTime, int gpsUtcOffsetS);

// ---- Message builders (header fields other than type/length left to caller) --

// Type 3: reference station ECEF position, metres (0.01 m resolution), 4 words.
RtcmMessage rtcmType3(double xM, double yM, double zM);
// Convenience: ECEF from WGS-84 latitude/longitude (degrees) and height (m).
void wgs84ToEcef(double latDeg, double lonDeg, double heightM, double *x, double *y, double *z);

// Type 6: null frame, no data words.
RtcmMessage rtcmType6();

// One beacon of a type 7 almanac (3 words per beacon).
struct BeaconAlmanacEntry {
    double latDeg = 0;    // resolution 0.002747 deg
    double lonDeg = 0;    // resolution 0.005493 deg
    int rangeKm = 300;    // 0..1023
    double freqKHz = 300; // 190..599.5 kHz, 0.1 kHz steps
    int health = 0;       // 0..3
    int stationId = 0;    // 0..1023
    int baud = 100;       // 25, 50, 100, 110, 150, 200, 250, 300
    int modulation = 0;   // 0 MSK, 1 FSK
    int sync = 0;         // 0 asynchronous, 1 synchronous
    int coding = 0;       // 0 no FEC
};
RtcmMessage rtcmType7(const std::vector<BeaconAlmanacEntry> &beacons);

// One satellite correction of a type 9 message (40 bits; 3 per 5 words).
struct SatCorrection {
    int prn = 1;       // 1..32 (32 sent as 0)
    int scale = 0;     // 0: PRC 0.02 m, RRC 0.002 m/s; 1: 0.32 m, 0.032 m/s
    int udre = 0;      // 0..3
    double prcM = 0;   // pseudorange correction, metres
    double rrcMps = 0; // range-rate correction, m/s
    int iod = 0;       // 0..255
};
// Type 9 with up to three satellites; fewer than three are padded with fill
// so that the message keeps whole words (1 satellite: 2 words, 2: 4, 3: 5).
RtcmMessage rtcmType9(const std::vector<SatCorrection> &sats);

// Type 16: special text, three 8-bit characters per word (at most 90
// characters; a short last word is padded with NUL).
RtcmMessage rtcmType16(const std::string &text);

} // namespace dgpsgen

#endif
