// RelayRun: the life of the relay beside SdrDx as one value and one function.
//
// The relay is idle, asks SdrDx for the receiver's centre and rate (Asking),
// or relays (a run: it holds the I/Q decoder and, once a recording lets go of
// it, the signal time).  next() is the only function that changes the state:
// Start, Stop, the IPC connection failing, SdrDx's rate reply, a start step
// that failed, SdrDx's control connection made or gone, the receiver's link
// lost, the signal time freed, and Quit go through it and come out as the
// next state and the effects its owner carries out in order.  The buttons are
// a function of the state (buttonsFor).
//
// The rules that matter:
// - a run holds the decoder from the start step to its end; it holds the
//   signal time from the start step, or from the first moment it is free
//   after it (a recording may still hold it then), to its end;
// - every run ends through the same end: the receiver side and the listening
//   close, the library finishes decoding what the run fed while the run still
//   holds the decoder, the auto-save is asked, then the holds go;
// - Stop ends a start that still waits for SdrDx as well as a run, and a
//   reply that comes after it starts nothing (the IPC connection itself stays
//   open, as SdrDx expects); the IPC connection failing while asking ends
//   the start with its reason shown; during a run it changes nothing, since
//   SdrDx's control connection, not the IPC one, carries the run;
// - SdrDx's control connection is the state's as well: shown connected only
//   while a run has it; a start step (SdrDx's retune) drops it and listens
//   again, so the run waits for SdrDx to connect anew; SdrDx leaving a run
//   ends it; a connection kept after a run ends (Stop leaves it open) relays
//   nothing and, when it goes, shows why;
// - Quit ends whatever runs through the same end and closes everything;
//   after it every event is ignored and both buttons are off.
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
    bool hold = false;           // the run holds the I/Q decoder
    bool signalTime = false;     // the run holds the signal time
    bool sdrDxConnected = false; // SdrDx's control connection is open (the run's, or kept after one)
    bool quit = false;           // the program quits: nothing starts or changes any more
    Ending lastEnd = Ending::None;
    bool operator==(const State &o) const
    {
        return phase == o.phase && hold == o.hold && signalTime == o.signalTime && sdrDxConnected == o.sdrDxConnected
               && quit == o.quit && lastEnd == o.lastEnd;
    }
};

enum class EventKind {
    Start,           // Start pressed
    Stop,            // Stop pressed
    IpcFailed,       // the IPC connection to SdrDx was refused or failed
    RateReply,       // SdrDx reported its sample rate
    StartStepFailed, // the start step could not listen, bind or set the band (why)
    SdrDxConnected,  // SdrDx's control connection was accepted
    SdrDxLost,       // SdrDx's control connection went
    ReceiverLost,    // the receiver's link was refused or lost
    SignalTimeFreed, // the signal time, which the run lacks, is free
    Quit,            // the program quits
};

struct Event {
    EventKind kind = EventKind::Stop;
    bool portsUsable = true;    // Start: the fields' ports can run the relay
    bool decoderFree = true;    // Start, RateReply: the I/Q decoder is free or this run's
    bool signalTimeFree = true; // RateReply: the signal time is free or this run's
    bool rateAccepted = false;  // RateReply: a rate a receiver sends
    Ending why = Ending::None;  // StartStepFailed
};

enum class EffectKind {
    RefusePorts,    // a message: why the ports cannot work
    RefuseDecoder,  // a message naming the decoder's holder
    AskSdrDx,       // (re)connect to SdrDx's IPC port and ask for the centre
    DropSdrDx,      // SdrDx's control connection closes; its line says it is not connected
    StartStep,      // set the band, listen for SdrDx, bind the I/Q port, connect the receiver
    TakeSdrDx,      // the connection just accepted is the run's; its line says so
    TurnAwaySdrDx,  // the connection just accepted closes: no run wants it
    EndRun,         // the receiver side and the listening close; the lines say the relay is idle
    FinishDecoding, // the library decodes what the run fed (the run still holds it), then the auto-save
    ShowEnding,     // the line of why the run ended says so, and when
    ShowError,      // the line of a link that failed outside a run says why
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
