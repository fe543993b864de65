// The program's clock: times are kept as seconds since 1904-01-01 00:00
// (the decode files, the station table and the library all count from it).
// One constant converts to and from Unix seconds.
#pragma once

#include <cstdint>

// Seconds from 1904-01-01 to 1970-01-01.
inline constexpr int64_t kSecondsFrom1904To1970 = 2082844800;
