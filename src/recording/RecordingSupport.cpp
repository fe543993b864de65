/*
 * Decodes fields of recording headers and turns calendar fields into Unix seconds. The byte
 * readers return 0 or empty text for anything outside the block instead of failing, so readers can
 * probe fixed offsets of a short file. calendarSeconds clamps its inputs, normalises the month
 * with floorDiv and counts days with daysFromCivil, all in 64-bit integers. fileCreationDate asks
 * a replaceable process-wide function first and the file system when none is set.
 */
#include "recording/RecordingSupport.h"

#include "model/TextNumber.h"

#include <QFileInfo>

#include <cmath>
#include <limits>

#if defined(__linux__)
#include <fcntl.h>
#include <sys/stat.h>
#endif

// Silent below Warning, as every category of the program, unless asked for
// (QT_LOGGING_RULES="mdgps.recording.debug=true"): the readers trace every
// header field they take.
Q_LOGGING_CATEGORY(lcRecording, "mdgps.recording", QtWarningMsg)

namespace Recording {

// Builds the value from the highest byte down, so bytes 01 02 03 04 at offset give 0x04030201;
// each byte is bounds-checked on its own, so a read straddling the block's end keeps the bytes
// inside and zeroes the rest.
uint32_t u32At(const QByteArray &block, int64_t offset)
{
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) {
        const int64_t at = offset + i;
        const uint8_t b =
            (at >= 0 && at < block.size()) ? static_cast<uint8_t>(block.at(static_cast<qsizetype>(at))) : 0;
        v = (v << 8) | b;
    }
    return v;
}

uint16_t u16At(const QByteArray &block, int64_t offset)
{
    uint16_t v = 0;
    for (int i = 1; i >= 0; --i) {
        const int64_t at = offset + i;
        const uint8_t b =
            (at >= 0 && at < block.size()) ? static_cast<uint8_t>(block.at(static_cast<qsizetype>(at))) : 0;
        v = static_cast<uint16_t>((v << 8) | b);
    }
    return v;
}

QString textAt(const QByteArray &block, int64_t offset, int64_t count)
{
    // A negative offset, one at or past the end, or a count of 0 or less gives empty text; each
    // byte becomes one character, so no byte sequence can fail to decode.
    if (offset < 0 || offset >= block.size() || count <= 0)
        return QString();
    const int64_t n = std::min<int64_t>(count, block.size() - offset);
    return QString::fromLatin1(block.constData() + offset, static_cast<qsizetype>(n));
}

namespace {
char16_t foldAscii(char16_t c) { return (c >= u'A' && c <= u'Z') ? char16_t(c + 32) : c; }

// Compares b with a starting at aFrom; every caller checks the sizes first, since a must hold at
// least aFrom + b.size() characters.
bool equalRange(const QString &a, qsizetype aFrom, const QString &b)
{
    for (qsizetype i = 0; i < b.size(); ++i)
        if (foldAscii(a[aFrom + i].unicode()) != foldAscii(b[i].unicode()))
            return false;
    return true;
}
} // namespace

bool equalsNoCase(const QString &a, const QString &b) { return a.size() == b.size() && equalRange(a, 0, b); }

bool startsWithNoCase(const QString &text, const QString &prefix)
{
    return text.size() >= prefix.size() && equalRange(text, 0, prefix);
}

bool endsWithNoCase(const QString &text, const QString &suffix)
{
    return text.size() >= suffix.size() && equalRange(text, text.size() - suffix.size(), suffix);
}

bool chunkIs(const QByteArray &block, int64_t offset, const char *id)
{
    // With fewer than four bytes left the text is shorter and never equals a four-character id.
    return equalsNoCase(textAt(block, offset, 4), QString::fromLatin1(id));
}

QString piece(const QString &text, int64_t position, int64_t length)
{
    // Example: piece("ABCDEF", 2, 3) takes mid(1, 3), giving "BCD"; position 0 or 7 gives empty
    // text.
    if (length <= 0 || position < 1 || position > text.size())
        return QString();
    return text.mid(static_cast<qsizetype>(position - 1),
                    static_cast<qsizetype>(std::min<int64_t>(length, text.size())));
}

int64_t pieceNumber(const QString &text, int64_t position, int64_t length)
{
    return TextNumber::leadingInteger(piece(text, position, length));
}

int64_t truncToInt64(double v)
{
    if (std::isnan(v))
        return 0;
    v = std::trunc(v);
    // A double cannot hold 2^63 - 1, so this literal is 2^63, the first value that would not fit.
    if (v >= 9223372036854775807.0)
        return std::numeric_limits<int64_t>::max();
    if (v <= -9223372036854775808.0)
        return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(v);
}

int64_t wholeSeconds(double a, double b)
{
    const double q = a / b;
    // A b of 0 gives an infinite or NaN quotient, and 0 comes back instead of a saturated value.
    if (!std::isfinite(q))
        return 0;
    return truncToInt64(q);
}

namespace {
// Days from 1970-01-01 to year-month-day of the proleptic Gregorian calendar
// (month 1..12, day 1..31; any year).
int64_t daysFromCivil(int64_t y, int64_t m, int64_t d)
{
    // Counts years from March so the leap day falls last, in 400-year eras of 146097 days; 719468
    // moves the origin to 1970-01-01. Example: 1970-01-01 gives y 1969, era 4, yoe 369, doy 306,
    // doe 135080, and 4 * 146097 + 135080 - 719468 = 0.
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

// Rounds toward minus infinity: floorDiv(-1, 12) is 0 - 1 = -1, where plain division gives 0.
int64_t floorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }
} // namespace

int64_t calendarSeconds(int64_t year, int64_t month, int64_t day, int64_t hour, int64_t minute, int64_t second)
{
    // Every field arrives from a 16-bit value or a short name piece; clamp
    // anyway so that no product below can overflow.
    auto clamp = [](int64_t v) { return std::max<int64_t>(-100000000, std::min<int64_t>(v, 100000000)); };
    year = clamp(year);
    month = clamp(month);
    day = clamp(day);
    hour = clamp(hour);
    minute = clamp(minute);
    second = clamp(second);
    // Example: month 0 gives m0 -1 and floorDiv -1, so y is year - 1 and m is 12, December of the
    // year before; month 13 gives January of the next year.
    const int64_t m0 = month - 1;
    const int64_t y = year + floorDiv(m0, 12);
    const int64_t m = m0 - floorDiv(m0, 12) * 12 + 1;
    const int64_t days = daysFromCivil(y, m, 1) + (day - 1);
    return days * 86400 + hour * 3600 + minute * 60 + second;
}

QDateTime dateFromUnix(int64_t unixSeconds)
{
    // Keep within years -9999..9999 or so; QDateTime copes far beyond, but the
    // title's date texts should stay sensible.
    if (unixSeconds < -377705116800LL || unixSeconds > 253402300799LL)
        return QDateTime();
    return QDateTime::fromSecsSinceEpoch(unixSeconds, Qt::UTC);
}

namespace {
CreationDateSource &creationSource()
{
    static CreationDateSource s;
    return s;
}

QDateTime systemCreationDate(const QString &path)
{
#if defined(__linux__) && defined(STATX_BTIME)
    struct statx sx {};
    const QByteArray native = QFile::encodeName(path);
    // The mask tells which times the file system filled in; the birth time is used only when
    // STATX_BTIME is set, since not every file system records one.
    if (statx(AT_FDCWD, native.constData(), 0, STATX_BTIME | STATX_MTIME, &sx) == 0) {
        if (sx.stx_mask & STATX_BTIME)
            return QDateTime::fromSecsSinceEpoch(static_cast<qint64>(sx.stx_btime.tv_sec), Qt::LocalTime);
        if (sx.stx_mask & STATX_MTIME)
            return QDateTime::fromSecsSinceEpoch(static_cast<qint64>(sx.stx_mtime.tv_sec), Qt::LocalTime);
    }
#endif
    const QFileInfo info(path);
    QDateTime t = info.birthTime();
    if (!t.isValid())
        t = info.lastModified();
    return t.toLocalTime();
}
} // namespace

CreationDateSource setCreationDateSource(CreationDateSource source)
{
    // Returns the previous source so a test can put it back afterwards.
    CreationDateSource old = std::move(creationSource());
    creationSource() = std::move(source);
    return old;
}

QDateTime fileCreationDate(const QString &path)
{
    if (creationSource())
        return creationSource()(path);
    return systemCreationDate(path);
}

} // namespace Recording
