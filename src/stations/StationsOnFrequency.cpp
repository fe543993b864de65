#include "stations/StationsOnFrequency.h"

#include "model/DGPSStationsClass.h"
#include "model/GreatCircle.h"
#include "model/NumberPattern.h"
#include "model/TextNumber.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace {

// Numbers order with NaN first, so that a damaged field cannot upset the sort.
bool numberBefore(double a, double b)
{
    if (std::isnan(a))
        return !std::isnan(b);
    if (std::isnan(b))
        return false;
    return a < b;
}

QString fieldText(const QByteArray &raw) { return QString::fromUtf8(raw); }

} // namespace

QStringList StationsOnFrequency::frequencyChoices()
{
    QStringList choices;
    for (int n = 285; n <= 324; ++n) {
        choices << QString::number(n);
        choices << QString::number(n) + QStringLiteral(".5");
    }
    choices << QStringLiteral("325");
    return choices;
}

double StationsOnFrequency::frequencyOfChoice(const QString &text) { return TextNumber::leadingDouble(text); }

QStringList StationsOnFrequency::headings()
{
    return {QStringLiteral("Count"), QStringLiteral("ID"),   QStringLiteral("RefID1"), QStringLiteral("RefID2"),
            QStringLiteral("kHz"),   QStringLiteral("Baud"), QStringLiteral("City"),   QStringLiteral("Country"),
            QStringLiteral("Lat"),   QStringLiteral("Lon"),  QStringLiteral("km"),     QStringLiteral("Deg")};
}

StationsOnFrequency::Row StationsOnFrequency::rowCells(const DGPSStationsClass &stations, int64_t i, double ourLat,
                                                       double ourLon)
{
    Row c;
    c[Count] = QString::number(stations.GetCount(i));
    c[ID] = NumberPattern::format(double(stations.GetID(i)), u"000");
    c[RefID1] = NumberPattern::format(double(stations.GetRefID1(i)), u"000");
    c[RefID2] = NumberPattern::format(double(stations.GetRefID2(i)), u"000");
    c[KHz] = NumberPattern::format(stations.GetFrequency(i), u"###.0");
    c[Baud] = NumberPattern::format(stations.GetBaud(i), u"###");
    c[City] = fieldText(stations.GetCity(i));
    c[Country] = fieldText(stations.GetCountry(i));
    c[Lat] = NumberPattern::format(stations.GetLat(i), u"-##.###");
    c[Lon] = NumberPattern::format(stations.GetLon(i), u"-##.###");
    double bearing = 0.0;
    const double km = GreatCircle(stations.GetLat(i), stations.GetLon(i), ourLat, ourLon, bearing);
    c[Km] = NumberPattern::format(km, u"##,###");
    c[Deg] = NumberPattern::format(bearing, u"###");
    c[Index] = QString::number(i);
    return c;
}

void StationsOnFrequency::UpdateStationSummary(const DGPSStationsClass *stations, double kHz, double ourLat,
                                               double ourLon)
{
    m_rows.clear();
    stationDisplayArray.clear();
    if (!stations)
        return;
    const int64_t n = stations->numStations();
    for (int64_t i = 0; i < n; ++i)
        if (stations->GetFrequency(i) == kHz)
            stationDisplayArray.append(i);
    SortDisplayStations(*stations, ourLat, ourLon);
    m_rows.reserve(std::size_t(stationDisplayArray.size()));
    for (int64_t i : stationDisplayArray)
        m_rows.push_back(rowCells(*stations, i, ourLat, ourLon));
}

void StationsOnFrequency::SortDisplayStations(const DGPSStationsClass &stations, double ourLat, double ourLon)
{
    const std::size_t n = std::size_t(stationDisplayArray.size());
    std::vector<std::size_t> order(n);
    std::iota(order.begin(), order.end(), std::size_t(0));

    if (columnToSortBy == City || columnToSortBy == Country) {
        std::vector<QString> keys;
        keys.reserve(n);
        for (int64_t i : stationDisplayArray)
            keys.push_back(fieldText(columnToSortBy == City ? stations.GetCity(i) : stations.GetCountry(i)));
        std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
            return QString::compare(keys[a], keys[b], Qt::CaseInsensitive) < 0;
        });
    } else {
        std::vector<double> keys;
        keys.reserve(n);
        for (int64_t i : stationDisplayArray) {
            double key = 0.0;
            double bearing = 0.0;
            switch (columnToSortBy) {
            case Count: key = double(stations.GetCount(i)); break;
            case ID: key = double(stations.GetID(i)); break;
            case RefID1: key = double(stations.GetRefID1(i)); break;
            case RefID2: key = double(stations.GetRefID2(i)); break;
            case KHz: key = stations.GetFrequency(i); break;
            case Baud: key = stations.GetBaud(i); break;
            case Lat: key = stations.GetLat(i); break;
            case Lon: key = stations.GetLon(i); break;
            case Km: key = GreatCircle(stations.GetLat(i), stations.GetLon(i), ourLat, ourLon, bearing); break;
            case Deg:
                GreatCircle(stations.GetLat(i), stations.GetLon(i), ourLat, ourLon, bearing);
                key = bearing;
                break;
            default: key = double(i); break; // the hidden index column and any other value
            }
            keys.push_back(key);
        }
        std::stable_sort(order.begin(), order.end(),
                         [&](std::size_t a, std::size_t b) { return numberBefore(keys[a], keys[b]); });
    }

    QVector<int64_t> sorted;
    sorted.reserve(qsizetype(n));
    for (std::size_t k : order)
        sorted.append(stationDisplayArray[qsizetype(k)]);
    if (columnSortDirection == kDescending)
        std::reverse(sorted.begin(), sorted.end());
    stationDisplayArray = sorted;
}

void StationsOnFrequency::headingClicked(int64_t column)
{
    if (column == m_headingColumn)
        columnSortDirection = columnSortDirection == kDescending ? kAscending : kDescending;
    else
        columnSortDirection = kAscending;
    m_headingColumn = column;
    columnToSortBy = column;
}
