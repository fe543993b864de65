// Headers made to hurt: absurd rates, huge lengths, chunks past the header
// block, truncated files and random bytes.  Each is refused or read without
// a crash and without an allocation sized by the file's numbers.
#include "RecordingFixtures.h"

#include <random>

using namespace fixtures;

namespace {

class HostileHeaders : public RecordingHarness {};

TEST_F(HostileHeaders, AbsurdSampleRatesAreRefused)
{
    auto rfWithRate = [](uint32_t rate) {
        QByteArray b = rfSpace2();
        poke32(b, 24, rate);
        return b;
    };
    QByteArray zeros(4000, '\0');
    struct Case {
        const char *what;
        QString name;
        QByteArray bytes;
        QString message; // empty: accepted
    } cases[] = {
        {"RFSpace rate 2^32-1", "a.wav", rfWithRate(0xffffffffu), "Bad sample rate: 4294967295"},
        {"RFSpace rate 0", "a.wav", rfWithRate(0), "Bad sample rate: 0"},
        {"RFSpace rate 100000001", "a.wav", rfWithRate(100000001), "Bad sample rate: 100000001"},
        {"RFSpace rate 100000000", "a.wav", rfWithRate(100000000), ""},
        {"Studio1 rate 0", "a.wav",
         [] {
             QByteArray b = studio1("rcvr");
             poke32(b, 24, 0);
             return b;
         }(),
         "Bad sample rate: 0"},
        {"SDR-Radio negative rate", "a.wav", sdrRadio(1414, sdrRadioText(false, -5)), "Bad sample rate: -5"},
        {"SDR-Radio rate 1e30", "a.wav",
         sdrRadio(1414, sdrRadioText(false).replace("SampleRate=2000000", "SampleRate=1e30")),
         "Bad sample rate: 9223372036854775807"},
        {"SDRSharp rate 0", "SDRSharp_20240301_221505Z_297500Hz_IQ.wav", zeros, "Bad sample rate: 0"},
        {"baseband rate 0", "07-45-30_289500Hz.wav", zeros, "Bad sample rate: 0"},
        {"Kiwi browser, header of zeros", "rx1_2021-03-14T05_07_09Z_285.50_iq.wav", zeros, "Bad sample rate: 0"},
        {"KiwiRecorder, header of zeros", "20210314T050709Z_285500_iq.wav", zeros, "Bad sample rate: 0"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        prompts.messages.clear();
        titles.clear();
        RecordingFile rec(Prompts::installed());
        const int64_t pos = open(rec, c.name, c.bytes);
        if (c.message.isEmpty()) {
            EXPECT_GT(rec.dataLength, 0u);
            EXPECT_TRUE(prompts.messages.isEmpty());
            EXPECT_EQ(titles.size(), 1);
        } else {
            EXPECT_EQ(rec.dataLength, 0u);
            EXPECT_EQ(pos, 3000);
            EXPECT_EQ(prompts.messages, QStringList{c.message});
            EXPECT_TRUE(titles.isEmpty());
        }
    }
}

TEST_F(HostileHeaders, HugeLengthsAndTruncatedFiles)
{
    // A data length of 2^32-1 in a 4000-byte file: accepted, but reads stop
    // at the end of the file.
    IqParams p;
    p.dataLen = 0xffffffffu;
    RecordingFile rec(Prompts::installed());
    ASSERT_EQ(open(rec, "a.wav", rfSpace1(p)), 164);
    EXPECT_EQ(rec.dataLength, 0xffffffffu);
    EXPECT_EQ(rec.readBytes(static_cast<int64_t>(rec.dataLength)).size(), 4000 - 164);
    EXPECT_TRUE(rec.atEndOfFile());

    // A RIFF size of 2^32-1 at one byte per second.
    QByteArray kiwi = makeWav({{"fmt ", fmtPayload(12000, 16, 18)}, {"data", {}, 10}}, 3000, 0xffffffffu);
    poke32(kiwi, 28, 1);
    RecordingFile k(Prompts::installed());
    EXPECT_EQ(open(k, "rx1_2021-03-14T05_07_09Z_285.50_iq.wav", kiwi), 46);
    EXPECT_EQ(k.numberSeconds, 4294967295);
    EXPECT_EQ(k.endTimestamp, static_cast<uint32_t>(1615698429u + 4294967295u));
    EXPECT_EQ(k.readBytes(int64_t(1) << 50).size(), 3000 - 46);

    // Lengths that would put the data chunk past the header block.
    for (uint32_t n : {2947u, 0xffffffffu, 0x80000000u}) {
        SCOPED_TRACE(n);
        prompts.messages.clear();
        QByteArray b = sdrRadio(1414, sdrRadioText(false));
        poke32(b, 42, n);
        RecordingFile r(Prompts::installed());
        EXPECT_EQ(open(r, "a.wav", b), 3000);
        EXPECT_EQ(r.dataLength, 0u);
        EXPECT_EQ(prompts.messages, QStringList{"Bad data chunk ID"});
    }
    // Chunk lengths that point the tests at 36 anywhere.
    for (uint32_t n : {0xffffffffu, 1500u, 1499u}) {
        QByteArray b = elad(48, 20);
        poke32(b, 40, n);
        RecordingFile r(Prompts::installed());
        EXPECT_EQ(open(r, "a.wav", b), 3000);
        EXPECT_EQ(r.dataLength, 0u);
    }

    // A header that promises an hour, in a file of exactly 3000 bytes.
    IqParams shortFile;
    shortFile.totalSize = 3000;
    shortFile.dataLen = 3600u * 1000000u;
    RecordingFile t(Prompts::installed());
    ASSERT_EQ(open(t, "a.wav", rfSpace2(shortFile)), 162);
    EXPECT_EQ(t.numberSeconds, 3600);
    std::vector<char> block(24000000);
    EXPECT_EQ(t.readBytesInto(block.data(), static_cast<int64_t>(block.size())), 3000 - 162);
    EXPECT_TRUE(t.atEndOfFile());
    EXPECT_EQ(t.skipBytes(int64_t(1) << 40), 0);
}

// Random headers under every kind of name: nothing may crash, and whatever
// is accepted has a sane rate and a stream inside the header's reach.
TEST_F(HostileHeaders, RandomHeaders)
{
    std::mt19937 rng(20240301);
    const QString names[] = {
        "a.wav",
        "SDRSharp_20240301_221505Z_297500Hz_IQ.wav",
        "07-45-30_289500Hz.wav",
        "rx1_2021-03-14T05_07_09Z_285.50_iq.wav",
        "20210314T050709Z_285500_iq.wav",
    };
    const QByteArray templates[] = {rfSpace1(),
                                    rfSpace2(),
                                    perseus(2),
                                    elad(48, 20),
                                    studio1("rcvr"),
                                    studio1Format2(),
                                    sdrRadio(1500, sdrRadioText(true))};
    for (int round = 0; round < 300; ++round) {
        QByteArray bytes = templates[round % std::size(templates)];
        // Scramble a few of the first 100 bytes, sometimes whole words.
        const int edits = 1 + static_cast<int>(rng() % 6);
        for (int e = 0; e < edits; ++e) {
            const int at = static_cast<int>(rng() % 100);
            if (rng() % 2)
                poke32(bytes, at, rng());
            else
                bytes[at] = static_cast<char>(rng());
        }
        if (round % 7 == 0)
            bytes.resize(3000 + static_cast<int>(rng() % 200));
        for (const QString &name : names) {
            RecordingFile rec(Prompts::installed());
            open(rec, name, bytes);
            if (rec.dataLength > 0) {
                EXPECT_GE(rec.framesPerSecond, 1);
                EXPECT_LE(rec.framesPerSecond, RecordingFile::kMaxSampleRate);
                EXPECT_GE(rec.numberSeconds, 0);
                EXPECT_LE(rec.sampleStream->pos(), 3000);
            }
            rec.readBytes(int64_t(1) << 40);
            EXPECT_TRUE(rec.atEndOfFile());
        }
    }
}

} // namespace
