// DecodeSteps: hands the decode step plan of the settings (frequency span
// below and above, step, search step) to the library: to the I/Q decoders at
// the main window's opening and when the preferences are stored, to the live
// sound input alone when the Audio Input Configuration window closes.  UI
// thread.
#pragma once

class BeaconCore;
struct PreferencesRecord;

namespace DecodeSteps {
// A step below 1 (as the 32-bit value passed) becomes 1 in the settings first.
void passToLibrary(PreferencesRecord &prefs, BeaconCore &core);
// The same plan (and the same step rule) for the sound input only.
void passToSoundInput(PreferencesRecord &prefs, BeaconCore &core);
} // namespace DecodeSteps
