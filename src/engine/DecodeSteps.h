// DecodeSteps: hands the decode step plan of the settings (frequency span
// below and above, step, search step) to the library.  Used by the main
// window's opening and by the preferences when they are stored.  UI thread.
#pragma once

class BeaconCore;
struct PreferencesRecord;

namespace DecodeSteps {
// A step below 1 (as the 32-bit value passed) becomes 1 in the settings first.
void passToLibrary(PreferencesRecord &prefs, BeaconCore &core);
} // namespace DecodeSteps
