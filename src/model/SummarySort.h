// SummarySort: the order and the colours of the station summary rows.  The
// sort keys of every column, the sort itself (ascending, stable, mirrored for
// descending), the list of distinct frequencies that bands the rows while they
// are sorted by kHz, the band colour of a row from its kHz text, and the
// direction a header click chooses.  Plain functions over the station table;
// UI thread in the program, any thread in tests.
#pragma once

#include <QString>
#include <QVector>

#include <cstdint>
#include <vector>

class StationTable;

namespace SummarySort {

// Columns of the summary list.
enum Column : int64_t {
    Count = 0,
    ID = 1,
    RefID1 = 2,
    RefID2 = 3,
    KHz = 4,
    Baud = 5,
    City = 6,
    Country = 7,
    Lat = 8,
    Lon = 9,
    Km = 10,
    Deg = 11,
    Index = 12,
    Last = 13,
    LastSeconds = 14
};

constexpr int64_t kDescending = -1; // any other direction is ascending

// Where the keys come from: the station table and the listener's position.
// `counts`, when given, holds the count of each station as read once for this
// refresh (indexed by station), so that the sort agrees with what is shown.
struct KeySource {
    const StationTable *stations = nullptr;
    double ourLat = 0.0;
    double ourLon = 0.0;
    const std::vector<int64_t> *counts = nullptr;
};

bool isTextColumn(int64_t column);
double numberKey(const KeySource &src, int64_t station, int64_t column);
QString textKey(const KeySource &src, int64_t station, int64_t column);

// Reorders `display` (station indexes) by the key of `column`: ascending and
// stable (equal keys keep their order), then reversed when `direction` is -1.
// When column is the kHz column and `freqsSort` is given, it is rebuilt with
// the distinct frequencies, ascending, a frequency of exactly 0 left out.
void sortDisplayStations(QVector<int64_t> &display, int64_t column, int64_t direction, const KeySource &src,
                         QVector<double> *freqsSort);

// The position of a row's frequency in `freqsSort`, read back from the kHz
// text of the row; -1 when it is not there.  The text's number and the listed
// frequency are compared as the 32-bit values the station table stores.
int64_t frequencyBand(const QString &khzText, const QVector<double> &freqsSort);

struct Rgb {
    int r, g, b;
    bool operator==(const Rgb &o) const { return r == o.r && g == o.g && b == o.b; }
};

// Grey for an even band, white for an odd one, black for -1.
Rgb bandColour(int64_t band);

// The text colour of a row that did not rise at the latest refresh.
Rgb unmarkedTextColour();

// The direction after a click on the header of `clicked`: ascending for a new
// column, the other direction when the column was already the sort column.
int64_t directionAfterClick(int64_t clicked, int64_t currentColumn, int64_t currentDirection);

} // namespace SummarySort
