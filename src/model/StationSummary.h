// StationSummary: the content of the main window's station summary, rebuilt
// from the station table once a second.  It chooses the stations whose count
// has reached the minimum to display, orders them by the chosen column, makes
// the text of every cell, marks the rows whose count rose since the last
// refresh, and keeps the lists other windows read: the station of each row
// (stationDisplayArray) and the stations whose count rose (receivedStations,
// drained by the station map).
//
// The run's Session owns it (the main window's summary list shows it, the
// map and the graph read it); it holds no widget, so tests drive it over a
// station table of their own.  UI thread only: the library raises
// counts in the table meanwhile, so each count is read once per refresh and
// that one reading is shown, sorted by and compared.
#pragma once

#include "model/SummaryColumns.h"

#include <QString>
#include <QVector>

#include <array>
#include <cstdint>
#include <vector>

class StationTable;

struct SummarySettings {
    int64_t minimumCountsToDisplay = 1;
    double ourLat = 0.0; // listener, degrees north
    double ourLon = 0.0; // listener, degrees east
};

struct SummaryRow {
    static constexpr int kColumns = kSummaryColumnCount;
    int64_t station = 0;
    std::array<QString, kColumns> cells; // by column of kSummaryColumns
    QString &cell(SummarySort::Column c) { return cells[std::size_t(c)]; }
};

class StationSummary {
public:
    static constexpr int64_t kListLength = 2001;    // lastCount and countRose entries
    static constexpr qsizetype kMaxReceived = 1001; // receivedStations bound

    StationSummary();

    // One refresh: filter, sort, cells, marks.
    void updateStationSummary(const StationTable &stations, const SummarySettings &settings);

    const std::vector<SummaryRow> &rows() const { return m_rows; }
    // The station (its index in the table) shown in `row`, or -1 for no row.
    int64_t stationOfRow(int64_t row) const
    {
        return row >= 0 && row < stationDisplayArray.size() ? stationDisplayArray[qsizetype(row)] : -1;
    }
    bool rowRose(int64_t row) const;

    // Column 13: short date of the user's locale, a blank and hhmmss, all of
    // the UTC clock (no time-zone step); "-" for a station never heard.
    static QString lastHeardText(double secondsSince1904);

    // Sort state, set by a header click.
    int64_t columnToSortBy = 0;
    int64_t columnSortDirection = 0;
    QVector<double> freqsSort; // distinct kHz of the listed stations, while sorted by kHz

    QVector<int64_t> stationDisplayArray; // station of each row, in row order
    QVector<int64_t> lastCount;           // by station: count at its last recorded rise; 0 after Clear All Counts
    QVector<bool> countRose;              // by row: the count rose at the latest refresh
    QVector<int64_t> receivedStations;    // stations whose count rose, oldest first

private:
    std::vector<SummaryRow> m_rows;
    std::vector<int64_t> m_counts; // by station, as read at this refresh
};
