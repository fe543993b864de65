// Recordings for the main-window tests: SDRSharp-named WAV files (start time
// and centre frequency in the name, 18-byte format chunk, samples at byte 46)
// whose header fields a test can bend, and a byte pattern to fill them with.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QString>
#include <QtEndian>

#include <cstdint>

namespace testrec {

// Bytes that differ from second to second, so that a fed block shows where it came from.
inline QByteArray pattern(int64_t n, int seed = 0)
{
    QByteArray b(static_cast<qsizetype>(n), Qt::Uninitialized);
    for (int64_t i = 0; i < n; ++i)
        b[static_cast<qsizetype>(i)] = static_cast<char>((i * 7 + i / 251 + seed * 13) & 0xff);
    return b;
}

struct SdrSharpSpec {
    int64_t startUnix = 1700000000; // 2023-11-14 22:13:20 UTC
    int64_t centreHz = 304250;
    uint32_t rate = 48000;
    uint16_t bits = 16;
    int64_t byteRate = -1; // -1: rate * 2 * bits / 8
};

inline QString sdrSharpName(const SdrSharpSpec &s)
{
    const QDateTime t = QDateTime::fromSecsSinceEpoch(s.startUnix, Qt::UTC);
    return QStringLiteral("SDRSharp_") + t.toString(QStringLiteral("yyyyMMdd_HHmmss")) + QStringLiteral("Z_")
           + QString::number(s.centreHz) + QStringLiteral("Hz_IQ.wav");
}

inline QByteArray sdrSharpHeader(const SdrSharpSpec &s, uint32_t dataBytes)
{
    QByteArray h(46, '\0');
    auto u32 = [&h](int at, uint32_t v) { qToLittleEndian<quint32>(v, h.data() + at); };
    auto u16 = [&h](int at, uint16_t v) { qToLittleEndian<quint16>(v, h.data() + at); };
    const uint32_t byteRate = s.byteRate >= 0 ? uint32_t(s.byteRate) : s.rate * 2u * s.bits / 8u;
    h.replace(0, 4, "RIFF");
    u32(4, 38 + dataBytes);
    h.replace(8, 8, "WAVEfmt ");
    u32(16, 18);
    u16(20, 1);
    u16(22, 2);
    u32(24, s.rate);
    u32(28, byteRate);
    u16(32, uint16_t(2 * s.bits / 8));
    u16(34, s.bits);
    h.replace(38, 4, "data");
    u32(42, dataBytes);
    return h;
}

// Writes the recording into folder; returns its path.
inline QString writeSdrSharp(const QString &folder, const SdrSharpSpec &s, const QByteArray &samples)
{
    const QString path = QDir(folder).filePath(sdrSharpName(s));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return QString();
    f.write(sdrSharpHeader(s, uint32_t(samples.size())));
    f.write(samples);
    return path;
}

} // namespace testrec
