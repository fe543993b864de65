// SdrRun: the life of the SDR Interface's input as one value and one function.
//
// State is everything that decides what the input does next: whether a run
// exists and in which phase (running, its receiver's link lost while the
// watchdog waits to restart it, restarting, waiting for the watchdog after a
// restart that could not run), the source of the run, the kind
// of Hold it keeps on the I/Q decoder, whether a stream is on, the network
// control link, which source Run starts, whether the watchdog is armed and
// why the last run ended.  next() is the only function that changes it: every
// event (a button, a socket event, a watchdog or restart tick, the Watchdog
// box, an SDRplay start that failed, a window closing, Quit) goes through it
// and comes out as the next state and the effects the owner carries out, in
// order.  Which buttons are enabled is a function of the state (buttonsFor).
//
// The rules that matter:
// - a run holds exactly one Hold, of its own source's kind, from Run to its
//   end; a restart sequence keeps it from its Stop step to its Run step (the
//   same source by construction) and gives it up when it cannot run again;
// - a user's press of Connect, Disconnect, Run, Stop or Connect SDRPlay ends
//   a restart sequence under way: the user has taken over;
// - Connect chooses the network receiver and Connect SDRPlay the SDRplay
//   device: Run starts the one chosen last, a network receiver only once its
//   link is up, so no run starts while a link connects;
// - the network link lost during a run ends it, unless the watchdog is armed:
//   then the run waits (LinkLost, Hold kept) for the watchdog's restart, and
//   unticking the box ends it;
// - a restart of a run that cannot run again ends it, unless the watchdog is
//   armed: then the run waits for the watchdog's next trip (Waiting) without
//   a Hold, so recordings decode meanwhile; Stop, Watchdog unticked and Quit
//   end it, a window opening or closing does not;
// - the watchdog trips and restarts whatever the phase, with a window or
//   without one; a window that closes with no run (a restart of nothing
//   included) drops the link and disarms the watchdog, one that closes while
//   a run exists (running, lost, restarting or waiting) changes nothing;
// - with no run and the watchdog armed, its next trip starts what Run would
//   start, so the label says so from the moment the input comes to that (the
//   user ended a run, a restart of nothing found nothing to run, the box was
//   ticked) until it leaves it; only a run that ended by itself just now (an
//   SDRplay start that failed) and a refused restart keep their own news;
// - a user's press that ends a restart bringing back a run that waited ends
//   that run: why it waited is no longer the input's story;
// - the time of a failure is the end's time: a run that waited and is then
//   ended by the Watchdog box keeps the time it was lost or failed;
// - Quit ends whatever runs through the same end, drops the link and stops
//   listening; after it every event is ignored (the Watchdog box keeps the
//   user's choice for the settings, but nothing watches).
//
// Pure: no sockets, no clocks, no library.  Any thread; the owner
// (SdrController) uses it on the UI thread.
#pragma once

#include <cstdint>
#include <vector>

namespace SdrRun {

enum class Source { None, Network, SdrPlay };
// Idle: no run.  Running: a stream is on (or a restart's user took it over
// between its Stop and Run steps).  LinkLost: a network run's link went while
// the watchdog is armed; the Hold is kept for its restart.  Restarting: the
// restart sequence runs.  Waiting: a run whose restart could not run again,
// kept for the watchdog's next trip, without a Hold.
enum class Phase { Idle, Running, LinkLost, Restarting, Waiting };
// The network receiver's control link.
enum class Link { Down, Connecting, Up };
// The next step of a restart sequence, one per tick of its timer.
enum class Step { Stop, Disconnect, Connect, SelectFirstRate, Run };
// Why the last run ended when the user did not end it (Waiting: why it waits).
enum class Ending { None, LinkLost, RestartFailed, SdrPlayFailed };

struct State {
    Phase phase = Phase::Idle;
    Source source = Source::None; // the run's source; Restarting, Waiting: the one it brings back
    Source hold = Source::None;   // the kind of the run's Hold on the I/Q decoder
    bool streamOn = false;        // a stream was started and not stopped yet
    Step step = Step::Stop;       // Restarting: the step of the next tick
    // Restarting, and the run a restart started: it brings back a run that
    // existed (a watched one), not a first start of what Run would start.
    bool resumes = false;
    Link link = Link::Down;
    bool sdrPlayChosen = false; // Run starts the SDRplay stream, not the receiver's run mode
    bool watchdog = false;      // the Watchdog box is ticked (its timer runs while not quit)
    bool quit = false;          // the program quits: nothing starts or changes any more
    Ending lastEnd = Ending::None;
    std::int64_t endResult = 0; // SdrPlayFailed: the library's result
    bool operator==(const State &o) const;
};

enum class EventKind {
    Connect,        // Connect pressed with a usable port
    LinkFailed,     // the library could not listen for the stream: nothing connects
    LinkUp,         // the control link connected
    Named,          // a network receiver named itself on the link
    LinkLost,       // the control link failed or was dropped by the socket
    Disconnect,     // Disconnect pressed
    Run,            // Run pressed
    Stop,           // Stop pressed
    ConnectSdrPlay, // Connect SDRPlay pressed
    StartFailed,    // the SDRplay stream that Run started did not start
    Restart,        // Restart pressed
    RestartTick,    // the restart sequence's timer
    WatchdogBox,    // the Watchdog box ticked or cleared
    WatchdogTrip,   // a watchdog check found the spectrum unchanged
    WindowClosed,   // the window showing the input closed (a window opening changes nothing)
    Quit,           // the program quits
};

struct Event {
    EventKind kind = EventKind::Stop;
    bool rateChosen = false;  // Run, RestartTick: a rate row is selected
    bool decoderFree = false; // Run, RestartTick: the I/Q decoder is free or this run's
    bool on = false;          // WatchdogBox
    bool unattended = false;  // StartFailed: the start came from a restart
    std::int64_t result = 0;  // StartFailed
};

enum class EffectKind {
    StartStream,     // source: send the run items, set the band, start the stream
    StopStream,      // source: stop item (when sendStopItem), decoding off, decoder finishes
    OpenLink,        // listen for the stream, connect the control link
    CloseLink,       // close the control link (what was written goes first), stop listening
    StopListening,   // the library's UDP input stops
    SelectSdrPlay,   // ask the library for the device, its row, select it
    ForgetReceiver,  // the receiver's name, rates and readouts go
    ForgetSdrPlay,   // Connect after SDRplay was chosen: its name and rates go, the receiver's come
    SelectFirstRate, // row 0 of the rate list
    RestartTimer,    // the restart timer starts from now
    StepLabel,       // the watchdog label shows the step's text
    TrippedLabel,    // "Watchdog tripped", and a line in the debug log
    EndTime,         // a run failed now: the time that its end (or its wait) shows
    EndLabel,        // the watchdog label shows why the run waits or why it ended, and when
    ClearLabel,      // the watchdog label has nothing to say: the user ended what it told of
    NextCheckLabel,  // no run, the watchdog armed: its next check starts the run; unticking ends logging
    Refused,         // Run refused: a message (or, unattended, the label) names the holder
    SdrPlayMessage,  // the SDRplay stream could not be started (a message box)
};

struct Effect {
    EffectKind kind;
    Source source = Source::None;
    bool sendStopItem = false; // StopStream
    bool unattended = false;   // StartStream, Refused
    Step step = Step::Stop;    // StepLabel
    bool operator==(const Effect &o) const;
};

struct Transition {
    State state;
    std::vector<Effect> effects;
};

// The one transition function.
Transition next(const State &state, const Event &event);

struct Buttons {
    bool connect = false;
    bool disconnect = false;
    bool run = false;
    bool stop = false;
    bool operator==(const Buttons &o) const;
};
// The Connect, Disconnect, Run and Stop buttons in `state`, with or without a
// rate row selected.
Buttons buttonsFor(const State &state, bool rateChosen);

// Whether Run can start something: a rate, and SDRplay or a connected receiver.
bool canRun(const State &state, bool rateChosen);
// Whether the run's source is delivering: a stream is on and, for a network
// receiver, its link is up.  Only then are the library's readouts (level,
// spectrum) this run's: a lost run's last ones would be stale.
bool isReceiving(const State &state);
// Whether a run exists (something runs, waits for the watchdog or restarts).
// A restart of nothing counts: it may become one.
inline bool hasRun(const State &state) { return state.phase != Phase::Idle; }

} // namespace SdrRun
