// Readers chosen by file name: SDRSharp I/Q and baseband recorders, KiwiSDR
// browser and KiwiRecorder names.  Run under several TZ values with the same
// results.
#include "RecordingFixtures.h"

using namespace fixtures;

namespace {

// Each registration of these tests names its own TZ; it must reach them.
TEST(RecordingEnvironment, RunsHeadlessUnderARegisteredZone)
{
    // An empty TZ fails here, because the zone-independence checks below mean something only when
    // a registration sets TZ. The offscreen platform lets the Qt code run without a display.
    EXPECT_FALSE(qEnvironmentVariable("TZ").isEmpty());
    EXPECT_EQ(qEnvironmentVariable("QT_QPA_PLATFORM").toStdString(), "offscreen");
}

// Supplies a temporary folder for the named files, plus the captured titles, prompts and debug
// lines that the checks read.
class NamedReaders : public RecordingHarness {};

// 18-byte format chunk, data length at 42, samples at 46.
QByteArray header46(uint32_t rate, uint32_t dataLen, std::optional<uint32_t> riffSize = std::nullopt)
{
    // Layout: 12 bytes of 'RIFF', size and 'WAVE', then 8 of 'fmt ' and its length, then an
    // 18-byte payload, so 'data' sits at 38. The data chunk has no payload but states dataLen, and
    // the file is padded to 4000 bytes.
    return makeWav({{"fmt ", fmtPayload(rate, 16, 18)}, {"data", {}, dataLen}}, 4000, riffSize);
}
// 20-byte format chunk, data length at 44, samples at 48.
QByteArray header48(uint32_t rate, uint32_t dataLen, std::optional<uint32_t> riffSize = std::nullopt)
{
    return makeWav({{"fmt ", fmtPayload(rate, 16, 20)}, {"data", {}, dataLen}}, 4000, riffSize);
}
// 16-byte format chunk, data length at 40, samples at 44.
QByteArray header44(uint32_t rate, uint32_t dataLen)
{
    // 12 + 8 + 16 puts 'data' at 36, and the RIFF size stays at the padded length less 8, which is
    // 3992.
    return makeWav({{"fmt ", fmtPayload(rate, 16)}, {"data", {}, dataLen}});
}

TEST_F(NamedReaders, SdrSharpIqRecorder)
{
    QByteArray noByteRate = header46(192000, 1000);
    // Offset 28 is the bytes-per-second field, since the format payload starts at 20. The last
    // case expects this zero to give 0 seconds rather than a failed open.
    poke32(noByteRate, 28, 0);
    // With the default RIFF size of 3992 and a data length of 1000, a file holds far less than one
    // second's 768000 bytes, so 0 seconds is expected. Names match whatever their case, a suffix
    // after '_IQ' is accepted, and month 13 of 2024 carries into 2025-01-01 22:15:05.
    struct Case {
        const char *name;
        QByteArray bytes;
        uint32_t start;
        int64_t centre;
        int64_t seconds;
    } cases[] = {
        // 16 bits at 192000 frames/s: 768000 bytes/s; RIFF size 46080038 -> 60 s.
        {"SDRSharp_20240301_221505Z_297500Hz_IQ.wav", header46(192000, 46080000, 46080038), 1709331305, 297500, 60},
        {"sdrsharp_20240301_221505Z_297500Hz_IQ.wav", header46(192000, 1000), 1709331305, 297500, 0},
        {"SDRSharp_20240301_221505Z_297500Hz_IQ_2.wav", header46(192000, 1000), 1709331305, 297500, 0},
        {"SDRSharp_20241301_221505Z_297500Hz_IQ.wav", header46(192000, 1000), 1735769705, 297500, 0},
        // Pieces past the end count as 0: 0000-00-00 is -0001-11-30, low 32 bits kept.
        {"SDRSharp_x.wav", header46(192000, 1000), 2254525440u, 0, 0},
        {"SDRSharp_20240301_221505Z_297500Hz_IQ.wav", noByteRate, 1709331305, 297500, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        RecordingFile rec(Prompts::installed());
        // Position 46 is the first sample after the data chunk header that follows the 18-byte
        // format chunk.
        EXPECT_EQ(open(rec, c.name, c.bytes), 46);
        EXPECT_EQ(rec.startTimestamp, c.start);
        EXPECT_EQ(rec.centerFrequencyHz, c.centre);
        EXPECT_EQ(rec.numberSeconds, c.seconds);
        EXPECT_EQ(rec.endTimestamp, c.start + c.seconds);
        EXPECT_EQ(rec.framesPerSecond, 192000);
        EXPECT_EQ(rec.bandwidthHz, 192000);
        EXPECT_TRUE(lastTitle().startsWith("SDRSharp ")) << lastTitle().toStdString();
    }

    RecordingFile rec(Prompts::installed());
    // Opened again to check the raw lengths and the UTC times: the name's 221505Z is 22:15:05, and
    // 60 s later is 22:16:05.
    open(rec, "SDRSharp_20240301_221505Z_297500Hz_IQ.wav", header46(192000, 46080000, 46080038));
    EXPECT_EQ(rec.dataLength, 46080000u);
    EXPECT_EQ(rec.riffLength, 46080038u);
    EXPECT_EQ(rec.startUtc, QDateTime(QDate(2024, 3, 1), QTime(22, 15, 5), Qt::UTC));
    EXPECT_EQ(rec.endUtc, QDateTime(QDate(2024, 3, 1), QTime(22, 16, 5), Qt::UTC));
}

TEST_F(NamedReaders, SdrSharpBasebandRecorder)
{
    // Created on 2024-03-01 by the local clock, whatever TZ says.
    Recording::setCreationDateSource(
        [](const QString &) { return QDateTime(QDate(2024, 3, 1), QTime(23, 30, 0), Qt::LocalTime); });
    // Each start joins the creation date with the name's time of day read as UTC. 1709251200 is
    // midnight on 2024-03-01, and 07:45:30 adds 27930 s. The expectations fit fields taken at
    // fixed character positions, with the frequency starting at the tenth character, so
    // 'beacon_289500Hz' gives 9500.
    struct Case {
        const char *name;
        uint32_t dataLen;
        uint32_t start;
        int64_t centre;
    } cases[] = {
        {"07-45-30_289500Hz.wav", 1000, 1709279130, 289500},
        {"beacon_289500Hz.wav", 1000, 1709251200, 9500},
        {"1Hz.wav", 1000, 1709251200 + 3600, 0},
        {"07-45-30_289500Hz.wav", 0, 1709279130, 289500},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        RecordingFile rec(Prompts::installed());
        // Position 44 follows the 16-byte format chunk. The last case shows that a data length of
        // 0 is kept, not refused.
        EXPECT_EQ(open(rec, c.name, header44(48000, c.dataLen)), 44);
        EXPECT_EQ(rec.startTimestamp, c.start);
        EXPECT_EQ(rec.centerFrequencyHz, c.centre);
        EXPECT_EQ(rec.dataLength, c.dataLen);
        EXPECT_TRUE(lastTitle().startsWith("SDRSharpBaseband ")) << lastTitle().toStdString();
    }
}

TEST_F(NamedReaders, BasebandDayFromTheFileSystem)
{
    // No creation-date source is set in this test, so the day comes from the file just written.
    RecordingFile rec(Prompts::installed());
    open(rec, "07-45-30_289500Hz.wav", header44(48000, 1000));
    const QDate today = QDate::currentDate();
    EXPECT_EQ(rec.startUtc.date(), today);
    EXPECT_EQ(rec.startUtc.time(), QTime(7, 45, 30));
    const QDateTime created = Recording::fileCreationDate(dir.filePath("07-45-30_289500Hz.wav"));
    // The file system must report a creation time within two minutes of now for a file it has just
    // written.
    EXPECT_LE(std::llabs(created.secsTo(QDateTime::currentDateTime())), 120);
}

TEST_F(NamedReaders, KiwiSdr)
{
    // 12000 frames/s, 16 bits: 48000 bytes/s; RIFF size 14400036 -> 300 s.
    const uint32_t riff = 14400036;
    // Browser names give kHz (285.50 becomes 285500 Hz), and KiwiRecorder names give Hz with the
    // fraction dropped. 1.005 kHz is expected as 1004. With a zero data length, KiwiRecorder
    // expects 14400036 - 100 = 14399936, while the browser reader keeps 0. Names that fit neither
    // form fall to the header and read as RFSpace.
    struct Case {
        const char *name;
        QByteArray bytes;
        QString type; // empty: left to the header tests
        int64_t position;
        uint32_t start;
        int64_t centre;
        uint64_t dataLen;
    } cases[] = {
        {"rx1_2021-03-14T05_07_09Z_285.50_iq.wav", header46(12000, 14400000, riff), "KiwiSDR", 46, 1615698429, 285500,
         14400000},
        {"20210314T050709Z_285500_iq.wav", header48(12000, 14400000, riff), "KiwiRecorder", 48, 1615698429, 285500,
         14400000},
        {"20210314T050709Z_285500.9_IQ.WAV", header48(12000, 14400000, riff), "KiwiRecorder", 48, 1615698429, 285500,
         14400000},
        {"rx1_2021-03-14T05_07_09Z_1.005_iq.wav", header46(12000, 14400000, riff), "KiwiSDR", 46, 1615698429, 1004,
         14400000},
        {"20210314T050709Z_285500_iq.wav", header48(12000, 0, riff), "KiwiRecorder", 48, 1615698429, 285500, 14399936},
        {"rx1_2021-03-14T05_07_09Z_285.50_iq.wav", header46(12000, 0, riff), "KiwiSDR", 46, 1615698429, 285500, 0},
        // Out-of-range fields carry: month 13 day 32 -> 2022-02-01.
        {"rx1_2021-13-32T05_07_09Z_285.50_iq.wav", header46(12000, 14400000, riff), "KiwiSDR", 46, 1643692029, 285500,
         14400000},
        {"my_rx_2021-03-14T05_07_09Z_285.50_iq.wav", rfSpace1(), "RFSpace", 164, 1547619000, 300000, 100000},
        {"rx1_20210314T05_07_09Z_285.50_iq.wav", rfSpace1(), "RFSpace", 164, 1547619000, 300000, 100000},
        {"20210314T050709_285500_iq.wav", rfSpace1(), "RFSpace", 164, 1547619000, 300000, 100000},
        {"x_iq.wav", rfSpace1(), "RFSpace", 164, 1547619000, 300000, 100000},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared for each case so that the size check counts only this open's title.
        titles.clear();
        RecordingFile rec(Prompts::installed());
        EXPECT_EQ(open(rec, c.name, c.bytes), c.position);
        EXPECT_EQ(rec.startTimestamp, c.start);
        EXPECT_EQ(rec.centerFrequencyHz, c.centre);
        EXPECT_EQ(rec.dataLength, c.dataLen);
        ASSERT_EQ(titles.size(), 1);
        EXPECT_EQ(titles[0].section(' ', 0, 0), c.type);
        // These hold only for the Kiwi readers. 300 s is expected even when the data length is 0,
        // so the duration does not come from that field alone.
        if (c.type != "RFSpace") {
            EXPECT_EQ(rec.numberSeconds, 300);
            EXPECT_EQ(rec.endTimestamp, c.start + 300);
            EXPECT_EQ(rec.bandwidthHz, 12000);
        }
    }
    EXPECT_TRUE(prompts.messages.isEmpty());
}

TEST_F(NamedReaders, RejectingKiwiReaderLeavesHeaderFields)
{
    // A KiwiRecorder-shaped header with a RIFF size of 5000 and a zero data length, whose first id
    // is then broken.
    QByteArray bytes = header48(12000, 0, 5000);
    poke(bytes, 0, "RIFX");
    RecordingFile rec(Prompts::installed());
    // The stream stops at 3000, the end of the block that the header checks read.
    EXPECT_EQ(open(rec, "my_rx_2021-03-14T05_07_09Z_285.50_iq.wav", bytes), 3000);
    EXPECT_EQ(prompts.messages, QStringList{"No RIFF Field"});
    // The format-chunk fields are still filled in: 12000 frames/s at 4 bytes a frame is 48000
    // bytes/s.
    EXPECT_EQ(rec.framesPerSecond, 12000);
    EXPECT_EQ(rec.averageBytesPerSecond, 48000);
    EXPECT_EQ(rec.bitsPerSample, 16);
    // The KiwiRecorder reader's stand-in length (RIFF size - 100) must not
    // survive a refusal by the header tests.
    EXPECT_EQ(rec.dataLength, 0u);
    // The RIFF size read from the header stays, but no start time is taken from the name.
    EXPECT_EQ(rec.riffLength, 5000u);
    EXPECT_EQ(rec.startTimestamp, 0u);
    EXPECT_TRUE(titles.isEmpty());
}

} // namespace
