/*
 * Opens an audio recording for decoding. It clears the library's audio demodulators, shows the
 * settings dialog, converts the recording's start time, and sets up two demodulators for each
 * channel that channelPlan finds inside the passband. It then opens the file and hands the stream,
 * start time, position and length in seconds to the host, which starts the feed and shows its
 * progress.
 */
#include "decodes/AudioRecording.h"
#include "model/Epoch.h"

#include "engine/BeaconCore.h"
#include "model/AudioFileSettingsClass.h"
#include "model/PreferencesRecord.h"
#include "model/Prompts.h"

#include <QFile>
#include <QFileInfo>

#include <cmath>

namespace AudioRecording {

std::vector<double> channelPlan(double tunedKHz, double bandwidthKHz, bool halfKHzSteps)
{
    const double step = halfKHzSteps ? 0.5 : 1.0;
    // 42 kHz of grid gives 43 channels at 1-kHz steps, or 85 at 0.5-kHz steps.
    const int channels = int(std::lround((kLastChannelKHz - kFirstChannelKHz) / step)) + 1;
    std::vector<double> plan;
    for (int k = 0; k < channels; ++k) {
        const double h = kFirstChannelKHz + k * step; // exact: multiples of 0.5
        // Both ends are included. For example, tuned 300 with bandwidth 2.5 on the 1-kHz grid
        // gives 300, 301 and 302.
        if (tunedKHz <= h && h <= tunedKHz + bandwidthKHz)
            plan.push_back(h);
    }
    return plan;
}

bool onFileOpenAudioFile(PreferencesRecord &settings, AudioRecordingHost &host, BeaconCore &core, Prompts &prompts)
{
    const QStringList files = prompts.openFiles(QStringLiteral("Open Audio File"), QString(), false);
    if (!files.isEmpty())
        openAudioFile(files.first(), settings, host, core, prompts);
    return true;
}

void openAudioFile(const QString &file, PreferencesRecord &settings, AudioRecordingHost &host, BeaconCore &core,
                   Prompts &prompts)
{
    // Cleared first, so the demodulators of an earlier file do not stay alongside the new ones.
    core.clear_audio_demods();

    // The dialog is modal, so audioFileSettings is read after the user has set it.
    host.showAudioFileSettings();
    const AudioFileSettingsClass &audio = settings.audioFileSettings;

    // The local wall-clock start is taken as UTC, like every time the program shows.
    const double start = std::trunc(audio.startTimesecs - double(kSecondsFrom1904To1970));
    // A start that is not finite, or too large for int64, is stored as 0 instead of being cast.
    host.setStartTimestamp(std::isfinite(start) && std::fabs(start) < 9.0e18 ? static_cast<int64_t>(start) : 0);

    const double tuned = audio.tunedFreq;
    for (double channel : channelPlan(tuned, audio.bandwidth, settings.halfKHzChannels > 0)) {
        core.set_up_audio_demod(100, tuned, channel);
        core.set_up_audio_demod(200, tuned, channel);
    }

    auto stream = std::make_unique<QFile>(file);
    // When the file can't be opened, the demodulators stay set up, but the host's stream,
    // position, title and feed are not touched.
    if (!stream->open(QIODevice::ReadOnly)) {
        prompts.message(QStringLiteral("Can't Open File"));
        return;
    }
    const int64_t size = stream->size();
    host.setAudioReadStream(std::move(stream));
    host.setSecondsIntoFile(0);
    // Whole seconds, with the remainder dropped. For example, 900000 bytes gives 10 seconds.
    host.setFileLengthSeconds(size / kBytesPerSecond);
    host.startAudioFeed();
    host.setTitle(QStringLiteral("Merivane DGPS ") + QFileInfo(file).fileName());
    host.showFeedProgress();
}

} // namespace AudioRecording
