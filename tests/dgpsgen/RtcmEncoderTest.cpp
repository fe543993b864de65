// The RTCM SC-104 frame builder (chained word parity, header layout,
// sequence, Z-count, bit order) and dgpsgen's message builders.
#include <gtest/gtest.h>

#include "dgpsgen/rtcm.h"
#include "rtcm/rtcm_word.h"
#include "synth/rtcm_frame.h"

using namespace dgpsgen;
using bc::RtcmFrame;
using bc::RtcmFrameBuilder;

namespace {
// The previous word's D29* and D30* (its bits 1 and 0), as rtcm/rtcm_word.h takes them.
bool decodeWord(uint32_t word30, uint32_t prevWord30, uint32_t *data24)
{
    return bc::rtcm::checkWord(word30, (prevWord30 >> 1) & 1, prevWord30 & 1, data24);
}
} // namespace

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
        RtcmFrameBuilder builder(c.prev);
        std::vector<uint32_t> words;
        builder.appendWord(c.data, words);
        ASSERT_EQ(words.size(), 1u);
        EXPECT_EQ(words[0], c.word) << std::hex << c.data;
        EXPECT_EQ(builder.lastWord(), c.word);
        uint32_t back = 0;
        EXPECT_TRUE(decodeWord(c.word, c.prev, &back));
        EXPECT_EQ(back, c.data);
    }
}

TEST(RtcmParity, EverySingleBitErrorIsDetected)
{
    const uint32_t prevs[] = {0, 1, 2, 3};
    for (uint32_t prev : prevs) {
        for (uint32_t data : {0x000000u, 0x662400u, 0xFFFFFFu, 0x5A5A5Au}) {
            std::vector<uint32_t> words;
            RtcmFrameBuilder(prev).appendWord(data, words);
            for (int bit = 0; bit < 30; ++bit)
                EXPECT_FALSE(decodeWord(words[0] ^ (1u << bit), prev, nullptr)) << bit;
        }
    }
}

TEST(RtcmEncoder, HeaderFieldsAndChainedParity)
{
    RtcmFrame m = rtcmType9({SatCorrection{}, SatCorrection{}, SatCorrection{}});
    m.stationId = 1023;
    m.zcount = 5999;
    m.health = 5;
    ASSERT_EQ(m.lengthWords(), 5);

    RtcmFrameBuilder builder(0x3, 7); // previous word ended in D29* = D30* = 1; sequence 7 next
    std::vector<uint32_t> words;
    EXPECT_EQ(builder.append(m, words), 7);
    EXPECT_EQ(builder.append(rtcmType6(), words), 0) << "the sequence counts modulo 8";
    ASSERT_EQ(words.size(), 9u);

    uint32_t prev = 0x3;
    std::vector<uint32_t> data;
    for (uint32_t w : words) {
        uint32_t d = 0;
        ASSERT_TRUE(decodeWord(w, prev, &d));
        data.push_back(d);
        prev = w;
    }
    EXPECT_EQ(data[0] >> 16, bc::rtcm::kPreamble);
    EXPECT_EQ((data[0] >> 10) & 63, 9u);
    EXPECT_EQ(data[0] & 1023, 1023u);
    EXPECT_EQ(data[1] >> 11, 5999u);
    EXPECT_EQ((data[1] >> 8) & 7, 7u);
    EXPECT_EQ((data[1] >> 3) & 31, 5u);
    EXPECT_EQ(data[1] & 7, 5u);
    // The null frame that follows: header only, length 0.
    EXPECT_EQ((data[7] >> 10) & 63, 6u);
    EXPECT_EQ((data[8] >> 8) & 7, 0u);
    EXPECT_EQ((data[8] >> 3) & 31, 0u);
    EXPECT_EQ(builder.lastWord(), words.back());
    EXPECT_EQ(builder.nextSequence(), 1);
}

TEST(RtcmEncoder, BitsGoOutMostSignificantFirst)
{
    std::vector<uint8_t> bits;
    bc::rtcmWordsToBits({0x20000001u, 0x1u}, bits);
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
        EXPECT_EQ(bc::rtcmModifiedZCount(c.unix, c.offset), c.z) << c.unix;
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
    RtcmFrame t3 = rtcmType3(-1.0, 0, 0);
    EXPECT_EQ(t3.data[0], 0xFFFFFFu);
    EXPECT_EQ(t3.data[1] >> 16, 0x9Cu); // -100 = 0xFFFFFF9C
}
