// Small helpers shared by the recording readers: little-endian access to the
// header block, ASCII case-insensitive compares, 1-based name pieces, calendar
// arithmetic without any time-zone step and the file creation date.  Plain
// functions used from the UI thread, and one process-wide hook that tests
// set (the source of creation dates).  The readers'
// diagnostic lines go to the logging category lcRecording ("mdgps.recording"),
// whose debug lines are off unless a logging rule turns them on.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QLoggingCategory>
#include <QString>

#include <cstdint>
#include <functional>

Q_DECLARE_LOGGING_CATEGORY(lcRecording)

namespace Recording {

// Little-endian reads; bytes outside the block read as 0.
uint32_t u32At(const QByteArray &block, int64_t offset);
uint16_t u16At(const QByteArray &block, int64_t offset);
// `count` bytes of the block as Latin-1 text (cut at the block's end).
QString textAt(const QByteArray &block, int64_t offset, int64_t count);

// Equality ignoring the case of ASCII letters only.
bool equalsNoCase(const QString &a, const QString &b);
bool startsWithNoCase(const QString &text, const QString &prefix);
bool endsWithNoCase(const QString &text, const QString &suffix);
// The four bytes at offset compared with a chunk identifier, ignoring ASCII case.
bool chunkIs(const QByteArray &block, int64_t offset, const char *id);

// Characters [position, position+length) counting from 1; cut at the end,
// empty when it starts past the end or when length is 0 or negative.
QString piece(const QString &text, int64_t position, int64_t length);
// The whole-number value of a piece (leading decimal number, fraction cut).
int64_t pieceNumber(const QString &text, int64_t position, int64_t length);

// A double cut toward zero into 64 bits, saturated; NaN gives 0.
int64_t truncToInt64(double v);
// a / b in floating point cut toward zero; 0 when the quotient is not finite.
int64_t wholeSeconds(double a, double b);

// Seconds from 1970-01-01 00:00:00 to the given calendar fields, counted on
// the calendar alone (the digits read as UTC).  Fields outside their ranges
// carry into the next unit (month 13 is January of the next year, day 0 the
// last day of the month before, hour 24 the next day ...).
int64_t calendarSeconds(int64_t year, int64_t month, int64_t day, int64_t hour, int64_t minute, int64_t second);
// A UTC date value holding the given Unix seconds (an invalid value when the
// seconds lie outside what a date can hold).
QDateTime dateFromUnix(int64_t unixSeconds);

// The creation date and time of a file as the local clock shows it.  On
// Linux the birth time where the file system records one, else the
// modification time.  Tests replace the source; an empty function restores it.
using CreationDateSource = std::function<QDateTime(const QString &path)>;
CreationDateSource setCreationDateSource(CreationDateSource source);
QDateTime fileCreationDate(const QString &path);

} // namespace Recording
