// The relay's one transition function, pure: (state, event) -> (next state, what its holds
// do, SdrDx's connection, the buttons, the effects that matter and their order), for every
// way a start or a run ends, the cancelled start, the reply that comes too late, SdrDx's
// connection taken, dropped by a retune and lost, the signal time taken late, and Quit; every
// phase x event cell has a row or meets the stated default (nothing changes, nothing is done)
// in every state a walk of next() from the start reaches; the walk itself is held to every
// cell but those stated as ones no event comes to, and to every state that a second walk,
// written apart, finds; then seeded random sequences.
#include "StateWalk.h"
#include "relay/RelayRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <map>
#include <random>
#include <set>
#include <string>
#include <tuple>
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

State idle(bool sdrDx = false)
{
    State s;
    s.sdrDxConnected = sdrDx;
    return s;
}
State asking(bool sdrDx = false)
{
    State s = idle(sdrDx);
    s.phase = Phase::Asking;
    return s;
}
State relaying(bool sdrDx = true, bool signalTime = true)
{
    State s = idle(sdrDx);
    s.phase = Phase::Relaying;
    s.hold = true;
    s.signalTime = signalTime;
    return s;
}

Event ev(EventKind kind)
{
    Event e;
    e.kind = kind;
    return e;
}
Event rate(bool accepted, bool decoderFree = true, bool signalTimeFree = true)
{
    Event e = ev(EventKind::RateReply);
    e.rateAccepted = accepted;
    e.decoderFree = decoderFree;
    e.signalTimeFree = signalTimeFree;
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
// Whether `want` occur in `fx` in this order (others may come between).
bool inOrder(const std::vector<Effect> &fx, const std::vector<EffectKind> &want)
{
    auto at = fx.begin();
    for (EffectKind k : want) {
        at = std::find_if(at, fx.end(), [k](const Effect &e) { return e.kind == k; });
        if (at == fx.end())
            return false;
        ++at;
    }
    return true;
}

// Names as the table and the header say them, so that a red check reads as the table does.
std::string nameOf(Phase p)
{
    const char *names[] = {"Idle", "Asking", "Relaying"};
    return names[int(p)];
}
std::string nameOf(EventKind k)
{
    const char *names[] = {"Start",          "Stop",      "IpcFailed",    "RateReply",       "StartStepFailed",
                           "SdrDxConnected", "SdrDxLost", "ReceiverLost", "SignalTimeFreed", "Quit"};
    return names[int(k)];
}
std::string nameOf(Ending x)
{
    switch (x) {
    case Ending::None: return "None";
    case Ending::ReceiverLost: return "ReceiverLost";
    case Ending::SdrDxLost: return "SdrDxLost";
    case Ending::ListenFailed: return "ListenFailed";
    case Ending::BindFailed: return "BindFailed";
    case Ending::StartFailed: return "StartFailed";
    }
    return "Ending " + std::to_string(int(x));
}
std::string nameOf(HoldsDo x)
{
    switch (x) {
    case HoldsDo::Nothing: return "Nothing";
    case HoldsDo::Take: return "Take";
    case HoldsDo::Keep: return "Keep";
    case HoldsDo::GiveBack: return "GiveBack";
    }
    return "HoldsDo " + std::to_string(int(x));
}
std::string nameOf(EffectKind x)
{
    switch (x) {
    case EffectKind::RefusePorts: return "RefusePorts";
    case EffectKind::RefuseDecoder: return "RefuseDecoder";
    case EffectKind::AskSdrDx: return "AskSdrDx";
    case EffectKind::DropSdrDx: return "DropSdrDx";
    case EffectKind::StartStep: return "StartStep";
    case EffectKind::TakeSdrDx: return "TakeSdrDx";
    case EffectKind::TurnAwaySdrDx: return "TurnAwaySdrDx";
    case EffectKind::EndRun: return "EndRun";
    case EffectKind::FinishDecoding: return "FinishDecoding";
    case EffectKind::ShowEnding: return "ShowEnding";
    case EffectKind::ShowError: return "ShowError";
    case EffectKind::CloseAll: return "CloseAll";
    }
    return "effect " + std::to_string(int(x));
}
std::string effectsText(const std::vector<Effect> &fx)
{
    return testsupport::namesText(fx, [](const Effect &e) { return nameOf(e.kind); });
}
std::string effectsText(const std::vector<EffectKind> &kinds)
{
    return testsupport::namesText(kinds, [](EffectKind k) { return nameOf(k); });
}

std::string stateText(const State &s)
{
    return nameOf(s.phase) + " hold " + std::to_string(s.hold) + " signal time " + std::to_string(s.signalTime)
           + " SdrDx " + std::to_string(s.sdrDxConnected) + " quit " + std::to_string(s.quit) + " ended "
           + nameOf(s.lastEnd);
}

std::string eventText(const Event &e)
{
    std::string out = nameOf(e.kind) + " (ports usable " + std::to_string(e.portsUsable) + ", decoder free "
                      + std::to_string(e.decoderFree) + ", signal time free " + std::to_string(e.signalTimeFree)
                      + ", rate accepted " + std::to_string(e.rateAccepted);
    if (e.kind == EventKind::StartStepFailed)
        out += ", why " + nameOf(e.why);
    return out + ")";
}

const testsupport::TableNames<State, Event, Phase, EventKind> kNames{nameOf, nameOf, stateText, eventText};

struct Row {
    const char *name;
    State before;
    Event event;
    Phase phase;
    HoldsDo holds;         // the decoder
    bool signalTime;       // held after
    bool sdrDxConnected;   // after
    Buttons buttons;
    Ending lastEnd;
    std::vector<EffectKind> mustDo; // in this order
    std::vector<EffectKind> mustNotDo;
};

using K = EffectKind;

std::vector<Row> tableRows()
{
    const Buttons idleButtons{true, false};
    const Buttons askingButtons{true, true};
    const Buttons relayingButtons{false, true};
    const Buttons none{false, false};
    State quitted = idle();
    quitted.quit = true;
    const std::vector<Row> rows = {
        {"Start asks SdrDx", idle(), start(true, true), Phase::Asking, HoldsDo::Nothing, false, false, askingButtons,
         Ending::None, {K::AskSdrDx}, {}},
        {"Start with ports that cannot work", idle(), start(false, true), Phase::Idle, HoldsDo::Nothing, false, false,
         idleButtons, Ending::None, {K::RefusePorts}, {K::AskSdrDx}},
        {"Start while a recording decodes", idle(), start(true, false), Phase::Idle, HoldsDo::Nothing, false, false,
         idleButtons, Ending::None, {K::RefuseDecoder}, {K::AskSdrDx}},
        {"Start again while asking asks again", asking(), start(true, true), Phase::Asking, HoldsDo::Nothing, false,
         false, askingButtons, Ending::None, {K::AskSdrDx}, {}},
        {"Stop while asking ends the start", asking(), ev(EventKind::Stop), Phase::Idle, HoldsDo::Nothing, false, false,
         idleButtons, Ending::None, {K::EndRun}, {K::StartStep, K::FinishDecoding}},

        // SdrDx's IPC port: only a start that waits for it ends when it fails.
        {"SdrDx refuses the IPC connection", asking(), ev(EventKind::IpcFailed), Phase::Idle, HoldsDo::Nothing, false,
         false, idleButtons, Ending::None, {K::EndRun, K::ShowError}, {K::FinishDecoding, K::ShowEnding}},
        {"the IPC connection fails during a run", relaying(), ev(EventKind::IpcFailed), Phase::Relaying,
         HoldsDo::Keep, true, true, relayingButtons, Ending::None, {}, {K::EndRun, K::ShowError, K::DropSdrDx}},
        {"the IPC connection fails while idle", idle(), ev(EventKind::IpcFailed), Phase::Idle, HoldsDo::Nothing, false,
         false, idleButtons, Ending::None, {}, {K::ShowError}},

        {"a rate reply after Stop starts nothing", idle(), rate(true), Phase::Idle, HoldsDo::Nothing, false, false,
         idleButtons, Ending::None, {}, {K::StartStep}},
        {"a rate no receiver sends starts nothing", asking(), rate(false), Phase::Asking, HoldsDo::Nothing, false,
         false, askingButtons, Ending::None, {}, {K::StartStep}},
        {"the rate reply starts the run", asking(), rate(true), Phase::Relaying, HoldsDo::Take, true, false,
         relayingButtons, Ending::None, {K::StartStep}, {K::DropSdrDx}},
        {"the run starts while a recording still holds the signal time", asking(), rate(true, true, false),
         Phase::Relaying, HoldsDo::Take, false, false, relayingButtons, Ending::None, {K::StartStep}, {}},
        {"a connection kept from the last run goes at the start step", asking(true), rate(true), Phase::Relaying,
         HoldsDo::Take, true, false, relayingButtons, Ending::None, {K::DropSdrDx, K::StartStep}, {}},
        {"the decoder taken since Start", asking(), rate(true, false), Phase::Idle, HoldsDo::Nothing, false, false,
         idleButtons, Ending::None, {K::RefuseDecoder}, {K::StartStep}},
        {"SdrDx retunes during the run: its connection goes, the run listens again", relaying(), rate(true),
         Phase::Relaying, HoldsDo::Keep, true, false, relayingButtons, Ending::None, {K::DropSdrDx, K::StartStep},
         {K::EndRun}},

        // SdrDx's control connection.
        {"SdrDx connects to the run", relaying(false), ev(EventKind::SdrDxConnected), Phase::Relaying, HoldsDo::Keep,
         true, true, relayingButtons, Ending::None, {K::TakeSdrDx}, {K::TurnAwaySdrDx}},
        {"a connection no run wants", idle(), ev(EventKind::SdrDxConnected), Phase::Idle, HoldsDo::Nothing, false,
         false, idleButtons, Ending::None, {K::TurnAwaySdrDx}, {K::TakeSdrDx}},
        {"SdrDx gone", relaying(), ev(EventKind::SdrDxLost), Phase::Idle, HoldsDo::GiveBack, false, false, idleButtons,
         Ending::SdrDxLost, {K::DropSdrDx, K::EndRun, K::FinishDecoding, K::ShowEnding}, {}},
        {"a run waiting for SdrDx to connect again hears nothing of the old one", relaying(false),
         ev(EventKind::SdrDxLost), Phase::Relaying, HoldsDo::Keep, true, false, relayingButtons, Ending::None, {},
         {K::EndRun, K::ShowError}},
        {"a connection kept after the run goes", idle(true), ev(EventKind::SdrDxLost), Phase::Idle, HoldsDo::Nothing,
         false, false, idleButtons, Ending::None, {K::DropSdrDx, K::ShowError}, {K::EndRun, K::FinishDecoding}},

        {"SdrDx connects while the start still asks: turned away", asking(), ev(EventKind::SdrDxConnected),
         Phase::Asking, HoldsDo::Nothing, false, false, askingButtons, Ending::None, {K::TurnAwaySdrDx},
         {K::TakeSdrDx}},
        {"a connection kept from the last run goes while asking: said, the start goes on", asking(true),
         ev(EventKind::SdrDxLost), Phase::Asking, HoldsDo::Nothing, false, false, askingButtons, Ending::None,
         {K::DropSdrDx, K::ShowError}, {K::EndRun}},
        {"a receiver's link lost while asking: said, the start goes on", asking(), ev(EventKind::ReceiverLost),
         Phase::Asking, HoldsDo::Nothing, false, false, askingButtons, Ending::None, {K::ShowError},
         {K::EndRun, K::FinishDecoding}},

        // The signal time, once a recording lets go of it.
        {"the signal time freed during a run", relaying(true, false), ev(EventKind::SignalTimeFreed), Phase::Relaying,
         HoldsDo::Keep, true, true, relayingButtons, Ending::None, {}, {}},
        {"the signal time freed with no run", idle(), ev(EventKind::SignalTimeFreed), Phase::Idle, HoldsDo::Nothing,
         false, false, idleButtons, Ending::None, {}, {}},

        // Every end of a run: decoded and saved, then the holds go.
        {"Stop", relaying(), ev(EventKind::Stop), Phase::Idle, HoldsDo::GiveBack, false, true, idleButtons,
         Ending::None, {K::EndRun, K::FinishDecoding}, {K::ShowEnding, K::DropSdrDx}},
        {"receiver refused or lost", relaying(), ev(EventKind::ReceiverLost), Phase::Idle, HoldsDo::GiveBack, false,
         true, idleButtons, Ending::ReceiverLost, {K::EndRun, K::FinishDecoding, K::ShowEnding}, {}},
        {"SdrDx's port taken", relaying(false), failed(Ending::ListenFailed), Phase::Idle, HoldsDo::GiveBack, false,
         false, idleButtons, Ending::ListenFailed, {K::EndRun, K::FinishDecoding, K::ShowEnding}, {}},
        {"the I/Q port taken", relaying(false), failed(Ending::BindFailed), Phase::Idle, HoldsDo::GiveBack, false,
         false, idleButtons, Ending::BindFailed, {K::EndRun, K::FinishDecoding, K::ShowEnding}, {}},
        {"a lost link with no run", idle(), ev(EventKind::ReceiverLost), Phase::Idle, HoldsDo::Nothing, false, false,
         idleButtons, Ending::None, {K::ShowError}, {K::EndRun, K::FinishDecoding}},

        // Quit, in every phase, and nothing after it.
        {"Quit while relaying", relaying(), ev(EventKind::Quit), Phase::Idle, HoldsDo::GiveBack, false, false, none,
         Ending::None, {K::EndRun, K::FinishDecoding, K::CloseAll}, {}},
        {"Quit while asking", asking(true), ev(EventKind::Quit), Phase::Idle, HoldsDo::Nothing, false, false, none,
         Ending::None, {K::CloseAll}, {K::FinishDecoding}},
        {"Quit idle", idle(), ev(EventKind::Quit), Phase::Idle, HoldsDo::Nothing, false, false, none, Ending::None,
         {K::CloseAll}, {K::FinishDecoding}},
        {"nothing starts after Quit", quitted, start(true, true), Phase::Idle, HoldsDo::Nothing, false, false, none,
         Ending::None, {}, {K::AskSdrDx}},
    };
    return rows;
}

TEST(RelayRun, EachEventInEachStateTable)
{
    for (const Row &row : tableRows()) {
        SCOPED_TRACE(row.name);
        const Transition t = next(row.before, row.event);
        EXPECT_EQ(nameOf(t.state.phase), nameOf(row.phase));
        EXPECT_EQ(nameOf(holdChange(row.before, t.state)), nameOf(row.holds)) << "what the decoder's hold does";
        EXPECT_EQ(t.state.signalTime, row.signalTime);
        EXPECT_EQ(t.state.sdrDxConnected, row.sdrDxConnected);
        EXPECT_TRUE(buttonsFor(t.state) == row.buttons);
        EXPECT_EQ(nameOf(t.state.lastEnd), nameOf(row.lastEnd));
        EXPECT_TRUE(inOrder(t.effects, row.mustDo))
            << "must do " << effectsText(row.mustDo) << " in this order; did " << effectsText(t.effects);
        for (EffectKind k : row.mustNotDo)
            EXPECT_FALSE(has(t.effects, k)) << "must not do " << nameOf(k) << "; did " << effectsText(t.effects);
    }
}

constexpr EventKind kEveryEventButQuit[] = {
    EventKind::Start,          EventKind::Stop,      EventKind::IpcFailed,    EventKind::RateReply,
    EventKind::StartStepFailed, EventKind::SdrDxConnected, EventKind::SdrDxLost, EventKind::ReceiverLost,
    EventKind::SignalTimeFreed,
};
constexpr EventKind kEveryEvent[] = {
    EventKind::Start,           EventKind::Stop,           EventKind::IpcFailed, EventKind::RateReply,
    EventKind::StartStepFailed, EventKind::SdrDxConnected, EventKind::SdrDxLost, EventKind::ReceiverLost,
    EventKind::SignalTimeFreed, EventKind::Quit,
};
constexpr Phase kEveryPhase[] = {Phase::Idle, Phase::Asking, Phase::Relaying};

// After Quit the relay is done: no event, in any state Quit left, changes anything.
TEST(RelayRun, EveryEventIsIgnoredAfterQuit)
{
    for (const State &before : {idle(), asking(true), relaying()}) {
        const State gone = next(before, ev(EventKind::Quit)).state;
        ASSERT_TRUE(gone.quit);
        for (EventKind kind : kEveryEventButQuit) {
            SCOPED_TRACE(nameOf(kind));
            Event e = rate(true);
            e.kind = kind;
            e.why = Ending::ListenFailed;
            const Transition t = next(gone, e);
            EXPECT_TRUE(t.state == gone);
            EXPECT_TRUE(t.effects.empty());
        }
        const Transition again = next(gone, ev(EventKind::Quit));
        EXPECT_TRUE(again.state == gone);
        EXPECT_TRUE(again.effects.empty());
    }
}

// The states the relay can be in, found by a walk of next() from the start: from each state
// found, every event that can come there (offeredIn) leads to the next one.  Nothing is
// listed by hand.
struct Key {
    State s;
    bool operator<(const Key &o) const
    {
        const auto tie = [](const State &x) {
            return std::make_tuple(int(x.phase), x.hold, x.signalTime, x.sdrDxConnected, x.quit, int(x.lastEnd));
        };
        return tie(s) < tie(o.s);
    }
};

// The events that can come in `s`: Start and Stop only while their buttons are enabled; SdrDx's
// control connection lost only while there is one; what peers and the session send by
// themselves (a rate reply or a failure on the IPC connection, which stays open after a
// start, a control connection arriving, the receiver's link lost, the signal time freed)
// at any time, since the state does not say which sockets a peer still has; a failed start
// step only right after a start step (the walk adds it there); nothing once the program has
// quit.  Whatever an event carries comes every way.
std::vector<Event> offeredIn(const State &s)
{
    std::vector<Event> out;
    if (s.quit)
        return out;
    const auto add = [&out](EventKind kind) {
        for (int bits = 0; bits < 16; ++bits) {
            Event e = ev(kind);
            e.portsUsable = bits & 1;
            e.decoderFree = bits & 2;
            e.signalTimeFree = bits & 4;
            e.rateAccepted = bits & 8;
            out.push_back(e);
        }
    };
    const Buttons b = buttonsFor(s);
    if (b.start)
        add(EventKind::Start);
    if (b.stop)
        add(EventKind::Stop);
    if (s.sdrDxConnected)
        add(EventKind::SdrDxLost);
    for (const EventKind kind : {EventKind::IpcFailed, EventKind::RateReply, EventKind::SdrDxConnected,
                                 EventKind::ReceiverLost, EventKind::SignalTimeFreed, EventKind::Quit})
        add(kind);
    return out;
}

struct Walk {
    std::set<Key> states;
    std::set<Key> afterStartStep; // a StartStepFailed can come here
    int transitions = 0;
};

const Walk &walk()
{
    static const Walk w = [] {
        Walk out;
        const auto found = testsupport::walkFrom(Key{State{}}, [&out](const Key &k, const auto &reach) {
            for (const Event &e : offeredIn(k.s)) {
                const Transition t = next(k.s, e);
                reach(Key{t.state});
                if (has(t.effects, K::StartStep)) {
                    out.afterStartStep.insert({t.state});
                    for (const Ending why : {Ending::ListenFailed, Ending::BindFailed, Ending::StartFailed})
                        reach(Key{next(t.state, failed(why)).state});
                }
            }
        });
        out.states = found.states;
        out.transitions = found.transitions;
        return out;
    }();
    return w;
}

std::vector<Event> eventsIn(const State &s)
{
    std::vector<Event> out = offeredIn(s);
    if (walk().afterStartStep.count({s}))
        for (const Ending why : {Ending::ListenFailed, Ending::BindFailed, Ending::StartFailed})
            out.push_back(failed(why));
    return out;
}

// Each row starts from a state the relay can be in.
TEST(RelayRun, EveryRowStartsFromAReachableState)
{
    for (const Row &row : tableRows())
        EXPECT_TRUE(walk().states.count({row.before})) << row.name << ": no sequence of events leads to "
                                                       << stateText(row.before);
}

// The cells of phase x event that the table has no row for follow one stated rule: the
// event changes nothing and does nothing, in every reachable state of the phase where it can
// come, whatever it carries.  The figures are the walk's.
TEST(RelayRun, EveryCellWithoutARowChangesNothing)
{
    const auto withRow = testsupport::cellsWithRows<Phase, EventKind>(tableRows());
    std::set<std::pair<Phase, EventKind>> met;
    std::set<std::tuple<Phase, EventKind, Key>> told;
    int checked = 0;
    for (const Key &k : walk().states)
        for (const Event &e : eventsIn(k.s)) {
            met.insert({k.s.phase, e.kind});
            if (withRow.count({k.s.phase, e.kind}))
                continue;
            ++checked;
            const Transition t = next(k.s, e);
            if (t.state == k.s && t.effects.empty())
                continue;
            if (!told.insert({k.s.phase, e.kind, k}).second)
                continue; // one case of each state says enough
            ADD_FAILURE() << nameOf(k.s.phase) << " x " << nameOf(e.kind) << " has no row, yet in " << stateText(k.s)
                          << ", " << eventText(e) << " went to " << stateText(t.state) << ", effects "
                          << effectsText(t.effects);
        }
    int cells = 0, rows = 0, byDefault = 0, cannotCome = 0;
    std::string defaults, impossible;
    for (const Phase phase : kEveryPhase) {
        for (const EventKind kind : kEveryEventButQuit) {
            ++cells;
            if (withRow.count({phase, kind})) {
                ++rows;
            } else if (met.count({phase, kind})) {
                ++byDefault;
                defaults += nameOf(phase) + " x " + nameOf(kind) + "; ";
            } else {
                ++cannotCome;
                impossible += nameOf(phase) + " x " + nameOf(kind) + "; ";
            }
        }
        ++cells; // Quit: a row in each phase
        ++rows;
        EXPECT_TRUE(withRow.count({phase, EventKind::Quit})) << nameOf(phase);
    }
    std::cout << walk().states.size() << " reachable states (" << walk().transitions << " transitions walked); "
              << cells << " cells: " << rows << " with rows, " << byDefault << " by the default (" << checked
              << " transitions checked), " << cannotCome << " cannot come.\n  by the default: " << defaults
              << "\n  cannot come: " << impossible << "\n";
}

using Cell = std::pair<Phase, EventKind>;

// The cells of phase x event that no event can come to: Stop is grey while idle, Start while
// relaying, and a start step fails only right after a start step, which only a run makes.
// None has a row.  Every other cell comes.
const std::set<Cell> kCannotCome = {
    {Phase::Idle, EventKind::Stop},
    {Phase::Idle, EventKind::StartStepFailed},
    {Phase::Asking, EventKind::StartStepFailed},
    {Phase::Relaying, EventKind::Start},
};

// The walk is held to the cells stated above: it offers every other cell in at least one
// reachable state, and none of those.  A walk that stops offering a kind of event leaves its
// cells unmet here, and the default's check would then pass whatever that event does.
TEST(RelayRun, TheWalkOffersEveryCellThatCanComeAndNoOther)
{
    testsupport::expectOffersEveryCellThatCanCome(kNames, kEveryPhase, kEveryEvent, walk().states, eventsIn,
                                                  testsupport::cellsWithRows<Phase, EventKind>(tableRows()),
                                                  kCannotCome);
}

// The states the relay can be in, found a second way, written apart from offeredIn and the
// shared walk: from each state found, every kind of event with every value it can carry,
// leaving out only what cannot come there (a grey button's press; a start step's failure
// other than as the answer to a start step, and then only a failure a start step has).
// Each state keeps the state and the event that first led to it.
using Origin = testsupport::Origin<State, Event>;
std::map<Key, Origin> statesThatEveryEventReaches()
{
    return testsupport::walkKeepingOrigins<Key, State, Event>(State{}, [](const State &s, const auto &visit) {
        const Buttons b = buttonsFor(s);
        for (const EventKind kind : kEveryEvent) {
            if ((kind == EventKind::Start && !b.start) || (kind == EventKind::Stop && !b.stop)
                || kind == EventKind::StartStepFailed)
                continue;
            for (int bits = 0; bits < 16; ++bits) {
                Event e;
                e.kind = kind;
                e.portsUsable = bits & 1;
                e.decoderFree = bits & 2;
                e.signalTimeFree = bits & 4;
                e.rateAccepted = bits & 8;
                const Transition t = next(s, e);
                visit(t.state, s, e);
                if (std::find(t.effects.begin(), t.effects.end(), Effect{K::StartStep}) == t.effects.end())
                    continue;
                for (const Ending why : {Ending::ListenFailed, Ending::BindFailed, Ending::StartFailed}) {
                    Event failed = e;
                    failed.kind = EventKind::StartStepFailed;
                    failed.why = why;
                    visit(next(t.state, failed).state, t.state, failed);
                }
            }
        }
    });
}

// How many states the relay can be in: both walks find these, state by state.  A change of
// next() that adds or removes states changes this figure, with the reason in its commit.
constexpr std::size_t kReachableStates = 26;

// The walk that the checks above rest on reaches every state that the second walk finds, and
// no other: a walk that tries a value an event carries one way only, or stops expanding
// early, lacks states here, each told with the state and the event that lead to it.
TEST(RelayRun, TheWalkReachesEveryStateThatEveryEventReaches)
{
    testsupport::expectSameStates(walk().states, statesThatEveryEventReaches(), kReachableStates, kNames,
                                  "the window or the peers send");
}

// What the relay's effects leave SdrDx's line showing: connected only after the run took the
// connection, not connected after it is dropped, the run ends or everything closes.
bool lineShowsConnected(bool shown, const std::vector<Effect> &fx)
{
    for (const Effect &e : fx) {
        if (e.kind == K::TakeSdrDx)
            shown = true;
        else if (e.kind == K::DropSdrDx || e.kind == K::EndRun || e.kind == K::CloseAll)
            shown = false;
    }
    return shown;
}

TEST(RelayRun, HoldsLinesAndEndsAgreeOverRandomSequences)
{
    for (unsigned seed = 1; seed <= 200; ++seed) {
        SCOPED_TRACE(seed);
        std::mt19937 rng(seed);
        State s;
        bool sdrDxShown = false;
        for (int step = 0; step < 300; ++step) {
            Event e;
            e.kind = kEveryEventButQuit[rng() % std::size(kEveryEventButQuit)];
            e.portsUsable = rng() % 5 != 0;
            e.decoderFree = rng() % 4 != 0;
            e.signalTimeFree = rng() % 3 != 0;
            e.rateAccepted = rng() % 5 != 0;
            e.why = rng() % 2 ? Ending::BindFailed : Ending::ListenFailed;
            const State before = s;
            const Transition t = next(s, e);
            s = t.state;
            sdrDxShown = lineShowsConnected(sdrDxShown, t.effects);
            ASSERT_EQ(s.hold, s.phase == Phase::Relaying) << "step " << step;
            ASSERT_TRUE(!s.signalTime || s.hold) << "the signal time held without a run, step " << step;
            ASSERT_EQ(sdrDxShown, s.phase == Phase::Relaying && s.sdrDxConnected)
                << "SdrDx's line says what the run has, step " << step << ", event " << nameOf(e.kind);
            const auto finishes = std::count(t.effects.begin(), t.effects.end(), Effect{K::FinishDecoding});
            ASSERT_EQ(finishes, before.hold && !s.hold ? 1 : 0) << "each run's end decodes and saves once";
            if (before.phase == Phase::Idle && e.kind == EventKind::RateReply) {
                ASSERT_EQ(s.phase, Phase::Idle) << "a reply nobody asked for starts nothing";
            }
        }
        const Transition end = next(s, ev(EventKind::Quit));
        EXPECT_EQ(end.state.phase, Phase::Idle);
        EXPECT_FALSE(end.state.hold);
        EXPECT_FALSE(end.state.signalTime);
        EXPECT_FALSE(lineShowsConnected(sdrDxShown, end.effects));
        EXPECT_EQ(std::count(end.effects.begin(), end.effects.end(), Effect{K::FinishDecoding}), s.hold ? 1 : 0);
    }
}

} // namespace
