// RelayRun: the life of the relay beside SdrDx as one value and one function.
//
// The relay is idle, asks SdrDx for the receiver's centre and rate (Asking),
// or relays (a run: it holds the I/Q decoder and the signal time).  next() is
// the only function that changes the state: Start, Stop, SdrDx's rate reply, a
// start step that failed, the receiver's or SdrDx's link lost, and Quit go
// through it and come out as the next state and the effects its owner carries
// out in order.  The buttons are a function of the state (buttonsFor): Stop
// ends a start that still waits for SdrDx as well as a run, and a reply that
// comes after it starts nothing (the IPC connection itself stays open, as
// SdrDx expects).
//
// Pure: no sockets, no clocks.  Any thread; its owner (SdrDxRelay) uses it on
// the UI thread.
#pragma once

#include <vector>

namespace RelayRun {

enum class Phase { Idle, Asking, Relaying };
// Why the last run ended when the user did not end it.
enum class Ending { None, ReceiverLost, SdrDxLost, ListenFailed, BindFailed, StartFailed };

struct State {
    Phase phase = Phase::Idle;
    bool hold = false; // the run holds the I/Q decoder and the signal time
    Ending lastEnd = Ending::None;
    bool operator==(const State &o) const
    {
        return phase == o.phase && hold == o.hold && lastEnd == o.lastEnd;
    }
};

enum class EventKind {
    Start,           // Start pressed
    Stop,            // Stop pressed
    RateReply,       // SdrDx reported its sample rate
    StartStepFailed, // the start step could not listen, bind or set the band (why)
    ReceiverLost,    // the receiver's link was refused or lost
    SdrDxLost,       // SdrDx's control connection went
    Quit,            // the program quits
};

struct Event {
    EventKind kind = EventKind::Stop;
    bool portsUsable = true;   // Start: the fields' ports can run the relay
    bool decoderFree = true;   // Start, RateReply: the I/Q decoder is free or this run's
    bool rateAccepted = false; // RateReply: a rate a receiver sends
    Ending why = Ending::None; // StartStepFailed
};

enum class EffectKind {
    RefusePorts,    // a message: why the ports cannot work
    RefuseDecoder,  // a message naming the decoder's holder
    AskSdrDx,       // (re)connect to SdrDx's IPC port and ask for the centre
    StartStep,      // set the band, listen for SdrDx, bind the I/Q port, connect the receiver
    EndRun,         // the receiver side and the listening close; the lines say the relay is idle
    ShowEnding,     // the line of why the run ended says so, and when
    CloseAll,       // every socket closes, SdrDx's connection too
};

struct Effect {
    EffectKind kind;
    bool operator==(const Effect &o) const { return kind == o.kind; }
};

struct Transition {
    State state;
    std::vector<Effect> effects;
};

Transition next(const State &state, const Event &event);

struct Buttons {
    bool start = false;
    bool stop = false;
    bool operator==(const Buttons &o) const { return start == o.start && stop == o.stop; }
};
Buttons buttonsFor(const State &state);

} // namespace RelayRun
