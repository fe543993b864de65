// Answers of the live-input functions while no device backend is present:
// no SDRplay device.  Plain functions that only write into the caller's
// blocks (never past them).
#pragma once

#include <cstdint>

namespace bc::nodevice {

// Empty NUL texts in both 1024-byte blocks.
void noSdrPlayDevice(char *infoBlock, char *nameBlock);

} // namespace bc::nodevice
