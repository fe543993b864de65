// StationsOnFrequency: the content of the "Stations On Frequency" window.
// It lists every station of the station table stored at one half-kilohertz
// frequency, heard or not, orders the rows by the column whose heading was
// clicked last, and makes the text of every cell.  It also gives the choices
// of the frequency popup and the direction a heading click chooses.
//
// Owned by StationsOnFrequencyWindow and discarded with it; it holds no
// widget, so tests drive it over a station table of their own.  UI thread:
// the library may raise counts meanwhile, and each rebuild reads the table
// afresh.
#pragma once

#include "model/SummarySort.h"

#include <QString>
#include <QStringList>
#include <QVector>

#include <array>
#include <cstdint>
#include <vector>

class StationTable;

class StationsOnFrequency {
public:
    static constexpr int kColumns = 13;
    static constexpr int64_t kDescending = SummarySort::kDescending; // any other direction is ascending
    static constexpr int64_t kAscending = 1;

    // Columns 0 to 12 are the station summary's, in the same order.
    using Column = SummarySort::Column;

    using Row = std::array<QString, kColumns>;

    // The 81 choices of the popup: "285", "285.5", "286" ... "324.5", "325".
    static QStringList frequencyChoices();
    // The frequency a popup text stands for (0 for an empty text).
    static double frequencyOfChoice(const QString &text);
    // Headings of columns 0 to 11 (column 12 has none).
    static QStringList headings();

    // The texts of one row for station `i`, with the distance and bearing
    // from the listener at (ourLat, ourLon).
    static Row rowCells(const StationTable &stations, int64_t i, double ourLat, double ourLon);

    // Rebuild: every station stored at exactly `kHz`, in table order, then
    // sorted, then the rows.  Without a table the list is empty.
    void updateStationSummary(const StationTable *stations, double kHz, double ourLat, double ourLon);

    // Reorders stationDisplayArray by the key of columnToSortBy as the
    // station summary orders its rows (SummarySort): ascending (rows with
    // equal keys keep their table order), then reversed as a whole when
    // columnSortDirection is -1.
    void sortDisplayStations(const StationTable &stations, double ourLat, double ourLon);

    // A click on the heading of `column`: a column clicked for the first time
    // (or after another one) sorts ascending, the same column again turns the
    // direction round.  Stores column and direction; the caller rebuilds.
    void headingClicked(int64_t column);

    const std::vector<Row> &rows() const { return m_rows; }

    int64_t columnToSortBy = 0;
    int64_t columnSortDirection = 0;
    QVector<int64_t> stationDisplayArray;

private:
    std::vector<Row> m_rows;
    int64_t m_headingColumn = -1; // the column the list shows as sorted; none before a click
};
