// Access to the station table block that the application owns and shares
// with the library (layout in beaconcore.h).
//
// The application writes the catalogue while loading and clears `count`; the
// library writes `count`, `maxCount` and `lastTimestamp`.  No lock guards the
// block, so every 32-bit field is read and written here as one naturally
// aligned relaxed atomic access.  Plain functions, callable from any thread.
#pragma once

#include "beaconcore.h"

#include <cstdint>
#include <cstring>

namespace bc::table {

inline uint32_t load32(const void *field)
{
    return __atomic_load_n(static_cast<const uint32_t *>(field), __ATOMIC_RELAXED);
}

inline void store32(void *field, uint32_t v) { __atomic_store_n(static_cast<uint32_t *>(field), v, __ATOMIC_RELAXED); }

inline float loadFloat(const void *field)
{
    const uint32_t bits = load32(field);
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

inline int32_t loadInt(const void *field) { return int32_t(load32(field)); }

// Records in use, clamped to what the block can hold.
inline int numStations(const StationTableBlock *t)
{
    if (!t)
        return 0;
    const int32_t n = loadInt(&t->numStations);
    if (n < 0)
        return 0;
    return n > BEACONCORE_MAX_STATIONS ? BEACONCORE_MAX_STATIONS : n;
}

// Compare-and-swap on `count`: expected is updated with the current value on failure.
inline bool casCount(StationRecord *r, uint32_t &expected, uint32_t desired)
{
    return __atomic_compare_exchange_n(&r->count, &expected, desired, false, __ATOMIC_RELAXED, __ATOMIC_RELAXED);
}

} // namespace bc::table
