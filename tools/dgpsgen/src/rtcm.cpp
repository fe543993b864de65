/*
 * Builds RTCM correction messages as 24-bit data words. Each type function fills an RtcmFrame with
 * its type number and packs scaled, rounded fields MSB first through BitPacker, whose finish pads
 * the last word. rtcmPackSerial turns 30-bit words into serial bytes carrying six bits each.
 * wgs84ToEcef supplies the Earth-centred coordinates that rtcmType3 takes.
 */
#include "dgpsgen/rtcm.h"

#include <cmath>

namespace dgpsgen {
namespace {

// Keeps the low bits of the two's-complement value, so negatives wrap: field(-1, 5) gives 31. bits
// must stay below 64 for the shift.
uint32_t field(long long v, int bits)
{
    return static_cast<uint32_t>(static_cast<unsigned long long>(v) & ((1ull << bits) - 1));
}

// Packs a stream of (value, width) fields into 24-bit words, MSB first.
class BitPacker {
public:
    void put(uint32_t v, int bits)
    {
        for (int i = bits - 1; i >= 0; --i) {
            cur_ = (cur_ << 1) | ((v >> i) & 1u);
            if (++n_ == 24) {
                words_.push_back(cur_);
                cur_ = 0;
                n_ = 0;
            }
        }
    }
    // Completes the last word with the alternating fill pattern 1010...
    std::vector<uint32_t> finish()
    {
        // Fill starts with 1, so 16 pending bits get 10101010. When n_ is already 0, nothing is
        // added.
        int bit = 1;
        while (n_ != 0) {
            put(static_cast<uint32_t>(bit), 1);
            bit ^= 1;
        }
        return std::move(words_);
    }

private:
    std::vector<uint32_t> words_;
    uint32_t cur_ = 0;
    int n_ = 0;
};

long long roundTo(double v, double lsb) { return std::llround(v / lsb); }

} // namespace

// Each 30-bit word becomes five bytes, the first taken from bits 29..24. The six bits are reversed
// so the first-sent bit lands in bit 0, and 0x40 is set: 100000 becomes 0x41.
std::vector<uint8_t> rtcmPackSerial(const std::vector<uint32_t> &words30)
{
    std::vector<uint8_t> out;
    out.reserve(words30.size() * 5);
    for (uint32_t w : words30) {
        for (int g = 0; g < 5; ++g) {
            uint32_t six = (w >> (24 - 6 * g)) & 0x3F; // first sent bit is bit 5
            uint8_t rev = 0;
            for (int b = 0; b < 6; ++b)
                if (six & (1u << (5 - b)))
                    rev |= static_cast<uint8_t>(1u << b);
            out.push_back(static_cast<uint8_t>(0x40 | rev));
        }
    }
    return out;
}

// n is the prime-vertical radius, so lat 0, lon 0, height 0 gives x = 6378137 and y = z = 0.
void wgs84ToEcef(double latDeg, double lonDeg, double heightM, double *x, double *y, double *z)
{
    const double a = 6378137.0, f = 1.0 / 298.257223563;
    const double e2 = f * (2 - f);
    double lat = latDeg * M_PI / 180.0, lon = lonDeg * M_PI / 180.0;
    double n = a / std::sqrt(1 - e2 * std::sin(lat) * std::sin(lat));
    *x = (n + heightM) * std::cos(lat) * std::cos(lon);
    *y = (n + heightM) * std::cos(lat) * std::sin(lon);
    *z = (n * (1 - e2) + heightM) * std::sin(lat);
}

bc::RtcmFrame rtcmType3(double xM, double yM, double zM)
{
    bc::RtcmFrame m;
    m.type = 3;
    BitPacker p;
    p.put(field(roundTo(xM, 0.01), 32), 32);
    p.put(field(roundTo(yM, 0.01), 32), 32);
    p.put(field(roundTo(zM, 0.01), 32), 32);
    m.data = p.finish();
    return m;
}

bc::RtcmFrame rtcmType6()
{
    bc::RtcmFrame m;
    m.type = 6;
    return m;
}

bc::RtcmFrame rtcmType7(const std::vector<BeaconAlmanacEntry> &beacons)
{
    bc::RtcmFrame m;
    m.type = 7;
    BitPacker p;
    for (const BeaconAlmanacEntry &b : beacons) {
        int rateCode = 0;
        const int rates[8] = {25, 50, 100, 110, 150, 200, 250, 300};
        for (int i = 0; i < 8; ++i)
            if (rates[i] == b.baud)
                rateCode = i;
        // Each beacon takes 72 bits, exactly three words. Latitude and longitude are counted in
        // these steps and wrap to 16 bits.
        p.put(field(roundTo(b.latDeg, 0.002747), 16), 16);
        p.put(field(roundTo(b.lonDeg, 0.005493), 16), 16);
        p.put(field(b.rangeKm, 10), 10);
        // Steps of 0.1 kHz above 190 kHz: 305.0 kHz gives 1150.
        p.put(field(std::llround((b.freqKHz - 190.0) * 10.0), 12), 12);
        p.put(field(b.health, 2), 2);
        p.put(field(b.stationId, 10), 10);
        p.put(field(rateCode, 3), 3);
        p.put(field(b.modulation, 1), 1);
        p.put(field(b.sync, 1), 1);
        p.put(field(b.coding, 1), 1);
    }
    m.data = p.finish();
    return m;
}

bc::RtcmFrame rtcmType9(const std::vector<SatCorrection> &sats)
{
    bc::RtcmFrame m;
    m.type = 9;
    BitPacker p;
    // Only the first three satellites are packed. Each takes 40 bits, so three fill five words,
    // while one leaves 16 bits in the second word for finish.
    size_t n = sats.size() > 3 ? 3 : sats.size();
    for (size_t i = 0; i < n; ++i) {
        const SatCorrection &s = sats[i];
        double prcLsb = s.scale ? 0.32 : 0.02, rrcLsb = s.scale ? 0.032 : 0.002;
        long long prc = roundTo(s.prcM, prcLsb), rrc = roundTo(s.rrcMps, rrcLsb);
        // Limited to ±32767 and ±127, so the fields never hold -32768 or -128. 700 m at 0.02 m
        // gives 35000, which is sent as 32767.
        prc = prc < -32767 ? -32767 : (prc > 32767 ? 32767 : prc);
        rrc = rrc < -127 ? -127 : (rrc > 127 ? 127 : rrc);
        p.put(field(s.scale, 1), 1);
        p.put(field(s.udre, 2), 2);
        p.put(field(s.prn, 5), 5); // PRN 32 is sent as 0
        p.put(field(prc, 16), 16);
        p.put(field(rrc, 8), 8);
        p.put(field(s.iod, 8), 8);
    }
    m.data = p.finish();
    return m;
}

bc::RtcmFrame rtcmType16(const std::string &text)
{
    bc::RtcmFrame m;
    m.type = 16;
    // At most 90 characters go in, three per word MSB first, so up to 30 words. A short last word
    // ends in zero bytes: "ABCD" gives "ABC" and "D" followed by two zeros. No fill pattern is
    // used here.
    std::string t = text.substr(0, 90);
    for (size_t i = 0; i < t.size(); i += 3) {
        uint32_t w = 0;
        for (size_t k = 0; k < 3; ++k) {
            uint8_t c = i + k < t.size() ? static_cast<uint8_t>(t[i + k]) : 0;
            w = (w << 8) | c;
        }
        m.data.push_back(w);
    }
    return m;
}

} // namespace dgpsgen
