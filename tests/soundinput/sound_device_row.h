// soundDeviceRow(): the row of an input device among the sound inputs that the
// library lists (output-only devices have no row), or -1; lists the devices
// anew.  soundDeviceRowAmong() does the same over any list (a SoundInput of
// a test's own).  Shared by the sound input's tests and its benchmark.
// Header-only.
#pragma once

#include "beaconcore.h"

#include <cstdint>
#include <cstring>

// The row of deviceName among `count` devices whose info infoOf(index, info, name) gives.
template<typename InfoOf>
int64_t soundDeviceRowAmong(const char *deviceName, int64_t count, InfoOf infoOf)
{
    int64_t row = 0;
    for (int64_t i = 0; i < count; ++i) {
        uint32_t info[256] = {};
        char name[1024];
        std::memset(name, 'x', sizeof name); // the library must end the name itself
        infoOf(i, info, name);
        if (info[1] == 0)
            continue;
        if (std::strcmp(name, deviceName) == 0)
            return row;
        ++row;
    }
    return -1;
}

inline int64_t soundDeviceRow(const char *deviceName)
{
    return soundDeviceRowAmong(deviceName, BuildSoundDeviceList(),
                               [](int64_t i, uint32_t *info, char *name) { GetSoundDeviceInfo(i, info, name); });
}
