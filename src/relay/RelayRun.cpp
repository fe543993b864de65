#include "relay/RelayRun.h"

namespace RelayRun {

Buttons buttonsFor(const State &s)
{
    Buttons b;
    b.start = s.phase != Phase::Relaying; // Start again while asking asks again
    b.stop = s.phase != Phase::Idle;
    return b;
}

namespace {

using Effects = std::vector<Effect>;

// The one end of a run, however it ends: the receiver side closes, the holds
// go, and `why` (None: the user ended it) stays shown.
void endRun(State &s, Ending why, Effects &fx)
{
    if (s.phase != Phase::Relaying)
        return;
    s.phase = Phase::Idle;
    s.hold = false;
    s.lastEnd = why;
    fx.push_back({EffectKind::EndRun});
    if (why != Ending::None)
        fx.push_back({EffectKind::ShowEnding});
}

} // namespace

Transition next(const State &state, const Event &e)
{
    Transition t{state, {}};
    State &s = t.state;
    Effects &fx = t.effects;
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
        if (s.phase == Phase::Asking) {
            s.phase = Phase::Idle;
            fx.push_back({EffectKind::EndRun});
        }
        endRun(s, Ending::None, fx);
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
        s.phase = Phase::Relaying;
        s.hold = true;
        s.lastEnd = Ending::None;
        fx.push_back({EffectKind::StartStep});
        break;
    case EventKind::StartStepFailed:
        endRun(s, e.why, fx);
        break;
    case EventKind::ReceiverLost:
        endRun(s, Ending::ReceiverLost, fx);
        break;
    case EventKind::SdrDxLost:
        endRun(s, Ending::SdrDxLost, fx);
        break;
    case EventKind::Quit:
        if (s.phase == Phase::Asking)
            s.phase = Phase::Idle;
        endRun(s, Ending::None, fx);
        fx.push_back({EffectKind::CloseAll});
        break;
    }
    return t;
}

} // namespace RelayRun
