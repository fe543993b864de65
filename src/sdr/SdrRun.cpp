#include "sdr/SdrRun.h"

#include <algorithm>

namespace SdrRun {

bool State::operator==(const State &o) const
{
    return phase == o.phase && source == o.source && hold == o.hold && streamOn == o.streamOn && step == o.step
           && resumes == o.resumes && link == o.link && sdrPlayChosen == o.sdrPlayChosen && watchdog == o.watchdog && quit == o.quit
           && lastEnd == o.lastEnd && endResult == o.endResult;
}

bool Effect::operator==(const Effect &o) const
{
    return kind == o.kind && source == o.source && sendStopItem == o.sendStopItem && unattended == o.unattended
           && step == o.step;
}

bool Buttons::operator==(const Buttons &o) const
{
    return connect == o.connect && disconnect == o.disconnect && run == o.run && stop == o.stop;
}

bool canRun(const State &s, bool rateChosen) { return rateChosen && (s.sdrPlayChosen || s.link == Link::Up); }

bool isReceiving(const State &s) { return s.streamOn && (s.source == Source::SdrPlay || s.link == Link::Up); }

Buttons buttonsFor(const State &s, bool rateChosen)
{
    Buttons b;
    b.connect = s.link == Link::Down;
    b.disconnect = s.link != Link::Down;
    b.run = !s.streamOn && canRun(s, rateChosen); // a stream on is stopped first, by Stop or a restart
    // Whatever exists of a run can be ended: a stream, a run that waits for
    // the watchdog, a restart under way.
    b.stop = s.phase != Phase::Idle;
    return b;
}

namespace {

using Effects = std::vector<Effect>;

Source chosenSource(const State &s) { return s.sdrPlayChosen ? Source::SdrPlay : Source::Network; }

// Stops the stream that is on (the stop item only while the link is up).
void stopStream(State &s, Effects &fx)
{
    if (!s.streamOn)
        return;
    Effect e{EffectKind::StopStream};
    e.source = s.source;
    e.sendStopItem = s.source == Source::Network && s.link == Link::Up;
    fx.push_back(e);
    s.streamOn = false;
}

// The one end of a run, however it ends: its stream stops, its Hold goes,
// and `why` (None: the user ended it) stays with the input.  A run that
// waited for the watchdog failed when it began to wait: that stays its time.
void endRun(State &s, Ending why, Effects &fx)
{
    if (s.phase == Phase::Idle)
        return;
    const bool waited = s.phase == Phase::LinkLost || s.phase == Phase::Waiting;
    stopStream(s, fx);
    s.phase = Phase::Idle;
    s.source = Source::None;
    s.hold = Source::None;
    s.step = Step::Stop;
    s.resumes = false;
    s.lastEnd = why;
    if (why != Ending::None) {
        if (!waited)
            fx.push_back({EffectKind::EndTime});
        fx.push_back({EffectKind::EndLabel});
    } else {
        // The user ended what the label told of: the wait, the restart that brought the run
        // back (its last step's name).
        fx.push_back({EffectKind::ClearLabel});
    }
}

// A watched run whose restart could not run again: it gives its Hold back
// (recordings decode meanwhile) and waits for the watchdog's next trip.
void waitForWatchdog(State &s, Ending why, Effects &fx)
{
    stopStream(s, fx);
    s.phase = Phase::Waiting;
    s.hold = Source::None;
    s.step = Step::Stop;
    s.lastEnd = why;
    fx.push_back({EffectKind::EndTime});
    fx.push_back({EffectKind::EndLabel});
}

void closeLink(State &s, Effects &fx)
{
    if (s.link == Link::Down)
        return;
    fx.push_back({EffectKind::CloseLink});
    s.link = Link::Down;
}

// A run starts for the chosen source; a Hold of another kind goes first.
// A restart's start keeps whether it brings back a run; the user's is new.
void startRun(State &s, bool unattended, Effects &fx)
{
    const Source want = chosenSource(s);
    stopStream(s, fx);
    s.phase = Phase::Running;
    s.source = want;
    s.hold = want;
    s.streamOn = true;
    s.step = Step::Stop; // a run has no restart step; a new restart begins at Stop
    if (!unattended)
        s.resumes = false;
    s.lastEnd = Ending::None;
    s.endResult = 0;
    Effect e{EffectKind::StartStream};
    e.source = want;
    e.unattended = unattended;
    fx.push_back(e);
}

// A restart begins (again) at its Stop step; it brings back what runs or
// waits, or what Run would start when nothing does.  The Hold stays as it is.
void beginRestart(State &s, Effects &fx)
{
    if (s.phase == Phase::Idle) {
        s.source = chosenSource(s);
        s.resumes = false;
    } else if (s.phase != Phase::Restarting) {
        s.resumes = true;
    }
    s.phase = Phase::Restarting;
    s.step = Step::Stop;
    fx.push_back({EffectKind::RestartTimer});
}

// A press by the user ends a restart under way; what exists of its run
// stays for the press to end or take over, and the step's name goes.
void userTakesOver(State &s, Effects &fx)
{
    if (s.phase != Phase::Restarting)
        return;
    if (s.streamOn) {
        s.phase = Phase::Running; // its Stop step has not come yet
    } else if (s.hold != Source::None) {
        s.phase = Phase::Running; // between its Stop and Run: the run, stopped
    } else {
        s.phase = Phase::Idle; // a restart of nothing, or of a run that waited
        s.source = Source::None;
        // The press ends the run that waited, as it would have while it waited: a later
        // restart that finds nothing must not name that run's failure.
        if (s.resumes)
            s.lastEnd = Ending::None;
    }
    s.step = Step::Stop;
    s.resumes = false;
    fx.push_back({EffectKind::ClearLabel});
}

void runPressed(State &s, const Event &e, bool unattended, Effects &fx)
{
    // A Hold of the other source goes before this run takes its own.
    if (s.hold != Source::None && s.hold != chosenSource(s))
        endRun(s, Ending::None, fx);
    if (!e.decoderFree && s.hold == Source::None) {
        Effect r{EffectKind::Refused};
        r.unattended = unattended;
        fx.push_back(r);
        return;
    }
    startRun(s, unattended, fx);
}

void restartTick(State &s, const Event &e, Effects &fx)
{
    if (s.phase != Phase::Restarting)
        return;
    Effect label{EffectKind::StepLabel};
    label.step = s.step;
    fx.push_back(label);
    switch (s.step) {
    case Step::Stop:
        stopStream(s, fx);
        s.step = Step::Disconnect;
        break;
    case Step::Disconnect:
        closeLink(s, fx);
        s.step = Step::Connect;
        break;
    case Step::Connect:
        if (s.source == Source::SdrPlay) {
            s.sdrPlayChosen = true;
            fx.push_back({EffectKind::SelectSdrPlay});
        } else {
            s.sdrPlayChosen = false;
            s.link = Link::Connecting;
            fx.push_back({EffectKind::OpenLink});
        }
        s.step = Step::SelectFirstRate;
        break;
    case Step::SelectFirstRate:
        fx.push_back({EffectKind::SelectFirstRate});
        s.step = Step::Run;
        break;
    case Step::Run:
        if (!canRun(s, e.rateChosen)) {
            if (s.resumes && s.watchdog) {
                waitForWatchdog(s, Ending::RestartFailed, fx);
            } else if (s.resumes) {
                endRun(s, Ending::RestartFailed, fx);
            } else {
                // A restart of nothing found nothing to run: no run ended, and
                // the label names no step that did nothing.
                s.phase = Phase::Idle;
                s.source = Source::None;
                s.step = Step::Stop;
                fx.push_back({s.lastEnd != Ending::None ? EffectKind::EndLabel : EffectKind::ClearLabel});
            }
        } else if (!e.decoderFree && s.hold == Source::None) {
            Effect r{EffectKind::Refused};
            r.unattended = true;
            fx.push_back(r);
            s.step = Step::Stop;
            if (s.resumes && s.watchdog) {
                s.phase = Phase::Waiting; // the next trip tries again, once the decoder is free
            } else {
                s.phase = Phase::Idle;
                s.source = Source::None;
                s.resumes = false;
            }
        } else {
            startRun(s, true, fx);
        }
        break;
    }
}

bool watchesForNothing(const State &s) { return s.phase == Phase::Idle && s.watchdog && !s.quit; }

bool isLabel(const Effect &e)
{
    switch (e.kind) {
    case EffectKind::StepLabel:
    case EffectKind::TrippedLabel:
    case EffectKind::EndLabel:
    case EffectKind::ClearLabel:
    case EffectKind::NextCheckLabel:
    case EffectKind::ForgetReceiver: return true;
    case EffectKind::Refused: return e.unattended; // the user's Run is refused in a message
    default: return false;
    }
}

// The watchdog armed with no run will start the run at its next trip: the label says so
// once the input comes to that, and no longer once it leaves it.  A run that ended by
// itself just now says why, and a refused restart who decodes, as they would unwatched.
void tellWhatTheWatchdogWillDo(const State &before, const State &s, const Event &e, Effects &fx)
{
    if (s.quit)
        return;
    const bool was = watchesForNothing(before);
    const bool is = watchesForNothing(s);
    const bool ownNews = std::any_of(fx.begin(), fx.end(),
                                     [](const Effect &x) { return x.kind == EffectKind::Refused && x.unattended; });
    if (is && !was) {
        if (e.kind == EventKind::StartFailed || ownNews)
            return;
        fx.erase(std::remove_if(fx.begin(), fx.end(),
                                [](const Effect &x) {
                                    return x.kind == EffectKind::ClearLabel || x.kind == EffectKind::EndLabel;
                                }),
                 fx.end());
        fx.push_back({EffectKind::NextCheckLabel});
    } else if (was && !is && std::none_of(fx.begin(), fx.end(), isLabel)) {
        fx.push_back({EffectKind::ClearLabel}); // a run starts, a restart begins, or logging ends
    }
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
    case EventKind::Connect:
        userTakesOver(s, fx);
        // The new link starts with the network input off the decoder: any run ends.
        endRun(s, Ending::None, fx);
        // The user chose the network receiver: Run waits for its link and starts its run
        // mode, and the SDRplay device's name and rates are no longer what Run would use.
        if (s.sdrPlayChosen) {
            s.sdrPlayChosen = false;
            fx.push_back({EffectKind::ForgetSdrPlay});
        }
        s.link = Link::Connecting;
        fx.push_back({EffectKind::OpenLink});
        break;
    case EventKind::LinkFailed:
        s.link = Link::Down;
        break;
    case EventKind::LinkUp:
        if (s.link == Link::Connecting)
            s.link = Link::Up;
        break;
    case EventKind::Named:
        // A network receiver answered on the link that Connect opened, after choosing it
        // over SDRplay: nothing of a run changes (its name and rates are the owner's).
        break;
    case EventKind::LinkLost:
        s.link = Link::Down;
        if (s.phase == Phase::Running && s.source == Source::Network) {
            if (s.watchdog) {
                s.phase = Phase::LinkLost; // the watchdog's restart takes it up
                fx.push_back({EffectKind::EndTime});
                fx.push_back({EffectKind::EndLabel});
            } else {
                endRun(s, Ending::LinkLost, fx);
            }
        }
        break;
    case EventKind::Disconnect:
        userTakesOver(s, fx);
        endRun(s, Ending::None, fx);
        closeLink(s, fx);
        break;
    case EventKind::Run:
        if (!canRun(s, e.rateChosen) || s.phase == Phase::Running)
            break; // Run is disabled then: nothing is sent or retuned
        userTakesOver(s, fx);
        if (s.phase == Phase::LinkLost || s.phase == Phase::Waiting)
            endRun(s, Ending::None, fx);
        runPressed(s, e, false, fx);
        break;
    case EventKind::Stop:
        userTakesOver(s, fx);
        endRun(s, Ending::None, fx);
        break;
    case EventKind::ConnectSdrPlay:
        userTakesOver(s, fx);
        endRun(s, Ending::None, fx); // the device is asked again: whatever runs stops first
        // A network link left open would take the run's items and retune that receiver.
        closeLink(s, fx);
        s.sdrPlayChosen = true;
        fx.push_back({EffectKind::SelectSdrPlay});
        break;
    case EventKind::StartFailed:
        if (s.phase == Phase::Running && s.source == Source::SdrPlay) {
            s.streamOn = false; // nothing streams
            if (e.unattended && s.resumes && s.watchdog) {
                waitForWatchdog(s, Ending::SdrPlayFailed, fx); // a watched run: the next trip tries again
            } else {
                endRun(s, Ending::SdrPlayFailed, fx);
                if (!e.unattended)
                    fx.push_back({EffectKind::SdrPlayMessage});
            }
            s.endResult = e.result;
        }
        break;
    case EventKind::Restart:
        beginRestart(s, fx);
        break;
    case EventKind::RestartTick:
        restartTick(s, e, fx);
        break;
    case EventKind::WatchdogBox:
        s.watchdog = e.on;
        // Nobody will restart a run that waits for the watchdog: it ends now, for the
        // reason it waited, at the time it began to wait.
        if (!e.on && s.phase == Phase::LinkLost)
            endRun(s, Ending::LinkLost, fx);
        else if (!e.on && s.phase == Phase::Waiting)
            endRun(s, s.lastEnd, fx);
        break;
    case EventKind::WatchdogTrip:
        if (!s.watchdog)
            break;
        fx.push_back({EffectKind::TrippedLabel});
        beginRestart(s, fx);
        break;
    case EventKind::WindowClosed:
        // A restart of nothing is no run: it ends with the window that showed it.
        if (s.phase == Phase::Restarting && !s.resumes && s.hold == Source::None && !s.streamOn)
            userTakesOver(s, fx);
        if (s.phase != Phase::Idle)
            break; // a run goes on, watched as before, waiting or not
        closeLink(s, fx);
        s.watchdog = false;
        s.sdrPlayChosen = false;
        fx.push_back({EffectKind::ForgetReceiver});
        break;
    case EventKind::Quit:
        if (s.phase == Phase::Restarting)
            userTakesOver(s, fx);
        endRun(s, Ending::None, fx);
        closeLink(s, fx);
        fx.push_back({EffectKind::StopListening});
        s.quit = true;
        break;
    }
    tellWhatTheWatchdogWillDo(state, s, e, fx);
    return t;
}

} // namespace SdrRun
