// AudioRecording: the main window's "Open Audio File..." command.  It asks
// for the recording's start time, tuned frequency and bandwidth (the
// audio-file settings dialog), sets up the library's audio demodulators for
// every beacon channel inside the receiver's USB passband (100 and then
// 200 baud each), opens the file and starts the audio feed (the main window's audioFeedTimer).
//
// The window supplies the dialog, its properties and widgets through
// AudioRecordingHost; settings come from the PreferencesRecord given, the
// demodulators are set up through the BeaconCore given and messages go to the
// Prompts given.  Plain functions, UI thread.
#pragma once

#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

class BeaconCore;
class Prompts;
class QFile;
struct PreferencesRecord;

class AudioRecordingHost {
public:
    virtual ~AudioRecordingHost() = default;
    // Shows AudioFileSettingsWindow modally; returns when it has closed.
    virtual void showAudioFileSettings() = 0;
    // Replaces the open audio file the feed reads; an earlier one is closed.
    virtual void setAudioReadStream(std::unique_ptr<QFile> stream) = 0;
    virtual void setStartTimestamp(int64_t unixSeconds) = 0;
    virtual void setSecondsIntoFile(int64_t seconds) = 0;
    virtual void setFileLengthSeconds(int64_t seconds) = 0;
    // audioFeedTimer->running = true: the feed starts on its next tick.
    virtual void startAudioFeed() = 0;
    virtual void setTitle(const QString &title) = 0;
    // Shows the progress bar, the signal-time label and the seconds label, and
    // hides the checking-for-new-files label.
    virtual void showFeedProgress() = 0;
};

namespace AudioRecording {

constexpr int64_t kBytesPerSecond = 88200;
constexpr double kFirstChannelKHz = 283.0;
constexpr double kLastChannelKHz = 325.0;

// Channels (kHz, ascending) of the 1-kHz or 0.5-kHz grid from 283 to 325 kHz
// that lie in [tunedKHz, tunedKHz + bandwidthKHz], both ends included.
std::vector<double> channelPlan(double tunedKHz, double bandwidthKHz, bool halfKHzSteps);

// Handler of "Open Audio File...": an open dialog for any file, then
// openAudioFile with the chosen one.  Returns true.
bool onFileOpenAudioFile(PreferencesRecord &settings, AudioRecordingHost &host, BeaconCore &core, Prompts &prompts);

void openAudioFile(const QString &file, PreferencesRecord &settings, AudioRecordingHost &host, BeaconCore &core,
                   Prompts &prompts);

} // namespace AudioRecording
