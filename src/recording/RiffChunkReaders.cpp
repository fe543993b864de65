// Readers of the recordings recognised by their RIFF chunks: RFSpace,
// Perseus, ELAD, Studio1 (two layouts) and SDR-Radio.
#include "recording/RecordingFile.h"

#include "model/TextNumber.h"
#include "recording/RecordingSupport.h"

#include <algorithm>

using namespace Recording;

namespace {
// Size of the header block the readers get; a data chunk whose id and length would reach past it
// is refused.
constexpr int64_t kHeaderBlockSize = 3000;

// Unix seconds of a Windows SYSTEMTIME at offset (day of week and
// milliseconds are not read).
int64_t systemTimeAt(const QByteArray &h, int64_t offset)
{
    // Reads the SYSTEMTIME words year at +0, month at +2, day at +6, hour at +8, minute at +10 and
    // second at +12, skipping the day of week at +4.
    return calendarSeconds(u16At(h, offset), u16At(h, offset + 2), u16At(h, offset + 6), u16At(h, offset + 8),
                           u16At(h, offset + 10), u16At(h, offset + 12));
}

// Bytes of one I/Q frame for the feed's widths; 1 for any other width.
int64_t feedFrameBytes(int64_t bits)
{
    switch (bits) {
    case 16: return 4;
    case 24: return 6;
    case 32: return 8;
    // The 1 keeps the SDR-Radio reader's divisor away from zero for widths not listed.
    default: return 1;
    }
}

// Bytes of one I/Q frame of any width, at least 1.
int64_t frameBytes(int64_t bits)
{
    if (bits <= 0 || bits > 64)
        return 1;
    return 2 * ((bits + 7) / 8);
}

QString badDataChunk() { return QStringLiteral("Bad data chunk ID"); }
} // namespace

void RecordingFile::openRfSpaceFile(const QByteArray &h, int64_t type)
{
    if (!acceptRate(u32At(h, 24)))
        return;

    riffLength = u32At(h, 4);
    if (riffLength == 0 && sampleStream)
        riffLength = static_cast<uint64_t>(sampleStream->size());
    framesPerSecond = u32At(h, 24);
    averageBytesPerSecond = u32At(h, 28);
    bitsPerSample = u16At(h, 34);
    dataLength = u32At(h, 40);
    if (dataLength == 0)
        dataLength = riffLength >= 100 ? riffLength - 100 : 0;

    setStartEnd(systemTimeAt(h, 46), systemTimeAt(h, 62));
    centerFrequencyHz = u32At(h, 78);
    bandwidthHz = u32At(h, 90);

    // Duration from the two header times when they increase; otherwise data length over byte rate,
    // or 0 when that rate is 0.
    if (endTimestamp > startTimestamp)
        numberSeconds = endTimestamp - startTimestamp;
    else
        numberSeconds = averageBytesPerSecond > 0
                            ? static_cast<int64_t>(dataLength / static_cast<uint64_t>(averageBytesPerSecond))
                            : 0;

    // The samples are read from a fixed place well past the header; start at
    // the first whole frame at or after it, counted from the data payload, so
    // that I and Q stay paired.  Type 2 keeps its data chunk right after the
    // "auxi" chunk at byte 38.
    int64_t named = 161;
    if (bitsPerSample == 24)
        named = type == 2 ? 156 : 158;
    const int64_t payload = type == 2 ? 54 + static_cast<int64_t>(u32At(h, 42)) : 44;
    const int64_t frame = frameBytes(bitsPerSample);
    int64_t start = named;
    if (payload <= named)
        start = payload + ((named - payload + frame - 1) / frame) * frame;
    seekStream(start);
    dataStartPosition = start;

    qCDebug(lcRecording).noquote() << QStringLiteral(" bits_per_sample  ") + QString::number(bitsPerSample);
    setTitleInfo(QStringLiteral("RFSpace"));
}

void RecordingFile::openPerseusFile(const QByteArray &h)
{
    // Perseus keeps its data chunk id at 78, its length at 82 and the samples from 86.
    if (!chunkIs(h, 78, "data")) {
        refuse(badDataChunk());
        return;
    }
    riffLength = u32At(h, 4);
    bitsPerSample = u16At(h, 34);
    centerFrequencyHz = u32At(h, 44);
    // A rate code at 48 picks rate and bandwidth; any code outside 1..4 gives 125000 frames a
    // second.
    switch (u32At(h, 48)) {
    case 1:
        framesPerSecond = 250000;
        bandwidthHz = 200000;
        break;
    case 2:
        framesPerSecond = 500000;
        bandwidthHz = 400000;
        break;
    case 3:
        framesPerSecond = 1000000;
        bandwidthHz = 800000;
        break;
    case 4:
        framesPerSecond = 2000000;
        bandwidthHz = 1600000;
        break;
    default:
        framesPerSecond = 125000;
        bandwidthHz = 100000;
        break;
    }
    const int64_t start = u32At(h, 52);
    dataLength = u32At(h, 82);
    // 16-bit samples take 4 bytes a frame, any other width 6. Example: code 2 at 16 bits with data
    // length 20,000,000 gives 2,000,000 bytes a second and 10 seconds.
    averageBytesPerSecond = framesPerSecond * (bitsPerSample == 16 ? 4 : 6);
    numberSeconds = static_cast<int64_t>(dataLength / static_cast<uint64_t>(averageBytesPerSecond));
    // The start is read as seconds at 52; the end is the start plus the length.
    setStartEnd(start, start + numberSeconds);

    seekStream(86);
    dataStartPosition = 86;
    setTitleInfo(QStringLiteral("Perseus"));
}

bool RecordingFile::readSystemTimeHeader(const QByteArray &h, int64_t dataChunk)
{
    // The data chunk's id and length (8 bytes) must lie inside the header block. Returns false
    // once the file is refused or its rate not accepted, and each caller stops there.
    if (dataChunk + 8 > kHeaderBlockSize || !chunkIs(h, dataChunk, "data")) {
        refuse(badDataChunk());
        return false;
    }
    if (!acceptRate(u32At(h, 24)))
        return false;

    riffLength = u32At(h, 4);
    framesPerSecond = u32At(h, 24);
    bitsPerSample = u16At(h, 34);
    dataLength = u32At(h, dataChunk + 4);
    setStartEnd(systemTimeAt(h, 44), systemTimeAt(h, 60));
    centerFrequencyHz = u32At(h, 76);
    numberSeconds = static_cast<uint32_t>(endTimestamp - startTimestamp);
    return true;
}

void RecordingFile::startSamplesAt(int64_t position)
{
    seekStream(position);
    dataStartPosition = position;
    // Needs framesPerSecond and bitsPerSample already read, as readSystemTimeHeader does before
    // it.
    averageBytesPerSecond = framesPerSecond * (bitsPerSample == 16 ? 4 : 6);
}

void RecordingFile::openEladFile(const QByteArray &h, int64_t auxiLength, int64_t eladLength)
{
    // The data chunk follows the auxi and elad chunks; lengths 100 and 20 put its id at 172 and
    // the samples at 180.
    const int64_t d = auxiLength + eladLength + 52;
    if (!readSystemTimeHeader(h, d))
        return;
    bandwidthHz = u32At(h, 88);
    startSamplesAt(d + 8);
    setTitleInfo(QStringLiteral("ELAD"));
}

void RecordingFile::openStudio1File(const QByteArray &h, int64_t)
{
    if (!acceptRate(u32At(h, 24)))
        return;

    riffLength = u32At(h, 4);
    framesPerSecond = u32At(h, 24);
    averageBytesPerSecond = u32At(h, 28);
    bitsPerSample = u16At(h, 34);
    if (bitsPerSample == 32)
        bitsPerSample = 24;
    // Data length at 86 and samples from 90; the unnamed second argument is not read.
    dataLength = u32At(h, 86);
    centerFrequencyHz = u32At(h, 44);
    const int64_t start = u32At(h, 52);
    bandwidthHz = 0;
    numberSeconds =
        averageBytesPerSecond > 0 ? static_cast<int64_t>(dataLength / static_cast<uint64_t>(averageBytesPerSecond)) : 0;
    setStartEnd(start, start + numberSeconds);

    seekStream(90);
    dataStartPosition = 90;
    setTitleInfo(QStringLiteral("Studio1"));
}

void RecordingFile::openStudio1Format2(const QByteArray &h, int64_t)
{
    if (!readSystemTimeHeader(h, 208))
        return;
    // Bandwidth is 80% of the rate: 250000 frames a second give 200000 Hz.
    bandwidthHz = truncToInt64(static_cast<double>(framesPerSecond) * 0.8);
    startSamplesAt(216);
    setTitleInfo(QStringLiteral("Studio1-Format2"));
}

void RecordingFile::openSdrRadioFile(const QByteArray &h, int64_t auxiLength)
{
    const int64_t n = auxiLength;
    // The auxi payload starts at 46, so the data chunk id lies at n + 46, its length at n + 50 and
    // the samples at n + 54; all of it must fit the header block.
    if (n + 54 > kHeaderBlockSize || !chunkIs(h, n + 46, "data")) {
        refuse(badDataChunk());
        return;
    }

    // The "auxi" payload is a UTF-16LE text of key=value settings.
    QString text;
    text.reserve(static_cast<qsizetype>(n / 2));
    // Two bytes per character; an odd last byte of the payload is left out.
    for (int64_t at = 46; at + 1 < 46 + n; at += 2)
        text.append(QChar(u16At(h, at)));

    // With an auxi payload above 1414 bytes one more character after the '=' is skipped before the
    // number.
    const int64_t skip = n > 1414 ? 1 : 0;
    auto value = [&](const QString &key) -> int64_t {
        const qsizetype at = text.indexOf(key, 0, Qt::CaseSensitive);
        if (at < 0)
            return 0;
        // A missing key gives 0; the number is read from at most 15 characters.
        return TextNumber::leadingInteger(text.mid(at + key.size() + skip, 15));
    };
    const int64_t bits = value(QStringLiteral("BitsPerSample="));
    const int64_t bytesPerSecond = value(QStringLiteral("BytesPerSecond="));
    const int64_t centre = value(QStringLiteral("RadioCenterFreq="));
    const int64_t rate = value(QStringLiteral("SampleRate="));
    const int64_t utcSeconds = value(QStringLiteral("UTCSeconds="));

    if (!acceptRate(rate))
        return;

    bitsPerSample = bits;
    averageBytesPerSecond = bytesPerSecond;
    centerFrequencyHz = centre;
    framesPerSecond = rate;
    startTimestamp = static_cast<uint32_t>(static_cast<uint64_t>(utcSeconds));
    startUtc = dateFromUnix(utcSeconds);
    dataLength = u32At(h, n + 50);
    // Example: 250000 frames a second at 16 bits is 1,000,000 bytes a second, so a 5,000,000-byte
    // data chunk lasts 5 seconds.
    numberSeconds = static_cast<int64_t>(dataLength / static_cast<uint64_t>(framesPerSecond * feedFrameBytes(bits)));

    // The samples start at the data chunk's payload.
    seekStream(n + 54);
    dataStartPosition = n + 54;
    setTitleInfo(QStringLiteral("SDR-Radio"));
}
