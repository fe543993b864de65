#pragma once
// ASCP codec: the one place where the control protocol of network-attached SDR receivers is
// written down. It builds outgoing messages (header, control items, AD6620 register writes)
// and cuts the receiver's TCP byte stream into messages, reporting the two replies the SDR
// interface window needs. Plain values, no sockets or clocks; owned by SdrLink and used on
// the user-interface thread only.

#include <QByteArray>
#include <QString>

#include <array>
#include <cstdint>
#include <vector>

namespace ascp {

// Type byte of an outgoing or incoming message (the ASCP type sits in the top three bits).
enum MessageType : std::uint8_t {
    SetControlItem = 0x00,
    RequestControlItem = 0x20,
    DataItemAck = 0x60,
    DataItem = 0xA0,
};

// Control item codes used by this system.
enum ControlItem : std::uint16_t {
    ItemInterfaceName = 0x0001,
    ItemSerialNumber = 0x0002,
    ItemRunMode = 0x0018,
    ItemCenterFrequency = 0x0020,
    ItemRfGain = 0x0038,
    ItemIfGain = 0x0040,
    ItemFilterMode = 0x0044,
    ItemAfeDriSampleClock = 0x00B0,
    ItemSampleRate = 0x00B8,
};

// Builds one outgoing message. The length lives in byte 0 (modulo 256); every message the
// system builds is at most 10 bytes, so this is also a valid 13-bit ASCP header.
class MessageBuilder {
public:
    explicit MessageBuilder(std::uint8_t type); // InitTxMsg
    MessageBuilder &addCItem(std::uint16_t item);
    MessageBuilder &addParm8(std::uint8_t value);
    MessageBuilder &addParm16(std::uint16_t value);
    MessageBuilder &addParm32(std::uint32_t value);
    int length() const { return m_bytes[0]; } // GetLength, 0..255
    // The bytes that go on the wire: the first length() bytes.
    QByteArray message() const;

private:
    void put(std::uint64_t value, int width);
    std::array<std::uint8_t, 256> m_bytes{};
};

// Control item messages (each one complete, ready for the transmit queue).
QByteArray requestInterfaceName();
QByteArray requestSerialNumber();
QByteArray requestAfeSdiClockFrequency();
QByteArray setRunMode(bool run, bool complex, std::int64_t third, std::int64_t fourth);
QByteArray startRunMode();
QByteArray stopRunMode();
QByteArray setCenterFrequency(std::int64_t frequencyHz);      // 5 frequency bytes
QByteArray setCenterFrequencySdr14(std::int64_t frequencyHz); // 4 frequency bytes, then 1
QByteArray setSampleRate(std::int64_t rateHz);
QByteArray setRfGain(std::int64_t gainDb);
QByteArray setIfGain(std::int64_t gainDb);
QByteArray setFilterMode(std::int64_t mode); // always sends mode 0
QByteArray ack();                            // keep-alive 03 60 00

// Sample rate (Hz) an AFEDRI receiver with the given sample clock delivers for a requested
// rate: the clock divided by the multiple of 4 nearest clock/requested (halfway goes down),
// fraction dropped. Divisor at least 4; 0 when the clock or the request is not positive.
std::int64_t computeAfeDriSampleRate(std::int64_t clockHz, std::int64_t requestedHz);

// AD6620 set-up of SDR-14 and SDR-IQ receivers.
QByteArray ad6620RegisterWrite(std::uint16_t address, std::int32_t value);
const std::array<std::int32_t, 256> &ad6620FilterCoefficients();
// The 271 register writes of one load, in the order they are sent.
std::vector<QByteArray> ad6620LoadMessages();

// Events the receive parser reports, in stream order.
class ParserListener {
public:
    virtual ~ParserListener() = default;
    virtual void interfaceNameReceived(const QString &name) = 0;
    virtual void afeDriClockReceived(std::uint32_t clockHz) = 0;
    // A complete message arrived. runQueueCheck is false for a NAK and for the acknowledgement
    // of data items 0 to 2; true for every other message.
    virtual void messageReceived(bool runQueueCheck) = 0;
    // A header that frames no message (length 0 on a control message) was dropped; the
    // next byte starts a new message.
    virtual void framingError() = 0;
};

// Cuts a byte stream into ASCP messages, whatever the division into reads. The length is the
// 13-bit ASCP length (byte 0 plus the low five bits of byte 1); 0 stands for 8194 in a data
// item (types 0x80 to 0xE0) and is a framing error in any other message: that header is
// dropped and reported, so that one bad header cannot swallow the next 8 KiB of replies. A
// length of 1 is shorter than its header: the byte after the header completes it. A clock
// reply too short to hold the clock reports clock 0.
class ReceiveParser {
public:
    static constexpr int MaxMessageLength = 8194;

    explicit ReceiveParser(ParserListener &listener) : m_listener(listener) {}
    void parse(const char *data, std::size_t size); // ParseReadData
    void parse(const QByteArray &data) { parse(data.constData(), std::size_t(data.size())); }
    // The smallest type byte of a data item, the messages whose length 0 means 8194.
    static constexpr int FirstDataItemType = 0x80;
    // Bytes of a clock reply that holds the clock: header, item, one byte, four clock bytes.
    static constexpr int ClockReplyLength = 9;
    // Drops a half-received message (a new connection starts afresh).
    void reset();
    int state() const { return m_state; }

private:
    void interpret();
    // Bytes past the end of the message read as 0, as in a zero-filled buffer.
    int byteAt(int offset) const { return offset >= 0 && offset < m_index ? m_buffer[offset] : 0; }

    ParserListener &m_listener;
    std::array<std::uint8_t, MaxMessageLength> m_buffer{};
    int m_state = 0;
    int m_expected = 0; // length of the message being collected
    int m_index = 0;    // bytes of it stored so far
};

} // namespace ascp
