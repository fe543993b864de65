// A library file that has only one of the decoder's functions, for the
// binding's missing-function test.
#include <cstdint>

extern "C" __attribute__((visibility("default"))) int64_t set_max_zcount_error(int32_t seconds)
{
    return int64_t(seconds) + 1000;
}
