// bank_fftw: the one process-wide lock under which every FFTW plan of the
// library is made and destroyed (FFTW's planner is not thread-safe; executing
// a finished plan on separate buffers is).  Used by the channel bank and the
// spectrum from whichever thread builds them.
#pragma once

#include <mutex>

namespace bc {

std::mutex &fftwPlanLock();

} // namespace bc
