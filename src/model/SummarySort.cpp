/*
 * Orders the rows of the station summary and picks their colours. numberKey and textKey read each
 * row's key from the station table. sortDisplayStations sorts row positions by those keys,
 * rebuilds the station list in that order and, for the kHz column, records the distinct
 * frequencies. frequencyBand finds a row's place in that frequency list from its shown kHz text,
 * and bandColour turns the place into alternating grey and white.
 */
#include "model/SummarySort.h"

#include "model/GreatCircle.h"
#include "model/StationTable.h"
#include "model/TextNumber.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace SummarySort {

// Only City and Country sort as text; every other column, including an unknown one, sorts by a
// number.
bool isTextColumn(int64_t column) { return column == City || column == Country; }

double numberKey(const KeySource &src, int64_t station, int64_t column)
{
    const StationTable &s = *src.stations;
    switch (column) {
    case Count:
        // The per-refresh count is used only when the station index falls inside it; otherwise the
        // table's live count is read.
        if (src.counts && station >= 0 && station < int64_t(src.counts->size()))
            return double((*src.counts)[std::size_t(station)]);
        return double(s.getCount(station));
    case ID: return double(s.getID(station));
    case RefID1: return double(s.getRefID1(station));
    case RefID2: return double(s.getRefID2(station));
    case KHz: return s.getFrequency(station);
    case Baud: return s.getBaud(station);
    case Lat: return s.getLat(station);
    case Lon: return s.getLon(station);
    case Km:
    case Deg: {
        double bearing = 0.0;
        // One greatCircle call yields both values: the distance is returned and the bearing is
        // written into `bearing`, so Km and Deg share this branch.
        const double km = greatCircle(s.getLat(station), s.getLon(station), src.ourLat, src.ourLon, bearing);
        return column == Km ? km : bearing;
    }
    case Last: return s.getLastTimestamp(station);
    // Index, LastSeconds and any unlisted column sort by the station index itself.
    default: return double(station);
    }
}

QString textKey(const KeySource &src, int64_t station, int64_t column)
{
    // Any column other than City reads the country; sortDisplayStations calls this only for text
    // columns.
    const QByteArray raw = column == City ? src.stations->getCity(station) : src.stations->getCountry(station);
    return QString::fromUtf8(raw);
}

namespace {

// A damaged block can hold NaN floats: they sort first instead of breaking
// the ordering the sort relies on.
bool numberLess(double a, double b)
{
    // NaN against 3 gives true, 3 against NaN gives false, NaN against NaN gives false, so all
    // NaNs count as equal and the ordering stays consistent.
    if (std::isnan(a))
        return !std::isnan(b);
    if (std::isnan(b))
        return false;
    return a < b;
}

} // namespace

void sortDisplayStations(QVector<int64_t> &display, int64_t column, int64_t direction, const KeySource &src,
                         QVector<double> *freqsSort)
{
    // Sorting positions into `display` lets each key be computed once per row and looked up by
    // position in the comparator.
    const std::size_t n = std::size_t(display.size());
    std::vector<std::size_t> order(n);
    std::iota(order.begin(), order.end(), std::size_t(0));

    std::vector<double> numbers;
    if (isTextColumn(column)) {
        std::vector<QString> texts;
        texts.reserve(n);
        for (int64_t station : display)
            texts.push_back(textKey(src, station, column));
        std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
            // Case is ignored, so "berlin" and "Berlin" are equal and keep their earlier order
            // under stable_sort.
            return QString::compare(texts[a], texts[b], Qt::CaseInsensitive) < 0;
        });
    } else {
        numbers.reserve(n);
        for (int64_t station : display)
            numbers.push_back(numberKey(src, station, column));
        std::stable_sort(order.begin(), order.end(),
                         [&](std::size_t a, std::size_t b) { return numberLess(numbers[a], numbers[b]); });
    }

    QVector<int64_t> sorted;
    sorted.reserve(qsizetype(n));
    for (std::size_t k : order)
        sorted.push_back(display[qsizetype(k)]);
    display.swap(sorted);

    // The list is built from the ascending order before any reversal, so it stays ascending for a
    // descending sort. `previous` starts at 0.0, so leading zero keys are skipped: keys 0, 0,
    // 305.1, 305.1, 400 give [305.1, 400].
    if (column == KHz && freqsSort) {
        freqsSort->clear();
        double previous = 0.0;
        for (std::size_t k : order) {
            const double f = numbers[k];
            if (f != previous) {
                freqsSort->push_back(f);
                previous = f;
            }
        }
    }

    // Reversing after the stable sort puts equal keys in the reverse of their earlier order.
    if (direction == kDescending)
        std::reverse(display.begin(), display.end());
}

int64_t frequencyBand(const QString &khzText, const QVector<double> &freqsSort)
{
    // The frequency field is a 32-bit float: 305.1 is stored as 305.100006...,
    // which its one-decimal text "305.1" only meets again as a float.
    const float shown = float(TextNumber::leadingDouble(khzText));
    // A linear search; the index found is the band number.
    for (qsizetype k = 0; k < freqsSort.size(); ++k) {
        if (float(freqsSort[k]) == shown)
            return int64_t(k);
    }
    // Also the result for an empty list.
    return -1;
}

Rgb bandColour(int64_t band)
{
    // Band 0 is grey, 1 white, 2 grey, and so on.
    if (band == -1)
        return {0, 0, 0};
    if (band % 2 == 0)
        return {175, 175, 175};
    return {255, 255, 255};
}

Rgb unmarkedTextColour() { return {0, 0, 255}; }

// Clicking Km when another column is sorted gives 0 (ascending); clicking Km again gives -1; a
// third click gives 0.
int64_t directionAfterClick(int64_t clicked, int64_t currentColumn, int64_t currentDirection)
{
    if (clicked != currentColumn)
        return 0;
    return currentDirection == kDescending ? 0 : kDescending;
}

} // namespace SummarySort
