// Parity of RTCM SC-104 words against values worked out by hand from the
// parity equations (D25..D30 from d1..d24 and the previous D29*/D30*).
#include "rtcm/rtcm_word.h"

#include <gtest/gtest.h>

using namespace bc::rtcm;

TEST(RtcmWord, ParityOfHandWorkedWords)
{
    struct Case {
        uint32_t data;
        unsigned d29s, d30s;
        uint32_t parity;
    } cases[] = {
        {0x000000, 0, 0, 0x00}, {0x000000, 1, 0, 0x29}, // D25, D27, D30 carry D29*
        {0x000000, 0, 1, 0x16},                         // D26, D28, D29 carry D30*
        {0x000000, 1, 1, 0x3F}, {0x800000, 0, 0, 0x2A}, // d1 enters D25, D27, D29
        {0x000001, 0, 0, 0x13},                         // d24 enters D26, D29, D30
        {0x400000, 0, 0, 0x34},                         // d2 enters D25, D26, D28
    };
    for (const auto &c : cases) {
        EXPECT_EQ(parity(c.data, c.d29s, c.d30s), c.parity) << std::hex << c.data << " " << c.d29s << c.d30s;
    }
    // Linearity: parity of a sum of words is the sum of their parities.
    EXPECT_EQ(parity(0x800001, 0, 0), 0x2Au ^ 0x13u);
}

TEST(RtcmWord, PreambleWordHandWorked)
{
    // d1..d8 = 0x66 = 0110 0110 (d2 d3 d6 d7 set), type 9 in d9..d14 =
    // 001001 (d11 d14 set), station 0:
    // D25: d2 d3 d6 d11 d14     -> 1
    // D26: d2 d3 d6 d7 d11 d14  -> 0
    // D27: d3 d7 d14            -> 1
    // D28: d2 d6 d14            -> 1
    // D29: d3 d6 d7 d14         -> 0
    // D30: d3 d6 d11            -> 1
    const uint32_t data = (0x66u << 16) | (9u << 10);
    EXPECT_EQ(parity(data, 0, 0), 0x2Du);
    EXPECT_EQ(encodeWord(data, 0, 0), (data << 6) | 0x2Du);
    // After a word ending in D30* = 1 the data go out inverted and the
    // D30*-parity bits (D26, D28, D29) flip.
    EXPECT_EQ(encodeWord(data, 0, 1), ((~data & 0xFFFFFF) << 6) | (0x2Du ^ 0x16u));
}

TEST(RtcmWord, CheckUndoesInversionAndCatchesErrors)
{
    const uint32_t data = 0x5A3C81;
    for (unsigned d29 = 0; d29 < 2; ++d29)
        for (unsigned d30 = 0; d30 < 2; ++d30) {
            const uint32_t w = encodeWord(data, d29, d30);
            uint32_t out = 0;
            ASSERT_TRUE(checkWord(w, d29, d30, &out));
            EXPECT_EQ(out, data);
            // Every single and every double bit error is caught (distance 4).
            for (int i = 0; i < 30; ++i) {
                EXPECT_FALSE(checkWord(w ^ (1u << i), d29, d30, nullptr)) << i;
                for (int j = i + 1; j < 30; ++j)
                    EXPECT_FALSE(checkWord(w ^ (1u << i) ^ (1u << j), d29, d30, nullptr));
            }
            // A word sent with all bits inverted, read with inverted D29*/D30*,
            // still passes: the polarity of the whole stream does not matter.
            EXPECT_TRUE(checkWord(~w & 0x3FFFFFFF, d29 ^ 1, d30 ^ 1, &out));
            EXPECT_EQ(out, data);
        }
}

TEST(RtcmWord, HeaderFields)
{
    Header h;
    decodeHeader1((0x66u << 16) | (9u << 10) | 777u, h);
    decodeHeader2((5999u << 11) | (5u << 8) | (31u << 3) | 6u, h);
    EXPECT_EQ(h.type, 9);
    EXPECT_EQ(h.stationId, 777);
    EXPECT_EQ(h.zcount, 5999);
    EXPECT_EQ(h.sequence, 5);
    EXPECT_EQ(h.length, 31);
    EXPECT_EQ(h.health, 6);
}
