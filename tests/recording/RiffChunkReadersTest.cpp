// Readers chosen by RIFF chunks: RFSpace, Perseus, ELAD, Studio1 (both
// layouts) and SDR-Radio.  Run under several TZ values with the same results.
#include "RecordingFixtures.h"

using namespace fixtures;

namespace {

// RiffReaders adds nothing to RecordingHarness; the tests use its open, which returns the position
// the samples start at and is checked against dataStartPosition, and its prompts, titles,
// lastTitle and debugLines records.
class RiffReaders : public RecordingHarness {};

TEST_F(RiffReaders, RfSpace)
{
    auto withBits = [](uint16_t bits) {
        IqParams p;
        p.bits = bits;
        return p;
    };
    IqParams sameTimes;
    // sameTimes gives the header no duration to take from its times, so the 60 seconds expected
    // for it come from dataLen divided by the byte rate.
    sameTimes.end = sameTimes.start;
    sameTimes.dataLen = 60000000; // 60 s at 1000000 bytes/s
    IqParams endBefore = sameTimes;
    // endBefore ends an hour before its start, yet the case expects the same 60 seconds as
    // sameTimes.
    endBefore.end = systemTime(2019, 1, 16, 5, 0, 0);
    IqParams oddCalendar; // times in the samples of a plain WAV
    // Month 13, day 0 and hour 24 must carry forward rather than fail; the case expects 0 seconds
    // and the carried start.
    oddCalendar.start = systemTime(2019, 13, 0, 24, 0, 0);
    oddCalendar.end = oddCalendar.start;

    // noSizes is cut to 10000 bytes, and the RIFF size at offset 4 and the 32-bit field at offset
    // 40 are zeroed; the reader then reports riffLength 10000 and dataLen 9900 instead of failing.
    QByteArray noSizes = rfSpace1();
    noSizes.resize(10000);
    poke32(noSizes, 4, 0);
    poke32(noSizes, 40, 0);
    QByteArray noByteRate = rfSpace1(sameTimes);
    // Offset 28 holds the byte rate in the WAVE format chunk; with it zeroed the case expects 0
    // seconds rather than a division by zero.
    poke32(noByteRate, 28, 0);

    struct Case {
        const char *what;
        QByteArray bytes;
        uint64_t dataLen;
        int64_t seconds;
        int64_t position;
        uint32_t start;
    } cases[] = {
        {"type 2, 16 bits", rfSpace2(withBits(16)), 4745592, 3600, 162, 1547619000},
        {"type 2, 24 bits", rfSpace2(withBits(24)), 4745592, 3600, 156, 1547619000},
        {"type 2, 32 bits", rfSpace2(withBits(32)), 4745592, 3600, 166, 1547619000},
        {"type 2 auxi 68, 16 bits", rfSpace2(withBits(16), 68), 4483448, 3600, 162, 1547619000},
        {"type 2 auxi 68, 24 bits", rfSpace2(withBits(24), 68), 4483448, 3600, 158, 1547619000},
        {"type 1, 16 bits", rfSpace1(withBits(16)), 100000, 3600, 164, 1547619000},
        {"type 1, 24 bits", rfSpace1(withBits(24)), 100000, 3600, 158, 1547619000},
        {"type 1, 32 bits", rfSpace1(withBits(32)), 100000, 3600, 164, 1547619000},
        {"equal times", rfSpace1(sameTimes), 60000000, 60, 164, 1547619000},
        {"end before start", rfSpace1(endBefore), 60000000, 60, 164, 1547619000},
        {"sizes 0", noSizes, 9900, 3600, 164, 1547619000},
        {"byte rate 0", noByteRate, 60000000, 0, 164, 1547619000},
        // 2019-13-00 24:00:00 carries to 2020-01-01 00:00:00.
        {"calendar out of range", rfSpace1(oddCalendar), 100000, 0, 164, 1577836800},
    };
    // Each case opens a fresh RecordingFile, so nothing carries over between cases; all RFSpace
    // layouts share the 250000 rate, 300000 Hz centre and 190000 Hz bandwidth.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        RecordingFile rec(Prompts::installed());
        EXPECT_EQ(open(rec, "rec.wav", c.bytes), c.position);
        EXPECT_EQ(rec.dataStartPosition, c.position);
        EXPECT_EQ(rec.dataLength, c.dataLen);
        EXPECT_EQ(rec.numberSeconds, c.seconds);
        EXPECT_EQ(rec.startTimestamp, c.start);
        EXPECT_EQ(rec.framesPerSecond, 250000);
        EXPECT_EQ(rec.centerFrequencyHz, 300000);
        EXPECT_EQ(rec.bandwidthHz, 190000);
        EXPECT_EQ(rec.startUtc.toSecsSinceEpoch(), c.start);
        // The title carries the data position as " <n>pos ", e.g. " 162pos " for type 2 at 16
        // bits.
        EXPECT_TRUE(lastTitle().contains(QString(" %1pos ").arg(c.position))) << lastTitle().toStdString();
    }

    // noSizes is opened again on its own to check the RIFF length taken from the file size and the
    // bit width written to the debug lines.
    RecordingFile rec(Prompts::installed());
    open(rec, "rec.wav", noSizes);
    EXPECT_EQ(rec.riffLength, 10000u);
    EXPECT_TRUE(debugLines.contains(" bits_per_sample  16"));
}

TEST_F(RiffReaders, SystemTimeIgnoresTimeZone)
{
    RecordingFile rec(Prompts::installed());
    open(rec, "rec.wav", rfSpace2());
    // endTimestamp is start plus 3600, the one hour of the default parameters.
    EXPECT_EQ(rec.startTimestamp, 1547619000u); // 2019-01-16 06:10:00
    EXPECT_EQ(rec.endTimestamp, 1547622600u);
    EXPECT_EQ(rec.startUtc.date(), QDate(2019, 1, 16));
    EXPECT_EQ(rec.startUtc.time(), QTime(6, 10, 0));
}

TEST_F(RiffReaders, Perseus)
{
    IqParams p24;
    p24.bits = 24;
    p24.dataLen = 60000000;
    QByteArray lowerData = perseus(1, p24, "DATA");

    struct Case {
        const char *what;
        QByteArray bytes;
        // In every case bandwidth is 0.8 of the rate and the byte rate is rate times the frame
        // size: 250000 × 6 = 1500000 at 24 bits, 2000000 × 4 = 8000000 at 16 bits; seconds are
        // 60000000 / 1500000 = 40 and 60000000 / 750000 = 80.
        int64_t rate, bandwidth, byteRate, seconds;
    } cases[] = {
        {"index 1, 24 bits", perseus(1, p24), 250000, 200000, 1500000, 40},
        {"DATA", lowerData, 250000, 200000, 1500000, 40},
        {"index 4, 16 bits", perseus(4), 2000000, 1600000, 8000000, 0},
        {"index 7", perseus(7, p24), 125000, 100000, 750000, 80},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        RecordingFile rec(Prompts::installed());
        // Every Perseus header puts the samples at byte 86, and endTimestamp is start plus the
        // seconds computed.
        EXPECT_EQ(open(rec, "rec.wav", c.bytes), 86);
        EXPECT_EQ(rec.framesPerSecond, c.rate);
        EXPECT_EQ(rec.bandwidthHz, c.bandwidth);
        EXPECT_EQ(rec.averageBytesPerSecond, c.byteRate);
        EXPECT_EQ(rec.numberSeconds, c.seconds);
        EXPECT_EQ(rec.startTimestamp, 1547619000u);
        EXPECT_EQ(rec.endTimestamp, 1547619000u + c.seconds);
        EXPECT_EQ(rec.centerFrequencyHz, 300000);
        EXPECT_TRUE(lastTitle().startsWith("Perseus "));
    }
}

// Readers that look for their data chunk refuse a file without it.
TEST_F(RiffReaders, BadDataChunk)
{
    struct Case {
        const char *what;
        QByteArray bytes;
    } cases[] = {
        {"Perseus LIST", perseus(1, {}, "LIST")},
        {"Studio1 format 2 LIST", studio1Format2({}, "LIST")},
        {"SDR-Radio LIST", sdrRadio(1414, sdrRadioText(false), 100000, "LIST")},
        {"SDR-Radio data past the header block", sdrRadio(2947, sdrRadioText(true))},
        {"ELAD data past the header block", elad(1500, 1500)},
    };
    // Every case returns position 3000 with no length, rate or title set, and shows exactly one
    // message.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        prompts.messages.clear();
        titles.clear();
        RecordingFile rec(Prompts::installed());
        EXPECT_EQ(open(rec, "rec.wav", c.bytes), 3000);
        EXPECT_EQ(rec.dataLength, 0u);
        EXPECT_EQ(rec.framesPerSecond, 0);
        EXPECT_EQ(prompts.messages, QStringList{"Bad data chunk ID"});
        EXPECT_TRUE(titles.isEmpty());
    }
}

TEST_F(RiffReaders, Elad)
{
    IqParams p;
    // With the end 10 s before the start, numberSeconds wraps to 2^32 − 10 = 4294967286 instead of
    // going negative.
    p.end = systemTime(2019, 1, 16, 6, 9, 50); // 10 s before the start
    p.bits = 24;
    RecordingFile rec(Prompts::installed());
    // 48 + 20 + 60 = 128, the same position the title shows as "128pos".
    EXPECT_EQ(open(rec, "rec.wav", elad(48, 20, p)), 48 + 20 + 60);
    EXPECT_EQ(rec.numberSeconds, 4294967286);
    EXPECT_EQ(rec.dataLength, 100000u);
    EXPECT_EQ(rec.startTimestamp, 1547619000u);
    EXPECT_EQ(rec.centerFrequencyHz, 300000);
    EXPECT_EQ(rec.bandwidthHz, 190000);
    // 24-bit I/Q frames are 6 bytes, so 250000 frames a second give 1500000 bytes.
    EXPECT_EQ(rec.averageBytesPerSecond, 250000 * 6);
    EXPECT_TRUE(lastTitle().startsWith("ELAD 205-395 250kHz 24bits 128pos "));
}

TEST_F(RiffReaders, Studio1)
{
    IqParams p;
    p.bits = 32;
    p.dataLen = 20000000;
    RecordingFile rec(Prompts::installed());
    // 32 bits are asked for, but the reader reports 24, and the byte rate comes from the header:
    // 20000000 / 2000000 = 10 seconds, so the end is start + 10.
    EXPECT_EQ(open(rec, "rec.wav", studio1("rcvr", p)), 90);
    EXPECT_EQ(rec.bitsPerSample, 24);
    EXPECT_EQ(rec.bandwidthHz, 0);
    EXPECT_EQ(rec.averageBytesPerSecond, 2000000); // the header's byte rate
    EXPECT_EQ(rec.numberSeconds, 10);
    EXPECT_EQ(rec.startTimestamp, 1547619000u);
    EXPECT_EQ(rec.endTimestamp, 1547619010u);
    EXPECT_EQ(rec.dataLength, 20000000u);
    EXPECT_TRUE(lastTitle().startsWith("Studio1 300-300 250kHz 24bits 90pos "));

    IqParams f2;
    f2.rate = 2000000;
    RecordingFile rec2(Prompts::installed());
    // Format 2 at 2000000 frames a second gives bandwidth 1600000 (0.8 of the rate) and 2000000 ×
    // 4 = 8000000 bytes a second.
    EXPECT_EQ(open(rec2, "rec.wav", studio1Format2(f2)), 216);
    EXPECT_EQ(rec2.bandwidthHz, 1600000);
    EXPECT_EQ(rec2.numberSeconds, 3600);
    EXPECT_EQ(rec2.averageBytesPerSecond, 8000000);
    EXPECT_EQ(rec2.centerFrequencyHz, 300000);
    EXPECT_TRUE(lastTitle().startsWith("Studio1-Format2 "));
}

TEST_F(RiffReaders, SdrRadio)
{
    struct Case {
        const char *what;
        uint32_t n;
        QString text;
        int bits;
        uint32_t start;
        int64_t centre;
    } cases[] = {
        {"1414, digits after =", 1414, sdrRadioText(false), 16, 1547619000, 300000},
        {"1600, quoted", 1600, sdrRadioText(true), 16, 1547619000, 300000},
        {"1600, UTCSeconds not quoted: first digit skipped", 1600,
         sdrRadioText(true).replace("UTCSeconds=\"1547619000\"", "UTCSeconds=1547619000"), 16, 547619000, 300000},
        {"fraction and quote", 1500, sdrRadioText(true, 2000000, 24, 1547619000, "14070000.5"), 24, 1547619000,
         14070000},
        {"32 bits", 1414, sdrRadioText(false, 2000000, 32), 32, 1547619000, 300000},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        RecordingFile rec(Prompts::installed());
        const uint32_t dataLen = 48000000;
        // The samples start at the data payload, so frames of every width stay whole.
        EXPECT_EQ(open(rec, "rec.wav", sdrRadio(c.n, c.text, dataLen)), c.n + 54);
        EXPECT_EQ(rec.dataStartPosition, c.n + 54);
        EXPECT_EQ(rec.dataLength, dataLen);
        EXPECT_EQ(rec.bitsPerSample, c.bits);
        EXPECT_EQ(rec.startTimestamp, c.start);
        EXPECT_EQ(rec.centerFrequencyHz, c.centre);
        const int64_t frame = c.bits == 16 ? 4 : c.bits == 24 ? 6 : c.bits == 32 ? 8 : 1;
        EXPECT_EQ(rec.numberSeconds, int64_t(dataLen) / (rec.framesPerSecond * frame));
        EXPECT_EQ(rec.bandwidthHz, 0);
        EXPECT_TRUE(lastTitle().startsWith("SDR-Radio ")) << lastTitle().toStdString();
    }
}

} // namespace
