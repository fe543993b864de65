// A station table over a real 140000-byte block, filled the way the station
// list loader and the library fill it, for the summary tests.
#pragma once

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

    int64_t add(const TestStation &s)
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
        setLastHeard(i, s.lastUnix);
        return i;
    }

    // The library's field: Unix seconds of the latest decode.
    void setLastHeard(int64_t i, uint32_t unixSeconds)
    {
        std::memcpy(table.mb->data() + 8 + i * 152 + 144, &unixSeconds, 4);
    }

    DGPSStationsClass table;
};
