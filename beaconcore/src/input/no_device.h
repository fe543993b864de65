// Answers of the live-input functions while no device backend is present:
// an empty spectrum view, no SDRplay device, no sound devices.  Plain
// functions that only write into the caller's blocks (never past them).
#pragma once

#include <cstdint>

namespace bc::nodevice {

// 1024 uint32 rows, each at the bottom of the 292-pixel view (an empty trace).
void emptySpectrum(void *block);
// Empty NUL texts in both 1024-byte blocks.
void noSdrPlayDevice(char *infoBlock, char *nameBlock);
// Six zero uint32 values and an empty name.
void noSoundDevice(void *infoBlock, char *nameBlock);

} // namespace bc::nodevice
