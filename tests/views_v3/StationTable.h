// A station table over a real block, filled row by row, for the tests of the
// stations-on-a-frequency list.
#pragma once

#include "StationRows.h"

#include "model/DGPSStationsClass.h"

#include <cstdint>

struct Station {
    double kHz = 300.0;
    int64_t id = 1;
    int64_t ref1 = 1;
    int64_t ref2 = 1;
    double baud = 100;
    const char *city = "";
    const char *country = "";
    double lat = 0.0;
    double lon = 0.0;
    int64_t count = 0;
    uint32_t lastUnix = 0;
};

class StationTable {
public:
    StationTable() { table.SetMemoryBlock(StationTableMemory::create()); }
    int64_t add(const Station &s) { return testsupport::appendStationRow(table, s); }
    DGPSStationsClass table;
};
