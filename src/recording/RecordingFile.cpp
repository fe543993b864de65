/*
 * Recognises and opens an I/Q recording, then serves its samples. openRecording resets the fields,
 * opens the path read-only into sampleStream and reads a 3000-byte header block. It picks a format
 * reader first by the file name and otherwise by the RIFF chunks found at fixed offsets in that
 * block. Any refusal goes through refuse, which sets refusalShown so the caller adds no message of
 * its own. The read helpers then move on from wherever the reader left the stream, and each
 * returns nothing when there is no stream. titleText builds the summary from the header fields and
 * the current stream position.
 */
#include "recording/RecordingFile.h"

#include "model/Prompts.h"
#include "recording/RecordingSupport.h"

#include <QFileInfo>
#include <QLocale>

#include <algorithm>
#include <cmath>

using namespace Recording;

namespace {
// A file shorter than this is left with dataLength 0 and no message of its own.
constexpr int64_t kHeaderBlockSize = 3000;
// This index stays inside the 3000-byte block, which dumpUnknownHeader indexes without a bounds
// check.
constexpr int64_t kDumpLastByte = 2100;
// Caps chunk lengths read from the header so that every offset built from them stays in the block:
// the largest, 1500 + 48 + 4 = 1552, is below 3000.
constexpr uint32_t kMaxChunkLengthToFollow = 1500;
} // namespace

void RecordingFile::openRecording(const QString &path)
{
    // startTimestamp and the other header fields are not reset, so a RecordingFile reused for
    // several files keeps the previous file's values until a reader overwrites them.
    dataLength = 0;
    riffLength = 0;
    theFile = path;
    title.clear();
    refusalShown = false;

    const QFileInfo info(path);
    if (!info.exists()) {
        refuse(info.absoluteFilePath() + QStringLiteral(" does not exist"));
        return;
    }

    sampleStream.reset();
    auto stream = std::make_unique<QFile>(path);
    if (!stream->open(QIODevice::ReadOnly)) {
        refuse(QStringLiteral("Can't Open File"));
        return;
    }
    sampleStream = std::move(stream);

    // A short read returns without refusing: the caller then sees dataLength 0 and refusalShown
    // false.
    const QByteArray header = sampleStream->read(kHeaderBlockSize);
    if (header.size() < kHeaderBlockSize)
        return;

    const QString name = info.fileName();

    // The prefix test comes first, so a name such as "SDRSharp_...Hz.wav" goes to
    // openSdrSharpFile. SDRuno and Studio1 names ending in Hz.wav fall through to the chunk
    // checks.
    if (startsWithNoCase(name, QStringLiteral("SDRSharp_"))) {
        openSdrSharpFile(header, name);
        return;
    }
    if (endsWithNoCase(name, QStringLiteral("Hz.wav")) && !startsWithNoCase(name, QStringLiteral("SDRuno"))
        && !startsWithNoCase(name, QStringLiteral("Studio1"))) {
        openSdrSharpBasebandRecorderFile(header, name, path);
        return;
    }
    // The two KiwiSDR readers are tried in turn. When both reject the file, recognition continues
    // with its RIFF chunks.
    if (endsWithNoCase(name, QStringLiteral("_iq.wav"))) {
        if (openKiwiSdrFileBrowser(header, name)) {
            qCDebug(lcRecording).noquote() << QStringLiteral("Did use openKiwiSdrFileBrowser");
            return;
        }
        if (openKiwiSdrFileKiwiRecorder(header, name)) {
            qCDebug(lcRecording).noquote() << QStringLiteral("Did use openKiwiSdrFileKiwiRecorder");
            return;
        }
        // The rejecting readers took a data length from the header; only a
        // reader that accepts the file may leave one.
        dataLength = 0;
    }

    if (!chunkIs(header, 0, "RIFF")) {
        refuse(QStringLiteral("No RIFF Field"));
        return;
    }
    // Bytes 8..15 hold the "WAVE" form type followed at once by the "fmt " chunk id, whose length
    // sits at 16 and whose body starts at 20.
    if (!equalsNoCase(textAt(header, 8, 8), QStringLiteral("WAVEfmt "))) {
        refuse(QStringLiteral("No WAVEfmt Field: _") + textAt(header, 8, 8) + QStringLiteral("_"));
        return;
    }

    // The chunk after an 18-byte format chunk.
    const bool auxiAfter18 = chunkIs(header, 38, "auxi");
    const uint32_t L = u32At(header, 42);
    if (auxiAfter18 && L >= 1414) {
        qCDebug(lcRecording).noquote() << "Open file of type sdr radio";
        openSdrRadioFile(header, L);
        return;
    }
    if (auxiAfter18 && (L == 72 || L == 68)) {
        qCDebug(lcRecording).noquote() << "Open file of type rf space 2";
        openRfSpaceFile(header, 2);
        return;
    }

    // The chunk after a 16-byte format chunk, and the one after it.
    const QString B = textAt(header, 36, 4);
    const int64_t n = std::min(u32At(header, 40), kMaxChunkLengthToFollow);
    const bool cIsElad = chunkIs(header, n + 44, "elad");
    const int64_t m = std::min(u32At(header, n + 48), kMaxChunkLengthToFollow);
    const bool bData = equalsNoCase(B, QStringLiteral("data"));
    const bool bAuxi = equalsNoCase(B, QStringLiteral("auxi"));
    const bool bRcvr = equalsNoCase(B, QStringLiteral("rcvr"));

    // Offset 22 is the format chunk's channel count in the WAVE layout.
    if (bData && u16At(header, 22) == 1) {
        // A plain WAVE file is taken as RFSpace, whose header says nothing
        // more; but one channel cannot carry I and Q: it is an audio
        // recording, and read as I/Q it would decode nothing, silently.
        refuse(name
                          + QStringLiteral(" holds one channel: it is an audio recording, not an I/Q recording. "
                                           "Audio recordings open with Open Audio File."));
    } else if (bData) {
        qCDebug(lcRecording).noquote() << "Open file of type rf space 1";
        openRfSpaceFile(header, 1);
    } else if (bAuxi && cIsElad) {
        qCDebug(lcRecording).noquote() << "Open file of type elad";
        openEladFile(header, n, m);
    } else if (bRcvr && n == 34) {
        qCDebug(lcRecording).noquote() << "Open file of type perseus";
        openPerseusFile(header);
    } else if (bRcvr || (bAuxi && n == 38)) {
        qCDebug(lcRecording).noquote() << "Open file of type studio 1";
        openStudio1File(header, n);
    } else if (bAuxi && n == 164) {
        qCDebug(lcRecording).noquote() << "Open file of type studio 1 format 2";
        openStudio1Format2(header, n);
    } else {
        // No refusal here: the caller reports the zero data length.
        dumpUnknownHeader(header, B);
    }
}

void RecordingFile::dumpUnknownHeader(const QByteArray &header, const QString &chunkB) const
{
    // The per-byte dump runs only when debug output is enabled for the category.
    if (lcRecording().isDebugEnabled()) {
        for (int64_t i = 0; i <= kDumpLastByte; ++i) {
            const uint8_t b = static_cast<uint8_t>(header.at(static_cast<qsizetype>(i)));
            qCDebug(lcRecording).noquote()
                << QString::number(i) + QLatin1Char(' ') + QString::number(b) + QLatin1Char(' ') + QChar(b);
        }
    }
    qCDebug(lcRecording).noquote() << QStringLiteral("formatID:'") + textAt(header, 0, 4) + QLatin1Char('\'');
    qCDebug(lcRecording).noquote() << QStringLiteral("waveformatID:'") + textAt(header, 8, 8) + QLatin1Char('\'');
    qCDebug(lcRecording).noquote() << QStringLiteral("Unknown file format:'") + chunkB + QLatin1Char('\'');
}

QByteArray RecordingFile::readBytes(int64_t count)
{
    QByteArray block;
    if (sampleStream && count > 0) {
        // Clamping to what remains keeps a huge count from allocating past the end of the file.
        const int64_t remaining = std::max<int64_t>(0, sampleStream->size() - sampleStream->pos());
        const int64_t want = std::min(count, remaining);
        if (want > 0) {
            block.resize(static_cast<qsizetype>(want));
            const int64_t got = sampleStream->read(block.data(), want);
            // A short read shrinks the block, and a failed read (-1) empties it.
            block.resize(static_cast<qsizetype>(std::max<int64_t>(0, got)));
        }
    }
    // lastBlock is replaced even when the block is empty.
    lastBlock = block;
    return block;
}

int64_t RecordingFile::readBytesInto(char *buffer, int64_t maxCount)
{
    if (!sampleStream || !buffer || maxCount <= 0)
        return 0;
    const int64_t got = sampleStream->read(buffer, maxCount);
    // A read error (-1) is reported as 0 bytes.
    return std::max<int64_t>(0, got);
}

int64_t RecordingFile::skipBytes(int64_t count)
{
    if (!sampleStream || count <= 0)
        return 0;
    const int64_t from = sampleStream->pos();
    // The target is clamped at the file size. For example, with size 1000, pos 900 and count 500,
    // the target is 1000 and 100 is returned.
    const int64_t to = from + std::min(count, std::max<int64_t>(0, sampleStream->size() - from));
    sampleStream->seek(to);
    // The distance is measured after the seek, so a seek that fails reports what actually moved.
    return sampleStream->pos() - from;
}

bool RecordingFile::atEndOfFile() const { return !sampleStream || sampleStream->atEnd(); }

void RecordingFile::seekStream(int64_t position)
{
    if (sampleStream)
        sampleStream->seek(std::max<int64_t>(0, position));
}

int64_t RecordingFile::streamPosition() const { return sampleStream ? sampleStream->pos() : 0; }

void RecordingFile::refuse(const QString &why)
{
    refusalShown = true;
    m_prompts.message(why);
}

bool RecordingFile::acceptRate(int64_t rate)
{
    if (rate >= 1 && rate <= kMaxSampleRate)
        return true;
    // Clearing dataLength makes the file unaccepted even if the reader had already set a length.
    dataLength = 0;
    refuse(QStringLiteral("Bad sample rate: ") + QString::number(rate));
    return false;
}

void RecordingFile::setStartEnd(int64_t startSecs, int64_t endSecs)
{
    startUtc = dateFromUnix(startSecs);
    endUtc = dateFromUnix(endSecs);
    // Going through uint64 wraps the value modulo 2^32: -1 becomes 4294967295.
    startTimestamp = static_cast<uint32_t>(static_cast<uint64_t>(startSecs));
    endTimestamp = static_cast<uint32_t>(static_cast<uint64_t>(endSecs));
}

namespace {
// The time of a UTC date-time in the locale's long time format, labelled as
// UTC: formatted from a bare time, the format's zone field would name the
// local zone beside UTC digits.
QString utcLongTime(const QDateTime &utc, const QLocale &locale)
{
    const QString format = locale.timeFormat(QLocale::LongFormat);
    QString text = locale.toString(utc, format);
    // In a Qt time format 't' is the zone field. When present it names UTC itself, because utc
    // carries that zone.
    if (!format.contains(QLatin1Char('t')))
        text += QStringLiteral(" UTC");
    return text;
}
} // namespace

QString RecordingFile::titleText(const QString &type) const
{
    const double centre = static_cast<double>(centerFrequencyHz);
    const double halfBand = static_cast<double>(bandwidthHz) / 2.0;
    // With the centre at 10,000,000 Hz and a bandwidth of 192,000 Hz, this gives 9904 and, below,
    // 10096. Both are truncated toward zero.
    const int64_t lowKHz = truncToInt64(centre - halfBand) / 1000;
    const int64_t highKHz = truncToInt64(centre + halfBand) / 1000;
    const int64_t rateKHz = truncToInt64(std::floor(static_cast<double>(framesPerSecond) / 1000.0));

    const QDateTime start = QDateTime::fromSecsSinceEpoch(static_cast<qint64>(startTimestamp), Qt::UTC);
    const QLocale locale = QLocale::system();

    // The position is read when this is called, so the title reflects where the reader left the
    // stream.
    return type + QLatin1Char(' ') + QString::number(lowKHz) + QLatin1Char('-') + QString::number(highKHz)
           + QLatin1Char(' ') + QString::number(rateKHz) + QStringLiteral("kHz ") + QString::number(bitsPerSample)
           + QStringLiteral("bits ") + QString::number(streamPosition()) + QStringLiteral("pos ")
           + locale.toString(start.date(), QLocale::ShortFormat) + QLatin1Char(' ') + utcLongTime(start, locale);
}

void RecordingFile::setTitleInfo(const QString &type) { title = titleText(type); }
