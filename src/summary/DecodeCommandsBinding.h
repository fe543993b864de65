// DecodeCommandsBinding: binds the decode-file and audio-file commands of the
// main window.  It hosts the DecodesController (save, load and auto-save of
// decodes, "Clear All Counts", "Delete Timestamps") and the audio-file
// command and feed (AudioRecording, the audio feed timer), handing them the
// window's properties, widgets, the settings and the session, and binds
// their menu items to the window.
//
// Created by MainWindow with its controls and destroyed with it; UI thread.
#pragma once

#include "decodes/AudioRecording.h"
#include "decodes/DecodesController.h"
#include "model/AppContext.h"
#include "recording/AudioFeed.h"

#include <QFile>

#include <memory>

class AudioFeedTimer;
class RecordingQueueView;
class MainWindow;

class DecodeCommandsBinding : public DecodesHost, public AudioFeedHost, public AudioRecordingHost {
public:
    // view: the window's display (title, progress widgets).
    DecodeCommandsBinding(MainWindow &window, RecordingQueueView &view, const AppContext &ctx);
    ~DecodeCommandsBinding() override;

    DecodesController &decodes() { return *m_decodes; }
    // The audio feed timer: created (and started) here, a child of the window.
    AudioFeedTimer *audioFeedTimer() const { return m_audioFeedTimer; }
    // Binds "Save Decodes...", "Load Decodes...", "Clear All Counts",
    // "Delete Timestamps" and "Open Audio File...".
    void bindMenuHandlers();

    bool onFileOpenAudioFile();
    void openAudioFile(const QString &file);

    // The audio recording being fed, while one is open.
    std::unique_ptr<QFile> audioStream;

    // DecodesHost
    StationTable *stationTable() override;
    void clearLastCounts() override;
    void clearUnids() override;
    std::optional<int64_t> selectedStation() override;
    void showAutoSaveProblem(const QString &problem) override;

    // AudioFeedHost
    QIODevice *audioReadStream() override { return audioStream.get(); }
    void releaseAudioReadStream() override { audioStream.reset(); }
    int64_t audioStartTimestamp() const override;
    int64_t secondsIntoFile() const override;
    void setSecondsIntoFile(int64_t seconds) override;
    void audioFeedEnded() override;

    // AudioRecordingHost
    void showAudioFileSettings() override;
    void setAudioReadStream(std::unique_ptr<QFile> stream) override { audioStream = std::move(stream); }
    void setStartTimestamp(int64_t unixSeconds) override;
    void setFileLengthSeconds(int64_t seconds) override;
    void startAudioFeed() override;
    void setTitle(const QString &title) override;
    void showFeedProgress() override;

private:
    MainWindow &m_window;
    RecordingQueueView &m_view;
    AppContext m_ctx;
    std::unique_ptr<DecodesController> m_decodes;
    AudioFeedTimer *m_audioFeedTimer = nullptr;
    // The opened audio file's start and length, handed to the queue when its
    // feed starts.
    int64_t m_audioStart = 0;
    int64_t m_audioLengthSeconds = 0;
};
