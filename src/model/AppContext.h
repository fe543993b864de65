// AppContext: what a window or a command needs of the running program, handed
// in rather than reached for: the settings, the session (station table,
// summary state, unidentified stations), the library binding, the prompts and
// the auto-save of the decodes.
//
// The application object makes it (AppObject::context()); the references stay
// valid for the application object's lifetime.  `prompts` forwards to the
// prompts installed at the time of each call, so a test that installs
// scripted prompts later still sees every prompt.  UI thread.
#pragma once

class AutoSave;
class BeaconCore;
struct PreferencesRecord;
class Prompts;
class Session;

struct AppContext {
    PreferencesRecord &prefs;
    Session &session;
    BeaconCore &core;
    Prompts &prompts;
    AutoSave &autoSave;
};
