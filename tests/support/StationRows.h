// Station rows for tests: a plain description of one station, a helper that
// appends any such description (a struct with kHz, id, ref1, ref2, baud, city,
// country, lat, lon, count and lastUnix) to a station table, and a table over a
// real 140000-byte block filled the way the loader and the library fill it.
// Header-only.
#pragma once

#include "beaconcore.h"
#include "model/StationTable.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace testsupport {

// Sets the library's field of row `i`: Unix seconds of the latest decode.
// The place comes from the library's own structs, so that a change of the
// table's layout moves the test's writes with it instead of passing silently.
template<class Table>
void setLastHeard(Table &table, int64_t i, uint32_t unixSeconds)
{
    const size_t at = offsetof(StationTableBlock, records) + size_t(i) * sizeof(StationRecord)
                      + offsetof(StationRecord, lastTimestamp);
    static_assert(sizeof(unixSeconds) == sizeof(StationRecord::lastTimestamp), "field width");
    std::memcpy(table.memoryBlock->data() + at, &unixSeconds, sizeof(unixSeconds));
}

// Appends `s` (its lastUnix too) as the table's next row and returns its index.
template<class Table, class Station>
int64_t appendStationRow(Table &table, const Station &s)
{
    const int64_t i = table.numStations();
    table.setNumStations(i + 1);
    table.setFrequency(i, s.kHz);
    table.setID(i, s.id);
    table.setRefID1(i, s.ref1);
    table.setRefID2(i, s.ref2);
    table.setBaud(i, s.baud);
    table.setCity(i, QByteArray(s.city));
    table.setCountry(i, QByteArray(s.country));
    table.setLat(i, s.lat);
    table.setLon(i, s.lon);
    table.setCount(i, s.count);
    setLastHeard(table, i, s.lastUnix);
    return i;
}

struct StationRow {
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

class StationRowTable {
public:
    StationRowTable() { table.setMemoryBlock(StationTableMemory::create()); }
    int64_t add(const StationRow &s) { return appendStationRow(table, s); }
    // The library's field: Unix seconds of the latest decode.
    void setLastHeard(int64_t i, uint32_t unixSeconds) { testsupport::setLastHeard(table, i, unixSeconds); }
    StationTable table;
};

} // namespace testsupport
