// soundDeviceRow(): the row of an input device among the sound inputs that the
// library lists (output-only devices have no row), or -1; lists the devices
// anew.  Shared by the sound input's tests and its benchmark.  Header-only.
#pragma once

#include "beaconcore.h"

#include <cstdint>
#include <cstring>

inline int64_t soundDeviceRow(const char *deviceName)
{
    const int64_t n = BuildSoundDeviceList();
    int64_t row = 0;
    for (int64_t i = 0; i < n; ++i) {
        uint32_t info[256] = {};
        char name[1024];
        std::memset(name, 'x', sizeof name); // the library must end the name itself
        GetSoundDeviceInfo(i, info, name);
        if (info[1] == 0)
            continue;
        if (std::strcmp(name, deviceName) == 0)
            return row;
        ++row;
    }
    return -1;
}
