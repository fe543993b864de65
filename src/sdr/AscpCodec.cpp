/*
 * Builds the byte messages of the ASCP control protocol and parses the replies. MessageBuilder
 * keeps a 256-byte block whose first byte counts the message's bytes and whose second holds its
 * type; each add call appends little-endian bytes after the bytes already there. The free
 * functions wrap it into ready messages: requests, settings, run mode and AD6620 register loads.
 * ReceiveParser takes received bytes however they are split, rebuilds each message from its 13-bit
 * length, and hands it to interpret(), which reports to the listener.
 */
#include "sdr/AscpCodec.h"

#include <algorithm>

namespace ascp {

MessageBuilder::MessageBuilder(std::uint8_t type)
{
    // The length starts at 2 because the header counts itself, so a header-only message is 2 bytes
    // long.
    m_bytes[0] = 2;
    m_bytes[1] = type;
}

// Writes width bytes of value, least significant first, from the current length on, then raises
// the length by width; e.g. put(0x1234, 2) on a 4-byte message writes 0x34 at 4 and 0x12 at 5 and
// sets the length to 6.
void MessageBuilder::put(std::uint64_t value, int width)
{
    int at = m_bytes[0];
    for (int i = 0; i < width; ++i) {
        // The block is 256 bytes, so a wrapped length can never write outside it.
        m_bytes[std::size_t((at + i) & 0xFF)] = std::uint8_t(value >> (8 * i));
    }
    m_bytes[0] = std::uint8_t(at + width);
}

// Meant for a fresh builder: it writes bytes 2 and 3 whatever the length is and adds 2, so called
// after a parameter it would overwrite the first two parameter bytes.
MessageBuilder &MessageBuilder::addCItem(std::uint16_t item)
{
    // The item code always sits right after the header.
    m_bytes[2] = std::uint8_t(item);
    m_bytes[3] = std::uint8_t(item >> 8);
    m_bytes[0] = std::uint8_t(m_bytes[0] + 2);
    return *this;
}

MessageBuilder &MessageBuilder::addParm8(std::uint8_t value)
{
    put(value, 1);
    return *this;
}
MessageBuilder &MessageBuilder::addParm16(std::uint16_t value)
{
    put(value, 2);
    return *this;
}
MessageBuilder &MessageBuilder::addParm32(std::uint32_t value)
{
    put(value, 4);
    return *this;
}

QByteArray MessageBuilder::message() const
{
    return QByteArray(reinterpret_cast<const char *>(m_bytes.data()), length());
}

namespace {
// Header plus item code, 4 bytes: [4, RequestControlItem, item low, item high].
QByteArray request(std::uint16_t item) { return MessageBuilder(RequestControlItem).addCItem(item).message(); }

// Six bytes: the header, the item code, a zero byte, then the value's low byte.
QByteArray setByte(std::uint16_t item, std::int64_t value)
{
    return MessageBuilder(SetControlItem).addCItem(item).addParm8(0).addParm8(std::uint8_t(value)).message();
}

// Appends the n least significant bytes of v, least significant first.
void addBytes(MessageBuilder &b, std::int64_t v, int n)
{
    for (int i = 0; i < n; ++i)
        b.addParm8(std::uint8_t(std::uint64_t(v) >> (8 * i)));
}
} // namespace

QByteArray requestInterfaceName() { return request(ItemInterfaceName); }
QByteArray requestSerialNumber() { return request(ItemSerialNumber); }
QByteArray requestAfeSdiClockFrequency() { return request(ItemAfeDriSampleClock); }

QByteArray setRunMode(bool run, bool complex, std::int64_t third, std::int64_t fourth)
{
    // Eight bytes: the header, the item code, 0x81 for complex or 0x00, 2 to run or 1 to stop,
    // then the low bytes of third and fourth.
    return MessageBuilder(SetControlItem)
        .addCItem(ItemRunMode)
        .addParm8(complex ? 0x81 : 0x00)
        .addParm8(run ? 2 : 1)
        .addParm8(std::uint8_t(third))
        .addParm8(std::uint8_t(fourth))
        .message();
}

QByteArray startRunMode() { return setRunMode(true, true, 0, 0); }
QByteArray stopRunMode() { return setRunMode(false, true, 0, 0); }

QByteArray setCenterFrequency(std::int64_t frequencyHz)
{
    // Ten bytes: the header, the item code, a zero byte and the frequency's five low bytes, so
    // frequencies up to 2^40-1 Hz fit.
    MessageBuilder b(SetControlItem);
    b.addCItem(ItemCenterFrequency).addParm8(0);
    addBytes(b, frequencyHz, 5);
    return b.message();
}

QByteArray setCenterFrequencySdr14(std::int64_t frequencyHz)
{
    // The same length as setCenterFrequency, but with only four frequency bytes followed by a 1.
    MessageBuilder b(SetControlItem);
    b.addCItem(ItemCenterFrequency).addParm8(0);
    addBytes(b, frequencyHz, 4);
    b.addParm8(1);
    return b.message();
}

QByteArray setSampleRate(std::int64_t rateHz)
{
    // Nine bytes; the rate keeps only its four low bytes.
    MessageBuilder b(SetControlItem);
    b.addCItem(ItemSampleRate).addParm8(0);
    addBytes(b, rateHz, 4);
    return b.message();
}

QByteArray setRfGain(std::int64_t gainDb) { return setByte(ItemRfGain, gainDb); }
QByteArray setIfGain(std::int64_t gainDb) { return setByte(ItemIfGain, gainDb); }
QByteArray setFilterMode(std::int64_t) { return setByte(ItemFilterMode, 0); }

// Three bytes: the header and a zero.
QByteArray ack() { return MessageBuilder(DataItemAck).addParm8(0).message(); }

// Picks the clock divisor as the multiple of 4 nearest clockHz/requestedHz and returns the rate it
// gives; zero or negative inputs give 0. For example, 80,000,000 and 900,000 give q 88 and n 22;
// 900,000 × 90 is not below 80,000,000, so n stays 22 and the result is 80,000,000 / 88 = 909,090.
std::int64_t computeAfeDriSampleRate(std::int64_t clockHz, std::int64_t requestedHz)
{
    if (clockHz <= 0 || requestedHz <= 0)
        return 0;
    const double c = double(clockHz);
    const double r = double(requestedHz);
    std::int64_t q = std::int64_t(c / r);
    std::int64_t n = q / 4;
    // Rounds up when c/r lies past 4n+2, the midpoint between divisors 4n and 4n+4.
    if (r * double(4 * n + 2) < c)
        ++n;
    // A clock at most twice the request would give divisor 0: use the smallest one, 4.
    n = std::max<std::int64_t>(n, 1);
    return std::int64_t(c / double(4 * n));
}

QByteArray ad6620RegisterWrite(std::uint16_t address, std::int32_t value)
{
    // Nine bytes: the header, the 16-bit address, the 32-bit value (two's complement when
    // negative), then a zero.
    return MessageBuilder(DataItem).addParm16(address).addParm32(std::uint32_t(value)).addParm8(0).message();
}

const std::array<std::int32_t, 256> &ad6620FilterCoefficients()
{
    // Built once, on the first call; each of the 128 listed values fills both ends, so entries i
    // and 255-i are equal.
    static const std::array<std::int32_t, 256> table = [] {
        static const std::int32_t half[128] = {
            -115,   572,    286,   894,   855,   1164,  1031,  971,   601,   278,   -156,  -424,  -607,  -546,   -363,
            -34,    269,    511,   560,   445,   158,   -174,  -474,  -610,  -558,  -300,  62,    431,   663,    689,
            471,    88,     -355,  -694,  -821,  -668,  -282,  228,   686,   938,   880,   519,   -44,   -622,   -1023,
            -1093,  -794,   -202,  491,   1058,  1291,  1097,  511,   -282,  -1025, -1457, -1414, -880,  -14,    908,
            1568,   1727,   1299,  401,   -689,  -1602, -2017, -1759, -880,  353,   1536,  2258,  2242,  1452,   113,
            -1343,  -2423,  -2728, -2110, -724,  997,   2479,  3195,  2849,  1494,  -465,  -2390, -3612, -3661,  -2442,
            -292,   2109,   3946,  4541,  3597,  1330,  -1574, -4154, -5488, -5011, -2740, 688,   4177,  6519,   6787,
            4690,   724,    -3918, -7684, -9155, -7544, -3033, 3174,  9131,  12703, 12256, 7260,  -1366, -11320, -19399,
            -22305, -17564, -4306, 16319, 41233, 66039, 85987, 97095,
        };
        std::array<std::int32_t, 256> t{};
        for (int i = 0; i < 128; ++i) {
            t[std::size_t(i)] = half[i];
            t[std::size_t(255 - i)] = half[i];
        }
        return t;
    }();
    return table;
}

std::vector<QByteArray> ad6620LoadMessages()
{
    static const std::pair<std::uint16_t, std::int32_t> setup[] = {
        {0x300, 9},  {0x301, 6},  {0x302, -1}, {0x303, 0}, {0x304, 0}, {0x305, 4},   {0x306, 7},
        {0x307, 20}, {0x308, 29}, {0x309, 4},  {0x30A, 4}, {0x30B, 0}, {0x30C, 255}, {0x30D, 0},
    };
    std::vector<QByteArray> out;
    // 14 setup writes, 256 coefficient writes and the final write make 271 messages.
    out.reserve(271);
    for (const auto &[address, value] : setup)
        out.push_back(ad6620RegisterWrite(address, value));
    const auto &coefficients = ad6620FilterCoefficients();
    for (int i = 0; i < 256; ++i)
        out.push_back(ad6620RegisterWrite(std::uint16_t(i), coefficients[std::size_t(i)]));
    // Register 0x300 is written again after the coefficients, with 8 where the setup wrote 9.
    out.push_back(ad6620RegisterWrite(0x300, 8));
    return out;
}

void ReceiveParser::reset()
{
    m_state = 0;
    m_expected = 0;
    m_index = 0;
}

// Keeps its state in members between calls, so a message split over several reads is rebuilt:
// state 0 waits for the first header byte, state 1 for the second, and state 2 gathers the body.
void ReceiveParser::parse(const char *data, std::size_t size)
{
    for (std::size_t i = 0; i < size; ++i) {
        const std::uint8_t b = std::uint8_t(data[i]);
        switch (m_state) {
        case 0:
            m_buffer[0] = b;
            m_index = 1;
            m_state = 1;
            break;
        case 1:
            m_buffer[1] = b;
            m_index = 2;
            // The length has 13 bits: the first byte plus the low five bits of the second, whose
            // top three bits are the type; e.g. 0x05 0x20 gives length 5.
            m_expected = m_buffer[0] | ((b & 0x1F) << 8);
            // A header-only message is complete as soon as its second byte arrives.
            if (m_expected == 2) {
                m_state = 0;
                interpret();
            } else if (m_expected == 0 && (b & 0xE0) < FirstDataItemType) {
                // A zero length on a type below the data items cannot be a message, so the header
                // is dropped and the next byte starts a new one.
                m_state = 0;
                m_index = 0;
                m_listener.framingError();
            } else {
                // A data item with length 0 stands for a message of MaxMessageLength bytes.
                if (m_expected == 0)
                    m_expected = MaxMessageLength;
                m_state = 2;
            }
            break;
        default:
            // m_expected is at most MaxMessageLength and a message completes as soon as the index
            // reaches it, so the index stays inside the buffer.
            m_buffer[std::size_t(m_index)] = b;
            ++m_index;
            if (m_index >= m_expected) {
                m_state = 0;
                interpret();
            }
            break;
        }
    }
}

// Reports messageReceived(false) for a NAK or an acknowledgement of data item 0 to 2. Any other
// message reports messageReceived(true), first passing on the interface name or the AFE clock when
// the item is one of those.
void ReceiveParser::interpret()
{
    const int b0 = byteAt(0), b1 = byteAt(1), b2 = byteAt(2);
    if (b0 == 2 && b1 == 0) { // NAK
        m_listener.messageReceived(false);
        return;
    }
    if (b0 == 3 && b1 == DataItemAck && b2 < 3) { // acknowledgement of data item 0, 1 or 2
        m_listener.messageReceived(false);
        return;
    }
    if ((b1 & 0xE0) == SetControlItem) {
        const int item = byteAt(2) | (byteAt(3) << 8);
        if (item == ItemInterfaceName) {
            QString name;
            // The name runs from byte 4 up to a NUL or the end of the message, one byte per
            // character.
            for (int at = 4; at < m_index && byteAt(at) != 0; ++at)
                name.append(QChar(byteAt(at)));
            m_listener.interfaceNameReceived(name);
        } else if (item == ItemAfeDriSampleClock) {
            // A reply cut short reports no clock at all rather than a clock made of its zeros.
            const std::uint32_t clock = m_index < ClockReplyLength
                                            ? 0
                                            : std::uint32_t(byteAt(5)) | (std::uint32_t(byteAt(6)) << 8)
                                                  | (std::uint32_t(byteAt(7)) << 16) | (std::uint32_t(byteAt(8)) << 24);
            m_listener.afeDriClockReceived(clock);
        }
    }
    m_listener.messageReceived(true);
}

} // namespace ascp
