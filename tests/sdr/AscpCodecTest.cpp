/*
 * Checks the ASCP codec against fixed bytes and the receive parser against recorded events.
 * Message builders are compared byte for byte as spaced hex, the builder's running length is
 * checked including its wrap, and the AFEDRI rate function and the AD6620 load sequence are pinned
 * by worked values and aggregates. Parser tests feed byte streams to a ReceiveParser whose
 * listener, Recorder, turns each callback into a string. The same stream must give the same event
 * list whether it arrives whole, cut at any two points, or one byte per read. Every header, zero
 * and short lengths included, must frame a message that ends at its own length.
 */
#include "sdr/AscpCodec.h"
#include "AscpTestUtil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <string>
#include <variant>
#include <vector>

using namespace ascp;

TEST(AscpMessages, ControlItemsByteForByte)
{
    struct Case {
        QByteArray got;
        const char *want;
    };
    // Multi-byte values go least significant byte first: 305000 is 0x4A768, written 68 A7 04 00
    // 00; the Sdr14 variant differs from the plain one only in the last byte.
    const Case cases[] = {
        {requestInterfaceName(), "04 20 01 00"},
        {requestSerialNumber(), "04 20 02 00"},
        {requestAfeSdiClockFrequency(), "04 20 B0 00"},
        {startRunMode(), "08 00 18 00 81 02 00 00"},
        {stopRunMode(), "08 00 18 00 81 01 00 00"},
        {setRunMode(true, false, 0x1FF, -1), "08 00 18 00 00 02 FF FF"},
        {setCenterFrequency(305000), "0A 00 20 00 00 68 A7 04 00 00"},
        {setCenterFrequency(0x123456789ALL), "0A 00 20 00 00 9A 78 56 34 12"},
        {setCenterFrequencySdr14(305000), "0A 00 20 00 00 68 A7 04 00 01"},
        {setSampleRate(62500), "09 00 B8 00 00 24 F4 00 00"},
        {setSampleRate(2000000), "09 00 B8 00 00 80 84 1E 00"},
        {setRfGain(-10), "06 00 38 00 00 F6"},
        {setIfGain(0), "06 00 40 00 00 00"},
        {setFilterMode(7), "06 00 44 00 00 00"},
        {ack(), "03 60 00"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(spacedHex(c.got).toStdString(), c.want);
}

// Length starts at 2 for the header; the item adds 2, each parm8 1, parm16 2 and parm32 4: 2+2+4 =
// 8, then 8+6 = 14, the leading 0E.
TEST(AscpMessages, BuilderLengthCountsHeaderItemAndParameters)
{
    MessageBuilder b(SetControlItem);
    EXPECT_EQ(b.length(), 2);
    b.addCItem(0x18).addParm8(1).addParm8(2).addParm8(3).addParm8(4);
    EXPECT_EQ(b.length(), 8);
    b.addParm16(0xBEEF).addParm32(0x01020304);
    EXPECT_EQ(spacedHex(b.message()).toStdString(), "0E 00 18 00 01 02 03 04 EF BE 04 03 02 01");
}

// Eighty parm32 bring the count to 2+320 = 322, and 322 % 256 = 66; the message must hold exactly
// that many bytes.
TEST(AscpMessages, BuilderLengthWrapsWithoutWritingOutside)
{
    MessageBuilder b(SetControlItem);
    for (int i = 0; i < 80; ++i)
        b.addParm32(0xFFFFFFFFu);
    EXPECT_EQ(b.length(), (2 + 320) % 256);
    EXPECT_EQ(b.message().size(), b.length());
}

TEST(AfeDriSampleRate, RatesForBothClocks)
{
    struct Case {
        std::int64_t clock, requested, rate;
    };
    const Case cases[] = {
        {80000000, 80000, 80000},   {80000000, 108500, 108695}, {80000000, 125000, 125000}, {80000000, 250000, 250000},
        {80000000, 500000, 500000}, {76800000, 80000, 80000},   {76800000, 108500, 108474}, {76800000, 125000, 124675},
        {76800000, 250000, 249350}, {76800000, 500000, 505263},
    };
    // Each expected rate is the clock over a multiple of 4 near clock/requested: 76800000/125000 =
    // 614.4 gives 616 and 124675; 80000000/108500 ≈ 737.3 gives 736 and 108695.
    for (const Case &c : cases)
        EXPECT_EQ(computeAfeDriSampleRate(c.clock, c.requested), c.rate) << c.requested;
}

TEST(AfeDriSampleRate, NoClockOrTooSmallClockNeverDividesByZero)
{
    // A zero clock or a zero request yields rate 0 instead of a division.
    EXPECT_EQ(computeAfeDriSampleRate(0, 80000), 0);
    EXPECT_EQ(computeAfeDriSampleRate(80000000, 0), 0);
    EXPECT_EQ(computeAfeDriSampleRate(100000, 80000), 25000); // smallest divisor, 4
}

TEST(Ad6620Load, SequenceFirstLastCountAndCoefficients)
{
    const std::vector<QByteArray> load = ad6620LoadMessages();
    // 271 messages of 9 bytes give the 2439 counted below: 14 leading ones, 256 at indices 14 to
    // 269, and one last.
    ASSERT_EQ(load.size(), 271u);
    int bytes = 0;
    for (const QByteArray &m : load) {
        ASSERT_EQ(m.size(), 9);
        EXPECT_EQ(quint8(m[0]), 9);
        EXPECT_EQ(quint8(m[1]), 0xA0);
        EXPECT_EQ(m[8], 0);
        bytes += m.size();
    }
    EXPECT_EQ(bytes, 2439);
    EXPECT_EQ(spacedHex(load.front()).toStdString(), "09 A0 00 03 09 00 00 00 00");
    EXPECT_EQ(spacedHex(load.back()).toStdString(), "09 A0 00 03 08 00 00 00 00");
    EXPECT_EQ(spacedHex(load[2]).toStdString(), "09 A0 02 03 FF FF FF FF 00");
    EXPECT_EQ(spacedHex(load[13]).toStdString(), "09 A0 0D 03 00 00 00 00 00");
    EXPECT_EQ(spacedHex(load[14]).toStdString(), "09 A0 00 00 8D FF FF FF 00");
    // In the block from index 14 the third byte follows the position: 7F at 14+127, FF at 14+255.
    EXPECT_EQ(spacedHex(load[14 + 127]).toStdString(), "09 A0 7F 00 47 7B 01 00 00");
    EXPECT_EQ(spacedHex(load[14 + 255]).toStdString(), "09 A0 FF 00 8D FF FF FF 00");
    EXPECT_EQ(load, ad6620LoadMessages()); // every run sends the same load

    const auto &c = ad6620FilterCoefficients();
    // Sum, count of negatives, maximum and minimum pin the whole coefficient table without listing
    // it; the minimum sits at both 120 and 135.
    EXPECT_EQ(std::accumulate(c.begin(), c.end(), 0LL), 524290);
    EXPECT_EQ(std::count_if(c.begin(), c.end(), [](std::int32_t v) { return v < 0; }), 122);
    EXPECT_EQ(*std::max_element(c.begin(), c.end()), 97095);
    EXPECT_EQ(*std::min_element(c.begin(), c.end()), -22305);
    EXPECT_EQ(c[120], -22305);
    EXPECT_EQ(c[135], -22305);
}

namespace {
// Records parser events as text, in order.
struct Recorder : ParserListener {
    // One string per callback, in the order the parser made them, so whole sequences compare with
    // ==.
    std::vector<std::string> events;
    void interfaceNameReceived(const QString &name) override { events.push_back("name:" + name.toStdString()); }
    void afeDriClockReceived(std::uint32_t clock) override { events.push_back("clock:" + std::to_string(clock)); }
    void messageReceived(bool check) override { events.push_back(check ? "msg+check" : "msg"); }
    void framingError() override { events.push_back("framing"); }
};

// A fresh parser per call, fed the stream in a single read, so nothing carries over between calls.
std::vector<std::string> parseWhole(const QByteArray &stream)
{
    Recorder r;
    ReceiveParser p(r);
    p.parse(stream);
    return r.events;
}
} // namespace

TEST(AscpParser, RepliesActedOn)
{
    using V = std::vector<std::string>;
    EXPECT_EQ(parseWhole(hexBytes("0B 00 01 00 4E 65 74 53 44 52 00")), (V{"name:NetSDR", "msg+check"}));
    EXPECT_EQ(parseWhole(hexBytes("09 00 B0 00 00 00 B4 C4 04")), (V{"clock:80000000", "msg+check"}));
    // A bare header of length 2 ends at once, with no item to act on.
    EXPECT_EQ(parseWhole(hexBytes("02 00")), (V{"msg"}));
    EXPECT_EQ(parseWhole(hexBytes("03 60 01")), (V{"msg"}));
    EXPECT_EQ(parseWhole(hexBytes("03 60 05")), (V{"msg+check"}));
    EXPECT_EQ(parseWhole(hexBytes("06 00 38 00 00 F6")), (V{"msg+check"}));
    // Length 4 holds only the item code, so the name is empty.
    EXPECT_EQ(parseWhole(hexBytes("04 00 01 00")), (V{"name:", "msg+check"}));
    // A name without its zero ends with the message, even when the next message follows.
    EXPECT_EQ(parseWhole(hexBytes("07 00 01 00 41 42 43 02 00")), (V{"name:ABC", "msg+check", "msg"}));
    // A clock reply too short to hold the clock reports none (0), and reads nothing past itself.
    EXPECT_EQ(parseWhole(hexBytes("07 00 B0 00 00 01 02 02 00")), (V{"clock:0", "msg+check", "msg"}));
    // Lengths 5 and 8 both fall short of the 9 bytes of a full clock reply, so each reports 0.
    EXPECT_EQ(parseWhole(hexBytes("05 00 B0 00 00")), (V{"clock:0", "msg+check"}));
    EXPECT_EQ(parseWhole(hexBytes("08 00 B0 00 00 00 B4 C4")), (V{"clock:0", "msg+check"}));
    // Length 1 is shorter than a header: the byte after the header completes it.
    EXPECT_EQ(parseWhole(hexBytes("01 00 FF 02 00")), (V{"msg+check", "msg"}));
}

TEST(AscpParser, StreamSplitAtEveryBoundaryGivesSameEvents)
{
    const QByteArray stream = hexBytes("0B 00 01 00 4E 65 74 53 44 52 00 09 00 B0 00 00 00 B4 C4 04 02 00 03 60 05 "
                                       "06 00 38 00 00 F6 0C 00 01 00 41 46 45 44 52 49 2D 53");
    const auto whole = parseWhole(stream);
    ASSERT_EQ(whole, (std::vector<std::string>{"name:NetSDR", "msg+check", "clock:80000000", "msg+check", "msg",
                                               "msg+check", "msg+check", "name:AFEDRI-S", "msg+check"}));
    // Every pair a <= b cuts the stream into three reads, empty ones included, so headers, items
    // and names must carry across calls; for this 43-byte stream that is 990 splits.
    for (int a = 0; a <= stream.size(); ++a) {
        for (int b = a; b <= stream.size(); ++b) {
            Recorder r;
            ReceiveParser p(r);
            p.parse(stream.left(a));
            p.parse(stream.mid(a, b - a));
            p.parse(stream.mid(b));
            ASSERT_EQ(r.events, whole) << "split at " << a << " and " << b;
        }
    }
    // One byte a read.
    Recorder r;
    ReceiveParser p(r);
    for (char c : stream)
        p.parse(&c, 1);
    EXPECT_EQ(r.events, whole);
}

TEST(AscpParser, LongMessagesAreFramedByTheirLength)
{
    // 00 80: a data item of 8194 bytes in all, consumed whole and ignored.
    QByteArray big = hexBytes("00 80");
    // 8192 filler bytes plus the 2-byte header make 8194, so the following 02 00 must be read as
    // its own message.
    big.append(QByteArray(8192, '\x01'));
    big.append(hexBytes("02 00"));
    EXPECT_EQ(parseWhole(big), (std::vector<std::string>{"msg+check", "msg"}));
    // 13-bit length: 0x0402 = 1026 bytes, type 0x80.
    QByteArray mid = hexBytes("02 84");
    // The filler equals the name reply's first byte; only correct framing yields the single name
    // event after it.
    mid.append(QByteArray(1024, '\x0B'));
    mid.append(hexBytes("0B 00 01 00 4E 65 74 53 44 52 00"));
    EXPECT_EQ(parseWhole(mid), (std::vector<std::string>{"msg+check", "name:NetSDR", "msg+check"}));
    // A read far larger than 10000 bytes loses nothing.
    QByteArray many;
    for (int i = 0; i < 3000; ++i)
        many.append(hexBytes("03 60 05"));
    many.append(hexBytes("09 00 B0 00 00 00 B4 C4 04"));
    // 3000 acknowledgements give 3000 events, then the clock and its message: 3002, with the clock
    // at index 3000.
    const auto events = parseWhole(many);
    ASSERT_EQ(events.size(), 3002u);
    EXPECT_EQ(events[3000], "clock:80000000");
}

// Length 0 frames 8194 bytes only in a data item: on a control message it is a framing
// error, reported, and the bytes after the header are read as the next message.
TEST(AscpParser, ALengthZeroControlHeaderIsDroppedAndReported)
{
    using V = std::vector<std::string>;
    const QByteArray name = hexBytes("0B 00 01 00 4E 65 74 53 44 52 00");
    // Four type values, all below 0x80, each with length 0.
    for (const char *header : {"00 00", "00 20", "00 40", "00 60"}) {
        SCOPED_TRACE(header);
        EXPECT_EQ(parseWhole(hexBytes(header) + name), (V{"framing", "name:NetSDR", "msg+check"}));
        // Split between its two bytes, and after them.
        Recorder r;
        ReceiveParser p(r);
        // Four reads: the header split between its bytes, then the name reply cut after its third
        // byte.
        p.parse(hexBytes(header).left(1));
        p.parse(hexBytes(header).mid(1));
        p.parse(name.left(3));
        p.parse(name.mid(3));
        EXPECT_EQ(r.events, (V{"framing", "name:NetSDR", "msg+check"}));
    }
    // A data item keeps its 8194 bytes even when its filler is zero.
    QByteArray data = hexBytes("00 80") + QByteArray(8192, '\0') + name;
    EXPECT_EQ(parseWhole(data), (V{"msg+check", "name:NetSDR", "msg+check"})) << "a data item stays 8194 bytes";
}

TEST(AscpParser, EveryLengthByteNeverReachesOutsideTheMessage)
{
    // Every possible header followed by a long run of name-like bytes: each message must end
    // at its own length, so feeding the rest never crashes and framing stays consistent.
    for (int b0 = 0; b0 < 256; ++b0) {
        // Second bytes covering the type bits and the low length bits at their extremes.
        for (int b1 : {0x00, 0x1F, 0x20, 0x60, 0xA0, 0xFF}) {
            QByteArray s;
            s.append(char(b0));
            s.append(char(b1));
            s.append(QByteArray("\x01\x00", 2)); // item code of the interface name
            s.append(QByteArray(9000, 'A'));
            Recorder r;
            ReceiveParser p(r);
            p.parse(s);
            // Length takes b0 and the low 5 bits of b1; the top three bits of b1 are the type.
            int len = b0 | ((b1 & 0x1F) << 8);
            if (len == 0 && (b1 & 0xE0) < 0x80) {
                ASSERT_FALSE(r.events.empty());
                EXPECT_EQ(r.events.front(), "framing");
                continue;
            }
            if (len == 0)
                len = 8194;
            // Length 1 takes the byte after the header too, so that message spans 3 bytes.
            if (len < 2)
                len = 3;
            ASSERT_FALSE(r.events.empty());
            // With type 0 the item 01 00 makes a name, and with no zero byte it runs to the
            // length: b0 = 0x10, b1 = 0 gives length 16 and twelve A's.
            if ((b1 & 0xE0) == 0 && len >= 4) {
                ASSERT_EQ(r.events.front(), "name:" + std::string(std::size_t(len - 4), 'A')) << b0 << " " << b1;
            }
            // No name event anywhere may exceed the first message's room of len-4 bytes.
            for (const auto &e : r.events) {
                if (e.rfind("name:", 0) == 0) {
                    EXPECT_LE(int(e.size()) - 5, std::max(len - 4, 0));
                }
            }
        }
    }
}
