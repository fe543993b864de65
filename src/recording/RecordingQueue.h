// RecordingQueue: the queue of I/Q recordings of the main window and the
// processing of each file.  "Open I/Q File..." appends the chosen files (one
// unread; several in order of the start times their headers give); tick(),
// every second, starts the first queued file while no feed runs and shows the
// progress (the summary refreshes itself); loadIqFile opens a recording,
// refuses one the feed cannot decode, prepares the library, puts the
// recording's title on the window and starts the I/Q feed; the two stop
// commands end the current file (and empty the queue).  It is the host of
// the I/Q feed (IqFeed): it owns the recording being decoded and the seconds
// fed.  The queue keeps its state to itself: the watched folder enqueues its
// finds, the audio-file feed reports its start, seconds and stop, and both
// read what they need through accessors.  It holds the session's I/Q decoder (IqDecoderHolder) from the
// preparation of a file to the end of its feed; while a live source holds it,
// queued files wait, the status line says for what, and the first tick after
// the live run ends starts them.  The user's quit asks first whenever it would
// leave recordings undecoded (mayQuit), and once it is certain ends the
// recording being decoded (endForQuit).
//
// Owned by MainWindow, which shows what it asks through RecordingQueueView and
// hands it the program's context (settings, session, library binding,
// prompts); the window's one-second queueTimer calls tick(), tests call it tick by
// tick.  The timer may fire while a message box shown by tick() is open: such
// a nested tick does nothing.  UI thread only.
#pragma once

#include "model/AppContext.h"
#include "model/IqDecoderHolder.h"
#include "model/Session.h"
#include "recording/IqFeed.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>

class RecordingFile;

// What the queue shows through the main window.
class RecordingQueueView {
public:
    virtual ~RecordingQueueView() = default;
    // The window's title: the recording's as it starts, "Merivane DGPS" once it ends.
    virtual void setTitle(const QString &title) = 0;
    // The progress bar, the signal-time label and the seconds label.
    virtual void setProgressVisible(bool visible) = 0;
    virtual void hideCheckingForNewFilesLabel() = 0;
    // The seconds label's text, the progress bar's maximum and value, the signal-time label's text.
    virtual void showProgress(const QString &secondsText, int64_t maximum, int64_t value, const QString &timeText) = 0;
    // The status line: why queued recordings wait (empty: none waits).
    virtual void showWaiting(const QString &text) { (void)text; }
};

class RecordingQueue : public IqFeedHost {
public:
    RecordingQueue(RecordingQueueView &view, const AppContext &context);
    ~RecordingQueue() override;

    // The I/Q feed (the window's iqFeedTimer); must be attached before any tick.
    void attachIqFeed(IqFeed *feed) { m_feed = feed; }
    IqFeed *iqFeed() const { return m_feed; }

    // The queued paths, in processing order.
    const QStringList &queuedFiles() const { return m_queued; }
    qsizetype queuedCount() const { return m_queued.size(); }
    // Appends a path at the end of the queue, unread (the watched folder's
    // finds).
    void enqueue(const QString &path) { m_queued.append(path); }

    // The I/Q recording being decoded; null between files.
    const RecordingFile *recording() const { return m_recording.get(); }
    // Unix seconds of the current file's first sample, and its length.
    int64_t startTimestamp() const { return m_startTimestamp; }
    int64_t fileLengthSeconds() const { return m_fileLengthSeconds; }

    // The audio-file feed (audioFeedTimer) reports its runs here, so that no
    // queued file starts under it, the progress shows its file and Quit
    // names it among the recordings it would leave undecoded.
    void audioFeedStarted(const QString &path, int64_t startTimestamp, int64_t lengthSeconds);
    void audioFeedStopped() { m_audioFeedRunning = false; }
    bool audioFeedRunning() const { return m_audioFeedRunning; }

    // "Open I/Q File...": the dialog, then appendChosen.  Returns true.
    bool onFileOpenIqFile();
    // One file: appended unread.  Several: each opened once to learn its
    // start time, appended in ascending order of it (equal times keep the
    // chosen order).  The files already queued keep their places.
    void appendChosen(const QStringList &files);

    void tick();
    // Shows the current file's seconds and signal time (each tick does; a
    // feed that starts calls it at once, so no earlier file's figures show).
    void showProgress();
    // Starts decoding the recording at path f and titles the window with it;
    // refuses it with a message (the title unchanged) when it has no data, no
    // rate, no whole second or a sample width other than 16, 24 or 32 bits.
    void loadIqFile(const QString &f);
    bool onEditStopProcessingFile();
    bool onEditStopProcessingAllFiles();

    // Whether the I/Q or the audio feed is running.
    bool feedRunning() const;
    // Whether queued files wait because another source holds the I/Q decoder.
    bool waitingForDecoder() const;
    // What the status line says of them ("2 recordings wait: ..."); empty when none waits.
    QString waitingText() const;
    // The recording being decoded (an I/Q recording or an audio file), unless a
    // stop was asked for it; empty when none.
    QString decodingFile() const;
    // The user's quit, which would leave undecoded the recording being decoded
    // (its decode cut short), the queued ones, and `watchedFolderFiles` (those
    // the watched folder has found or will find but not queued yet: at the
    // next start they count as there before and are never queued).  True at
    // once when there is none; otherwise asks, naming them by file name, and
    // is true for Quit; Cancel changes nothing.  The question: "N recordings
    // wait for the I/Q decoder and have not been decoded. Quit anyway?" while
    // a live source holds the decoder and no audio file is being decoded, else
    // "N recordings have not been decoded. Quit anyway?"; its explanation
    // names them a line a kind.
    bool mayQuit(const QStringList &watchedFolderFiles = {});
    // The quit itself, once nothing cancelled it: the queue empties and the
    // I/Q recording being decoded ends now, its decodes finished by the library
    // (IqFeed::endForQuit), so that Quit's one save, which follows, keeps
    // every decode of it.  (The audio file's feed, the main window's, ends
    // beside it: AudioFeed::endForQuit.)
    void endForQuit();
    // At most this many files are named on a line, then "and N more".
    static constexpr qsizetype kNamedFiles = 5;

    // While a hold exists no queued file starts (the audio-file settings
    // dialog holds one while it is open, so that the feed of a queued file
    // cannot begin under it).
    class StartHold {
    public:
        explicit StartHold(RecordingQueue &queue) : m_queue(&queue) { ++m_queue->m_holds; }
        ~StartHold()
        {
            if (m_queue)
                --m_queue->m_holds;
        }
        StartHold(StartHold &&other) noexcept : m_queue(other.m_queue) { other.m_queue = nullptr; }
        StartHold(const StartHold &) = delete;
        StartHold &operator=(const StartHold &) = delete;
        StartHold &operator=(StartHold &&) = delete;

    private:
        RecordingQueue *m_queue;
    };
    StartHold holdStarts() { return StartHold(*this); }
    bool startsHeld() const { return m_holds > 0; }

    // The signal time shown, Unix seconds: start plus the seconds fed.
    int64_t signalTime() const { return m_startTimestamp + m_secondsIntoFile; }
    // "<long date> hh:mm:ss" of a Unix time, by the UTC clock.
    static QString timeText(int64_t unixSeconds);

    // IqFeedHost
    RecordingFile *currentRecording() override { return m_recording.get(); }
    int64_t secondsIntoFile() const override { return m_secondsIntoFile; }
    void setSecondsIntoFile(int64_t seconds) override { m_secondsIntoFile = seconds; }
    void releaseRecording() override;
    void iqFeedEnded() override;

private:
    // The steps of tick(), in its order.
    void startNextFileIfFree();
    void endDecoderHoldIfIqFeedStopped();
    void showWaiting();
    void publishSignalTime();

    void stopCurrent();

    RecordingQueueView &m_view;
    PreferencesRecord &m_prefs;
    Session &m_session;
    BeaconCore &m_core;
    Prompts &m_prompts;
    IqFeed *m_feed = nullptr;
    // The decoder, from a file's preparation to the end of its feed, and the
    // signal time while a feed runs: each given back when its hold goes.
    IqDecoderHolder::Hold m_decoderHold;
    Session::SignalTimeHold m_signalTimeHold;
    int m_holds = 0;
    bool m_inTick = false;

    QStringList m_queued;
    std::unique_ptr<RecordingFile> m_recording;
    int64_t m_secondsIntoFile = 0;
    int64_t m_startTimestamp = 0; // Unix seconds of the first sample
    int64_t m_fileLengthSeconds = 0;
    bool m_audioFeedRunning = false; // mirrors audioFeedTimer's running
    QString m_audioFile;             // the audio file it feeds, or fed last
};
