// bank_filter: linear-phase low-pass FIR design (Kaiser window) for the
// channel bank and the audio front end.  Pure functions, any thread.
#pragma once

#include <vector>

namespace bc {

// Taps needed for a Kaiser-window low-pass with the given transition width
// (Hz) and stop-band attenuation (dB, > 21) at sample rate rateHz.  Always odd.
int kaiserTapCount(double rateHz, double transitionHz, double attenuationDb);

// Low-pass of `taps` taps (odd), cutoff (-6 dB) at cutoffHz, Kaiser window for
// attenuationDb; DC gain 1.
std::vector<float> kaiserLowPass(int taps, double rateHz, double cutoffHz, double attenuationDb);

} // namespace bc
