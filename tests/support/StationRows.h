// Fills one row of a station table from a test's station description (any
// struct with kHz, id, ref1, ref2, baud, city, country, lat, lon, count and
// lastUnix).
// Header-only; used by the summary and export fixtures.
#pragma once

#include <QByteArray>

#include <cstdint>
#include <cstring>

namespace testsupport {

// Sets the library's field of row `i`: Unix seconds of the latest decode.
template <class Table>
void setLastHeard(Table &table, int64_t i, uint32_t unixSeconds)
{
    std::memcpy(table.mb->data() + 8 + i * 152 + 144, &unixSeconds, 4);
}

// Appends `s` (its lastUnix too) as the table's next row and returns its index.
template <class Table, class Station>
int64_t appendStationRow(Table &table, const Station &s)
{
    const int64_t i = table.numStations();
    table.setNumStations(i + 1);
    table.SetFrequency(i, s.kHz);
    table.SetID(i, s.id);
    table.SetRefID1(i, s.ref1);
    table.SetRefID2(i, s.ref2);
    table.SetBaud(i, s.baud);
    table.SetCity(i, QByteArray(s.city));
    table.SetCountry(i, QByteArray(s.country));
    table.SetLat(i, s.lat);
    table.SetLon(i, s.lon);
    table.SetCount(i, s.count);
    setLastHeard(table, i, s.lastUnix);
    return i;
}

} // namespace testsupport
