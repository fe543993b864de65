/*
 * Answers "no SDRplay device" by making each non-null caller block an empty text.
 */
#include "input/no_device.h"

#include "beaconcore.h"

namespace bc::nodevice {

void noSdrPlayDevice(char *infoBlock, char *nameBlock)
{
    if (infoBlock)
        infoBlock[0] = '\0';
    if (nameBlock)
        nameBlock[0] = '\0';
}

} // namespace bc::nodevice
