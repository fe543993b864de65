/*
 * Turns the application's step settings into plans of demodulator offsets and stores the I/Q and
 * sound plans under one mutex. Readers get copies, so a plan never changes under a decoder that is
 * using it.
 */
#include "core/settings.h"

namespace bc {

std::vector<int> makeStepOffsets(int32_t minusHz, int32_t plusHz, int32_t stepHz)
{
    if (minusHz > plusHz)
        return {0};
    // Example: minus -100, plus 100, step 50 gives -100, -50, 0, 50, 100. A step of 0 gives every
    // hertz, and -1000..1000 at step 1 keeps only -1000..-800.
    const int64_t step = stepHz < 1 ? 1 : stepHz;
    std::vector<int> offsets;
    // 64-bit arithmetic: minus + k * step must not wrap near INT32_MAX.
    for (int64_t f = minusHz; f <= plusHz && offsets.size() < std::size_t(kMaxStepOffsets); f += step)
        offsets.push_back(int(f));
    return offsets;
}

StepPlan Settings::makePlan(int32_t minusHz, int32_t plusHz, int32_t stepHz, int32_t searchStep)
{
    StepPlan plan;
    plan.offsetsHz = makeStepOffsets(minusHz, plusHz, stepHz);
    plan.searchStep = searchStep;
    return plan;
}

void Settings::setSteps(int32_t minusHz, int32_t plusHz, int32_t stepHz, int32_t searchStep)
{
    // Built before locking, so the lock covers only the move.
    StepPlan plan = makePlan(minusHz, plusHz, stepHz, searchStep);
    std::lock_guard<std::mutex> lock(m_mutex);
    m_steps = std::move(plan);
}

void Settings::setSoundSteps(int32_t minusHz, int32_t plusHz, int32_t stepHz, int32_t searchStep)
{
    StepPlan plan = makePlan(minusHz, plusHz, stepHz, searchStep);
    std::lock_guard<std::mutex> lock(m_mutex);
    m_soundSteps = std::move(plan);
}

StepPlan Settings::soundSteps() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_soundSteps;
}

StepPlan Settings::steps() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_steps;
}

} // namespace bc
