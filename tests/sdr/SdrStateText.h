// The SDR run's state as a test's message says it, for a wait that gave up
// ("Running network, link Up, stream on, watchdog, last end None"): what the
// run was doing when the test stopped waiting for something else.
// Header-only.
#pragma once

#include "sdr/SdrRun.h"

#include <string>

namespace sdrtest {

inline std::string phaseText(SdrRun::Phase phase)
{
    const char *names[] = {"Idle", "Running", "LinkLost", "Restarting", "Waiting"};
    return names[int(phase)];
}

inline std::string stateText(const SdrRun::State &s)
{
    const char *sources[] = {"none", "network", "SDRplay"};
    const char *links[] = {"Down", "Connecting", "Up"};
    const char *endings[] = {"None", "LinkLost", "RestartFailed", "SdrPlayFailed"};
    std::string text = phaseText(s.phase) + " " + sources[int(s.source)] + ", hold " + sources[int(s.hold)]
                       + ", link " + links[int(s.link)];
    if (s.streamOn)
        text += ", stream on";
    if (s.watchdog)
        text += ", watchdog";
    if (s.quit)
        text += ", quit";
    text += std::string(", last end ") + endings[int(s.lastEnd)];
    if (s.lastEnd == SdrRun::Ending::SdrPlayFailed)
        text += " (" + std::to_string(s.endResult) + ")";
    return text;
}

} // namespace sdrtest
