// CorrelationTable: the counts of a few chosen stations date by date, read
// from the count statistics file and the user's "stations_to_correlate.txt".
//
// The station file holds one station a line: ID,frequency kHz,baud,name
// (exactly four comma-separated fields; the name is kept as written, blanks
// included; lines starting with "#" are comments).  Every statistics line
// (date TAB id TAB frequency TAB baud TAB count, date as YYYY-MM-DD) whose
// date differs from the previous accepted line's opens a row, whichever
// station it is for; a line sets the count of every chosen station whose ID,
// baud and frequency all equal its own.  Rows end in ascending date order.
// Malformed lines are skipped silently; numbers are read leniently.
//
// Plain data and logic without widgets, owned by the correlation window.
// UI thread.
#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

// One chosen station and its count on each row's date.
class CorrelationStationClass {
public:
    int64_t id = 0;
    int64_t baud = 0;
    std::vector<int64_t> counts; // one entry per row; 0 when the date has no record of it
    double freq = 0.0;           // kHz
    QString name;                // column heading and legend entry
    int64_t dataColor = 0;       // 0xRRGGBB of its chart line; 0 until the chart is made
};

// Calendar dates as seconds since 1904-01-01 00:00:00, with no time-zone step.
namespace CorrelationDates {
// Midnight of the date.  A month or day out of range rolls over into the
// neighbouring months (month 13 is January of the next year, 31 April is 1 May).
double secondsSince1904(int64_t year, int64_t month, int64_t day);
// "YYYY-MM-DD" of the calendar date that holds the time.
QString dateText(double secondsSince1904);
} // namespace CorrelationDates

class CorrelationTable {
public:
    enum class Outcome {
        MissingReference,     // a path was empty: nothing changed
        StationsUnreadable,   // the station file did not open: nothing changed
        StatisticsUnreadable, // stations and headings only, no rows, no chart
        Done                  // rows filled; the chart is due
    };

    std::vector<CorrelationStationClass> stations; // in the order of the station file
    std::vector<double> timestamps;                // row dates, 1904 seconds at 00:00:00

    // One run.  The table is emptied once the station file has opened, so it
    // holds that run's result only.
    Outcome correlate(const QString &statisticsPath, const QString &stationsPath);

    void clear();
    // The station of one line of the station file; false for a comment or a
    // line without exactly four fields.
    static bool parseStationLine(const QString &line, CorrelationStationClass &station);
    // Takes one statistics line into the rows (skipped when malformed).
    void addStatisticsLine(const QString &line);
    // Puts the rows in ascending date order (rows of one date keep their
    // reading order), every station's counts following their dates.
    void orderRows();

    // "Date", then every station's name.
    QStringList headings() const;
    int rowCount() const { return int(timestamps.size()); }
    // Row texts: the date in column 0, then each station's count.
    QStringList rowTexts(int row) const;

    // The lines of a text file, whatever its line endings (CR LF, LF or CR);
    // false when it cannot be opened.
    static bool readLines(const QString &path, QStringList &lines);
};

// What the chart draws of a station: ln(count), and 0 for counts of 0 or less.
namespace CorrelationChartData {
double lnCount(int64_t count);
std::vector<double> yValues(const CorrelationStationClass &station);
} // namespace CorrelationChartData
