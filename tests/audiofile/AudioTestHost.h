// A stand-in for the main window as the audio feed and the audio-file
// command see it: its properties as plain members, its widgets as flags.
#pragma once

#include "decodes/AudioRecording.h"
#include "recording/AudioFeed.h"

#include <QFile>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

// Implements both host interfaces over one set of public fields, so a test can preset state, call
// into AudioRecording and read back what the call changed; the feed side reads the same stream and
// second counter that the recording side writes.
class AudioTestHost : public AudioFeedHost, public AudioRecordingHost {
public:
    // AudioFeedHost
    QIODevice *audioReadStream() override { return AudioReadStream.get(); }
    // Resetting the unique_ptr destroys the QFile, so audioReadStream() returns null from then on.
    void releaseAudioReadStream() override { AudioReadStream.reset(); }
    int64_t audioStartTimestamp() const override { return startTimestamp; }
    int64_t secondsIntoFile() const override { return numSecondsIntoFile; }
    void setSecondsIntoFile(int64_t s) override { numSecondsIntoFile = s; }
    // Counts each call in ended, so a test can check how often the feed's end was reported; it
    // also puts back the bare title and hides the progress.
    void audioFeedEnded() override
    {
        title = QStringLiteral("Merivane DGPS");
        progressVisible = false;
        ++ended;
    }

    // AudioRecordingHost
    void showAudioFileSettings() override
    {
        // Counted before the answer runs, so a test sees the dialog was reached even when
        // answerDialog is empty; answerDialog plays the user who fills in the settings.
        ++dialogShown;
        if (answerDialog)
            answerDialog();
    }
    // Moving in the new stream destroys any earlier one; ReplacesAStreamLeftOpenByAStop checks
    // this through a QPointer.
    void setAudioReadStream(std::unique_ptr<QFile> s) override { AudioReadStream = std::move(s); }
    void setStartTimestamp(int64_t t) override { startTimestamp = t; }
    void setFileLengthSeconds(int64_t s) override { fileLengthSeconds = s; }
    void startAudioFeed() override { feedStarted = true; }
    void setTitle(const QString &t) override { title = t; }
    void showFeedProgress() override
    {
        progressVisible = true;
        checkingLabelVisible = false;
    }

    std::unique_ptr<QFile> AudioReadStream;
    int64_t startTimestamp = 0;
    // -1 here and in fileLengthSeconds marks a field the code never set, which a test can tell
    // apart from a set zero.
    int64_t numSecondsIntoFile = -1;
    int64_t fileLengthSeconds = -1;
    // A failed open must leave this text as it is, which FileThatCannotBeOpened checks.
    QString title = QStringLiteral("before");
    bool progressVisible = false;
    bool checkingLabelVisible = true;
    bool feedStarted = false;
    int ended = 0;
    int dialogShown = 0;
    std::function<void()> answerDialog;
};
