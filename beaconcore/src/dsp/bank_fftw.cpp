/*
 * Returns one lazily created process-wide mutex by reference to every caller.
 */
#include "dsp/bank_fftw.h"

namespace bc {

std::mutex &fftwPlanLock()
{
    static std::mutex lock;
    return lock;
}

} // namespace bc
