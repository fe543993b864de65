// Largest single heap request made while a probe is armed (the test binary
// replaces the global operator new to watch it).  Single-threaded use.
#pragma once

#include <cstddef>

namespace allocation {
void arm();
std::size_t disarm(); // largest request since arm()
} // namespace allocation
