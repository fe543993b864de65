// The relay run's state as a test's message says it, for a wait that gave up
// ("Relaying, holds the decoder, SdrDx connected, last end ReceiverLost"):
// what the run was doing when the test stopped waiting for something else.
// Header-only.
#pragma once

#include "relay/RelayRun.h"

#include <string>

namespace relaytest {

inline std::string phaseText(RelayRun::Phase phase)
{
    const char *names[] = {"Idle", "Asking", "Relaying"};
    return names[int(phase)];
}

inline std::string stateText(const RelayRun::State &s)
{
    const char *endings[] = {"None", "ReceiverLost", "SdrDxLost", "ListenFailed", "BindFailed", "StartFailed"};
    std::string text = phaseText(s.phase);
    if (s.hold)
        text += ", holds the decoder";
    if (s.signalTime)
        text += ", holds the signal time";
    text += s.sdrDxConnected ? ", SdrDx connected" : ", SdrDx not connected";
    if (s.quit)
        text += ", quit";
    return text + ", last end " + endings[int(s.lastEnd)];
}

} // namespace relaytest
