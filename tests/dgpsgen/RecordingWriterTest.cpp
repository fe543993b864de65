// Recording writers: header bytes, file names, and every layout read back by
// the application's own recording reader.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <cstring>

#include "dgpsgen/writers.h"
#include "model/Prompts.h"
#include "recording/RecordingFile.h"

using namespace dgpsgen;
using cf = std::complex<float>;

namespace {

// Little-endian 32-bit value at byte at, built from the highest byte down.
uint32_t u32(const QByteArray &b, int at)
{
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | static_cast<uint8_t>(b[at + i]);
    return v;
}
// Little-endian 16-bit value at byte at.
uint16_t u16(const QByteArray &b, int at)
{
    return static_cast<uint16_t>(static_cast<uint8_t>(b[at]) | (static_cast<uint8_t>(b[at + 1]) << 8));
}

// A ramp that makes every frame recognisable.
std::vector<cf> ramp(size_t n)
{
    // I = (i % 1000)/2000 and Q = -(i % 777)/1600, so the pair differs from frame to frame for a
    // long stretch.
    std::vector<cf> v(n);
    for (size_t i = 0; i < n; ++i)
        v[i] = cf(static_cast<float>((i % 1000) / 2000.0), -static_cast<float>((i % 777) / 1600.0));
    return v;
}

// Writes in two calls, 300 frames and then the rest, so a write that follows another is exercised;
// frames must be at least 300. Returns the whole file.
QByteArray writeFile(const QString &path, const RecordingOptions &o, size_t frames)
{
    IqWavWriter w;
    EXPECT_TRUE(w.open(path.toStdString(), o)) << w.error();
    std::vector<cf> v = ramp(frames);
    EXPECT_TRUE(w.write(v.data(), 300));
    EXPECT_TRUE(w.write(v.data() + 300, frames - 300));
    EXPECT_TRUE(w.close());
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return f.readAll();
}

} // namespace

TEST(RecordingWriter, FileNamesSelectTheirReaders)
{
    RecordingOptions o;
    o.startUnix = 1709331305; // 2024-03-01 22:15:05 UTC
    o.centreHz = 297500;
    struct Case {
        RecordingLayout layout;
        const char *name;
    };
    const Case cases[] = {
        {RecordingLayout::SdrSharp, "SDRSharp_20240301_221505Z_297500Hz_IQ.wav"},
        {RecordingLayout::SdrSharpBaseband, "22-15-05_297500Hz.wav"},
        {RecordingLayout::KiwiBrowser, "dgpsgen_2024-03-01T22_15_05Z_297.500_iq.wav"},
        {RecordingLayout::KiwiRecorder, "20240301T221505Z_297500_iq.wav"},
        {RecordingLayout::Perseus, "dgpsgen_perseus_20240301_221505_297500.wav"},
    };
    for (const Case &c : cases) {
        o.layout = c.layout;
        EXPECT_EQ(recordingFileName(o), c.name);
    }
    o.layout = RecordingLayout::KiwiBrowser;
    // The cast truncates, so the kHz text must carry enough digits to give back exactly 1005 Hz.
    // strtod stops at the '_' after the number.
    o.centreHz = 1005; // 1.005 kHz must still read back as 1005 Hz
    std::string name = recordingFileName(o);
    std::string khz = name.substr(name.find("Z_") + 2);
    EXPECT_EQ(static_cast<long long>(std::strtod(khz.c_str(), nullptr) * 1000.0), 1005) << name;
}

TEST(RecordingWriter, SdrSharpHeaderBytes)
{
    QTemporaryDir dir;
    RecordingOptions o;
    o.sampleRate = 48000;
    o.format = SampleFormat::Int16;
    const QByteArray b = writeFile(dir.filePath("a.wav"), o, 1000);
    // The 46-byte header holds an 18-byte fmt chunk; 1000 frames at 4 bytes add 4000.
    ASSERT_EQ(b.size(), 46 + 4000);
    EXPECT_EQ(b.left(4), "RIFF");
    // The RIFF size counts everything after its first 8 bytes.
    EXPECT_EQ(u32(b, 4), static_cast<uint32_t>(b.size() - 8));
    EXPECT_EQ(b.mid(8, 8), "WAVEfmt ");
    EXPECT_EQ(u32(b, 16), 18u);
    // PCM tag 1, two channels, 48000 frames/s, byte rate 48000·4 = 192000, block align 4 and 16
    // bits.
    EXPECT_EQ(u16(b, 20), 1);
    EXPECT_EQ(u16(b, 22), 2);
    EXPECT_EQ(u32(b, 24), 48000u);
    EXPECT_EQ(u32(b, 28), 192000u);
    EXPECT_EQ(u16(b, 32), 4);
    EXPECT_EQ(u16(b, 34), 16);
    EXPECT_EQ(b.mid(38, 4), "data");
    EXPECT_EQ(u32(b, 42), 4000u);
    // Frame 1: I = 1/2000 of full scale, Q = -1/1600.
    EXPECT_EQ(static_cast<int16_t>(u16(b, 50)), 16);
    EXPECT_EQ(static_cast<int16_t>(u16(b, 52)), -20);
}

TEST(RecordingWriter, SampleFormatsAndClipping)
{
    QTemporaryDir dir;
    // The second and third frames go past full scale to test clipping.
    const cf v[3] = {cf(0.5f, -0.25f), cf(2.0f, -2.0f), cf(-1.0f, 1.0f)};
    struct Case {
        SampleFormat f;
        int bytes, tag;
    };
    // Tag 1 is integer PCM and 3 is IEEE float.
    const Case cases[] = {{SampleFormat::Int16, 2, 1},
                          {SampleFormat::Int24, 3, 1},
                          {SampleFormat::Int32, 4, 1},
                          {SampleFormat::Float32, 4, 3}};
    for (const Case &c : cases) {
        RecordingOptions o;
        o.format = c.f;
        o.sampleRate = 1000;
        const QString path = dir.filePath(QString("f%1.wav").arg(int(c.f)));
        IqWavWriter w;
        ASSERT_TRUE(w.open(path.toStdString(), o));
        ASSERT_TRUE(w.write(v, 3));
        ASSERT_TRUE(w.close());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray b = f.readAll();
        EXPECT_EQ(u16(b, 20), c.tag);
        EXPECT_EQ(u16(b, 34), 8 * c.bytes);
        EXPECT_EQ(u32(b, 28), 1000u * 2 * c.bytes);
        // Data size is three frames of two components each.
        EXPECT_EQ(u32(b, 42), 6u * c.bytes);
        EXPECT_GE(b.size(), 3000); // short files are padded for the readers
        // sample(i) reads component i after the 46-byte header. It sign-extends with (x ^ sign) -
        // sign and divides by full scale 2^(bits-1)-1; for 16 bits, sign is 0x8000.
        auto sample = [&](int i) -> double {
            const char *p = b.constData() + 46 + i * c.bytes;
            if (c.f == SampleFormat::Float32) {
                float x;
                std::memcpy(&x, p, 4);
                return x;
            }
            int64_t x = 0;
            for (int k = c.bytes - 1; k >= 0; --k)
                x = (x << 8) | static_cast<uint8_t>(p[k]);
            int64_t sign = int64_t(1) << (8 * c.bytes - 1);
            x = (x ^ sign) - sign;
            return static_cast<double>(x) / static_cast<double>(sign - 1);
        };
        // Integer formats may be off by one 16-bit step; float must match exactly.
        const double tol = c.f == SampleFormat::Float32 ? 0 : 1.0 / 32767;
        EXPECT_NEAR(sample(0), 0.5, tol);
        EXPECT_NEAR(sample(1), -0.25, tol);
        if (c.f != SampleFormat::Float32) {
            // Components 2 and 3 are frame 1 (2.0, -2.0), clipped to full scale.
            EXPECT_NEAR(sample(2), 1.0, tol); // clipped
            EXPECT_NEAR(sample(3), -1.0, tol);
        }
    }
}

TEST(RecordingWriter, EveryLayoutIsReadBackByTheApplicationReader)
{
    // The scripted prompts collect any messages the reader raises. None are expected, and the
    // earlier prompts are put back at the end.
    ScriptedPrompts prompts;
    Prompts *old = Prompts::install(&prompts);
    QTemporaryDir dir;
    struct Case {
        RecordingLayout layout;
        SampleFormat format;
        uint32_t rate;
    };
    const Case cases[] = {
        {RecordingLayout::SdrSharp, SampleFormat::Int16, 250000},
        {RecordingLayout::SdrSharp, SampleFormat::Int24, 96000},
        {RecordingLayout::SdrSharpBaseband, SampleFormat::Int16, 48000},
        {RecordingLayout::RfSpace, SampleFormat::Int16, 192000},
        {RecordingLayout::RfSpace, SampleFormat::Int24, 192000},
        {RecordingLayout::RfSpace, SampleFormat::Float32, 192000},
        {RecordingLayout::Perseus, SampleFormat::Int24, 125000},
        {RecordingLayout::Elad, SampleFormat::Int32, 96000},
        {RecordingLayout::Studio1, SampleFormat::Int16, 96000},
        {RecordingLayout::Studio1Format2, SampleFormat::Int16, 96000},
        {RecordingLayout::SdrRadio, SampleFormat::Int16, 96000},
        {RecordingLayout::SdrRadio, SampleFormat::Float32, 96000},
        {RecordingLayout::KiwiBrowser, SampleFormat::Int16, 12000},
        {RecordingLayout::KiwiRecorder, SampleFormat::Int16, 12000},
    };
    for (const Case &c : cases) {
        RecordingOptions o;
        o.layout = c.layout;
        o.format = c.format;
        o.sampleRate = c.rate;
        o.centreHz = 305500;
        o.startUnix = 1547619000; // 2019-01-16 06:10:00 UTC
        const QString path = dir.filePath(QString::fromStdString(recordingFileName(o)));
        // The 17 extra frames make less than a second, so numberSeconds must still read 2.
        const size_t frames = c.rate * 2 + 17; // two seconds and a bit
        SCOPED_TRACE(path.toStdString());
        writeFile(path, o, frames);

        RecordingFile r(Prompts::installed());
        r.openRecording(path);
        ASSERT_GT(r.dataLength, 0u);
        EXPECT_EQ(r.framesPerSecond, c.rate);
        EXPECT_EQ(r.centerFrequencyHz, 305500);
        EXPECT_EQ(r.bitsPerSample, 8 * bytesPerComponent(c.format));
        if (c.layout != RecordingLayout::SdrSharpBaseband) { // the date there is the file's creation day
            EXPECT_EQ(r.startTimestamp, 1547619000u);
        }
        EXPECT_EQ(r.numberSeconds, 2);
        // The reader stands on our first frame: compare two frames' bytes.
        ASSERT_TRUE(r.sampleStream);
        // The reader must stand at the writer's sample offset, and its next bytes must equal the
        // file's bytes there.
        EXPECT_EQ(r.sampleStream->pos(), recordingSampleOffset(o));
        const int frameBytes = 2 * bytesPerComponent(c.format);
        const QByteArray got = r.readBytes(2 * frameBytes);
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray all = f.readAll();
        EXPECT_EQ(got, all.mid(recordingSampleOffset(o), 2 * frameBytes));
        // File size is offset plus frames·frameBytes, plus one pad byte when that total is odd.
        EXPECT_EQ(all.size(), recordingSampleOffset(o) + static_cast<qint64>(frames) * frameBytes
                                  + ((recordingSampleOffset(o) + frames * frameBytes) & 1));
    }
    EXPECT_TRUE(prompts.messages.isEmpty()) << prompts.messages.join(" | ").toStdString();
    Prompts::install(old);
}

// Perseus at 192000 and Studio1 with 32-bit samples must both be refused, and the refusal must
// leave error text.
TEST(RecordingWriter, RefusesRatesAndWidthsItsReaderWouldMisread)
{
    QTemporaryDir dir;
    IqWavWriter w;
    RecordingOptions o;
    o.layout = RecordingLayout::Perseus;
    o.sampleRate = 192000;
    EXPECT_FALSE(w.open(dir.filePath("p.wav").toStdString(), o));
    o.layout = RecordingLayout::Studio1;
    o.format = SampleFormat::Int32;
    EXPECT_FALSE(w.open(dir.filePath("s.wav").toStdString(), o));
    EXPECT_FALSE(w.error().empty());
}

// No header: 4 samples give 8 bytes. 0.5·32767 = 16383.5 rounds to 16384, -1.5 clips to -32767,
// and 1/32767 gives 1.
TEST(RecordingWriter, RawAudioIsHeaderless16BitLittleEndian)
{
    QTemporaryDir dir;
    RawAudioWriter w;
    const std::string path = dir.filePath("usb.raw").toStdString();
    ASSERT_TRUE(w.open(path));
    const float x[4] = {0.0f, 0.5f, -1.5f, 1.0f / 32767};
    ASSERT_TRUE(w.write(x, 4));
    ASSERT_TRUE(w.close());
    QFile f(QString::fromStdString(path));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray b = f.readAll();
    ASSERT_EQ(b.size(), 8);
    EXPECT_EQ(static_cast<int16_t>(u16(b, 0)), 0);
    EXPECT_EQ(static_cast<int16_t>(u16(b, 2)), 16384);
    EXPECT_EQ(static_cast<int16_t>(u16(b, 4)), -32767);
    EXPECT_EQ(static_cast<int16_t>(u16(b, 6)), 1);
}

// open with true writes a 44-byte mono 44100 Hz 16-bit header, and the RIFF size is 36 plus data.
// 0.25·32767 = 8191.75 rounds to 8192.
TEST(RecordingWriter, AudioWaveFileHasAMono44kHeader)
{
    QTemporaryDir dir;
    RawAudioWriter w;
    const std::string path = dir.filePath("usb.wav").toStdString();
    ASSERT_TRUE(w.open(path, true));
    const float x[3] = {0.25f, -0.25f, 0.0f};
    ASSERT_TRUE(w.write(x, 3));
    ASSERT_TRUE(w.close());
    QFile f(QString::fromStdString(path));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray b = f.readAll();
    ASSERT_EQ(b.size(), 44 + 6);
    EXPECT_EQ(b.left(4), "RIFF");
    EXPECT_EQ(u32(b, 4), 36u + 6);
    EXPECT_EQ(u16(b, 22), 1);
    EXPECT_EQ(u32(b, 24), 44100u);
    EXPECT_EQ(u16(b, 34), 16);
    EXPECT_EQ(u32(b, 40), 6u);
    EXPECT_EQ(static_cast<int16_t>(u16(b, 44)), 8192);
}
