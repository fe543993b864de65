// RTCM SC-104 version 2 message contents for synthetic DGPS beacon
// transmissions: the data words of the message types a beacon sends, and the
// serial byte format of gpsdecode.  The frame around them (header words,
// Z-count, sequence, parity) and its bits come from the project's one frame
// builder, synth/rtcm_frame.h.  Plain value types and free functions: no
// threads, no global state.
#ifndef DGPSGEN_RTCM_H
#define DGPSGEN_RTCM_H

#include "synth/rtcm_frame.h"

#include <cstdint>
#include <string>
#include <vector>

namespace dgpsgen {

// The RTCM SC-104 serial byte format ("6 of 8"): five bytes per word, each
// holding six transmitted bits in reversed order (first bit in bit 0) with
// 01 in the top two bits.
std::vector<uint8_t> rtcmPackSerial(const std::vector<uint32_t> &words30);

// ---- Message builders (header fields other than type/length left to caller) --

// Type 3: reference station ECEF position, metres (0.01 m resolution), 4 words.
bc::RtcmFrame rtcmType3(double xM, double yM, double zM);
// Convenience: ECEF from WGS-84 latitude/longitude (degrees) and height (m).
void wgs84ToEcef(double latDeg, double lonDeg, double heightM, double *x, double *y, double *z);

// Type 6: null frame, no data words.
bc::RtcmFrame rtcmType6();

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
bc::RtcmFrame rtcmType7(const std::vector<BeaconAlmanacEntry> &beacons);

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
bc::RtcmFrame rtcmType9(const std::vector<SatCorrection> &sats);

// Type 16: special text, three 8-bit characters per word (at most 90
// characters; a short last word is padded with NUL).
bc::RtcmFrame rtcmType16(const std::string &text);

} // namespace dgpsgen

#endif
