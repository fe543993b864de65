#include "engine/DecodeSteps.h"

#include "engine/BeaconCore.h"
#include "model/PreferencesRecord.h"

#include <cstdint>

namespace DecodeSteps {
namespace {
void raiseStep(PreferencesRecord &prefs)
{
    // The file keeps the step as an unsigned 32-bit value, so a negative step
    // comes back as a large number whose low 32 bits are negative again:
    // test the value the library receives.
    if (static_cast<int32_t>(prefs.stepSize) < 1)
        prefs.stepSize = 1;
}
} // namespace

void passToLibrary(PreferencesRecord &prefs, BeaconCore &core)
{
    raiseStep(prefs);
    core.set_decodeSteps(static_cast<int32_t>(prefs.minusFreq), static_cast<int32_t>(prefs.plusFreq),
                         static_cast<int32_t>(prefs.stepSize), static_cast<int32_t>(prefs.searchStep));
}

void passToSoundInput(PreferencesRecord &prefs, BeaconCore &core)
{
    raiseStep(prefs);
    core.set_sound_input_decodeSteps(
        static_cast<int32_t>(prefs.minusFreq), static_cast<int32_t>(prefs.plusFreq),
        static_cast<int32_t>(prefs.stepSize), static_cast<int32_t>(prefs.searchStep));
}
} // namespace DecodeSteps
