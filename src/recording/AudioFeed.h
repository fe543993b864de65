// AudioFeed: hands an open audio recording (a receiver's USB audio, 16-bit
// mono samples at 44100 per second) to libbeaconcore's audio demodulators one
// second at a time.  On each tick() on which the library's audio tasks can
// take more, the next 88200 bytes of the host's stream go to the library with
// the Unix time of their first sample (start + seconds fed), and the seconds
// counter becomes the whole seconds of the file passed.  The file is passed
// from its first byte: a header, if any, is fed as samples.  A tick that finds
// the stream at its end closes it, waits for the library to decode all it was
// handed (finish_audio_demod_tasks: the channels' tails too), tells the host,
// whose display then shows the file's whole counts, and asks for the
// auto-save, as the I/Q feed does at a recording's end: an audio file decoded
// to its end is on disk without waiting for Quit.
//
// A stop (running cleared by the host) leaves the stream open: the host
// closes it when it opens the next audio file.  Quit ends the file at once
// (endForQuit) and waits for the library in the same way, but asks for no
// save: the program's last save follows and keeps every decode of it.
//
// Plain class: the main window's audioFeedTimer (an AudioFeedTimer) drives it
// every 10 ms; tests call tick() directly.  It talks to the library binding
// and the auto-save it is given.  UI thread only.
#pragma once

#include <QByteArray>

#include <cstdint>

class AutoSave;
class BeaconCore;
class QIODevice;

// What the feed needs of the window that hosts it.
class AudioFeedHost {
public:
    virtual ~AudioFeedHost() = default;
    // The open audio file, or nullptr.
    virtual QIODevice *audioReadStream() = 0;
    // Closes and forgets the audio file.
    virtual void releaseAudioReadStream() = 0;
    // Unix seconds of the recording's first sample.
    virtual int64_t audioStartTimestamp() const = 0;
    // Seconds of the current file already fed.
    virtual int64_t secondsIntoFile() const = 0;
    virtual void setSecondsIntoFile(int64_t seconds) = 0;
    // The feed is over and the library has decoded all of the file it was
    // handed: title back to "Merivane DGPS", progress widgets hidden, the
    // counts shown.
    virtual void audioFeedEnded() = 0;
};

class AudioFeed {
public:
    static constexpr int64_t kSecondBytes = 88200; // 44100 samples of 2 bytes

    AudioFeed(AudioFeedHost &host, BeaconCore &core, AutoSave &autoSave);
    virtual ~AudioFeed() = default;
    AudioFeed(const AudioFeed &) = delete;
    AudioFeed &operator=(const AudioFeed &) = delete;

    bool running = false; // an audio file is being fed

    // One tick of the feed (see the class comment).  A library error
    // (FunctionNotFoundException) leaves the tick where it happens.
    void tick();

    // Quit: the file being fed ends now, as at its end (closed, released, the
    // library's work on it finished, the host told), and a file stopped a
    // moment ago is finished too.  Saves nothing: Quit saves once, after every
    // input has ended.
    void endForQuit();

    // The block last handed to the library: exactly the bytes read.
    const QByteArray &lastBlock() const { return m_lastBlock; }

private:
    // Closes and releases `stream` (when there is one), finishes the
    // library's work and tells the host.
    void endFile(QIODevice *stream);
    // Once audio has been handed to the library since the last wait, returns
    // only when the library has decoded all of it (finish_audio_demod_tasks).
    void finishHandedOver();

    AudioFeedHost &m_host;
    BeaconCore &m_core;
    AutoSave &m_autoSave;
    QByteArray m_lastBlock;
    bool m_handedOver = false; // audio went to the library that it may not have decoded yet
};
