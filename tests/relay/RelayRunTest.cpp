// The relay's one transition function, pure: (state, event) -> (next state, what its holds
// do, the buttons, the effects that matter), for every way a start or a run ends, the
// cancelled start and the reply that comes too late; then seeded random sequences.
#include "relay/RelayRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace {

using namespace RelayRun;

enum class HoldsDo { Nothing, Take, Keep, GiveBack };

HoldsDo holdChange(const State &before, const State &after)
{
    if (!before.hold)
        return after.hold ? HoldsDo::Take : HoldsDo::Nothing;
    return after.hold ? HoldsDo::Keep : HoldsDo::GiveBack;
}

State in(Phase phase)
{
    State s;
    s.phase = phase;
    s.hold = phase == Phase::Relaying;
    return s;
}

Event ev(EventKind kind)
{
    Event e;
    e.kind = kind;
    return e;
}
Event rate(bool accepted, bool decoderFree = true)
{
    Event e = ev(EventKind::RateReply);
    e.rateAccepted = accepted;
    e.decoderFree = decoderFree;
    return e;
}
Event start(bool portsUsable, bool decoderFree)
{
    Event e = ev(EventKind::Start);
    e.portsUsable = portsUsable;
    e.decoderFree = decoderFree;
    return e;
}
Event failed(Ending why)
{
    Event e = ev(EventKind::StartStepFailed);
    e.why = why;
    return e;
}

bool has(const std::vector<Effect> &fx, EffectKind kind)
{
    return std::any_of(fx.begin(), fx.end(), [kind](const Effect &e) { return e.kind == kind; });
}

struct Row {
    const char *name;
    State before;
    Event event;
    Phase phase;
    HoldsDo holds;
    Buttons buttons;
    Ending lastEnd;
    std::vector<EffectKind> mustDo;
    std::vector<EffectKind> mustNotDo;
};

TEST(RelayRun, EachEventInEachStateTable)
{
    const Buttons idle{true, false};
    const Buttons asking{true, true};
    const Buttons relaying{false, true};
    const std::vector<Row> rows = {
        {"Start asks SdrDx", in(Phase::Idle), start(true, true), Phase::Asking, HoldsDo::Nothing, asking,
         Ending::None, {EffectKind::AskSdrDx}, {}},
        {"Start with ports that cannot work", in(Phase::Idle), start(false, true), Phase::Idle, HoldsDo::Nothing, idle,
         Ending::None, {EffectKind::RefusePorts}, {EffectKind::AskSdrDx}},
        {"Start while a recording decodes", in(Phase::Idle), start(true, false), Phase::Idle, HoldsDo::Nothing, idle,
         Ending::None, {EffectKind::RefuseDecoder}, {EffectKind::AskSdrDx}},
        {"Start again while asking asks again", in(Phase::Asking), start(true, true), Phase::Asking, HoldsDo::Nothing,
         asking, Ending::None, {EffectKind::AskSdrDx}, {}},
        {"Stop while asking ends the start", in(Phase::Asking), ev(EventKind::Stop), Phase::Idle, HoldsDo::Nothing, idle,
         Ending::None, {EffectKind::EndRun}, {EffectKind::StartStep}},
        {"a rate reply after Stop starts nothing", in(Phase::Idle), rate(true), Phase::Idle, HoldsDo::Nothing, idle,
         Ending::None, {}, {EffectKind::StartStep}},
        {"a rate no receiver sends starts nothing", in(Phase::Asking), rate(false), Phase::Asking, HoldsDo::Nothing,
         asking, Ending::None, {}, {EffectKind::StartStep}},
        {"the rate reply starts the run", in(Phase::Asking), rate(true), Phase::Relaying, HoldsDo::Take, relaying,
         Ending::None, {EffectKind::StartStep}, {}},
        {"the decoder taken since Start", in(Phase::Asking), rate(true, false), Phase::Idle, HoldsDo::Nothing, idle,
         Ending::None, {EffectKind::RefuseDecoder}, {EffectKind::StartStep}},
        {"SdrDx retunes during the run", in(Phase::Relaying), rate(true), Phase::Relaying, HoldsDo::Keep, relaying,
         Ending::None, {EffectKind::StartStep}, {}},
        {"Stop", in(Phase::Relaying), ev(EventKind::Stop), Phase::Idle, HoldsDo::GiveBack, idle, Ending::None,
         {EffectKind::EndRun}, {EffectKind::ShowEnding}},
        {"receiver refused or lost", in(Phase::Relaying), ev(EventKind::ReceiverLost), Phase::Idle, HoldsDo::GiveBack,
         idle, Ending::ReceiverLost, {EffectKind::EndRun, EffectKind::ShowEnding}, {}},
        {"SdrDx gone", in(Phase::Relaying), ev(EventKind::SdrDxLost), Phase::Idle, HoldsDo::GiveBack, idle,
         Ending::SdrDxLost, {EffectKind::EndRun, EffectKind::ShowEnding}, {}},
        {"SdrDx's port taken", in(Phase::Relaying), failed(Ending::ListenFailed), Phase::Idle, HoldsDo::GiveBack, idle,
         Ending::ListenFailed, {EffectKind::EndRun, EffectKind::ShowEnding}, {}},
        {"the I/Q port taken", in(Phase::Relaying), failed(Ending::BindFailed), Phase::Idle, HoldsDo::GiveBack, idle,
         Ending::BindFailed, {EffectKind::EndRun, EffectKind::ShowEnding}, {}},
        {"a lost link with no run", in(Phase::Idle), ev(EventKind::ReceiverLost), Phase::Idle, HoldsDo::Nothing, idle,
         Ending::None, {}, {EffectKind::EndRun}},
        {"Quit while relaying", in(Phase::Relaying), ev(EventKind::Quit), Phase::Idle, HoldsDo::GiveBack, idle,
         Ending::None, {EffectKind::EndRun, EffectKind::CloseAll}, {}},
        {"Quit while asking", in(Phase::Asking), ev(EventKind::Quit), Phase::Idle, HoldsDo::Nothing, idle, Ending::None,
         {EffectKind::CloseAll}, {}},
        {"Quit idle", in(Phase::Idle), ev(EventKind::Quit), Phase::Idle, HoldsDo::Nothing, idle, Ending::None,
         {EffectKind::CloseAll}, {}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const Transition t = next(row.before, row.event);
        EXPECT_EQ(t.state.phase, row.phase);
        EXPECT_EQ(holdChange(row.before, t.state), row.holds);
        EXPECT_TRUE(buttonsFor(t.state) == row.buttons);
        EXPECT_EQ(t.state.lastEnd, row.lastEnd);
        for (EffectKind k : row.mustDo)
            EXPECT_TRUE(has(t.effects, k)) << "effect " << int(k);
        for (EffectKind k : row.mustNotDo)
            EXPECT_FALSE(has(t.effects, k)) << "effect " << int(k);
    }
}

TEST(RelayRun, HoldsOnlyWhileRelayingOverRandomSequences)
{
    const EventKind kinds[] = {EventKind::Start,        EventKind::Stop,      EventKind::RateReply,
                               EventKind::StartStepFailed, EventKind::ReceiverLost, EventKind::SdrDxLost};
    for (unsigned seed = 1; seed <= 200; ++seed) {
        SCOPED_TRACE(seed);
        std::mt19937 rng(seed);
        State s;
        for (int step = 0; step < 300; ++step) {
            Event e;
            e.kind = kinds[rng() % std::size(kinds)];
            e.portsUsable = rng() % 5 != 0;
            e.decoderFree = rng() % 4 != 0;
            e.rateAccepted = rng() % 5 != 0;
            e.why = Ending::BindFailed;
            const State before = s;
            s = next(s, e).state;
            ASSERT_EQ(s.hold, s.phase == Phase::Relaying) << "step " << step;
            if (before.phase == Phase::Idle && e.kind == EventKind::RateReply) {
                ASSERT_EQ(s.phase, Phase::Idle) << "a reply nobody asked for starts nothing";
            }
        }
        s = next(s, ev(EventKind::Quit)).state;
        EXPECT_EQ(s.phase, Phase::Idle);
        EXPECT_FALSE(s.hold);
    }
}

} // namespace
