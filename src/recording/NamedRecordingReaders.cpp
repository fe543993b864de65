// Readers of the recordings recognised by their file names: SDRSharp's I/Q
// and baseband recorders and KiwiSDR's browser and KiwiRecorder names.  The
// start time and centre frequency come from the name, the sample format from
// fixed places of a RIFF WAVE header.
#include "model/DateTimeText.h"
#include "recording/RecordingFile.h"

#include "model/TextNumber.h"
#include "recording/RecordingSupport.h"

#include <QLocale>
#include <QStringList>

using namespace Recording;

namespace {
QString num(int64_t v) { return QString::number(v); }

} // namespace

namespace {
// The five header values every name-chosen reader takes, and the lines
// about them.
struct NamedHeader {
    // Bytes 4..7 of the header hold the RIFF chunk length, from which setSpanFromStart counts the
    // recording's seconds.
    uint64_t riffLength;
    // Bytes 24..27 hold the samples per second, which is also stored as the bandwidth in hertz.
    int64_t rate;
    // Bytes 28..31 hold the average bytes per second, the other term of the seconds count.
    int64_t byteRate;
    // Bytes 34..35 hold the bits per sample, which IqFeed turns into a frame of 4, 6 or 8 bytes.
    int64_t bits;
};

NamedHeader readNamedHeader(const QByteArray &h) { return {u32At(h, 4), u32At(h, 24), u32At(h, 28), u16At(h, 34)}; }

// These are debug lines only and change no field; the len line always reads byte 42, whichever
// place the reader takes dataLength from.
void headerLines(const QByteArray &h, const NamedHeader &v, uint64_t dataLen)
{
    qCDebug(lcRecording).noquote() << QStringLiteral("waveformatID:") + textAt(h, 8, 8);
    qCDebug(lcRecording).noquote() << QStringLiteral("chunkID:") + textAt(h, 36, 4);
    qCDebug(lcRecording).noquote() << QStringLiteral("len:") + num(u32At(h, 42));
    qCDebug(lcRecording).noquote() << QStringLiteral("filelength:") + QString::number(v.riffLength);
    qCDebug(lcRecording).noquote() << QStringLiteral("samples_per_sec:") + num(v.rate);
    qCDebug(lcRecording).noquote() << QStringLiteral("avg_bytes_per_sec:") + num(v.byteRate);
    qCDebug(lcRecording).noquote() << QStringLiteral("bits_per_sample:") + num(v.bits);
    qCDebug(lcRecording).noquote() << QStringLiteral("data_len:") + QString::number(dataLen);
}

// dataLength is left out because its place differs by reader: 42, 40, 42 or 44.
void takeNamedHeader(RecordingFile &r, const NamedHeader &v)
{
    r.riffLength = v.riffLength;
    r.framesPerSecond = v.rate;
    r.averageBytesPerSecond = v.byteRate;
    r.bitsPerSample = v.bits;
}

void timeLines(int64_t y, int64_t mo, int64_t d, int64_t hr, int64_t mn, int64_t sc)
{
    qCDebug(lcRecording).noquote() << QStringLiteral("y:") + num(y);
    qCDebug(lcRecording).noquote() << QStringLiteral("m:") + num(mo);
    qCDebug(lcRecording).noquote() << QStringLiteral("d:") + num(d);
    qCDebug(lcRecording).noquote() << QStringLiteral("hr:") + num(hr);
    qCDebug(lcRecording).noquote() << QStringLiteral("mn:") + num(mn);
    qCDebug(lcRecording).noquote() << QStringLiteral("sc:") + num(sc);
}
} // namespace

// The seconds come from the RIFF length, so header bytes count too. The bandwidth is set equal to
// the frame rate, and the end is the start plus those seconds.
void RecordingFile::setSpanFromStart(int64_t start)
{
    numberSeconds = wholeSeconds(static_cast<double>(riffLength), static_cast<double>(averageBytesPerSecond));
    qCDebug(lcRecording).noquote() << QStringLiteral("numberSeconds:") + num(numberSeconds);
    bandwidthHz = framesPerSecond;
    setStartEnd(start, start + numberSeconds);
    qCDebug(lcRecording).noquote() << QStringLiteral("dt1:") + DateTimeText::longDateAndTime(startUtc);
    qCDebug(lcRecording).noquote() << QStringLiteral("dt2:") + DateTimeText::longDateAndTime(endUtc);
}

// A rate that acceptRate refuses returns before anything is stored.
void RecordingFile::openSdrSharpFile(const QByteArray &h, const QString &name)
{
    qCDebug(lcRecording).noquote() << QStringLiteral("openSdrSharpFile");
    const NamedHeader v = readNamedHeader(h);
    if (!acceptRate(v.rate))
        return;
    takeNamedHeader(*this, v);
    dataLength = u32At(h, 42);
    headerLines(h, v, dataLength);

    // The name's layout is fixed, so a name shifted by one character reads the wrong fields rather
    // than failing.
    const int64_t y = pieceNumber(name, 10, 4);
    const int64_t mo = pieceNumber(name, 14, 2);
    const int64_t d = pieceNumber(name, 16, 2);
    const int64_t hr = pieceNumber(name, 19, 2);
    const int64_t mn = pieceNumber(name, 21, 2);
    const int64_t sc = pieceNumber(name, 23, 2);
    timeLines(y, mo, d, hr, mn, sc);
    // The frequency's length follows the name's length: with a 50-character name it is the 15
    // characters from position 27.
    centerFrequencyHz = pieceNumber(name, 27, name.size() - 35);
    qCDebug(lcRecording).noquote() << QStringLiteral("freq:") + num(centerFrequencyHz);

    setSpanFromStart(calendarSeconds(y, mo, d, hr, mn, sc));

    // The samples are taken from byte 46, just past the data length at byte 42.
    seekStream(46);
    setTitleInfo(QStringLiteral("SDRSharp"));
}

void RecordingFile::openSdrSharpBasebandRecorderFile(const QByteArray &h, const QString &name, const QString &path)
{
    qCDebug(lcRecording).noquote() << QStringLiteral("openSdrSharpBasebandRecorderFile");
    const NamedHeader v = readNamedHeader(h);
    if (!acceptRate(v.rate))
        return;
    takeNamedHeader(*this, v);
    dataLength = u32At(h, 40);
    headerLines(h, v, dataLength);

    // The name holds only the time of day; the day is the one on which the
    // file was created, by the local calendar.
    const QDate created = fileCreationDate(path).date();
    const int64_t hr = pieceNumber(name, 1, 2);
    const int64_t mn = pieceNumber(name, 4, 2);
    const int64_t sc = pieceNumber(name, 7, 2);
    // With a 24-character name, the frequency is the 9 characters from position 10.
    centerFrequencyHz = pieceNumber(name, 10, name.size() - 15);
    qCDebug(lcRecording).noquote() << QStringLiteral("freq:") + num(centerFrequencyHz);

    // A file whose creation date cannot be read keeps its time of day on 1 January 1970.
    setSpanFromStart(created.isValid() ? calendarSeconds(created.year(), created.month(), created.day(), hr, mn, sc)
                                       : calendarSeconds(1970, 1, 1, hr, mn, sc));

    // The data length sits at byte 40 here, so the samples are taken from byte 44.
    seekStream(44);
    setTitleInfo(QStringLiteral("SDRSharpBaseband"));
}

// Returns false when the name is not of this reader's shape and true once it is, even if the rate
// is refused. The header values are set before the check, so they stay set on false.
bool RecordingFile::openKiwiSdrFileBrowser(const QByteArray &h, const QString &name)
{
    qCDebug(lcRecording).noquote() << QStringLiteral("openKiwiSdrFileBrowser");
    const NamedHeader v = readNamedHeader(h);
    takeNamedHeader(*this, v);
    dataLength = u32At(h, 42);

    // Empty parts are kept, so a doubled underscore changes the count and refuses the name.
    const QStringList pieces = name.split(QLatin1Char('_'), Qt::KeepEmptyParts);
    if (pieces.size() != 6)
        return false;
    const QStringList dateTime = pieces[1].split(QLatin1Char('T'), Qt::KeepEmptyParts);
    if (dateTime.size() != 2)
        return false;
    const QStringList date = dateTime[0].split(QLatin1Char('-'), Qt::KeepEmptyParts);
    if (date.size() != 3)
        return false;

    // The name is this reader's: a refused rate ends the recognition here.
    if (!acceptRate(v.rate))
        return true;

    const int64_t y = TextNumber::leadingInteger(date[0]);
    const int64_t mo = TextNumber::leadingInteger(date[1]);
    const int64_t d = TextNumber::leadingInteger(date[2]);
    const int64_t hr = TextNumber::leadingInteger(dateTime[1]);
    const int64_t mn = TextNumber::leadingInteger(pieces[2]);
    const int64_t sc = TextNumber::leadingInteger(pieces[3]);
    // The kHz figure becomes hertz: "285.5" times 1000 gives 285500.
    centerFrequencyHz = truncToInt64(TextNumber::leadingDouble(pieces[4]) * 1000.0);
    headerLines(h, v, dataLength);
    timeLines(y, mo, d, hr, mn, sc);
    qCDebug(lcRecording).noquote() << QStringLiteral("freq:") + num(centerFrequencyHz);

    setSpanFromStart(calendarSeconds(y, mo, d, hr, mn, sc));

    seekStream(46);
    setTitleInfo(QStringLiteral("KiwiSDR"));
    return true;
}

// Follows the browser reader's return rule. The name must have three underscore parts: the first
// is an 8-character date and a 7-character time joined by T, and the second is the frequency.
bool RecordingFile::openKiwiSdrFileKiwiRecorder(const QByteArray &h, const QString &name)
{
    qCDebug(lcRecording).noquote() << QStringLiteral("openKiwiSdrFileKiwiRecorder");
    const NamedHeader v = readNamedHeader(h);
    takeNamedHeader(*this, v);
    dataLength = u32At(h, 44);
    // The fallback stays at 0 when the RIFF length is below 100, so the unsigned subtraction
    // cannot wrap; for example, 1000100 gives 1000000.
    if (dataLength == 0)
        dataLength = riffLength >= 100 ? riffLength - 100 : 0;

    const QStringList pieces = name.split(QLatin1Char('_'), Qt::KeepEmptyParts);
    // Each check is preceded by a debug line with the separator count or piece length, so a
    // refused name shows where it failed.
    qCDebug(lcRecording).noquote() << num(pieces.size() - 1);
    if (pieces.size() != 3)
        return false;
    const QStringList dateTime = pieces[0].split(QLatin1Char('T'), Qt::KeepEmptyParts);
    qCDebug(lcRecording).noquote() << num(dateTime.size() - 1);
    if (dateTime.size() != 2)
        return false;
    const QString &datePiece = dateTime[0];
    const QString &timePiece = dateTime[1];
    qCDebug(lcRecording).noquote() << num(datePiece.size());
    qCDebug(lcRecording).noquote() << num(timePiece.size());
    if (datePiece.size() != 8 || timePiece.size() != 7)
        return false;

    if (!acceptRate(v.rate))
        return true;

    // The date's three fields fill its 8 characters from positions 1, 5 and 7; the time's pairs at
    // 1, 3 and 5 leave its seventh character unread.
    const int64_t y = pieceNumber(datePiece, 1, 4);
    const int64_t mo = pieceNumber(datePiece, 5, 2);
    const int64_t d = pieceNumber(datePiece, 7, 2);
    const int64_t hr = pieceNumber(timePiece, 1, 2);
    const int64_t mn = pieceNumber(timePiece, 3, 2);
    const int64_t sc = pieceNumber(timePiece, 5, 2);
    // Unlike the browser name, this frequency is taken as whole hertz with no scaling.
    centerFrequencyHz = TextNumber::leadingInteger(pieces[1]);
    headerLines(h, v, dataLength);
    timeLines(y, mo, d, hr, mn, sc);
    qCDebug(lcRecording).noquote() << QStringLiteral("freq:") + num(centerFrequencyHz);

    setSpanFromStart(calendarSeconds(y, mo, d, hr, mn, sc));

    // The samples are taken from byte 48, just past the data length at byte 44.
    seekStream(48);
    qCDebug(lcRecording).noquote() << QStringLiteral("ReadStream.Position  ") + num(streamPosition());
    setTitleInfo(QStringLiteral("KiwiRecorder"));
    return true;
}
