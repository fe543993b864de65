// Settings: the decoder's tunables as the application sets them through the
// C interface (Z-count tolerance and offset, message types, search steps).
//
// One instance lives in the Engine for the life of the process.  Any thread
// may read or write at any time: the scalars are atomics, the step plan is
// copied out under a small lock.
#pragma once

#include "pipeline/wideband_decoder.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

namespace bc {

// Demodulator offsets minusHz, minusHz + stepHz, ... <= plusHz.  A step below 1
// counts as 1, minus > plus gives the single offset 0, and at most
// kMaxStepOffsets offsets are kept (the lowest ones).
constexpr int kMaxStepOffsets = 201;
std::vector<int> makeStepOffsets(int32_t minusHz, int32_t plusHz, int32_t stepHz);

class Settings {
public:
    std::atomic<int32_t> maxZcountError{15}; // seconds
    std::atomic<int32_t> zcountOffset{24};   // seconds added to the decode time (GPS - UTC)
    std::atomic<int32_t> decodeAll{0};       // 1: every message type counts

    // The plan of the I/Q decoders (recordings, network receiver, SDRplay,
    // relay).
    void setSteps(int32_t minusHz, int32_t plusHz, int32_t stepHz, int32_t searchStep);
    StepPlan steps() const;
    // The plan the Audio Input Configuration window sets for the live sound
    // input while it is open; kept apart so that it never re-plans the I/Q
    // decoders.  The audio demodulators follow their channel's carrier
    // themselves and decode at offset 0, so nothing reads it beyond this.
    void setSoundSteps(int32_t minusHz, int32_t plusHz, int32_t stepHz, int32_t searchStep);
    StepPlan soundSteps() const;

private:
    static StepPlan makePlan(int32_t minusHz, int32_t plusHz, int32_t stepHz, int32_t searchStep);

    mutable std::mutex m_mutex;
    StepPlan m_steps;
    StepPlan m_soundSteps;
};

} // namespace bc
