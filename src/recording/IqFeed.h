// IqFeed: hands the open I/Q recording to libbeaconcore one second of signal
// at a time.  Each tick() on which the library reports it can take more, the
// next second of frames is read straight into one 24,000,000-byte block
// (allocated at the first tick and reused for every second of every
// recording) and fed with the Unix time of its first frame; a second larger
// than the block is cut to the block and the rest of it skipped.  At the end
// of the file, or on a stop request, it closes the recording, releases it,
// resets the host's display, stops the library's demodulation and asks for
// the auto-save of the decodes (AutoSave, as every feed does).
//
// Its host starts it on a recording (startFeed) and may ask it to stop
// (requestStop), or end it at once when the program quits (endForQuit);
// whether it runs and whether a stop waits are read through isRunning and
// stopPending: the flags themselves change only here.
//
// Plain class: the main window's iqFeedTimer (an IqFeedTimer) drives it every
// 10 ms; tests call tick() directly.  The host owns the recording and the
// seconds counter; the feed talks to the library binding and the auto-save
// it is given (the program's, from AppContext).  UI thread only.
#pragma once

#include <cstdint>
#include <memory>

class AutoSave;
class BeaconCore;
class RecordingFile;

// What the feed needs of the window that hosts it.
class IqFeedHost {
public:
    virtual ~IqFeedHost() = default;
    // The recording being decoded, or nullptr.
    virtual RecordingFile *currentRecording() = 0;
    // Seconds of the current recording already fed.
    virtual int64_t secondsIntoFile() const = 0;
    virtual void setSecondsIntoFile(int64_t seconds) = 0;
    // Forgets (and deletes) the current recording.
    virtual void releaseRecording() = 0;
    // The feed is over: the host gives back the I/Q decoder it holds for the
    // recordings, puts the title back to "Merivane DGPS" and hides the
    // progress widgets.  The feed stops the library's demodulation right after.
    virtual void iqFeedEnded() = 0;
};

class IqFeed {
public:
    static constexpr int64_t kBlockBytes = 24000000;

    IqFeed(IqFeedHost &host, BeaconCore &core, AutoSave &autoSave);
    virtual ~IqFeed();
    IqFeed(const IqFeed &) = delete;
    IqFeed &operator=(const IqFeed &) = delete;

    // Feeds the host's current recording from the next tick on.  A stop asked
    // for while nothing was fed is dropped: it was not meant for this file.
    void startFeed();
    // Ends the recording being fed at the next tick on which the library is
    // ready, after one more second.  Asked while nothing is fed, it waits for
    // the next startFeed, which drops it.
    void requestStop() { m_stopRequested = true; }
    // Quit: the recording being fed ends now, as at its end (closed,
    // released, the host told, the library's demodulation stopped once it has
    // decoded everything it was fed), but without the save: Quit saves once,
    // after every input has ended.  Does nothing while no recording is fed.
    void endForQuit();
    // A recording is being fed.
    bool isRunning() const { return m_running; }
    // A stop was asked for and has not been honoured yet.
    bool stopPending() const { return m_stopRequested; }

    // One tick of the feed (see the class comment).  Library errors
    // (FunctionNotFoundException) leave the tick where they happen.
    void tick();

    // Bytes of one I/Q frame for 16, 24 and 32 bits; 0 for any other width.
    static int frameBytes(int64_t bitsPerSample);

    // The block handed to the library; nullptr before the first tick.
    const unsigned char *block() const { return m_block.get(); }

private:
    void feedOneSecond(RecordingFile &recording);
    void endRecording(RecordingFile &recording);
    // All of the end but the save; `recording` may be null.
    void finish(RecordingFile *recording);

    IqFeedHost &m_host;
    BeaconCore &m_core;
    AutoSave &m_autoSave;
    std::unique_ptr<unsigned char[]> m_block;
    bool m_running = false;
    bool m_stopRequested = false;
};
