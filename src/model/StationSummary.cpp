/*
 * Rebuilds the summary in one pass per refresh. It reads each station's count once into m_counts,
 * keeps the stations whose count reaches the minimum, and sorts them with SummarySort using those
 * same counts. It then writes every row's cells and updates the rise marks. lastCount is kept by
 * station and lasts across refreshes, while countRose is kept by row and rewritten for each listed
 * row; receivedStations only grows here, up to kMaxReceived.
 */
#include "model/StationSummary.h"
#include "model/Epoch.h"

#include "model/GreatCircle.h"
#include "model/NumberPattern.h"
#include "model/StationTable.h"
#include "model/SummarySort.h"

#include <QDateTime>
#include <QLocale>

#include <algorithm>
#include <cmath>

namespace {

QString fromField(const QByteArray &raw) { return QString::fromUtf8(raw); }

} // namespace

StationSummary::StationSummary() : lastCount(kListLength, 0), countRose(kListLength, false) {}

bool StationSummary::rowRose(int64_t row) const
{
    return row >= 0 && row < countRose.size() && countRose[qsizetype(row)];
}

QString StationSummary::lastHeardText(double secondsSince1904)
{
    // A stored Unix time of 0 arrives here as exactly kSecondsFrom1904To1970 and is shown as never
    // heard.
    if (secondsSince1904 == double(kSecondsFrom1904To1970))
        return QStringLiteral("-");
    // For example kSecondsFrom1904To1970 + 90.7 floors to Unix second 90. That gives the UTC clock
    // 00:01:30, shown as the short date of 1970-01-01 followed by 000130.
    const qint64 unixSeconds = qint64(std::floor(secondsSince1904 - double(kSecondsFrom1904To1970)));
    const QDateTime t = QDateTime::fromSecsSinceEpoch(unixSeconds, Qt::UTC);
    const QTime clock = t.time();
    return QLocale().toString(t.date(), QLocale::ShortFormat) + u' ' + NumberPattern::format(clock.hour(), u"00")
           + NumberPattern::format(clock.minute(), u"00") + NumberPattern::format(clock.second(), u"00");
}

void StationSummary::updateStationSummary(const StationTable &stations, const SummarySettings &settings)
{
    // A minimum of 0 or less is raised to 1, so a station with no counts is never listed.
    const int64_t minimum = std::max<int64_t>(1, settings.minimumCountsToDisplay);

    // The filter.  numStations is read on every pass, as the table may be
    // replaced meanwhile, but never trusted beyond the block's capacity.
    stationDisplayArray.clear();
    for (int64_t i = 0; i < stations.numStations() && i < StationTable::kMaxRecords; ++i) {
        const int64_t count = stations.getCount(i);
        // m_counts grows to cover each index read and never shrinks; the sort and the cells below
        // read counts from it, not from the table.
        if (std::size_t(i) >= m_counts.size())
            m_counts.resize(std::size_t(i) + 1, 0);
        m_counts[std::size_t(i)] = count;
        if (minimum <= count)
            stationDisplayArray.push_back(i);
    }

    SummarySort::KeySource keys{&stations, settings.ourLat, settings.ourLon, &m_counts};
    SummarySort::sortDisplayStations(stationDisplayArray, columnToSortBy, columnSortDirection, keys, &freqsSort);

    const qsizetype n = stationDisplayArray.size();
    m_rows.resize(std::size_t(n));
    // countRose only grows, so it always has an entry for each of the n rows.
    if (countRose.size() < n)
        countRose.resize(n, false);

    for (qsizetype row = 0; row < n; ++row) {
        const int64_t idx = stationDisplayArray[row];
        const int64_t count = m_counts[std::size_t(idx)];
        SummaryRow &r = m_rows[std::size_t(row)];
        r.station = idx;
        r.cell(SummarySort::Count) = QString::number(count);
        r.cell(SummarySort::ID) = NumberPattern::format(double(stations.getID(idx)), u"000");
        r.cell(SummarySort::RefID1) = NumberPattern::format(double(stations.getRefID1(idx)), u"000");
        r.cell(SummarySort::RefID2) = NumberPattern::format(double(stations.getRefID2(idx)), u"000");
        r.cell(SummarySort::KHz) = NumberPattern::format(stations.getFrequency(idx), u"###.0");
        r.cell(SummarySort::Baud) = NumberPattern::format(stations.getBaud(idx), u"###");
        r.cell(SummarySort::City) = fromField(stations.getCity(idx));
        r.cell(SummarySort::Country) = fromField(stations.getCountry(idx));
        const double lat = stations.getLat(idx);
        const double lon = stations.getLon(idx);
        r.cell(SummarySort::Lat) = NumberPattern::format(lat, u"-##.###");
        r.cell(SummarySort::Lon) = NumberPattern::format(lon, u"-##.###");
        double bearing = 0.0;
        const double km = greatCircle(lat, lon, settings.ourLat, settings.ourLon, bearing);
        r.cell(SummarySort::Km) = NumberPattern::format(km, u"##,###");
        r.cell(SummarySort::Deg) = NumberPattern::format(bearing, u"###");
        r.cell(SummarySort::Index) = QString::number(idx);
        const double last = stations.getLastTimestamp(idx);
        // The same never-heard value as in lastHeardText; the hidden LastSeconds cell then reads
        // 0.
        if (last == double(kSecondsFrom1904To1970)) {
            r.cell(SummarySort::Last) = QStringLiteral("-");
            r.cell(SummarySort::LastSeconds) = QStringLiteral("0");
        } else {
            r.cell(SummarySort::Last) = lastHeardText(last);
            r.cell(SummarySort::LastSeconds) = NumberPattern::format(last, u"##########################");
        }

        // The mark: a count above the one last recorded for this station.
        if (idx >= lastCount.size())
            lastCount.resize(idx + 1, 0);
        // Example: lastCount 5 and a count of 7 mark the row and record 7; at the next refresh a
        // count still at 7 clears the mark. Once receivedStations holds kMaxReceived entries,
        // rises still mark rows but add no more stations.
        if (lastCount[idx] < count) {
            lastCount[idx] = count;
            countRose[row] = true;
            if (receivedStations.size() < kMaxReceived)
                receivedStations.push_back(idx);
        } else {
            countRose[row] = false;
        }
    }
}
