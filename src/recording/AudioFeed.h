// AudioFeed: hands an open audio recording (a receiver's USB audio, 16-bit
// mono samples at 44100 per second) to libbeaconcore's audio demodulators one
// second at a time.  On each tick() on which the library's audio tasks can
// take more, the next 88200 bytes of the host's stream go to the library with
// the Unix time of their first sample (start + seconds fed), and the seconds
// counter becomes the whole seconds of the file passed.  The file is passed
// from its first byte: a header, if any, is fed as samples.  A tick that finds the stream at its end closes it
// and resets the host's display; nothing is saved after an audio file.
//
// A stop (running cleared by the host) leaves the stream open: the host
// closes it when it opens the next audio file.  Quit ends the file at once
// (endForQuit) and waits for the library to decode what it was handed, so
// that the program's last save, which follows, keeps every decode of it.
//
// Plain class: the main window's audioFeedTimer (an AudioFeedTimer) drives it
// every 10 ms; tests call tick() directly.  It talks to the library binding
// it is given.  UI thread only.
#pragma once

#include <QByteArray>

#include <cstdint>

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
    // The feed is over: title back to "Merivane DGPS", progress widgets hidden.
    virtual void audioFeedEnded() = 0;
};

class AudioFeed {
public:
    static constexpr int64_t kSecondBytes = 88200; // 44100 samples of 2 bytes

    AudioFeed(AudioFeedHost &host, BeaconCore &core);
    virtual ~AudioFeed() = default;
    AudioFeed(const AudioFeed &) = delete;
    AudioFeed &operator=(const AudioFeed &) = delete;

    bool running = false; // an audio file is being fed

    // One tick of the feed (see the class comment).  A library error
    // (FunctionNotFoundException) leaves the tick where it happens.
    void tick();

    // Quit: the file being fed ends now, as at its end (closed, released, the
    // host told), and once audio has been handed to the library since the
    // last such wait, returns only when the library has decoded all of it
    // (finish_audio_demod_tasks).  Saves nothing: Quit saves once, after
    // every input has ended.
    void endForQuit();

    // The block last handed to the library: exactly the bytes read.
    const QByteArray &lastBlock() const { return m_lastBlock; }

private:
    void endFile(QIODevice &stream);

    AudioFeedHost &m_host;
    BeaconCore &m_core;
    QByteArray m_lastBlock;
    bool m_handedOver = false; // audio went to the library that it may not have decoded yet
};
