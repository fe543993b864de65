#include "input/no_device.h"

#include "beaconcore.h"

#include <cstring>

namespace bc::nodevice {

void noSdrPlayDevice(char *infoBlock, char *nameBlock)
{
    if (infoBlock)
        infoBlock[0] = '\0';
    if (nameBlock)
        nameBlock[0] = '\0';
}

void noSoundDevice(void *infoBlock, char *nameBlock)
{
    if (infoBlock)
        std::memset(infoBlock, 0, 6 * sizeof(uint32_t));
    if (nameBlock)
        nameBlock[0] = '\0';
}

} // namespace bc::nodevice
