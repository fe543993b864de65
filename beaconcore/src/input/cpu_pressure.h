// The kernel's pressure account of the processors, from the text of its file
// kCpuPressureFile, which reads
//   some avg10=0.12 avg60=0.34 avg300=0.56 total=1234567
//   full avg10=0.00 avg60=0.00 avg300=0.00 total=0
// "some" totals the microseconds since boot in which at least one thread
// waited for a processor, "full" those in which every thread that could run
// waited (kernels before 5.13 write no "full" line here).  The sound input's
// stall rule takes the "some" total: the thread that feeds a card may be any
// one thread.  A text without a "some" line, or whose "some" line has no
// total that the kernel's 64-bit counter can hold, gives an unknown account,
// and the stall rule then counts all of a silence (SoundCapture::stallCheck).
//
// A pure function of the text, for any thread.  The file itself is read by
// SoundInput's background thread (scheduler_accounts.h).
#pragma once

#include "input/sound_capture.h"

#include <string_view>

namespace bc {

// Where the kernel keeps the account; absent where it was built without one
// or started with psi=0.
inline constexpr const char kCpuPressureFile[] = "/proc/pressure/cpu";

// The account in the file's text (the lines in any order, the last newline
// optional): known, with the "some" total in seconds, or unknown.
SoundCapture::MachineAccount cpuPressureAccount(std::string_view text);

} // namespace bc
