// A station table over a real 140000-byte block, filled the way the station
// list loader and the library fill it, for the summary tests.
#pragma once

#include "StationRows.h"

#include "model/DGPSStationsClass.h"

#include <QByteArray>

#include <cstdint>
#include <cstring>

struct TestStation {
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
    uint32_t lastUnix = 0; // 0: never heard
};

class TestTable {
public:
    TestTable() { table.SetMemoryBlock(StationTableMemory::create()); }

    int64_t add(const TestStation &s) { return testsupport::appendStationRow(table, s); }

    // The library's field: Unix seconds of the latest decode.
    void setLastHeard(int64_t i, uint32_t unixSeconds) { testsupport::setLastHeard(table, i, unixSeconds); }

    DGPSStationsClass table;
};
