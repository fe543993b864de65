// openRecording: refusals, recognition order by name and by chunks, the dump of an
// unknown header, reopening, the sample reads and the title.
#include "RecordingFixtures.h"

using namespace fixtures;

namespace {

// Each check below reads the prompts, titles or debug lines that the harness captures.
class RecordingDispatch : public RecordingHarness {};

TEST_F(RecordingDispatch, RefusalsBeforeAnyReader)
{
    const QByteArray plain = rfSpace1();
    QByteArray rifx = plain;
    poke(rifx, 0, "RIFX");
    QByteArray fmtx = plain;
    // Offsets 8 to 15 hold 'WAVE' and 'fmt ', and the message quotes these eight bytes between
    // underscores.
    poke(fmtx, 8, "WAVEfmtx");

    // A file under 3000 bytes is refused silently after being read whole, so its position equals
    // its length. Each broken id prompts once and leaves the stream at 3000.
    struct Case {
        const char *what;
        QByteArray bytes;
        QString message; // empty: no message
        int64_t position;
    } cases[] = {
        {"2999 bytes", plain.left(2999), {}, 2999},
        {"RIFX", rifx, "No RIFF Field", 3000},
        {"WAVEfmtx", fmtx, "No WAVEfmt Field: _WAVEfmtx_", 3000},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Cleared so that each case sees only its own prompts and titles.
        prompts.messages.clear();
        titles.clear();
        RecordingFile rec(Prompts::installed());
        EXPECT_EQ(open(rec, "rec.wav", c.bytes), c.position);
        EXPECT_EQ(rec.dataLength, 0u);
        EXPECT_EQ(prompts.messages, c.message.isEmpty() ? QStringList() : QStringList{c.message});
        EXPECT_TRUE(titles.isEmpty());
    }

    RecordingFile rec(Prompts::installed());
    // A missing path prompts '<path> does not exist' and opens no stream.
    rec.openRecording(dir.filePath("absent.wav"));
    EXPECT_EQ(prompts.messages.last(), dir.filePath("absent.wav") + " does not exist");
    EXPECT_EQ(rec.sampleStream, nullptr);
}

TEST_F(RecordingDispatch, FileOfExactly3000BytesIsExamined)
{
    IqParams p;
    // Exactly 3000 bytes is examined. The stated length of 100000 is accepted even though the file
    // holds only 3000 bytes.
    p.totalSize = 3000;
    RecordingFile rec(Prompts::installed());
    open(rec, "rec.wav", rfSpace1(p));
    EXPECT_GT(rec.dataLength, 0u);
    EXPECT_TRUE(lastTitle().startsWith("RFSpace "));
}

// Which reader takes a file, by its chunks and by its name.
TEST_F(RecordingDispatch, RecognitionOrder)
{
    // Unknown-format lines quote the four bytes at 36. With an 18-byte format chunk, these are two
    // zero padding bytes and 'au' from the 'auxi' id at 38. An 'auxi' of 1414 bytes is SDR-Radio,
    // but 1413 is not. Names beginning 'SDRuno_' or 'STUDIO1_' are left to the header.
    struct Case {
        const char *what;
        QString name;
        QByteArray bytes;
        QString titleType; // empty: not accepted
        QString debugLine; // the recognition line, when the header decided
    } cases[] = {
        {"auxi@38 1414", "a.wav", sdrRadio(1414, sdrRadioText(false)), "SDR-Radio", "Open file of type sdr radio"},
        {"auxi@38 1500", "a.wav", sdrRadio(1500, sdrRadioText(true)), "SDR-Radio", "Open file of type sdr radio"},
        {"auxi@38 1413", "a.wav", sdrRadio(1413, sdrRadioText(false)), "",
         QStringLiteral("Unknown file format:'") + QChar(0) + QChar(0) + "au'"},
        {"auxi@38 72", "a.wav", rfSpace2({}, 72), "RFSpace", "Open file of type rf space 2"},
        {"auxi@38 68", "a.wav", rfSpace2({}, 68), "RFSpace", "Open file of type rf space 2"},
        {"data@36", "a.wav", rfSpace1(), "RFSpace", "Open file of type rf space 1"},
        {"auxi 38 + elad", "a.wav", elad(38, 20), "ELAD", "Open file of type elad"},
        {"rcvr 34", "a.wav", perseus(1), "Perseus", "Open file of type perseus"},
        {"rcvr 38", "a.wav", studio1("rcvr"), "Studio1", "Open file of type studio 1"},
        {"auxi 38", "a.wav", studio1("auxi"), "Studio1", "Open file of type studio 1"},
        {"auxi 164", "a.wav", studio1Format2(), "Studio1-Format2", "Open file of type studio 1 format 2"},
        {"lower-case ids", "a.wav",
         [] {
             QByteArray b = rfSpace1();
             poke(b, 0, "riff");
             poke(b, 36, "DATA");
             return b;
         }(),
         "RFSpace", "Open file of type rf space 1"},
        {"x_iq.wav by header", "x_iq.wav", rfSpace1(), "RFSpace", "Open file of type rf space 1"},
        {"sdrsharp_ lower case", "sdrsharp_20240301_221505Z_297500Hz_IQ.wav", QByteArray(4000, 'z'), "SDRSharp", ""},
        {"HZ.WAV", "07-45-30_289500HZ.WAV", QByteArray(4000, 'z'), "SDRSharpBaseband", ""},
        {"SDRuno Hz.wav", "SDRuno_289500Hz.wav", rfSpace1(), "RFSpace", "Open file of type rf space 1"},
        {"studio1 Hz.wav", "STUDIO1_289500Hz.wav", rfSpace1(), "RFSpace", "Open file of type rf space 1"},
        {"_IQ.WAV browser", "rx1_2021-03-14T05_07_09Z_285.50_IQ.WAV", rfSpace1(), "KiwiSDR", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        titles.clear();
        debugLines.clear();
        prompts.messages.clear();
        QByteArray bytes = c.bytes;
        if (c.titleType.startsWith("SDRSharp")) { // a sane rate for the header the name ignores
            // In this layout, offset 24 holds the frame rate and offset 28 the bytes per second.
            poke32(bytes, 24, 48000);
            poke32(bytes, 28, 192000);
        }
        RecordingFile rec(Prompts::installed());
        open(rec, c.name, bytes);
        // A refused file has no data length and no title. An accepted one has exactly one title,
        // and its first word names the reader.
        if (c.titleType.isEmpty()) {
            EXPECT_EQ(rec.dataLength, 0u);
            EXPECT_TRUE(titles.isEmpty());
        } else {
            EXPECT_GT(rec.dataLength, 0u);
            ASSERT_EQ(titles.size(), 1);
            EXPECT_EQ(titles[0].section(' ', 0, 0), c.titleType);
        }
        if (!c.debugLine.isEmpty()) {
            EXPECT_TRUE(debugLines.contains(c.debugLine)) << debugLines.mid(0, 3).join('|').toStdString();
        }
        // No recognition case, whether accepted or refused, prompts the user.
        EXPECT_TRUE(prompts.messages.isEmpty()) << prompts.messages.join('|').toStdString();
    }
}

// A plain WAVE file is read as RFSpace whatever it holds, but one with a
// single channel cannot hold I/Q and is refused with a word to the user.
TEST_F(RecordingDispatch, PlainWaveWithOneChannelIsRefusedAndTwoChannelsAreRead)
{
    IqParams p;
    p.rate = 44100;
    QByteArray mono = rfSpace1(p);
    // Offset 22 is the channel count, the second field of the format payload at 20.
    poke(mono, 22, le16(1));
    RecordingFile refused(Prompts::installed());
    open(refused, "evening 44k mono.wav", mono);
    EXPECT_EQ(refused.dataLength, 0u);
    EXPECT_TRUE(titles.isEmpty());
    EXPECT_EQ(prompts.messages,
              QStringList{"evening 44k mono.wav holds one channel: it is an audio recording, not an I/Q recording. "
                          "Audio recordings open with Open Audio File."});

    // Two channels of any plain WAVE, another program's included, stay RFSpace.
    prompts.messages.clear();
    RecordingFile read(Prompts::installed());
    open(read, "evening 44k stereo.wav", rfSpace1(p));
    // The data length is the stated 100000, not the number of bytes the 4000-byte file holds.
    EXPECT_EQ(read.dataLength, p.dataLen);
    EXPECT_EQ(read.framesPerSecond, 44100);
    EXPECT_TRUE(lastTitle().startsWith("RFSpace "));
    EXPECT_TRUE(prompts.messages.isEmpty());
}

TEST_F(RecordingDispatch, UnknownHeaderIsDumped)
{
    // "auxi" at 36 of 72 bytes matches no format.
    const QByteArray bytes = makeWav({{"fmt ", fmtPayload(48000, 16)}, {"auxi", QByteArray(72, 'A')}});
    RecordingFile rec(Prompts::installed());
    // An unknown format stops the stream at 3000 and does not prompt.
    EXPECT_EQ(open(rec, "a.wav", bytes), 3000);
    EXPECT_EQ(rec.dataLength, 0u);
    EXPECT_TRUE(prompts.messages.isEmpty());
    // One line per offset from 0 to 2100, written as offset, byte value and character, followed by
    // the three id lines. 'R' is 82, and offset 44 is the first 'A', after the 'auxi' id and its
    // length at 36..43.
    ASSERT_EQ(debugLines.size(), 2101 + 3);
    EXPECT_EQ(debugLines[0], "0 82 R");
    EXPECT_EQ(debugLines[44], "44 65 A");
    EXPECT_EQ(debugLines[2100], "2100 0 " + QString(QChar(0)));
    EXPECT_EQ(debugLines[2101], "formatID:'RIFF'");
    EXPECT_EQ(debugLines[2102], "waveformatID:'WAVEfmt '");
    EXPECT_EQ(debugLines[2103], "Unknown file format:'auxi'");
}

TEST_F(RecordingDispatch, ReopeningKeepsFieldsNoReaderSet)
{
    RecordingFile rec(Prompts::installed());
    open(rec, "first.wav", rfSpace2());
    ASSERT_EQ(rec.startTimestamp, 1547619000u);
    QFile *firstStream = rec.sampleStream.get();

    QByteArray rifx = rfSpace2();
    poke(rifx, 0, "RIFX");
    open(rec, "second.wav", rifx);
    // The refused reopen clears both lengths and updates the path and stream, but the start time
    // from the first open remains.
    EXPECT_EQ(rec.dataLength, 0u);
    EXPECT_EQ(rec.riffLength, 0u);
    EXPECT_EQ(rec.startTimestamp, 1547619000u);
    EXPECT_EQ(rec.theFile, dir.filePath("second.wav"));
    EXPECT_NE(rec.sampleStream.get(), nullptr);
    (void)firstStream;

    // A missing file keeps the stream it had.
    QFile *secondStream = rec.sampleStream.get();
    // A missing file only prompts, and the stream from the second open stays in place.
    rec.openRecording(dir.filePath("gone.wav"));
    EXPECT_EQ(rec.sampleStream.get(), secondStream);
}

TEST_F(RecordingDispatch, SampleReads)
{
    QByteArray bytes = rfSpace1();
    // Each sample byte holds the low 8 bits of its own offset, so every read can be matched to its
    // source.
    for (int i = 164; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(i & 0xff);
    RecordingFile rec(Prompts::installed());
    ASSERT_EQ(open(rec, "a.wav", bytes), 164);

    // Zero and negative counts return nothing and do not move the stream from 164.
    EXPECT_TRUE(rec.readBytes(0).isEmpty());
    EXPECT_TRUE(rec.readBytes(-5).isEmpty());
    EXPECT_EQ(rec.sampleStream->pos(), 164);

    const QByteArray first = rec.readBytes(4);
    EXPECT_EQ(first, bytes.mid(164, 4));
    EXPECT_EQ(rec.lastBlock, first);

    // Straight into a caller's block, then a skip, then past the end.
    char buffer[8];
    EXPECT_EQ(rec.readBytesInto(buffer, 8), 8);
    EXPECT_EQ(QByteArray(buffer, 8), bytes.mid(168, 8));
    EXPECT_EQ(rec.skipBytes(100), 100);
    // 164 + 4 + 8 + 100 = 276.
    EXPECT_EQ(rec.sampleStream->pos(), 276);

    // A count far beyond the file allocates only what remains.
    const QByteArray rest = rec.readBytes(int64_t(1) << 40);
    // 4000 - 276 = 3724 bytes come back.
    EXPECT_EQ(rest.size(), bytes.size() - 276);
    EXPECT_TRUE(rec.atEndOfFile());
    // Once at the end, every read or skip reports nothing.
    EXPECT_TRUE(rec.readBytes(10).isEmpty());
    EXPECT_EQ(rec.readBytesInto(buffer, 8), 0);
    EXPECT_EQ(rec.skipBytes(10), 0);
}

TEST_F(RecordingDispatch, TitleSummary)
{
    RecordingFile rec(Prompts::installed());
    // 205 and 395 are 300000 Hz minus and plus half of 190000, in kHz.
    open(rec, "a.wav", rfSpace2());
    // Centre 300000 Hz, bandwidth 190000 Hz, 250000 frames/s, 16 bits.
    EXPECT_TRUE(lastTitle().startsWith("RFSpace 205-395 250kHz 16bits 162pos ")) << lastTitle().toStdString();
    // The digits are UTC, and so is the zone named beside them, under every TZ.
    const QLocale l = QLocale::system();
    // This is the 2019-01-16 06:10 SYSTEMTIME that rfSpace2 writes as its start.
    const QDateTime start(QDate(2019, 1, 16), QTime(6, 10, 0), Qt::UTC);
    EXPECT_TRUE(lastTitle().endsWith(l.toString(start.date(), QLocale::ShortFormat) + ' '
                                     + l.toString(start, l.timeFormat(QLocale::LongFormat))))
        << lastTitle().toStdString();
    EXPECT_TRUE(lastTitle().endsWith(QStringLiteral("UTC"))) << lastTitle().toStdString();

    // bandwidthHz 0: the same kHz on both sides; rates round down.
    IqParams p;
    // 192999 frames/s shows as 192kHz, and 1234567 Hz with no bandwidth gives 1234 on both sides.
    // 90 is just past the data chunk header at 82.
    p.rate = 192999;
    p.bits = 32;
    p.centre = 1234567;
    RecordingFile s1(Prompts::installed());
    open(s1, "b.wav", studio1("rcvr", p));
    EXPECT_TRUE(lastTitle().startsWith("Studio1 1234-1234 192kHz 24bits 90pos ")) << lastTitle().toStdString();
}

} // namespace
