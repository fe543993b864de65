// A station table over a real 140000-byte block, filled as the loader and
// the library fill it, and the summary rows it gives: what the exports read.
// Listener at 0, 0 so that distances and bearings have known texts.
#pragma once

#include "StationRows.h"

#include "exports/SummaryExport.h"
#include "model/StationSummary.h"
#include "model/StationTable.h"
#include "model/SummarySort.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <cstring>
#include <vector>

struct ExportStation {
    double kHz;
    int64_t id, ref1, ref2;
    double baud;
    const char *city; // UTF-8
    const char *country;
    double lat, lon;
    int64_t count;
    uint32_t lastUnix; // 0: never heard
};

// Ålesund Skarbøvik Fyrstasjon Vest: 33 characters, 35 bytes.
inline const char *const kLongCity = "\xc3\x85lesund Skarb\xc3\xb8vik Fyrstasjon Vest";

inline const std::vector<ExportStation> &exportStations()
{
    static const std::vector<ExportStation> s = {
        {305.0, 7, 14, 15, 200, "Sandy Hook", "USA", 10, 10, 12, 1700000000},
        {287.5, 1023, 0, 1, 100, kLongCity, "Norge", 0, -120, 123456789, 0},
        {300.0, 5, 5, 6, 100, "", "", 0, 0, 3, 1700000039},   // 22:13:59 UTC
        {310.0, 9, 9, 9, 100, "Never", "Listed", 1, 1, 0, 0}, // below the minimum count
    };
    return s;
}

class ExportTable {
public:
    ExportTable()
    {
        table.setMemoryBlock(StationTableMemory::create());
        for (const ExportStation &s : exportStations())
            testsupport::appendStationRow(table, s);
    }

    // The summary's rows sorted by a column, ascending or descending.
    const std::vector<SummaryRow> &rowsSortedBy(int64_t column, int64_t direction = 0)
    {
        summary.columnToSortBy = column;
        summary.columnSortDirection = direction;
        summary.updateStationSummary(table, SummarySettings{1, 0.0, 0.0});
        return summary.rows();
    }

    StationTable table;
    StationSummary summary;
};

// Cells written by the test, for texts the summary never makes.
class ScriptedCells : public SummaryCells {
public:
    std::vector<std::vector<QString>> rows;
    int64_t rowCount() const override { return int64_t(rows.size()); }
    QString cell(int64_t row, int column) const override
    {
        const auto &r = rows.at(std::size_t(row));
        return column < int(r.size()) ? r[std::size_t(column)] : QString();
    }
};
