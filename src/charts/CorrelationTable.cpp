/*
 * Converts calendar dates to and from seconds since 1904 by counting days from 1970, and builds
 * the correlation table from the station and statistics files. correlate reads the station file,
 * empties the table, parses stations, feeds each statistics line to addStatisticsLine, then calls
 * orderRows. timestamps and every station's counts are parallel arrays sharing one row index: a
 * row opens in all of them at once and orderRows permutes them together, which rowTexts and the
 * chart rely on.
 */
#include "charts/CorrelationTable.h"

#include "model/TextNumber.h"

#include <QFile>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <numeric>

namespace CorrelationDates {

namespace {

// 66 years with 17 leap days: 66 * 365 + 17 = 24107.
constexpr int64_t kDaysFrom1904To1970 = 24107;
constexpr double kSecondsPerDay = 86400.0;

// Rounds down instead of toward zero: floorDiv(-1, 12) is -1 where -1 / 12 is 0.
int64_t floorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

// Days from 1970-01-01 to year-month-day of the proleptic Gregorian calendar
// (month 1..12).
int64_t daysFromCivil(int64_t y, int64_t m, int64_t d)
{
    // Years count from March so a leap day falls at the end; 1 January is day 306 of such a year.
    // Check: 1970-01-01 gives era 4 and doe 135080, and 4 * 146097 + 135080 - 719468 = 0.
    y -= m <= 2;
    const int64_t era = floorDiv(y, 400);
    const int64_t yoe = y - era * 400;
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

void civilFromDays(int64_t z, int64_t &y, int64_t &m, int64_t &d)
{
    z += 719468;
    const int64_t era = floorDiv(z, 146097);
    const int64_t doe = z - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    // January and February close the March-based year, so they belong to the calendar year after
    // it.
    y = yoe + era * 400 + (m <= 2);
}

} // namespace

double secondsSince1904(int64_t year, int64_t month, int64_t day)
{
    // Lenient fields can hold anything: keep the arithmetic far from overflow.
    year = std::clamp<int64_t>(year, -10000000, 10000000);
    month = std::clamp<int64_t>(month, -1000000000, 1000000000);
    day = std::clamp<int64_t>(day, -1000000000, 1000000000);
    // Month 13 gives year + 1 and month 1; month 0 gives floorDiv(-1, 12) = -1, so year - 1 and
    // month 12.
    year += floorDiv(month - 1, 12);
    month = (month - 1) - floorDiv(month - 1, 12) * 12 + 1;
    // The day rolls as an offset from the 1st: 31 April is 1 April plus 30 days, 1 May; 1904-01-01
    // gives -24107 + 24107 = 0.
    const int64_t days = daysFromCivil(year, month, 1) + (day - 1) + kDaysFrom1904To1970;
    return double(days) * kSecondsPerDay;
}

QString dateText(double secondsSince1904)
{
    // floor keeps negative times on the earlier date: -1 second falls on day -1, 1903-12-31.
    const int64_t days = int64_t(std::floor(secondsSince1904 / kSecondsPerDay)) - kDaysFrom1904To1970;
    int64_t y, m, d;
    civilFromDays(days, y, m, d);
    return QStringLiteral("%1-%2-%3")
        .arg(qlonglong(y), 4, 10, QLatin1Char('0'))
        .arg(qlonglong(m), 2, 10, QLatin1Char('0'))
        .arg(qlonglong(d), 2, 10, QLatin1Char('0'));
}

} // namespace CorrelationDates

bool CorrelationTable::readLines(const QString &path, QStringList &lines)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    // "\r\n" is tried first, so CR LF is one break with no empty line between; a final line end
    // leaves a trailing empty string.
    static const QRegularExpression lineEnd(QStringLiteral("\r\n|\r|\n"));
    lines = QString::fromUtf8(f.readAll()).split(lineEnd);
    return true;
}

void CorrelationTable::clear()
{
    stations.clear();
    timestamps.clear();
}

bool CorrelationTable::parseStationLine(const QString &line, CorrelationStationClass &station)
{
    // Only a "#" in the first column marks a comment; a blank line has one field and is refused
    // below.
    if (line.startsWith(QLatin1Char('#')))
        return false;
    const QStringList f = line.split(QLatin1Char(','));
    // A name holding a comma gives five fields, so that station is refused.
    if (f.size() != 4)
        return false;
    station = CorrelationStationClass();
    station.id = TextNumber::leadingInteger(f[0]);
    station.freq = TextNumber::leadingDouble(f[1]);
    station.baud = TextNumber::leadingInteger(f[2]);
    station.name = f[3];
    return true;
}

void CorrelationTable::addStatisticsLine(const QString &line)
{
    const QStringList f = line.split(QLatin1Char('\t'));
    if (f.size() != 5)
        return;
    const int64_t id = TextNumber::leadingInteger(f[1]);
    const double freq = TextNumber::leadingDouble(f[2]);
    const int64_t baud = TextNumber::leadingInteger(f[3]);
    const int64_t count = TextNumber::leadingInteger(f[4]);
    const QStringList date = f[0].split(QLatin1Char('-'));
    if (date.size() != 3)
        return;
    const double t = CorrelationDates::secondsSince1904(
        TextNumber::leadingInteger(date[0]), TextNumber::leadingInteger(date[1]), TextNumber::leadingInteger(date[2]));
    // Rows open at every change of date between consecutive accepted lines.
    if (timestamps.empty() || timestamps.back() != t) {
        // Every station gets a 0 for the new row even if this line matches none, keeping every
        // counts as long as timestamps; dates A, B, A make three rows.
        timestamps.push_back(t);
        for (CorrelationStationClass &s : stations)
            s.counts.push_back(0);
    }
    for (CorrelationStationClass &s : stations)
        if (s.id == id && s.baud == baud && s.freq == freq)
            s.counts.back() = count;
}

void CorrelationTable::orderRows()
{
    // One permutation for the dates and every station, so a date never
    // parts from its counts (rows of equal date keep their reading order).
    std::vector<size_t> order(timestamps.size());
    std::iota(order.begin(), order.end(), size_t(0));
    // stable_sort keeps equal-date rows in reading order; the two A rows above end up side by side
    // but stay separate.
    std::stable_sort(order.begin(), order.end(), [this](size_t a, size_t b) { return timestamps[a] < timestamps[b]; });
    std::vector<double> sortedTimes;
    sortedTimes.reserve(order.size());
    for (size_t i : order)
        sortedTimes.push_back(timestamps[i]);
    for (CorrelationStationClass &s : stations) {
        std::vector<int64_t> sortedCounts;
        sortedCounts.reserve(order.size());
        for (size_t i : order)
            sortedCounts.push_back(i < s.counts.size() ? s.counts[i] : 0);
        s.counts = std::move(sortedCounts);
    }
    timestamps = std::move(sortedTimes);
}

CorrelationTable::Outcome CorrelationTable::correlate(const QString &statisticsPath, const QString &stationsPath)
{
    if (statisticsPath.isEmpty() || stationsPath.isEmpty())
        return Outcome::MissingReference;
    QStringList stationLines;
    if (!readLines(stationsPath, stationLines))
        return Outcome::StationsUnreadable;

    // Cleared only once the station file has opened, so the earlier returns leave the previous
    // table as it was.
    clear();
    for (const QString &line : stationLines) {
        CorrelationStationClass s;
        if (parseStationLine(line, s))
            stations.push_back(std::move(s));
    }

    QStringList statisticsLines;
    if (!readLines(statisticsPath, statisticsLines))
        return Outcome::StatisticsUnreadable;
    for (const QString &line : statisticsLines)
        addStatisticsLine(line);
    orderRows();
    return Outcome::Done;
}

QStringList CorrelationTable::headings() const
{
    QStringList h{QStringLiteral("Date")};
    for (const CorrelationStationClass &s : stations)
        h << s.name;
    return h;
}

QStringList CorrelationTable::rowTexts(int row) const
{
    // row must lie in 0..rowCount()-1; after correlate every station holds that many counts.
    QStringList cells{CorrelationDates::dateText(timestamps[size_t(row)])};
    for (const CorrelationStationClass &s : stations)
        cells << QString::number(qlonglong(s.counts[size_t(row)]));
    return cells;
}

namespace CorrelationChartData {

// A count of 1 also gives 0, like 0 or less; 20 gives about 3.0.
double lnCount(int64_t count) { return count > 0 ? std::log(double(count)) : 0.0; }

std::vector<double> yValues(const CorrelationStationClass &station)
{
    std::vector<double> y;
    y.reserve(station.counts.size());
    for (int64_t c : station.counts)
        y.push_back(lnCount(c));
    return y;
}

} // namespace CorrelationChartData
