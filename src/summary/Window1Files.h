// Window1Files: the main window's side of decode files and audio recordings.
// It hosts the DecodesController (save, load and auto-save of decodes,
// "Clear All Counts", "Delete Timestamps") and the audio-file command and
// feed (AudioRecording, Timer4), handing them the window's properties,
// widgets and the application's settings, and binds their menu items.
//
// Created by Window1 with its controls and destroyed with it; UI thread.
#pragma once

#include "decodes/AudioRecording.h"
#include "decodes/DecodesController.h"
#include "recording/AudioFeed.h"

#include <QFile>

#include <memory>

class ReadAudioDataTimerClass;
class RecordingQueueView;
class Window1;

class Window1Files : public DecodesHost, public AudioFeedHost, public AudioRecordingHost {
public:
    // view: the window's display (title, progress widgets).
    Window1Files(Window1 &window, RecordingQueueView &view);
    ~Window1Files() override;

    DecodesController &decodes() { return *m_decodes; }
    // Timer4: created (and started) here, a child of the window.
    ReadAudioDataTimerClass *timer4() const { return m_timer4; }
    // Binds "Save Decodes...", "Load Decodes...", "Clear All Counts",
    // "Delete Timestamps" and "Open Audio File...".
    void bindMenuHandlers();

    bool _FileOpenAudioFile_Action();
    void OpenAudioFile(const QString &file);

    std::unique_ptr<QFile> AudioReadStream;

    // DecodesHost
    DGPSStationsClass *stationTable() override;
    void clearLastCounts() override;
    void clearUnids() override;
    std::optional<QString> selectedStationIndexText() override;

    // AudioFeedHost
    QIODevice *audioReadStream() override { return AudioReadStream.get(); }
    void releaseAudioReadStream() override { AudioReadStream.reset(); }
    int64_t audioStartTimestamp() const override;
    int64_t secondsIntoFile() const override;
    void setSecondsIntoFile(int64_t seconds) override;
    void audioFeedEnded() override;

    // AudioRecordingHost
    void showAudioFileSettings() override;
    void setAudioReadStream(std::unique_ptr<QFile> stream) override { AudioReadStream = std::move(stream); }
    void setStartTimestamp(int64_t unixSeconds) override;
    void setFileLengthSeconds(int64_t seconds) override;
    void startAudioFeed() override;
    void setTitle(const QString &title) override;
    void showFeedProgress() override;

private:
    Window1 &m_window;
    RecordingQueueView &m_view;
    std::unique_ptr<DecodesController> m_decodes;
    ReadAudioDataTimerClass *m_timer4 = nullptr;
};
