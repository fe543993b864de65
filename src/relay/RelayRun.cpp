#include "relay/RelayRun.h"

namespace RelayRun {

Buttons buttonsFor(const State &s)
{
    Buttons b;
    if (s.quit)
        return b; // nothing starts or stops any more
    b.start = s.phase != Phase::Relaying; // Start again while asking asks again
    b.stop = s.phase != Phase::Idle;
    return b;
}

namespace {

using Effects = std::vector<Effect>;

void dropSdrDx(State &s, Effects &fx)
{
    if (!s.sdrDxConnected)
        return;
    s.sdrDxConnected = false;
    fx.push_back({EffectKind::DropSdrDx});
}

// The one end of a run, however it ends: the receiver side closes, what the
// run fed is decoded and saved while it still holds the decoder, the holds
// go, and `why` (None: the user ended it) stays shown.
void endRun(State &s, Ending why, Effects &fx)
{
    if (s.phase != Phase::Relaying)
        return;
    s.phase = Phase::Idle;
    s.hold = false;
    s.signalTime = false;
    s.lastEnd = why;
    fx.push_back({EffectKind::EndRun});
    fx.push_back({EffectKind::FinishDecoding});
    if (why != Ending::None)
        fx.push_back({EffectKind::ShowEnding});
}

// A start that still waits for SdrDx ends; no run existed, so nothing was fed.
void endAsking(State &s, Effects &fx)
{
    if (s.phase != Phase::Asking)
        return;
    s.phase = Phase::Idle;
    fx.push_back({EffectKind::EndRun});
}

} // namespace

Transition next(const State &state, const Event &e)
{
    Transition t{state, {}};
    State &s = t.state;
    Effects &fx = t.effects;
    if (s.quit)
        return t; // the program is going: nothing starts again
    switch (e.kind) {
    case EventKind::Start:
        if (s.phase == Phase::Relaying)
            break; // Start is disabled while relaying
        if (!e.portsUsable) {
            fx.push_back({EffectKind::RefusePorts});
            break;
        }
        if (!e.decoderFree) {
            fx.push_back({EffectKind::RefuseDecoder});
            break;
        }
        s.phase = Phase::Asking;
        fx.push_back({EffectKind::AskSdrDx});
        break;
    case EventKind::Stop:
        endAsking(s, fx);
        endRun(s, Ending::None, fx);
        break;
    case EventKind::IpcFailed:
        // Only a start waits on the IPC connection; a run goes on over SdrDx's control connection.
        if (s.phase != Phase::Asking)
            break;
        endAsking(s, fx);
        fx.push_back({EffectKind::ShowError});
        break;
    case EventKind::RateReply:
        // Only a start that asked, or a run (SdrDx retuned), takes a rate.
        if (s.phase == Phase::Idle || !e.rateAccepted)
            break;
        if (s.phase == Phase::Asking && !e.decoderFree) {
            // Taken since Start was pressed (SdrDx answers later).
            s.phase = Phase::Idle;
            fx.push_back({EffectKind::RefuseDecoder});
            break;
        }
        // The start step listens for SdrDx anew: a connection SdrDx still has goes first,
        // and SdrDx connects again to the receiver as it now is.
        dropSdrDx(s, fx);
        s.phase = Phase::Relaying;
        s.hold = true;
        s.signalTime = s.signalTime || e.signalTimeFree;
        s.lastEnd = Ending::None;
        fx.push_back({EffectKind::StartStep});
        break;
    case EventKind::StartStepFailed:
        endRun(s, e.why, fx);
        break;
    case EventKind::SdrDxConnected:
        if (s.phase != Phase::Relaying) {
            fx.push_back({EffectKind::TurnAwaySdrDx});
            break;
        }
        dropSdrDx(s, fx); // one connection, as SdrDx makes
        s.sdrDxConnected = true;
        fx.push_back({EffectKind::TakeSdrDx});
        break;
    case EventKind::SdrDxLost:
        if (!s.sdrDxConnected)
            break;
        dropSdrDx(s, fx);
        if (s.phase == Phase::Relaying)
            endRun(s, Ending::SdrDxLost, fx); // what the receiver sends has nowhere to go
        else
            fx.push_back({EffectKind::ShowError});
        break;
    case EventKind::ReceiverLost:
        if (s.phase == Phase::Relaying)
            endRun(s, Ending::ReceiverLost, fx); // nothing more can be relayed
        else
            fx.push_back({EffectKind::ShowError});
        break;
    case EventKind::SignalTimeFreed:
        if (s.phase == Phase::Relaying)
            s.signalTime = true;
        break;
    case EventKind::Quit:
        endAsking(s, fx);
        endRun(s, Ending::None, fx);
        s.sdrDxConnected = false;
        fx.push_back({EffectKind::CloseAll});
        s.quit = true;
        break;
    }
    return t;
}

} // namespace RelayRun
