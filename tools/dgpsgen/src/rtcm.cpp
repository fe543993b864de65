#include "dgpsgen/rtcm.h"

#include <cmath>

namespace dgpsgen {
namespace {

// Data bit dN (N = 1..24) sits at bit 24 - N of a 24-bit word.
constexpr uint32_t bitsOf(std::initializer_list<int> ns)
{
    uint32_t m = 0;
    for (int n : ns)
        m |= 1u << (24 - n);
    return m;
}

// Which data bits feed each parity bit D25..D30 (GPS/RTCM word parity).
constexpr uint32_t kParityMask[6] = {
    bitsOf({1, 2, 3, 5, 6, 10, 11, 12, 13, 14, 17, 18, 20, 23}),
    bitsOf({2, 3, 4, 6, 7, 11, 12, 13, 14, 15, 18, 19, 21, 24}),
    bitsOf({1, 3, 4, 5, 7, 8, 12, 13, 14, 15, 16, 19, 20, 22}),
    bitsOf({2, 4, 5, 6, 8, 9, 13, 14, 15, 16, 17, 20, 21, 23}),
    bitsOf({1, 3, 5, 6, 7, 9, 10, 14, 15, 16, 17, 18, 21, 22, 24}),
    bitsOf({3, 5, 6, 8, 9, 10, 11, 13, 15, 19, 22, 23, 24}),
};
// D25, D27 and D30 start from D29*; D26, D28 and D29 from D30*.
constexpr bool kFromD29[6] = {true, false, true, false, false, true};

int popParity(uint32_t x) { return __builtin_parity(x); }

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

uint32_t rtcmParity(uint32_t data24, int d29star, int d30star)
{
    uint32_t p = 0;
    for (int i = 0; i < 6; ++i) {
        int start = kFromD29[i] ? (d29star & 1) : (d30star & 1);
        p = (p << 1) | static_cast<uint32_t>(start ^ popParity(data24 & kParityMask[i]));
    }
    return p;
}

uint32_t rtcmEncodeWord(uint32_t data24, uint32_t prevWord30)
{
    int d29 = (prevWord30 >> 1) & 1;
    int d30 = prevWord30 & 1;
    data24 &= 0xFFFFFF;
    uint32_t sent = d30 ? (~data24 & 0xFFFFFF) : data24;
    return (sent << 6) | rtcmParity(data24, d29, d30);
}

bool rtcmDecodeWord(uint32_t word30, uint32_t prevWord30, uint32_t *data24)
{
    int d29 = (prevWord30 >> 1) & 1;
    int d30 = prevWord30 & 1;
    uint32_t sent = (word30 >> 6) & 0xFFFFFF;
    uint32_t data = d30 ? (~sent & 0xFFFFFF) : sent;
    if (rtcmParity(data, d29, d30) != (word30 & 0x3F))
        return false;
    if (data24)
        *data24 = data;
    return true;
}

uint32_t rtcmHeaderWord1(const RtcmMessage &m)
{
    return (kRtcmPreamble << 16) | (field(m.type, 6) << 10) | field(m.stationId, 10);
}

uint32_t rtcmHeaderWord2(const RtcmMessage &m)
{
    return (field(m.zcount, 13) << 11) | (field(m.sequence, 3) << 8) | (field(m.lengthWords(), 5) << 3)
           | field(m.health, 3);
}

void RtcmWordEncoder::encodeAppend(const RtcmMessage &m, std::vector<uint32_t> &words)
{
    auto emit = [&](uint32_t data) {
        prev_ = rtcmEncodeWord(data, prev_);
        words.push_back(prev_);
    };
    emit(rtcmHeaderWord1(m));
    emit(rtcmHeaderWord2(m));
    for (uint32_t d : m.data)
        emit(d & 0xFFFFFF);
}

std::vector<uint32_t> RtcmWordEncoder::encode(const RtcmMessage &m)
{
    std::vector<uint32_t> w;
    w.reserve(static_cast<size_t>(m.totalWords()));
    encodeAppend(m, w);
    return w;
}

void rtcmWordsToBits(const std::vector<uint32_t> &words30, std::vector<uint8_t> &bits)
{
    bits.reserve(bits.size() + words30.size() * 30);
    for (uint32_t w : words30)
        for (int i = 29; i >= 0; --i)
            bits.push_back(static_cast<uint8_t>((w >> i) & 1u));
}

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

int rtcmModifiedZCount(double unixTime, int gpsUtcOffsetS)
{
    double s = std::fmod(unixTime + gpsUtcOffsetS, 3600.0);
    if (s < 0)
        s += 3600.0;
    // A Unix time as a double resolves about 0.2 us; a guard of 1 us keeps a
    // time meant to be on a 0.6 s boundary (e.g. 1.8 s) from falling into the
    // previous count.
    int z = static_cast<int>(std::floor((s + 1e-6) / 0.6));
    return z >= 6000 ? z - 6000 : z;
}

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

RtcmMessage rtcmType3(double xM, double yM, double zM)
{
    RtcmMessage m;
    m.type = 3;
    BitPacker p;
    p.put(field(roundTo(xM, 0.01), 32), 32);
    p.put(field(roundTo(yM, 0.01), 32), 32);
    p.put(field(roundTo(zM, 0.01), 32), 32);
    m.data = p.finish();
    return m;
}

RtcmMessage rtcmType6()
{
    RtcmMessage m;
    m.type = 6;
    return m;
}

RtcmMessage rtcmType7(const std::vector<BeaconAlmanacEntry> &beacons)
{
    RtcmMessage m;
    m.type = 7;
    BitPacker p;
    for (const BeaconAlmanacEntry &b : beacons) {
        int rateCode = 0;
        const int rates[8] = {25, 50, 100, 110, 150, 200, 250, 300};
        for (int i = 0; i < 8; ++i)
            if (rates[i] == b.baud)
                rateCode = i;
        p.put(field(roundTo(b.latDeg, 0.002747), 16), 16);
        p.put(field(roundTo(b.lonDeg, 0.005493), 16), 16);
        p.put(field(b.rangeKm, 10), 10);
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

RtcmMessage rtcmType9(const std::vector<SatCorrection> &sats)
{
    RtcmMessage m;
    m.type = 9;
    BitPacker p;
    size_t n = sats.size() > 3 ? 3 : sats.size();
    for (size_t i = 0; i < n; ++i) {
        const SatCorrection &s = sats[i];
        double prcLsb = s.scale ? 0.32 : 0.02, rrcLsb = s.scale ? 0.032 : 0.002;
        long long prc = roundTo(s.prcM, prcLsb), rrc = roundTo(s.rrcMps, rrcLsb);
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

RtcmMessage rtcmType16(const std::string &text)
{
    RtcmMessage m;
    m.type = 16;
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
