// Answers of the live-input functions while no device backend is present:
// no SDRplay device, no sound devices.  Plain
// functions that only write into the caller's blocks (never past them).
#pragma once

#include <cstdint>

namespace bc::nodevice {

// Empty NUL texts in both 1024-byte blocks.
void noSdrPlayDevice(char *infoBlock, char *nameBlock);
// Six zero uint32 values and an empty name.
void noSoundDevice(void *infoBlock, char *nameBlock);

} // namespace bc::nodevice
