// SummaryColumns: the station summary's columns in list order, each with the
// sort's column it is, its heading and its width in the main window's list.
// The cells of a row (StationSummary), the headings (StationSummaryModel), the
// widths (StationSummaryView) and the sort keys (SummarySort) are all found
// through this one table, so a column cannot move in one and not the others.
// Constants only.
#pragma once

#include "model/SummarySort.h"

#include <cstddef>

struct SummaryColumn {
    SummarySort::Column column;
    const char *heading;
    // Pixels in the list; 0 hides the column, -1 marks the two (city,
    // country) that share what the others leave.
    int listWidth;
};

inline constexpr SummaryColumn kSummaryColumns[] = {
    {SummarySort::Count, "Count", 60},  {SummarySort::ID, "ID", 50},        {SummarySort::RefID1, "RefID1", 60},
    {SummarySort::RefID2, "RefID2", 60}, {SummarySort::KHz, "kHz", 50},      {SummarySort::Baud, "Baud", 50},
    {SummarySort::City, "City", -1},     {SummarySort::Country, "Country", -1}, {SummarySort::Lat, "Lat", 80},
    {SummarySort::Lon, "Lon", 80},       {SummarySort::Km, "km", 60},        {SummarySort::Deg, "Deg", 50},
    {SummarySort::Index, "", 0},         {SummarySort::Last, "Last", 120},   {SummarySort::LastSeconds, "", 0},
};

inline constexpr int kSummaryColumnCount = int(std::size(kSummaryColumns));

namespace SummaryColumnsCheck {
constexpr bool inSortOrder()
{
    for (int c = 0; c < kSummaryColumnCount; ++c)
        if (int(kSummaryColumns[c].column) != c)
            return false;
    return true;
}
static_assert(inSortOrder(), "column c of the list is the sort's column c");
} // namespace SummaryColumnsCheck
