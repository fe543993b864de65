// LiveRuns: the program's two live inputs that have runs of their own, the
// SDR Interface's input (SdrController: a network receiver or the SDRplay
// device) and the relay beside SdrDx (SdrDxRelay).  Each is made once, when
// the program starts, and kept until it quits; their windows are views that
// show them while open, so a run, with its keep-alive, watchdog and
// auto-save, goes on whether or not its window is open.
//
// endAll() is what Quit does once every window has agreed to close (and
// before any is destroyed): every run ends through its input's one end (the
// receiver gets its stop item, the SDRplay stream stops and its thread is
// joined, the network input stops feeding the decoder, the relay's sockets
// close), so does the recording being decoded (the main window ends its I/Q
// or audio-file feed), the library finishes what it was fed, and one last
// auto-save keeps the decodes since the last one, whatever ran and whenever
// it ended (written when Auto Save is on and a decode file is chosen).  Each
// live input also asks for the auto-save itself when one of its runs ends;
// the recording cut short by Quit leaves its save to this last one.
//
// Owned by the application object, which makes it at start (after the
// station table) and destroys it last of what it holds but the session; a
// window still showing an input then closes first.  UI thread.
#pragma once

#include "model/AppContext.h"

#include <memory>

class SdrController;
class SdrDxRelay;

class LiveRuns {
public:
    explicit LiveRuns(const AppContext &ctx);
    ~LiveRuns();
    LiveRuns(const LiveRuns &) = delete;
    LiveRuns &operator=(const LiveRuns &) = delete;

    SdrController &sdr() { return *m_sdr; }
    SdrDxRelay &relay() { return *m_relay; }

    // Ends every run (see above); once: a second call does nothing.
    void endAll();

private:
    AppContext m_ctx;
    std::unique_ptr<SdrController> m_sdr;
    std::unique_ptr<SdrDxRelay> m_relay;
    bool m_ended = false;
};
