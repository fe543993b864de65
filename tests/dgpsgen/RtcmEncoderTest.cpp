// RTCM SC-104 word parity, header layout, Z-count and message builders.
#include <gtest/gtest.h>

#include "dgpsgen/rtcm.h"

using namespace dgpsgen;

TEST(RtcmParity, KnownWords)
{
    struct Case {
        uint32_t data;
        uint32_t prev; // previous word: bit 1 = D29*, bit 0 = D30*
        uint32_t word;
    };
    // Worked out by hand from the parity equations (D25..D30).
    const Case cases[] = {
        {0x662400, 0b00, 0x1989002d}, // header word 1 of a type 9 from station 0
        {0x662400, 0b11, 0x2676ffd2}, // same data after a word ending in 1,1: inverted
        {0x123456, 0b01, 0x3b72ea57}, {0xabcdef, 0b10, 0x2af37bcf},
        {0x000000, 0b10, 0x00000029}, // only D29* feeds: D25, D27, D30
        {0x000000, 0b01, 0x3fffffd6}, // only D30* feeds: data inverted, D26, D28, D29
    };
    for (const Case &c : cases) {
        EXPECT_EQ(rtcmEncodeWord(c.data, c.prev), c.word) << std::hex << c.data;
        uint32_t back = 0;
        EXPECT_TRUE(rtcmDecodeWord(c.word, c.prev, &back));
        EXPECT_EQ(back, c.data);
    }
}

TEST(RtcmParity, EverySingleBitErrorIsDetected)
{
    const uint32_t prevs[] = {0, 1, 2, 3};
    for (uint32_t prev : prevs) {
        for (uint32_t data : {0x000000u, 0x662400u, 0xFFFFFFu, 0x5A5A5Au}) {
            uint32_t w = rtcmEncodeWord(data, prev);
            for (int bit = 0; bit < 30; ++bit)
                EXPECT_FALSE(rtcmDecodeWord(w ^ (1u << bit), prev, nullptr)) << bit;
        }
    }
}

TEST(RtcmEncoder, HeaderFieldsAndChainedParity)
{
    RtcmMessage m = rtcmType9({SatCorrection{}, SatCorrection{}, SatCorrection{}});
    m.stationId = 1023;
    m.zcount = 5999;
    m.sequence = 7;
    m.health = 5;
    ASSERT_EQ(m.lengthWords(), 5);

    RtcmWordEncoder enc(0x3); // previous word ended in D29* = D30* = 1
    std::vector<uint32_t> words = enc.encode(m);
    std::vector<uint32_t> more = enc.encode(rtcmType6());
    words.insert(words.end(), more.begin(), more.end());
    ASSERT_EQ(words.size(), 9u);

    uint32_t prev = 0x3;
    std::vector<uint32_t> data;
    for (uint32_t w : words) {
        uint32_t d = 0;
        ASSERT_TRUE(rtcmDecodeWord(w, prev, &d));
        data.push_back(d);
        prev = w;
    }
    EXPECT_EQ(data[0] >> 16, kRtcmPreamble);
    EXPECT_EQ((data[0] >> 10) & 63, 9u);
    EXPECT_EQ(data[0] & 1023, 1023u);
    EXPECT_EQ(data[1] >> 11, 5999u);
    EXPECT_EQ((data[1] >> 8) & 7, 7u);
    EXPECT_EQ((data[1] >> 3) & 31, 5u);
    EXPECT_EQ(data[1] & 7, 5u);
    // The null frame that follows: header only, length 0.
    EXPECT_EQ((data[7] >> 10) & 63, 6u);
    EXPECT_EQ((data[8] >> 3) & 31, 0u);
    EXPECT_EQ(enc.lastWord(), words.back());
}

TEST(RtcmEncoder, BitsGoOutMostSignificantFirst)
{
    std::vector<uint8_t> bits;
    rtcmWordsToBits({0x20000001u, 0x1u}, bits);
    ASSERT_EQ(bits.size(), 60u);
    EXPECT_EQ(bits[0], 1);
    for (int i = 1; i < 29; ++i)
        EXPECT_EQ(bits[i], 0) << i;
    EXPECT_EQ(bits[29], 1);
    EXPECT_EQ(bits[59], 1);
}

TEST(RtcmEncoder, SerialBytesCarrySixReversedBits)
{
    // 30 bits 101100 000000 000000 000000 000001 -> first byte holds 001101.
    std::vector<uint8_t> b = rtcmPackSerial({0x2C000001u});
    ASSERT_EQ(b.size(), 5u);
    EXPECT_EQ(b[0], 0x40 | 0x0D);
    EXPECT_EQ(b[1], 0x40);
    EXPECT_EQ(b[4], 0x40 | 0x20);
}

TEST(RtcmZCount, SecondsIntoTheGpsHourInTenthsOfAMinute)
{
    struct Case {
        double unix;
        int offset;
        int z;
    };
    const Case cases[] = {
        {1700000000.0, 18, 1363}, // 800 s into the UTC hour, 818 s into the GPS hour
        {1700000000.0, 0, 1333},          {1699999200.0 + 1.8, 0, 3}, // an exact multiple of 0.6 s stays on its count
        {1699999200.0 + 3599.9, 0, 5999}, {1699999200.0 + 3590.0, 24, 23}, // the offset carries into the next hour
        {1699999200.0 + 0.59, 0, 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(rtcmModifiedZCount(c.unix, c.offset), c.z) << c.unix;
}

TEST(RtcmBuilders, LengthsOfEachType)
{
    EXPECT_EQ(rtcmType3(1, 2, 3).lengthWords(), 4);
    EXPECT_EQ(rtcmType6().lengthWords(), 0);
    EXPECT_EQ(rtcmType7(std::vector<BeaconAlmanacEntry>(1)).lengthWords(), 3);
    EXPECT_EQ(rtcmType7(std::vector<BeaconAlmanacEntry>(3)).lengthWords(), 9);
    EXPECT_EQ(rtcmType9(std::vector<SatCorrection>(1)).lengthWords(), 2);
    EXPECT_EQ(rtcmType9(std::vector<SatCorrection>(2)).lengthWords(), 4);
    EXPECT_EQ(rtcmType9(std::vector<SatCorrection>(3)).lengthWords(), 5);
    EXPECT_EQ(rtcmType16("ABCD").lengthWords(), 2);
    EXPECT_EQ(rtcmType16(std::string(200, 'x')).lengthWords(), 30);
    // Type 3: X in 0.01 m as a 32-bit two's complement over words 1 and 2.
    RtcmMessage t3 = rtcmType3(-1.0, 0, 0);
    EXPECT_EQ(t3.data[0], 0xFFFFFFu);
    EXPECT_EQ(t3.data[1] >> 16, 0x9Cu); // -100 = 0xFFFFFF9C
}
