// The SDR input's one transition function, pure: (state, event) -> (next state, what the
// Hold on the I/Q decoder does, the buttons, the effects that matter), with rows for the
// sequences that went wrong when a run's life was spread over several fields (a closed
// window giving up, Watchdog unticked after a loss, a restart switched to SDRplay, Stop grey
// while a stream runs), for a watched run that waits between two failed restarts (a glance
// at its window must not end the watchdog's healing) and for every way a run ends; every
// phase x event cell has a row or meets the stated default (nothing changes, nothing is done),
// checked over every state of the phase that a walk of next() from the start reaches (none
// listed by hand), and every row starts from such a state; the walk itself is held to what it
// must reach: every cell but those stated as ones no event comes to, and every state that a
// second walk, written apart, finds; then the invariants over seeded random sequences of
// events, the watchdog label's among them.
#include "StateWalk.h"
#include "sdr/SdrRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iostream>
#include <map>
#include <random>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace {

using namespace SdrRun;

enum class HoldDoes { Nothing, Takes, Keeps, GivesBack };

HoldDoes holdChange(const State &before, const State &after)
{
    if (before.hold == Source::None)
        return after.hold == Source::None ? HoldDoes::Nothing : HoldDoes::Takes;
    if (after.hold == Source::None)
        return HoldDoes::GivesBack;
    return after.hold == before.hold ? HoldDoes::Keeps : HoldDoes::Takes;
}

// States by name, built as the events would leave them.
State idle(Link link = Link::Down)
{
    State s;
    s.link = link;
    return s;
}
State running(Source source, bool watchdog = false)
{
    State s;
    s.phase = Phase::Running;
    s.source = source;
    s.hold = source;
    s.streamOn = true;
    s.sdrPlayChosen = source == Source::SdrPlay;
    s.link = source == Source::Network ? Link::Up : Link::Down;
    s.watchdog = watchdog;
    return s;
}
State linkLost()
{
    State s = running(Source::Network, true);
    s.phase = Phase::LinkLost;
    s.link = Link::Down;
    return s;
}
// `resumes`: the restart brings back a run (it ran, or waits); otherwise it is a restart of nothing.
State restarting(Source source, Step step, bool held, bool streamOn, Link link, bool resumes = true)
{
    State s;
    s.phase = Phase::Restarting;
    s.resumes = resumes;
    s.source = source;
    s.hold = held ? source : Source::None;
    s.streamOn = streamOn;
    s.step = step;
    s.link = link;
    s.sdrPlayChosen = source == Source::SdrPlay;
    s.watchdog = true;
    return s;
}
// A watched run whose restart could not run again, waiting for the watchdog's next trip.
State waiting(Source source = Source::Network, Ending why = Ending::RestartFailed)
{
    State s;
    s.phase = Phase::Waiting;
    s.resumes = true; // it is the run that restarts bring back
    s.source = source;
    s.sdrPlayChosen = source == Source::SdrPlay;
    s.watchdog = true;
    s.lastEnd = why;
    return s;
}
State resuming(State s)
{
    s.resumes = true;
    return s;
}
State withWatchdog(State s, bool on)
{
    s.watchdog = on;
    return s;
}
State withEnd(State s, Ending why)
{
    s.lastEnd = why;
    return s;
}

Event ev(EventKind kind, bool decoderFree = true, bool rateChosen = true)
{
    Event e;
    e.kind = kind;
    e.decoderFree = decoderFree;
    e.rateChosen = rateChosen;
    return e;
}
Event box(bool on)
{
    Event e = ev(EventKind::WatchdogBox);
    e.on = on;
    return e;
}
Event startFailed(bool unattended)
{
    Event e = ev(EventKind::StartFailed);
    e.result = 1;
    e.unattended = unattended;
    return e;
}

bool has(const std::vector<Effect> &fx, EffectKind kind)
{
    return std::any_of(fx.begin(), fx.end(), [kind](const Effect &e) { return e.kind == kind; });
}
const Effect *find(const std::vector<Effect> &fx, EffectKind kind)
{
    auto it = std::find_if(fx.begin(), fx.end(), [kind](const Effect &e) { return e.kind == kind; });
    return it == fx.end() ? nullptr : &*it;
}

// Names as the table and the header say them, so that a red check reads as the table does.
std::string nameOf(Phase p)
{
    const char *names[] = {"Idle", "Running", "LinkLost", "Restarting", "Waiting"};
    return names[int(p)];
}
std::string nameOf(EventKind k)
{
    const char *names[] = {"Connect",     "LinkFailed",   "LinkUp",         "Named",       "LinkLost", "Disconnect",
                           "Run",         "Stop",         "ConnectSdrPlay", "StartFailed", "Restart",  "RestartTick",
                           "WatchdogBox", "WatchdogTrip", "WindowClosed",   "Quit"};
    return names[int(k)];
}
std::string nameOf(Source x)
{
    switch (x) {
    case Source::None: return "None";
    case Source::Network: return "Network";
    case Source::SdrPlay: return "SdrPlay";
    }
    return "Source " + std::to_string(int(x));
}
std::string nameOf(Link x)
{
    switch (x) {
    case Link::Down: return "Down";
    case Link::Connecting: return "Connecting";
    case Link::Up: return "Up";
    }
    return "Link " + std::to_string(int(x));
}
std::string nameOf(Step x)
{
    switch (x) {
    case Step::Stop: return "Stop";
    case Step::Disconnect: return "Disconnect";
    case Step::Connect: return "Connect";
    case Step::SelectFirstRate: return "SelectFirstRate";
    case Step::Run: return "Run";
    }
    return "Step " + std::to_string(int(x));
}
std::string nameOf(Ending x)
{
    switch (x) {
    case Ending::None: return "None";
    case Ending::LinkLost: return "LinkLost";
    case Ending::RestartFailed: return "RestartFailed";
    case Ending::SdrPlayFailed: return "SdrPlayFailed";
    }
    return "Ending " + std::to_string(int(x));
}
std::string nameOf(HoldDoes x)
{
    switch (x) {
    case HoldDoes::Nothing: return "Nothing";
    case HoldDoes::Takes: return "Takes";
    case HoldDoes::Keeps: return "Keeps";
    case HoldDoes::GivesBack: return "GivesBack";
    }
    return "HoldDoes " + std::to_string(int(x));
}
std::string nameOf(EffectKind x)
{
    switch (x) {
    case EffectKind::StartStream: return "StartStream";
    case EffectKind::StopStream: return "StopStream";
    case EffectKind::OpenLink: return "OpenLink";
    case EffectKind::CloseLink: return "CloseLink";
    case EffectKind::StopListening: return "StopListening";
    case EffectKind::SelectSdrPlay: return "SelectSdrPlay";
    case EffectKind::ForgetReceiver: return "ForgetReceiver";
    case EffectKind::ForgetSdrPlay: return "ForgetSdrPlay";
    case EffectKind::SelectFirstRate: return "SelectFirstRate";
    case EffectKind::RestartTimer: return "RestartTimer";
    case EffectKind::StepLabel: return "StepLabel";
    case EffectKind::TrippedLabel: return "TrippedLabel";
    case EffectKind::EndTime: return "EndTime";
    case EffectKind::EndLabel: return "EndLabel";
    case EffectKind::ClearLabel: return "ClearLabel";
    case EffectKind::NextCheckLabel: return "NextCheckLabel";
    case EffectKind::Refused: return "Refused";
    case EffectKind::SdrPlayMessage: return "SdrPlayMessage";
    }
    return "effect " + std::to_string(int(x));
}

std::string stateText(const State &s)
{
    return nameOf(s.phase) + " source " + nameOf(s.source) + " hold " + nameOf(s.hold) + " stream "
           + std::to_string(s.streamOn) + " step " + nameOf(s.step) + " resumes " + std::to_string(s.resumes) + " link "
           + nameOf(s.link) + " sdrPlay " + std::to_string(s.sdrPlayChosen) + " watchdog " + std::to_string(s.watchdog)
           + " quit " + std::to_string(s.quit) + " ended " + nameOf(s.lastEnd);
}

std::string eventText(const Event &e)
{
    return nameOf(e.kind) + " (decoder free " + std::to_string(e.decoderFree) + ", rate " + std::to_string(e.rateChosen)
           + ", on " + std::to_string(e.on) + ", unattended " + std::to_string(e.unattended) + ")";
}

std::string effectsText(const std::vector<Effect> &fx)
{
    return testsupport::namesText(fx, [](const Effect &e) { return nameOf(e.kind); });
}

const testsupport::TableNames<State, Event, Phase, EventKind> kNames{nameOf, nameOf, stateText, eventText};

// What must hold of every state the function can reach.
::testing::AssertionResult invariantsHold(const State &s)
{
    if (s.hold != Source::None && s.phase == Phase::Idle)
        return ::testing::AssertionFailure() << "a Hold without a run";
    if (s.hold != Source::None && s.hold != s.source)
        return ::testing::AssertionFailure() << "a Hold of another source than the run's";
    if (s.phase == Phase::Running && s.hold != s.source)
        return ::testing::AssertionFailure() << "a running source without its Hold";
    if (s.phase == Phase::LinkLost && (!s.watchdog || s.hold == Source::None))
        return ::testing::AssertionFailure() << "a lost run kept without an armed watchdog";
    if (s.phase == Phase::Waiting
        && (!s.watchdog || s.hold != Source::None || s.streamOn || s.source == Source::None
            || s.lastEnd == Ending::None))
        return ::testing::AssertionFailure() << "a waiting run that is not a watched one, held or reasoned";
    if (s.streamOn && s.phase == Phase::Idle)
        return ::testing::AssertionFailure() << "a stream on with no run";
    if (s.quit && (s.phase != Phase::Idle || s.link != Link::Down))
        return ::testing::AssertionFailure() << "something left after Quit";
    const Buttons b = buttonsFor(s, true);
    if (s.streamOn && !b.stop)
        return ::testing::AssertionFailure() << "Stop grey while a stream runs";
    return ::testing::AssertionSuccess();
}

struct Row {
    const char *name;
    State before;
    Event event;
    Phase phase;
    HoldDoes hold;
    Buttons buttons; // with a rate row selected
    std::vector<EffectKind> mustDo;
    std::vector<EffectKind> mustNotDo;
    // What else the next state must be, where the above cannot see it (the row's name says it).
    std::function<bool(const State &)> also = nullptr;
};

std::vector<Row> tableRows()
{
    const Buttons connectOnly{true, false, false, false};
    const Buttons connected{false, true, true, false};
    const Buttons connecting{false, true, false, false};
    const Buttons runningNet{false, true, false, true};
    const Buttons runningPlay{true, false, false, true};
    const Buttons lostRun{true, false, false, true};
    const Buttons sdrPlayIdle{true, false, true, false};
    const std::vector<Row> rows = {
        // The connection.
        {"Connect", idle(), ev(EventKind::Connect), Phase::Idle, HoldDoes::Nothing, connecting, {EffectKind::OpenLink}, {}},
        {"connected", [] { State s; s.link = Link::Connecting; return s; }(), ev(EventKind::LinkUp), Phase::Idle,
         HoldDoes::Nothing, connected, {}, {}},
        {"listening refused: Connect again", [] { State s; s.link = Link::Connecting; return s; }(),
         ev(EventKind::LinkFailed), Phase::Idle, HoldDoes::Nothing, connectOnly, {}, {}},
        {"Disconnect with nothing running", idle(Link::Up), ev(EventKind::Disconnect), Phase::Idle, HoldDoes::Nothing,
         connectOnly, {EffectKind::CloseLink}, {EffectKind::StopStream}},

        // Run, and what ends it.
        {"Run", idle(Link::Up), ev(EventKind::Run), Phase::Running, HoldDoes::Takes, runningNet,
         {EffectKind::StartStream}, {}},
        {"Run refused: another source decodes", idle(Link::Up), ev(EventKind::Run, false), Phase::Idle,
         HoldDoes::Nothing, connected, {EffectKind::Refused}, {EffectKind::StartStream}},
        {"Run with no rate row: nothing", idle(Link::Up), ev(EventKind::Run, true, false), Phase::Idle,
         HoldDoes::Nothing, connected, {}, {EffectKind::StartStream, EffectKind::Refused}},
        {"Stop: the label (a restart's last step, say) has nothing more to say", running(Source::Network),
         ev(EventKind::Stop), Phase::Idle, HoldDoes::GivesBack, connected,
         {EffectKind::StopStream, EffectKind::ClearLabel}, {EffectKind::EndLabel}},
        {"Stop with Watchdog ticked: its next check starts the run", running(Source::Network, true),
         ev(EventKind::Stop), Phase::Idle, HoldDoes::GivesBack, connected,
         {EffectKind::StopStream, EffectKind::NextCheckLabel}, {EffectKind::EndLabel, EffectKind::ClearLabel},
         [](const State &s) { return s.watchdog; }},
        {"Disconnect during a run", running(Source::Network), ev(EventKind::Disconnect), Phase::Idle,
         HoldDoes::GivesBack, connectOnly, {EffectKind::StopStream, EffectKind::CloseLink}, {}},
        {"link lost, watchdog off: the run ends", running(Source::Network), ev(EventKind::LinkLost), Phase::Idle,
         HoldDoes::GivesBack, connectOnly, {EffectKind::StopStream, EffectKind::EndLabel}, {}},
        {"link lost, watchdog on: kept for its restart, its time noted", running(Source::Network, true),
         ev(EventKind::LinkLost), Phase::LinkLost, HoldDoes::Keeps, lostRun,
         {EffectKind::EndTime, EffectKind::EndLabel}, {EffectKind::StopStream}},
        {"Connect after a loss ends the kept run", linkLost(), ev(EventKind::Connect), Phase::Idle,
         HoldDoes::GivesBack, connecting, {EffectKind::StopStream, EffectKind::OpenLink}, {}},
        {"Stop after a loss ends the kept run", linkLost(), ev(EventKind::Stop), Phase::Idle, HoldDoes::GivesBack,
         connectOnly, {EffectKind::StopStream}, {}},
        {"SDRplay did not start", running(Source::SdrPlay), startFailed(false), Phase::Idle, HoldDoes::GivesBack,
         sdrPlayIdle, {EffectKind::EndLabel, EffectKind::SdrPlayMessage}, {EffectKind::StopStream}},
        {"SDRplay did not start in a restart: no message box", running(Source::SdrPlay), startFailed(true),
         Phase::Idle, HoldDoes::GivesBack, sdrPlayIdle, {EffectKind::EndLabel}, {EffectKind::SdrPlayMessage}},
        {"SDRplay did not start with Watchdog ticked: the label says why it ended, not what the next check does",
         running(Source::SdrPlay, true), startFailed(false), Phase::Idle, HoldDoes::GivesBack, sdrPlayIdle,
         {EffectKind::EndTime, EffectKind::EndLabel, EffectKind::SdrPlayMessage},
         {EffectKind::NextCheckLabel, EffectKind::ClearLabel}, [](const State &s) { return s.watchdog; }},
        {"Connect SDRPlay during a network run", running(Source::Network), ev(EventKind::ConnectSdrPlay), Phase::Idle,
         HoldDoes::GivesBack, sdrPlayIdle, {EffectKind::StopStream, EffectKind::CloseLink, EffectKind::SelectSdrPlay},
         {}},

        // 2: Watchdog unticked after the receiver is lost.
        {"Watchdog unticked after a loss ends the run at the loss's time", linkLost(), box(false), Phase::Idle,
         HoldDoes::GivesBack, connectOnly, {EffectKind::StopStream, EffectKind::EndLabel}, {EffectKind::EndTime}},
        {"Watchdog unticked during a run changes nothing else", running(Source::Network, true), box(false),
         Phase::Running, HoldDoes::Keeps, runningNet, {}, {EffectKind::StopStream}},

        // 1: a restart that cannot run, then the watchdog's next one when the receiver is back
        // (the same rows whether a window shows the input or not).
        {"watchdog trips while the link is lost", linkLost(), ev(EventKind::WatchdogTrip), Phase::Restarting,
         HoldDoes::Keeps, lostRun, {EffectKind::TrippedLabel, EffectKind::RestartTimer}, {}},
        {"restart's Stop step", restarting(Source::Network, Step::Stop, true, true, Link::Down),
         ev(EventKind::RestartTick), Phase::Restarting, HoldDoes::Keeps, lostRun, {EffectKind::StopStream}, {}},
        {"restart's Run step with no link: the watched run waits, Hold given back",
         restarting(Source::Network, Step::Run, true, false, Link::Down), ev(EventKind::RestartTick), Phase::Waiting,
         HoldDoes::GivesBack, lostRun, {EffectKind::EndTime, EffectKind::EndLabel}, {EffectKind::StartStream}},
        {"the same with Watchdog unticked meanwhile: the run ends",
         withWatchdog(restarting(Source::Network, Step::Run, true, false, Link::Down), false),
         ev(EventKind::RestartTick), Phase::Idle, HoldDoes::GivesBack, connectOnly,
         {EffectKind::EndTime, EffectKind::EndLabel}, {EffectKind::StartStream}},
        {"its Connect step opens the link",
         withEnd(restarting(Source::Network, Step::Connect, false, false, Link::Down), Ending::RestartFailed),
         ev(EventKind::RestartTick), Phase::Restarting, HoldDoes::Nothing, [] {
             Buttons b = {false, true, false, true};
             return b;
         }(),
         {EffectKind::OpenLink}, {}},
        {"a window closing during a run changes nothing", running(Source::Network, true), ev(EventKind::WindowClosed),
         Phase::Running, HoldDoes::Keeps, runningNet, {}, {EffectKind::CloseLink, EffectKind::ForgetReceiver}},
        {"a window closing with no run (none ran) drops the link and the watchdog", withWatchdog(idle(Link::Up), true),
         ev(EventKind::WindowClosed), Phase::Idle, HoldDoes::Nothing, connectOnly,
         {EffectKind::CloseLink, EffectKind::ForgetReceiver}, {}},
        {"a window closing during a restart of nothing ends it with the window",
         restarting(Source::Network, Step::Connect, false, false, Link::Down, false), ev(EventKind::WindowClosed),
         Phase::Idle, HoldDoes::Nothing, connectOnly, {EffectKind::ForgetReceiver, EffectKind::ClearLabel}, {}},
        {"a restart of nothing that finds nothing: no run ended, no step named",
         withWatchdog(restarting(Source::Network, Step::Run, false, false, Link::Down, false), false),
         ev(EventKind::RestartTick), Phase::Idle, HoldDoes::Nothing, connectOnly, {EffectKind::ClearLabel},
         {EffectKind::EndTime}},
        {"the same, watched, after a run that ended by itself: the next check starts the run, not that old end",
         withEnd(restarting(Source::Network, Step::Run, false, false, Link::Down, false), Ending::LinkLost),
         ev(EventKind::RestartTick), Phase::Idle, HoldDoes::Nothing, connectOnly, {EffectKind::NextCheckLabel},
         {EffectKind::EndTime, EffectKind::EndLabel, EffectKind::ClearLabel}},
        {"a restart of nothing refused while a recording decodes, unattended: the label names the holder, "
         "not the next check",
         restarting(Source::Network, Step::Run, false, false, Link::Up, false), ev(EventKind::RestartTick, false),
         Phase::Idle, HoldDoes::Nothing, connected, {EffectKind::Refused},
         {EffectKind::StartStream, EffectKind::NextCheckLabel, EffectKind::ClearLabel},
         [](const State &s) { return s.watchdog; }},

        // A watched run waiting between two failed restarts (window open or closed alike).
        {"a window closing while the run waits changes nothing", waiting(), ev(EventKind::WindowClosed),
         Phase::Waiting, HoldDoes::Nothing, lostRun, {}, {EffectKind::CloseLink, EffectKind::ForgetReceiver}},
        {"Stop ends the waiting run, not the watchdog: its next check starts the run", waiting(),
         ev(EventKind::Stop), Phase::Idle, HoldDoes::Nothing, connectOnly, {EffectKind::NextCheckLabel},
         {EffectKind::EndTime, EffectKind::EndLabel, EffectKind::ClearLabel},
         [](const State &s) { return s.watchdog && s.lastEnd == Ending::None; }},
        {"Watchdog unticked ends it, for the reason and at the time it began to wait", waiting(), box(false),
         Phase::Idle, HoldDoes::Nothing, connectOnly, {EffectKind::EndLabel}, {EffectKind::EndTime}},
        {"the next trip restarts it", waiting(), ev(EventKind::WatchdogTrip), Phase::Restarting, HoldDoes::Nothing,
         lostRun, {EffectKind::TrippedLabel, EffectKind::RestartTimer}, {}},
        {"its Run step with the receiver back runs again",
         withEnd(restarting(Source::Network, Step::Run, false, false, Link::Up), Ending::RestartFailed),
         ev(EventKind::RestartTick), Phase::Running,
         HoldDoes::Takes, runningNet, {EffectKind::StartStream}, {}},
        {"its Run step without the receiver: it waits again",
         withEnd(restarting(Source::Network, Step::Run, false, false, Link::Down), Ending::RestartFailed),
         ev(EventKind::RestartTick),
         Phase::Waiting, HoldDoes::Nothing, lostRun, {EffectKind::EndTime, EffectKind::EndLabel},
         {EffectKind::StartStream}},
        {"its Run step while a recording decodes: refused, and it waits for the next trip",
         withEnd(restarting(Source::Network, Step::Run, false, false, Link::Up), Ending::RestartFailed),
         ev(EventKind::RestartTick, false),
         Phase::Waiting, HoldDoes::Nothing, [] {
             Buttons b = {false, true, true, true};
             return b;
         }(),
         {EffectKind::Refused}, {EffectKind::StartStream}},
        {"Run pressed while it waits, the receiver back: a run of the user's", [] {
             State s = waiting();
             s.link = Link::Up;
             return s;
         }(),
         ev(EventKind::Run), Phase::Running, HoldDoes::Takes, runningNet,
         {EffectKind::ClearLabel, EffectKind::StartStream}, {}},
        {"Quit while the run waits", waiting(), ev(EventKind::Quit), Phase::Idle, HoldDoes::Nothing, connectOnly,
         {EffectKind::StopListening}, {}},
        {"a watched SDRplay run whose restart does not start waits too", resuming(running(Source::SdrPlay, true)),
         startFailed(true), Phase::Waiting, HoldDoes::GivesBack, [] {
             Buttons b = {true, false, true, true};
             return b;
         }(),
         {EffectKind::EndTime, EffectKind::EndLabel}, {EffectKind::SdrPlayMessage}},

        // 3: Restart, then Connect SDRPlay before the sequence ends.
        {"Restart during a network run keeps the Hold", running(Source::Network), ev(EventKind::Restart),
         Phase::Restarting, HoldDoes::Keeps, runningNet, {EffectKind::RestartTimer}, {}},
        {"Connect SDRPlay mid-restart ends the network run",
         restarting(Source::Network, Step::Connect, true, false, Link::Down), ev(EventKind::ConnectSdrPlay),
         Phase::Idle, HoldDoes::GivesBack, sdrPlayIdle, {EffectKind::SelectSdrPlay, EffectKind::NextCheckLabel}, {}},
        {"and Run then holds for SDRplay", [] {
             State s = idle();
             s.sdrPlayChosen = true;
             return s;
         }(),
         ev(EventKind::Run), Phase::Running, HoldDoes::Takes, runningPlay, {EffectKind::StartStream}, {}},

        // 4: Run pressed between the Stop and Disconnect steps of an SDRplay restart.
        {"Run mid-restart takes the run over, Hold kept",
         restarting(Source::SdrPlay, Step::Disconnect, true, false, Link::Down), ev(EventKind::Run), Phase::Running,
         HoldDoes::Keeps, runningPlay, {EffectKind::StartStream}, {}},
        {"the sequence's tick after that does nothing", running(Source::SdrPlay), ev(EventKind::RestartTick),
         Phase::Running, HoldDoes::Keeps, runningPlay, {}, {EffectKind::StopStream, EffectKind::CloseLink}},
        {"Stop mid-restart ends it", restarting(Source::Network, Step::SelectFirstRate, true, false, Link::Connecting),
         ev(EventKind::Stop), Phase::Idle, HoldDoes::GivesBack, connecting, {}, {EffectKind::OpenLink}},

        // A Stop that lands in the restart of a run that waited ends that run and its story.
        {"Stop during the restart of a run that waited: why it waited goes with it",
         withEnd(restarting(Source::Network, Step::Disconnect, false, false, Link::Down), Ending::RestartFailed),
         ev(EventKind::Stop), Phase::Idle, HoldDoes::Nothing, connectOnly, {EffectKind::NextCheckLabel},
         {EffectKind::EndLabel}, [](const State &s) { return s.lastEnd == Ending::None && s.watchdog; }},
        {"the same unwatched: the label empties", withWatchdog(withEnd(restarting(Source::Network, Step::Disconnect,
                                                                                  false, false, Link::Down),
                                                                       Ending::RestartFailed),
                                                               false),
         ev(EventKind::Stop), Phase::Idle, HoldDoes::Nothing, connectOnly, {EffectKind::ClearLabel},
         {EffectKind::EndLabel, EffectKind::NextCheckLabel}, [](const State &s) { return s.lastEnd == Ending::None; }},

        // The rest of each phase's events.
        {"Connect after Connect SDRPlay chooses the receiver: no Run until its link is up, SDRplay's rates go",
         [] {
             State s = idle();
             s.sdrPlayChosen = true;
             return s;
         }(),
         ev(EventKind::Connect), Phase::Idle, HoldDoes::Nothing, connecting,
         {EffectKind::OpenLink, EffectKind::ForgetSdrPlay}, {EffectKind::StartStream},
         [](const State &s) { return !s.sdrPlayChosen; }},
        {"the same during an SDRplay run: it ends as the user's, and the receiver is chosen", running(Source::SdrPlay),
         ev(EventKind::Connect), Phase::Idle, HoldDoes::GivesBack, connecting,
         {EffectKind::StopStream, EffectKind::ClearLabel, EffectKind::OpenLink, EffectKind::ForgetSdrPlay},
         {EffectKind::EndLabel}, [](const State &s) { return !s.sdrPlayChosen && s.lastEnd == Ending::None; }},
        {"a link lost with no run: nothing ended, nothing said", idle(Link::Up), ev(EventKind::LinkLost), Phase::Idle,
         HoldDoes::Nothing, connectOnly, {}, {EffectKind::EndTime, EffectKind::EndLabel, EffectKind::StopStream}},
        {"Connect SDRPlay with no run drops the link", idle(Link::Up), ev(EventKind::ConnectSdrPlay), Phase::Idle,
         HoldDoes::Nothing, sdrPlayIdle, {EffectKind::CloseLink, EffectKind::SelectSdrPlay}, {}},
        {"Restart with no run: a restart of what Run would start", idle(Link::Up), ev(EventKind::Restart),
         Phase::Restarting, HoldDoes::Nothing, {false, true, true, true}, {EffectKind::RestartTimer}, {},
         [](const State &s) { return !s.resumes && s.source == Source::Network; }},
        {"Watchdog ticked with no run: the label says its next check starts the run", idle(), box(true), Phase::Idle,
         HoldDoes::Nothing, connectOnly, {EffectKind::NextCheckLabel}, {}, [](const State &s) { return s.watchdog; }},
        {"and unticked: the label has nothing more to say", withWatchdog(idle(), true), box(false), Phase::Idle,
         HoldDoes::Nothing, connectOnly, {EffectKind::ClearLabel}, {EffectKind::NextCheckLabel},
         [](const State &s) { return !s.watchdog; }},
        {"the watchdog trips with no run: a restart of what Run would start", withWatchdog(idle(Link::Up), true),
         ev(EventKind::WatchdogTrip), Phase::Restarting, HoldDoes::Nothing, {false, true, true, true},
         {EffectKind::TrippedLabel, EffectKind::RestartTimer}, {}, [](const State &s) { return !s.resumes; }},
        {"Connect during a watched run ends it; the next check starts it again", running(Source::Network, true),
         ev(EventKind::Connect), Phase::Idle, HoldDoes::GivesBack, connecting,
         {EffectKind::StopStream, EffectKind::OpenLink, EffectKind::NextCheckLabel}, {}},
        {"the watchdog trips during a run: a restart that keeps the Hold", running(Source::Network, true),
         ev(EventKind::WatchdogTrip), Phase::Restarting, HoldDoes::Keeps, runningNet,
         {EffectKind::TrippedLabel, EffectKind::RestartTimer}, {}, [](const State &s) { return s.resumes; }},
        {"a window closing while a lost run waits changes nothing", linkLost(), ev(EventKind::WindowClosed),
         Phase::LinkLost, HoldDoes::Keeps, lostRun, {},
         {EffectKind::StopStream, EffectKind::CloseLink, EffectKind::ForgetReceiver, EffectKind::EndLabel},
         [](const State &s) { return s.watchdog; }},
        {"Disconnect after a loss ends the kept run", linkLost(), ev(EventKind::Disconnect), Phase::Idle,
         HoldDoes::GivesBack, connectOnly, {EffectKind::StopStream, EffectKind::NextCheckLabel}, {}},
        {"Connect SDRPlay after a loss ends the kept run", linkLost(), ev(EventKind::ConnectSdrPlay), Phase::Idle,
         HoldDoes::GivesBack, sdrPlayIdle, {EffectKind::StopStream, EffectKind::SelectSdrPlay, EffectKind::NextCheckLabel},
         {}},
        {"Restart after a loss restarts the kept run", linkLost(), ev(EventKind::Restart), Phase::Restarting,
         HoldDoes::Keeps, lostRun, {EffectKind::RestartTimer}, {}, [](const State &s) { return s.resumes; }},
        {"Connect mid-restart ends the run", restarting(Source::Network, Step::Disconnect, true, false, Link::Up),
         ev(EventKind::Connect), Phase::Idle, HoldDoes::GivesBack, connecting,
         {EffectKind::OpenLink, EffectKind::NextCheckLabel}, {}},
        {"Disconnect mid-restart ends the run", restarting(Source::Network, Step::Run, true, false, Link::Up),
         ev(EventKind::Disconnect), Phase::Idle, HoldDoes::GivesBack, connectOnly,
         {EffectKind::CloseLink, EffectKind::NextCheckLabel}, {}},
        {"Restart mid-restart begins it again", restarting(Source::Network, Step::Connect, true, false, Link::Down),
         ev(EventKind::Restart), Phase::Restarting, HoldDoes::Keeps, lostRun, {EffectKind::RestartTimer}, {},
         [](const State &s) { return s.step == Step::Stop && s.resumes; }},
        {"the watchdog trips mid-restart: it begins again", restarting(Source::Network, Step::Connect, true, false,
                                                                       Link::Down),
         ev(EventKind::WatchdogTrip), Phase::Restarting, HoldDoes::Keeps, lostRun,
         {EffectKind::TrippedLabel, EffectKind::RestartTimer}, {}, [](const State &s) { return s.step == Step::Stop; }},
        {"Watchdog unticked mid-restart: the sequence goes on", restarting(Source::Network, Step::Connect, true,
                                                                           false, Link::Down),
         box(false), Phase::Restarting, HoldDoes::Keeps, lostRun, {}, {EffectKind::StopStream, EffectKind::EndLabel},
         [](const State &s) { return !s.watchdog && s.step == Step::Connect; }},
        {"the link lost mid-restart: the sequence goes on and connects again",
         restarting(Source::Network, Step::Disconnect, true, false, Link::Up), ev(EventKind::LinkLost),
         Phase::Restarting, HoldDoes::Keeps, lostRun, {}, {EffectKind::EndTime, EffectKind::EndLabel},
         [](const State &s) { return s.step == Step::Disconnect; }},
        {"the receiver answers mid-restart", restarting(Source::Network, Step::SelectFirstRate, true, false,
                                                        Link::Connecting),
         ev(EventKind::LinkUp), Phase::Restarting, HoldDoes::Keeps, {false, true, true, true}, {},
         {EffectKind::StartStream}},
        {"no listening mid-restart: its Run step will find nothing",
         restarting(Source::Network, Step::SelectFirstRate, true, false, Link::Connecting), ev(EventKind::LinkFailed),
         Phase::Restarting, HoldDoes::Keeps, lostRun, {}, {EffectKind::EndLabel}},
        {"Connect while the run waits ends it", waiting(), ev(EventKind::Connect), Phase::Idle, HoldDoes::Nothing,
         connecting, {EffectKind::OpenLink, EffectKind::NextCheckLabel}, {EffectKind::EndLabel}},
        {"Disconnect while the run waits ends it", [] {
             State s = waiting();
             s.link = Link::Up;
             return s;
         }(),
         ev(EventKind::Disconnect), Phase::Idle, HoldDoes::Nothing, connectOnly,
         {EffectKind::CloseLink, EffectKind::NextCheckLabel}, {EffectKind::EndLabel}},
        {"Connect SDRPlay while the run waits ends it", waiting(), ev(EventKind::ConnectSdrPlay), Phase::Idle,
         HoldDoes::Nothing, sdrPlayIdle, {EffectKind::SelectSdrPlay, EffectKind::NextCheckLabel}, {EffectKind::EndLabel}},
        {"Restart while the run waits restarts it now", waiting(), ev(EventKind::Restart), Phase::Restarting,
         HoldDoes::Nothing, lostRun, {EffectKind::RestartTimer}, {}, [](const State &s) { return s.resumes; }},
        {"the receiver answers while the run waits: it waits for the next trip", [] {
             State s = waiting();
             s.link = Link::Connecting;
             return s;
         }(),
         ev(EventKind::LinkUp), Phase::Waiting, HoldDoes::Nothing, {false, true, true, true}, {},
         {EffectKind::StartStream}},
        {"no listening while the run waits", [] {
             State s = waiting();
             s.link = Link::Connecting;
             return s;
         }(),
         ev(EventKind::LinkFailed), Phase::Waiting, HoldDoes::Nothing, lostRun, {}, {EffectKind::EndLabel}},
        {"the link lost while the run waits: it waits on, its time kept", [] {
             State s = waiting();
             s.link = Link::Up;
             return s;
         }(),
         ev(EventKind::LinkLost), Phase::Waiting, HoldDoes::Nothing, lostRun, {},
         {EffectKind::EndTime, EffectKind::EndLabel}},

        // Quit, in every phase.
        {"Quit during a network run", running(Source::Network, true), ev(EventKind::Quit), Phase::Idle,
         HoldDoes::GivesBack, connectOnly, {EffectKind::StopStream, EffectKind::CloseLink, EffectKind::StopListening},
         {}},
        {"Quit during an SDRplay run", running(Source::SdrPlay), ev(EventKind::Quit), Phase::Idle, HoldDoes::GivesBack,
         sdrPlayIdle, {EffectKind::StopStream, EffectKind::StopListening}, {}},
        {"Quit while a lost run waits", linkLost(), ev(EventKind::Quit), Phase::Idle, HoldDoes::GivesBack, connectOnly,
         {EffectKind::StopStream}, {}},
        {"Quit mid-restart", restarting(Source::Network, Step::Disconnect, true, false, Link::Up), ev(EventKind::Quit),
         Phase::Idle, HoldDoes::GivesBack, connectOnly, {EffectKind::CloseLink}, {EffectKind::OpenLink}},
        {"Quit idle", idle(Link::Up), ev(EventKind::Quit), Phase::Idle, HoldDoes::Nothing, connectOnly,
         {EffectKind::CloseLink, EffectKind::StopListening}, {}},
        {"nothing starts after Quit", [] {
             State s = idle();
             s.quit = true;
             s.watchdog = true;
             return s;
         }(),
         ev(EventKind::WatchdogTrip), Phase::Idle, HoldDoes::Nothing, connectOnly, {}, {EffectKind::RestartTimer}},
    };
    return rows;
}

TEST(SdrRun, EachEventInEachStateTable)
{
    for (const Row &row : tableRows()) {
        SCOPED_TRACE(row.name);
        ASSERT_TRUE(invariantsHold(row.before)) << "the row's own state";
        const Transition t = next(row.before, row.event);
        EXPECT_EQ(nameOf(t.state.phase), nameOf(row.phase));
        EXPECT_EQ(nameOf(holdChange(row.before, t.state)), nameOf(row.hold)) << "what the Hold does";
        const Buttons b = buttonsFor(t.state, true);
        EXPECT_EQ(b.connect, row.buttons.connect);
        EXPECT_EQ(b.disconnect, row.buttons.disconnect);
        EXPECT_EQ(b.run, row.buttons.run);
        EXPECT_EQ(b.stop, row.buttons.stop);
        for (EffectKind k : row.mustDo)
            EXPECT_TRUE(has(t.effects, k)) << "must do " << nameOf(k) << "; did " << effectsText(t.effects);
        for (EffectKind k : row.mustNotDo)
            EXPECT_FALSE(has(t.effects, k)) << "must not do " << nameOf(k) << "; did " << effectsText(t.effects);
        if (row.also) {
            EXPECT_TRUE(row.also(t.state)) << "went to " << stateText(t.state);
        }
        EXPECT_TRUE(invariantsHold(t.state));
    }
}

constexpr EventKind kEveryEvent[] = {
    EventKind::Connect,     EventKind::LinkFailed, EventKind::LinkUp,         EventKind::Named,
    EventKind::LinkLost,    EventKind::Disconnect, EventKind::Run,            EventKind::Stop,
    EventKind::ConnectSdrPlay, EventKind::StartFailed, EventKind::Restart,    EventKind::RestartTick,
    EventKind::WatchdogBox, EventKind::WatchdogTrip, EventKind::WindowClosed, EventKind::Quit,
};
constexpr Phase kEveryPhase[] = {Phase::Idle, Phase::Running, Phase::LinkLost, Phase::Restarting, Phase::Waiting};

// The states the input can be in, found by a walk of next() from the start: from each state
// found, every event that can come there (offeredIn) leads to the next one.  Nothing is
// listed by hand, so no state a user can reach is left out of the checks below.
struct Key {
    State s;
    bool operator<(const Key &o) const
    {
        const auto tie = [](const State &x) {
            return std::make_tuple(int(x.phase), int(x.source), int(x.hold), x.streamOn, int(x.step), x.resumes,
                                   int(x.link), x.sdrPlayChosen, x.watchdog, x.quit, int(x.lastEnd), x.endResult);
        };
        return tie(s) < tie(o.s);
    }
};

// The events that can come in `s` as the program meets them: the window's buttons only while
// they are enabled (Run only with a rate row chosen, as its button needs; Restart, Connect
// SDRPlay and the Watchdog box always, the box turning to the other side), the socket's
// events only where their link is (a name only over a connected link), the restart timer's
// tick only while a restart runs, the watchdog's trip only while it is armed, a window
// closing at any time, and nothing once the program has quit.  A failed SDRplay start comes
// only right after its start: the walk adds it there (startFailures).  Whatever an event
// carries that the state does not decide (a rate row chosen, the decoder free) comes both ways.
std::vector<Event> offeredIn(const State &s)
{
    std::vector<Event> out;
    if (s.quit)
        return out;
    const auto add = [&out](EventKind kind, bool needsRate = false) {
        for (const bool free : {true, false})
            for (const bool rate : {true, false}) {
                if (needsRate && !rate)
                    continue;
                Event e = ev(kind, free, rate);
                e.result = 1;
                out.push_back(e);
            }
    };
    const Buttons b = buttonsFor(s, true);
    if (b.connect)
        add(EventKind::Connect);
    if (b.disconnect)
        add(EventKind::Disconnect);
    if (b.run)
        add(EventKind::Run, true);
    if (b.stop)
        add(EventKind::Stop);
    add(EventKind::ConnectSdrPlay);
    add(EventKind::Restart);
    for (const bool free : {true, false}) {
        Event e = box(!s.watchdog);
        e.decoderFree = free;
        out.push_back(e);
    }
    if (s.link == Link::Connecting) {
        add(EventKind::LinkUp);
        add(EventKind::LinkFailed);
    }
    if (s.link != Link::Down)
        add(EventKind::LinkLost);
    if (s.link == Link::Up)
        add(EventKind::Named);
    if (s.phase == Phase::Restarting)
        add(EventKind::RestartTick);
    if (s.watchdog)
        add(EventKind::WatchdogTrip);
    add(EventKind::WindowClosed);
    add(EventKind::Quit);
    return out;
}

struct Walk {
    std::set<Key> states;
    // The states right after an SDRplay start, with how it was started (a restart's is
    // unattended): a StartFailed comes there when the stream does not start.
    std::set<std::pair<Key, bool>> startFailures;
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
                for (const Effect &fx : t.effects)
                    if (fx.kind == EffectKind::StartStream && fx.source == Source::SdrPlay) {
                        out.startFailures.insert({{t.state}, fx.unattended});
                        Event failed = startFailed(fx.unattended);
                        failed.decoderFree = e.decoderFree;
                        failed.rateChosen = e.rateChosen;
                        reach(Key{next(t.state, failed).state});
                    }
            }
        });
        out.states = found.states;
        out.transitions = found.transitions;
        return out;
    }();
    return w;
}

bool reachable(const State &s) { return walk().states.count({s}) > 0; }

// Every event that can come in `s`, as offeredIn and the walk's SDRplay starts have it.
std::vector<Event> eventsIn(const State &s)
{
    std::vector<Event> out = offeredIn(s);
    for (const bool unattended : {false, true})
        if (walk().startFailures.count({{s}, unattended}))
            out.push_back(startFailed(unattended));
    return out;
}

// Every state the walk finds keeps the invariants, and so does every state a row of the
// table starts from; and each row starts from a state that can be reached at all.
TEST(SdrRun, EveryReachableStateKeepsTheInvariants)
{
    for (const Key &k : walk().states)
        EXPECT_TRUE(invariantsHold(k.s)) << stateText(k.s);
    for (const Row &row : tableRows())
        EXPECT_TRUE(reachable(row.before)) << row.name << ": no sequence of events leads to "
                                           << stateText(row.before);
}

// The cells of phase x event that the table has no row for follow one stated rule: the
// event changes nothing and does nothing, in every reachable state of the phase where it can
// come.  The cells that no reachable state meets cannot come.  The figures are the walk's.
TEST(SdrRun, EveryCellWithoutARowChangesNothing)
{
    const auto withRow = testsupport::cellsWithRows<Phase, EventKind>(tableRows());
    std::map<std::pair<Phase, EventKind>, int> met; // reachable (state, event) pairs of each cell
    std::set<std::pair<std::pair<Phase, EventKind>, Key>> told;
    int checked = 0;
    for (const Key &k : walk().states) {
        for (const Event &e : eventsIn(k.s)) {
            const std::pair<Phase, EventKind> cell{k.s.phase, e.kind};
            ++met[cell];
            if (withRow.count(cell))
                continue;
            ++checked;
            const Transition t = next(k.s, e);
            if (t.state == k.s && t.effects.empty())
                continue;
            if (!told.insert({cell, k}).second)
                continue; // one case of each state says enough
            ADD_FAILURE() << nameOf(k.s.phase) << " x " << nameOf(e.kind) << " has no row, yet in " << stateText(k.s)
                          << ", " << eventText(e) << " went to " << stateText(t.state) << ", effects "
                          << effectsText(t.effects);
        }
    }
    int cells = 0, rows = 0, guards = 0, byDefault = 0, cannotCome = 0;
    std::string defaults, impossible, guarded;
    for (const Phase phase : kEveryPhase)
        for (const EventKind kind : kEveryEvent) {
            ++cells;
            const bool row = withRow.count({phase, kind}) > 0;
            const bool comes = met.count({phase, kind}) > 0;
            if (row) {
                ++rows;
                // A row where no event can come guards a handler called by hand (a test's
                // tick, say); it is counted apart.
                if (!comes) {
                    ++guards;
                    guarded += nameOf(phase) + " x " + nameOf(kind) + "; ";
                }
            } else if (comes) {
                ++byDefault;
                defaults += nameOf(phase) + " x " + nameOf(kind) + "; ";
            } else {
                ++cannotCome;
                impossible += nameOf(phase) + " x " + nameOf(kind) + "; ";
            }
        }
    std::cout << walk().states.size() << " reachable states (" << walk().transitions << " transitions walked); "
              << cells << " cells: " << rows << " with rows (" << guards << " of them where no event can come), "
              << byDefault << " by the default (" << checked << " transitions checked), " << cannotCome
              << " cannot come and have no row.\n  by the default: " << defaults << "\n  cannot come: " << impossible
              << "\n  rows where no event can come: " << guarded << "\n";
}

using Cell = std::pair<Phase, EventKind>;

// The cells of phase x event that no event can come to: in no state of the phase does the
// window or the program send it (a grey button, no link for a socket's event, no restart
// timer running, no SDRplay start just made).  Two of them have a row all the same, which
// guards a handler called by hand (a test's tick, say).  Every other cell comes.
const std::set<Cell> kCannotCome = {
    {Phase::Idle, EventKind::Stop},
    {Phase::Idle, EventKind::StartFailed},
    {Phase::Idle, EventKind::RestartTick},
    {Phase::Running, EventKind::LinkFailed},
    {Phase::Running, EventKind::LinkUp},
    {Phase::Running, EventKind::Run},
    {Phase::LinkLost, EventKind::LinkFailed},
    {Phase::LinkLost, EventKind::LinkUp},
    {Phase::LinkLost, EventKind::Named},
    {Phase::LinkLost, EventKind::LinkLost},
    {Phase::LinkLost, EventKind::Run},
    {Phase::LinkLost, EventKind::StartFailed},
    {Phase::LinkLost, EventKind::RestartTick},
    {Phase::Restarting, EventKind::StartFailed},
    {Phase::Waiting, EventKind::StartFailed},
    {Phase::Waiting, EventKind::RestartTick},
};
const std::set<Cell> kGuardRows = {
    {Phase::Running, EventKind::RestartTick},
    {Phase::LinkLost, EventKind::Disconnect},
};

// The walk is held to the cells stated above: it offers every other cell in at least one
// reachable state, and none of those.  A walk that stops offering a kind of event (the
// receiver's name, a window closing, Restart, the watchdog's trip) leaves its cells unmet
// here even where the event changes no state, and the default's check above would then pass
// whatever the event does in the cells it no longer meets.
TEST(SdrRun, TheWalkOffersEveryCellThatCanComeAndNoOther)
{
    testsupport::expectOffersEveryCellThatCanCome(kNames, kEveryPhase, kEveryEvent, walk().states, eventsIn,
                                                  testsupport::cellsWithRows<Phase, EventKind>(tableRows()),
                                                  kCannotCome, kGuardRows);
}

// The states the input can be in, found a second way, written apart from offeredIn and the
// shared walk: from each state found, every kind of event with every value it can carry,
// leaving out only what the window and the program cannot send there (a grey button's press,
// a socket's event where its link is not, a failed SDRplay start other than as the answer to
// that start).  Each state keeps the state and the event that first led to it.
using Origin = testsupport::Origin<State, Event>;
std::map<Key, Origin> statesThatEveryEventReaches()
{
    const auto canCome = [](const State &s, const Event &e) {
        const Buttons b = buttonsFor(s, e.rateChosen);
        switch (e.kind) {
        case EventKind::Connect: return b.connect;
        case EventKind::Disconnect: return b.disconnect;
        case EventKind::Run: return b.run;
        case EventKind::Stop: return b.stop;
        case EventKind::LinkUp:
        case EventKind::LinkFailed: return s.link == Link::Connecting;
        case EventKind::LinkLost: return s.link != Link::Down;
        case EventKind::Named: return s.link == Link::Up; // the name answers a request sent once connected
        case EventKind::StartFailed: return false;        // only as a start's answer, below
        default: return true;
        }
    };
    return testsupport::walkKeepingOrigins<Key, State, Event>(State{}, [&](const State &s, const auto &visit) {
        for (const EventKind kind : kEveryEvent)
            for (int bits = 0; bits < 16; ++bits) {
                Event e;
                e.kind = kind;
                e.decoderFree = bits & 1;
                e.rateChosen = bits & 2;
                e.on = bits & 4;
                e.unattended = bits & 8;
                e.result = 1;
                if (!canCome(s, e))
                    continue;
                const Transition t = next(s, e);
                visit(t.state, s, e);
                for (const Effect &fx : t.effects)
                    if (fx.kind == EffectKind::StartStream && fx.source == Source::SdrPlay) {
                        Event failed = e;
                        failed.kind = EventKind::StartFailed;
                        failed.unattended = fx.unattended;
                        visit(next(t.state, failed).state, t.state, failed);
                    }
            }
    });
}

// How many states the input can be in: both walks find these, state by state.  A change of
// next() that adds or removes states changes this figure, with the reason in its commit.
constexpr std::size_t kReachableStates = 402;

// The walk that the checks above rest on reaches every state that the second walk finds, and
// no other: a walk that tries a value an event carries one way only, or stops expanding
// early, lacks states here, each told with the state and the event that lead to it.
TEST(SdrRun, TheWalkReachesEveryStateThatEveryEventReaches)
{
    testsupport::expectSameStates(walk().states, statesThatEveryEventReaches(), kReachableStates, kNames,
                                  "the window or the program sends");
}

TEST(SdrRun, WhyARunEndedAndWhereTheStopItemGoes)
{
    Transition t = next(running(Source::Network), ev(EventKind::LinkLost));
    EXPECT_EQ(t.state.lastEnd, Ending::LinkLost);
    ASSERT_NE(find(t.effects, EffectKind::StopStream), nullptr);
    EXPECT_FALSE(find(t.effects, EffectKind::StopStream)->sendStopItem);

    t = next(running(Source::Network), ev(EventKind::Stop));
    EXPECT_TRUE(find(t.effects, EffectKind::StopStream)->sendStopItem);
    EXPECT_EQ(t.state.lastEnd, Ending::None) << "the user ended it";

    State ended = withEnd(idle(Link::Up), Ending::RestartFailed);
    t = next(ended, ev(EventKind::Connect));
    EXPECT_EQ(t.state.lastEnd, Ending::RestartFailed) << "a connection is no run";
    t = next(ended, ev(EventKind::Run));
    EXPECT_EQ(t.state.lastEnd, Ending::None);

    t = next(running(Source::SdrPlay), startFailed(false));
    EXPECT_EQ(t.state.lastEnd, Ending::SdrPlayFailed);
    EXPECT_EQ(t.state.endResult, 1);

    // A restart kept the Hold and could not run: its end is the restart's.
    t = next(restarting(Source::Network, Step::Run, true, false, Link::Down), ev(EventKind::RestartTick));
    EXPECT_EQ(t.state.lastEnd, Ending::RestartFailed);
}

// The receiver goes away for longer than a restart sequence; the user opens the window to
// look and closes it again while the run waits; the watchdog's next trip, with the receiver
// back, runs it again.  The end's time and reason are those of the failure, not of a glance.
TEST(SdrRun, AGlanceBetweenTwoFailedRestartsKeepsTheWatchdogHealing)
{
    State s = running(Source::Network, true);
    s = next(s, ev(EventKind::LinkLost)).state;
    ASSERT_EQ(s.phase, Phase::LinkLost);
    const auto restartWith = [](State st, bool receiverThere) {
        st = next(st, ev(EventKind::WatchdogTrip)).state;
        for (int k = 0; k < 5; ++k) {
            const Transition t = next(st, ev(EventKind::RestartTick));
            st = t.state;
            if (has(t.effects, EffectKind::OpenLink))
                st = next(st, ev(receiverThere ? EventKind::LinkUp : EventKind::LinkFailed)).state;
        }
        return st;
    };
    s = restartWith(s, false);
    ASSERT_EQ(s.phase, Phase::Waiting);
    EXPECT_EQ(s.hold, Source::None) << "recordings decode while it waits";
    EXPECT_EQ(s.lastEnd, Ending::RestartFailed);

    const Transition closed = next(s, ev(EventKind::WindowClosed));
    EXPECT_EQ(closed.state, s) << "the glance changed the state";
    EXPECT_TRUE(closed.effects.empty());
    s = restartWith(closed.state, false);
    ASSERT_EQ(s.phase, Phase::Waiting) << "a second failure waits again";
    s = restartWith(s, true);
    EXPECT_EQ(s.phase, Phase::Running);
    EXPECT_EQ(s.hold, Source::Network);
    EXPECT_EQ(s.lastEnd, Ending::None);
    EXPECT_TRUE(s.watchdog);
}

// The restart's five steps, with the receiver there all along: what each does and that the
// Hold is kept from Stop to Run.
TEST(SdrRun, TheRestartSequenceStepByStep)
{
    State s = running(Source::Network);
    s = next(s, ev(EventKind::Restart)).state;
    const std::vector<std::pair<Step, EffectKind>> steps = {{Step::Stop, EffectKind::StopStream},
                                                            {Step::Disconnect, EffectKind::CloseLink},
                                                            {Step::Connect, EffectKind::OpenLink},
                                                            {Step::SelectFirstRate, EffectKind::SelectFirstRate},
                                                            {Step::Run, EffectKind::StartStream}};
    for (const auto &[step, effect] : steps) {
        SCOPED_TRACE(nameOf(step));
        ASSERT_EQ(s.step, step);
        const Transition t = next(s, ev(EventKind::RestartTick));
        const Effect *label = find(t.effects, EffectKind::StepLabel);
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->step, step);
        EXPECT_TRUE(has(t.effects, effect));
        EXPECT_EQ(t.state.hold, Source::Network);
        s = t.state;
        if (step == Step::Connect)
            s = next(s, ev(EventKind::LinkUp)).state;
    }
    EXPECT_EQ(s.phase, Phase::Running);
    EXPECT_EQ(s.link, Link::Up);

    // An SDRplay run comes back as SDRplay, without a network link.
    s = next(running(Source::SdrPlay), ev(EventKind::Restart)).state;
    for (int k = 0; k < 5; ++k) {
        const Transition t = next(s, ev(EventKind::RestartTick));
        EXPECT_FALSE(has(t.effects, EffectKind::OpenLink));
        s = t.state;
    }
    EXPECT_EQ(s.phase, Phase::Running);
    EXPECT_EQ(s.source, Source::SdrPlay);
    EXPECT_EQ(s.hold, Source::SdrPlay);
}

// Seeded random sequences of every event: the invariants hold after each step, and the
// Hold changes only as the phase says.
TEST(SdrRun, InvariantsHoldOverRandomSequences)
{
    const EventKind kinds[] = {EventKind::Connect,     EventKind::LinkFailed,   EventKind::LinkUp,
                               EventKind::Named,       EventKind::LinkLost,     EventKind::Disconnect,
                               EventKind::Run,         EventKind::Stop,         EventKind::ConnectSdrPlay,
                               EventKind::StartFailed, EventKind::Restart,      EventKind::RestartTick,
                               EventKind::WatchdogBox, EventKind::WatchdogTrip, EventKind::WindowClosed};
    for (unsigned seed = 1; seed <= 200; ++seed) {
        SCOPED_TRACE(seed);
        std::mt19937 rng(seed);
        State s;
        // What the watchdog label says, as the effects leave it.
        enum class Label { Other, Empty, NextCheck, News } label = Label::Other;
        for (int step = 0; step < 400; ++step) {
            Event e;
            e.kind = kinds[rng() % std::size(kinds)];
            e.decoderFree = rng() % 4 != 0;
            e.rateChosen = rng() % 8 != 0;
            e.on = rng() % 2 == 0;
            e.unattended = rng() % 2 == 0;
            e.result = 1;
            // Socket events come only where a link is.
            if ((e.kind == EventKind::LinkUp || e.kind == EventKind::LinkFailed) && s.link != Link::Connecting)
                continue;
            if ((e.kind == EventKind::Named || e.kind == EventKind::LinkLost) && s.link == Link::Down)
                continue;
            const Transition t = next(s, e);
            ASSERT_TRUE(invariantsHold(t.state)) << "step " << step << ", event " << nameOf(e.kind);
            for (const Effect &fx : t.effects) {
                switch (fx.kind) {
                case EffectKind::ClearLabel: label = Label::Empty; break;
                case EffectKind::NextCheckLabel: label = Label::NextCheck; break;
                case EffectKind::EndLabel: label = Label::News; break;
                case EffectKind::Refused: label = fx.unattended ? Label::News : label; break;
                case EffectKind::StepLabel:
                case EffectKind::TrippedLabel:
                case EffectKind::ForgetReceiver: label = Label::Other; break;
                default: break;
                }
            }
            // The label says that the next check starts the run exactly while the watchdog is
            // armed with no run, unless a run that ended by itself or a refused restart says why.
            const bool watchesForNothing = t.state.phase == Phase::Idle && t.state.watchdog && !t.state.quit;
            ASSERT_EQ(label == Label::NextCheck, watchesForNothing && label != Label::News)
                << "step " << step << ", event " << nameOf(e.kind) << ": label " << int(label) << ", phase "
                << nameOf(t.state.phase) << ", watchdog " << t.state.watchdog;
            if (t.state.phase == Phase::Idle) {
                ASSERT_EQ(t.state.hold, Source::None);
            }
            s = t.state;
        }
        const Transition end = next(s, ev(EventKind::Quit));
        ASSERT_TRUE(invariantsHold(end.state));
        EXPECT_EQ(end.state.hold, Source::None);
        EXPECT_FALSE(end.state.streamOn);
    }
}

} // namespace
