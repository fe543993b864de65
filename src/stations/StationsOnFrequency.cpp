/*
 * Builds the rows of the stations-on-frequency list. updateStationSummary collects the table index
 * of every station whose frequency equals the chosen kHz, has sortDisplayStations reorder those
 * indices, then turns each into a Row of texts with rowCells. headingClicked only stores the
 * column and direction that the next sort reads, so the caller must rebuild after it.
 * frequencyChoices and frequencyOfChoice give the popup's texts and the numbers they stand for.
 */
#include "stations/StationsOnFrequency.h"

#include "model/GreatCircle.h"
#include "model/NumberPattern.h"
#include "model/StationTable.h"
#include "model/TextNumber.h"

#include <algorithm>

namespace {

QString fieldText(const QByteArray &raw) { return QString::fromUtf8(raw); }

} // namespace

QStringList StationsOnFrequency::frequencyChoices()
{
    QStringList choices;
    // Two choices per whole kilohertz from 285 to 324, then 325 alone: 40 x 2 + 1 = 81 texts.
    for (int n = 285; n <= 324; ++n) {
        choices << QString::number(n);
        choices << QString::number(n) + QStringLiteral(".5");
    }
    choices << QStringLiteral("325");
    return choices;
}

// Reads the number at the front of the popup text, so "285.5" gives 285.5, which
// updateStationSummary then compares exactly with each station's stored frequency.
double StationsOnFrequency::frequencyOfChoice(const QString &text) { return TextNumber::leadingDouble(text); }

QStringList StationsOnFrequency::headings()
{
    return {QStringLiteral("Count"), QStringLiteral("ID"),   QStringLiteral("RefID1"), QStringLiteral("RefID2"),
            QStringLiteral("kHz"),   QStringLiteral("Baud"), QStringLiteral("City"),   QStringLiteral("Country"),
            QStringLiteral("Lat"),   QStringLiteral("Lon"),  QStringLiteral("km"),     QStringLiteral("Deg")};
}

StationsOnFrequency::Row StationsOnFrequency::rowCells(const StationTable &stations, int64_t i, double ourLat,
                                                       double ourLon)
{
    Row c;
    c[SummarySort::Count] = QString::number(stations.getCount(i));
    c[SummarySort::ID] = NumberPattern::format(double(stations.getID(i)), u"000");
    c[SummarySort::RefID1] = NumberPattern::format(double(stations.getRefID1(i)), u"000");
    c[SummarySort::RefID2] = NumberPattern::format(double(stations.getRefID2(i)), u"000");
    c[SummarySort::KHz] = NumberPattern::format(stations.getFrequency(i), u"###.0");
    c[SummarySort::Baud] = NumberPattern::format(stations.getBaud(i), u"###");
    c[SummarySort::City] = fieldText(stations.getCity(i));
    c[SummarySort::Country] = fieldText(stations.getCountry(i));
    c[SummarySort::Lat] = NumberPattern::format(stations.getLat(i), u"-##.###");
    c[SummarySort::Lon] = NumberPattern::format(stations.getLon(i), u"-##.###");
    // bearing is passed to greatCircle as an output argument and then shown in the Deg column.
    double bearing = 0.0;
    const double km = greatCircle(stations.getLat(i), stations.getLon(i), ourLat, ourLon, bearing);
    c[SummarySort::Km] = NumberPattern::format(km, u"##,###");
    c[SummarySort::Deg] = NumberPattern::format(bearing, u"###");
    // The station's table index, kept as text in the last column so each row can be traced back to
    // the table.
    c[SummarySort::Index] = QString::number(i);
    return c;
}

void StationsOnFrequency::updateStationSummary(const StationTable *stations, double kHz, double ourLat, double ourLon)
{
    // Both lists are cleared first, so a null table leaves no rows rather than the previous
    // frequency's.
    m_rows.clear();
    stationDisplayArray.clear();
    if (!stations)
        return;
    const int64_t n = stations->numStations();
    // Exact floating comparison: a station appears only when its stored frequency equals the
    // parsed choice, e.g. 285.5 matches 285.5 but not 285.4.
    for (int64_t i = 0; i < n; ++i)
        if (stations->getFrequency(i) == kHz)
            stationDisplayArray.append(i);
    // The indices are sorted before any text is made, so m_rows comes out already in display
    // order.
    sortDisplayStations(*stations, ourLat, ourLon);
    m_rows.reserve(std::size_t(stationDisplayArray.size()));
    for (int64_t i : stationDisplayArray)
        m_rows.push_back(rowCells(*stations, i, ourLat, ourLon));
}

void StationsOnFrequency::sortDisplayStations(const StationTable &stations, double ourLat, double ourLon)
{
    // Beyond this list's columns (the summary's last-heard ones included) the
    // order is the table's.
    const int64_t column =
        columnToSortBy >= 0 && columnToSortBy < kColumns ? columnToSortBy : int64_t(SummarySort::Index);
    // A column outside 0 to 12, such as the -1 of no click, falls back to the Index column; the
    // key source carries the table and the listener's position.
    SummarySort::sortDisplayStations(stationDisplayArray, column, columnSortDirection,
                                     SummarySort::KeySource{&stations, ourLat, ourLon, nullptr}, nullptr);
}

void StationsOnFrequency::headingClicked(int64_t column)
{
    // Example: a first click on column 4 sorts ascending, a second on 4 descending, a third
    // ascending again; a click on 6 then starts ascending. Direction 0, the starting value, also
    // counts as ascending.
    if (column == m_headingColumn)
        columnSortDirection = columnSortDirection == kDescending ? kAscending : kDescending;
    else
        columnSortDirection = kAscending;
    m_headingColumn = column;
    columnToSortBy = column;
}
