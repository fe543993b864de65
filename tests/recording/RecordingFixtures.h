// Builders for recording files made by the tests themselves: RIFF WAVE
// files from a list of chunks, SYSTEMTIME and UTF-16 payloads, byte pokes,
// named files in a temporary folder, and a harness that captures the
// messages, the main window's title and the system debug log.
#pragma once

#include "model/Prompts.h"
#include "recording/RecordingFile.h"
#include "recording/RecordingSupport.h"

#include <QByteArray>
#include <QFile>
#include <QLoggingCategory>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <vector>

namespace fixtures {

inline QByteArray le32(uint32_t v)
{
    QByteArray b(4, '\0');
    for (int i = 0; i < 4; ++i)
        b[i] = static_cast<char>((v >> (8 * i)) & 0xff);
    return b;
}

inline QByteArray le16(uint16_t v)
{
    QByteArray b(2, '\0');
    b[0] = static_cast<char>(v & 0xff);
    b[1] = static_cast<char>(v >> 8);
    return b;
}

inline void poke(QByteArray &b, int at, const QByteArray &bytes)
{
    if (b.size() < at + bytes.size())
        b.resize(at + bytes.size(), '\0');
    for (int i = 0; i < bytes.size(); ++i)
        b[at + i] = bytes[i];
}
inline void poke32(QByteArray &b, int at, uint32_t v) { poke(b, at, le32(v)); }
inline void poke16(QByteArray &b, int at, uint16_t v) { poke(b, at, le16(v)); }

// A Windows SYSTEMTIME (day of week and milliseconds 0).
inline QByteArray systemTime(int y, int mo, int d, int h, int mi, int s)
{
    return le16(y) + le16(mo) + le16(0) + le16(d) + le16(h) + le16(mi) + le16(s) + le16(0);
}

inline QByteArray utf16(const QString &text)
{
    QByteArray b;
    for (QChar c : text)
        b += le16(c.unicode());
    return b;
}

// Format chunk payload of 16 or 18 bytes for an I/Q (2-channel) recording.
inline QByteArray fmtPayload(uint32_t rate, uint16_t bits, int size = 16)
{
    const uint16_t align = static_cast<uint16_t>(2 * ((bits + 7) / 8));
    QByteArray p = le16(1) + le16(2) + le32(rate) + le32(rate * align) + le16(align) + le16(bits);
    p.resize(size, '\0');
    return p;
}

struct Chunk {
    Chunk(const QByteArray &id, const QByteArray &payload, std::optional<uint32_t> length = std::nullopt)
        : id(id), payload(payload), length(length)
    {}
    QByteArray id;
    QByteArray payload;
    std::optional<uint32_t> length; // stated length, when not the payload's
};

// "RIFF" size "WAVE" then the chunks in order, zero-padded to totalSize
// bytes (the padding stands for sample data).  riffSize defaults to the
// file's length less 8.
inline QByteArray makeWav(const std::vector<Chunk> &chunks, int totalSize = 4000,
                          std::optional<uint32_t> riffSize = std::nullopt)
{
    QByteArray b = "RIFF" + le32(0) + "WAVE";
    for (const Chunk &c : chunks)
        b += c.id.left(4) + le32(c.length.value_or(static_cast<uint32_t>(c.payload.size()))) + c.payload;
    if (b.size() < totalSize)
        b.resize(totalSize, '\0');
    poke32(b, 4, riffSize.value_or(static_cast<uint32_t>(b.size() - 8)));
    return b;
}

// Captures what the recording code shows: messages, the titles of the
// recordings opened through open(), debug-log lines.
class RecordingHarness : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        previousPrompts = Prompts::install(&prompts);
        QLoggingCategory::setFilterRules(QStringLiteral("mdgps.recording.debug=true"));
        current() = this;
        previousHandler = qInstallMessageHandler(&RecordingHarness::capture);
    }
    void TearDown() override
    {
        qInstallMessageHandler(previousHandler);
        current() = nullptr;
        QLoggingCategory::setFilterRules(QString());
        Recording::setCreationDateSource({});
        Prompts::install(previousPrompts);
    }

    QString write(const QString &name, const QByteArray &bytes)
    {
        const QString path = dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
        return path;
    }

    // Opens bytes written under name with rec and returns the stream
    // position; the title the reader gave, if any, joins titles.
    int64_t open(RecordingFile &rec, const QString &name, const QByteArray &bytes)
    {
        rec.openRecording(write(name, bytes));
        if (!rec.title.isEmpty())
            titles << rec.title;
        return rec.sampleStream ? rec.sampleStream->pos() : -1;
    }

    QString lastTitle() const { return titles.isEmpty() ? QString() : titles.last(); }

    QTemporaryDir dir;
    ScriptedPrompts prompts;
    QStringList titles;
    QStringList debugLines;

private:
    static RecordingHarness *&current()
    {
        static RecordingHarness *h = nullptr;
        return h;
    }
    static void capture(QtMsgType, const QMessageLogContext &ctx, const QString &text)
    {
        if (current() && ctx.category && QByteArray(ctx.category) == "mdgps.recording")
            current()->debugLines << text;
    }
    Prompts *previousPrompts = nullptr;
    QtMessageHandler previousHandler = nullptr;
};

// Recordings of each RIFF-chunk format with typical contents.
struct IqParams {
    uint32_t rate = 250000;
    uint16_t bits = 16;
    uint32_t centre = 300000;
    uint32_t bandwidth = 190000;
    QByteArray start = systemTime(2019, 1, 16, 6, 10, 0);
    QByteArray end = systemTime(2019, 1, 16, 7, 10, 0);
    uint32_t unixStart = 1547619000;
    uint32_t dataLen = 100000;
    int totalSize = 4000;
};

// 18-byte format chunk and an "auxi" chunk of auxiLength (72 or 68).
inline QByteArray rfSpace2(const IqParams &p = {}, uint32_t auxiLength = 72)
{
    QByteArray auxi = p.start + p.end + le32(p.centre);
    poke32(auxi, 44, p.bandwidth);
    auxi.resize(auxiLength, '\0');
    return makeWav({{"fmt ", fmtPayload(p.rate, p.bits, 18)}, {"auxi", auxi}, {"data", {}, p.dataLen}}, p.totalSize);
}

// A plain WAV: 16-byte format chunk then "data"; the auxi-like fields at
// 46..93 lie in the samples and are poked there.
inline QByteArray rfSpace1(const IqParams &p = {})
{
    QByteArray b = makeWav({{"fmt ", fmtPayload(p.rate, p.bits)}, {"data", {}, p.dataLen}}, p.totalSize);
    poke(b, 46, p.start);
    poke(b, 62, p.end);
    poke32(b, 78, p.centre);
    poke32(b, 90, p.bandwidth);
    return b;
}

inline QByteArray perseus(uint32_t rateIndex, const IqParams &p = {}, const QByteArray &dataId = "data")
{
    const QByteArray rcvr = le32(p.centre) + le32(rateIndex) + le32(p.unixStart) + QByteArray(22, '\0');
    return makeWav({{"fmt ", fmtPayload(p.rate, p.bits)}, {"rcvr", rcvr}, {dataId, {}, p.dataLen}}, p.totalSize);
}

// "auxi" of n bytes then "elad" of m bytes then "data".
inline QByteArray elad(uint32_t n, uint32_t m, const IqParams &p = {})
{
    QByteArray auxi = p.start + p.end + le32(p.centre);
    poke32(auxi, 44, p.bandwidth);
    auxi.resize(n, '\0');
    return makeWav(
        {{"fmt ", fmtPayload(p.rate, p.bits)}, {"auxi", auxi}, {"elad", QByteArray(m, '\0')}, {"data", {}, p.dataLen}},
        p.totalSize);
}

// rcvr chunk of chunkLength bytes (not 34) or "auxi" of 38, then "data" at 82.
inline QByteArray studio1(const QByteArray &id, const IqParams &p = {})
{
    QByteArray payload = le32(p.centre) + le32(0) + le32(p.unixStart);
    payload.resize(38, '\0');
    return makeWav({{"fmt ", fmtPayload(p.rate, p.bits)}, {id, payload}, {"data", {}, p.dataLen}}, p.totalSize);
}

inline QByteArray studio1Format2(const IqParams &p = {}, const QByteArray &dataId = "data")
{
    QByteArray auxi = p.start + p.end + le32(p.centre);
    auxi.resize(164, '\0');
    return makeWav({{"fmt ", fmtPayload(p.rate, p.bits)}, {"auxi", auxi}, {dataId, {}, p.dataLen}}, p.totalSize);
}

// 18-byte format chunk, an "auxi" chunk of n bytes holding text as UTF-16LE,
// then "data".
inline QByteArray sdrRadio(uint32_t n, const QString &text, uint32_t dataLen = 100000,
                           const QByteArray &dataId = "data")
{
    QByteArray auxi = utf16(text);
    auxi.resize(n, '\0');
    return makeWav({{"fmt ", fmtPayload(48000, 16, 18)}, {"auxi", auxi}, {dataId, {}, dataLen}}, 4000);
}

// The text an SDR-Radio recording holds; quoted values when n > 1414.
inline QString sdrRadioText(bool quoted, int64_t rate = 2000000, int bits = 16, int64_t utc = 1547619000,
                            const QString &centre = QStringLiteral("300000"))
{
    const QString q = quoted ? QStringLiteral("\"") : QString();
    auto kv = [&](const QString &k, const QString &v) { return k + q + v + q + QLatin1Char(' '); };
    return QStringLiteral("<SDR ") + kv("BitsPerSample=", QString::number(bits))
           + kv("BytesPerSecond=", QString::number(rate * 4)) + kv("RadioCenterFreq=", centre)
           + kv("SampleRate=", QString::number(rate)) + kv("UTCSeconds=", QString::number(utc)) + "/>";
}

} // namespace fixtures
