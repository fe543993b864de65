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

StationSummary::StationSummary() : lastCount(kListLength, 0), paintRed(kListLength, false) {}

bool StationSummary::rowRose(int64_t row) const
{
    return row >= 0 && row < paintRed.size() && paintRed[qsizetype(row)];
}

QString StationSummary::lastHeardText(double secondsSince1904)
{
    if (secondsSince1904 == double(kSecondsFrom1904To1970))
        return QStringLiteral("-");
    const qint64 unixSeconds = qint64(std::floor(secondsSince1904 - double(kSecondsFrom1904To1970)));
    const QDateTime t = QDateTime::fromSecsSinceEpoch(unixSeconds, Qt::UTC);
    const QTime clock = t.time();
    return QLocale().toString(t.date(), QLocale::ShortFormat) + u' ' + NumberPattern::format(clock.hour(), u"00")
           + NumberPattern::format(clock.minute(), u"00") + NumberPattern::format(clock.second(), u"00");
}

void StationSummary::updateStationSummary(const StationTable &stations, const SummarySettings &settings)
{
    const int64_t minimum = std::max<int64_t>(1, settings.minimumCountsToDisplay);

    // The filter.  numStations is read on every pass, as the table may be
    // replaced meanwhile, but never trusted beyond the block's capacity.
    stationDisplayArray.clear();
    for (int64_t i = 0; i < stations.numStations() && i < StationTable::kMaxRecords; ++i) {
        const int64_t count = stations.getCount(i);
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
    if (paintRed.size() < n)
        paintRed.resize(n, false);

    for (qsizetype row = 0; row < n; ++row) {
        const int64_t idx = stationDisplayArray[row];
        const int64_t count = m_counts[std::size_t(idx)];
        SummaryRow &r = m_rows[std::size_t(row)];
        r.station = idx;
        auto &c = r.cells;
        c[0] = QString::number(count);
        c[1] = NumberPattern::format(double(stations.getID(idx)), u"000");
        c[2] = NumberPattern::format(double(stations.getRefID1(idx)), u"000");
        c[3] = NumberPattern::format(double(stations.getRefID2(idx)), u"000");
        c[4] = NumberPattern::format(stations.getFrequency(idx), u"###.0");
        c[5] = NumberPattern::format(stations.getBaud(idx), u"###");
        c[6] = fromField(stations.getCity(idx));
        c[7] = fromField(stations.getCountry(idx));
        const double lat = stations.getLat(idx);
        const double lon = stations.getLon(idx);
        c[8] = NumberPattern::format(lat, u"-##.###");
        c[9] = NumberPattern::format(lon, u"-##.###");
        double bearing = 0.0;
        const double km = greatCircle(lat, lon, settings.ourLat, settings.ourLon, bearing);
        c[10] = NumberPattern::format(km, u"##,###");
        c[11] = NumberPattern::format(bearing, u"###");
        c[12] = QString::number(idx);
        const double last = stations.getLastTimestamp(idx);
        if (last == double(kSecondsFrom1904To1970)) {
            c[13] = QStringLiteral("-");
            c[14] = QStringLiteral("0");
        } else {
            c[13] = lastHeardText(last);
            c[14] = NumberPattern::format(last, u"##########################");
        }

        // The mark: a count above the one last recorded for this station.
        if (idx >= lastCount.size())
            lastCount.resize(idx + 1, 0);
        if (lastCount[idx] < count) {
            lastCount[idx] = count;
            paintRed[row] = true;
            if (receivedStations.size() < kMaxReceived)
                receivedStations.push_back(idx);
        } else {
            paintRed[row] = false;
        }
    }
}
