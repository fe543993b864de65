// MainWindow: the main window ("Merivane DGPS"), the program's default window.
// One instance at a time: instance(ctx) creates, opens and shows it when none
// exists (so a reference after it closed makes a new one); it is deleted when
// it closes, which happens only when the program quits (a close from the
// window manager is turned into Quit).  Its opening shows the summary's
// headings and starts the summary's own one-second refresh and the queue's
// one-second tick; the station table it shows is the session's, built at
// start-up (StationTableStartup).  While it is open, its decode commands
// answer the program's auto-save (AppContext::autoSave).
//
// The window is thin: it hosts the station summary list, the progress
// widgets and the timers, shows the shared menu bar and binds its items; the
// recording queue and the I/Q feed are the plain classes RecordingQueue and
// IqFeed that its timers drive.  It opens no other window: the application
// binds the menu items that do, and gives it the opener of a station's
// logging times.  Created by the application object with its context, which
// outlives it.  UI thread.
#pragma once

#include "model/AppContext.h"
#include "recording/AudioFeedTimer.h"
#include "recording/RecordingQueue.h"
#include "summary/StationSummaryView.h"

#include <QMainWindow>
#include <QString>

#include <functional>
#include <memory>

class DecodeCommandsBinding;
class StationTable;
class ExportsBinding;
class QLabel;
class QProgressBar;
class QTimer;
class IqFeedTimer;
class StationRowBinding;
class WatchFolderBinding;

class MainWindow : public QMainWindow, private RecordingQueueView {
    Q_OBJECT
public:
    static MainWindow *instance(const AppContext &ctx);
    // The open instance, or nullptr (creates nothing).
    static MainWindow *existing();

    ~MainWindow() override;

    // Marks the title with why auto-save failed; an empty text removes the
    // mark.  The mark outlives every title change until it is removed.
    void showAutoSaveProblem(const QString &problem);
    // Rebuilds the station summary list now (it also refreshes itself every
    // second, from summaryRefreshTimer).
    void updateStationSummary();
    // The title: a recording's as the queue starts it (RecordingQueueView),
    // an audio file's, or "Merivane DGPS"; the auto-save mark follows it.
    void setTitle(const QString &title) override;

    // Opens the logging times of a station (by its index in the table) and
    // returns the new window; given by the application.
    using StationTimesOpener = std::function<QWidget *(int64_t station)>;
    void setStationTimesOpener(StationTimesOpener opener);

    // Handlers
    void hideRowTooltip();
    void checkForNewFiles();
    bool onFileOpenIqFile() { return m_queue.onFileOpenIqFile(); }
    bool onEditStopProcessingFile() { return m_queue.onEditStopProcessingFile() && stopAudioFeed(); }
    bool onEditStopProcessingAllFiles() { return m_queue.onEditStopProcessingAllFiles() && stopAudioFeed(); }
    // Their menu items are disabled at every refresh by the application object;
    // the handler exists for the command's own sake.
    bool onFileCountDecodesInDirectory();
    void enableMenuItems();

    RecordingQueue &queue() { return m_queue; }
    // Quit, once certain: the recording being decoded, an I/Q recording or an
    // audio file, ends now with its decodes counted, and no queued one starts
    // (RecordingQueue::endForQuit, AudioFeed::endForQuit).
    void endForQuit()
    {
        m_queue.endForQuit();
        audioFeedTimer->endForQuit();
    }
    // Decode files and audio recordings (DecodesController, AudioRecording, audioFeedTimer).
    DecodeCommandsBinding &decodeCommands() const { return *m_decodeCommands; }
    StationTable *stations() const;
    // The watched recordings folder.
    WatchFolderBinding &watchFolder() const { return *m_watchFolder; }

    // Controls
    // Every second: refreshes the station summary (the list's own timer,
    // whatever feed raises the counts).
    QTimer *summaryRefreshTimer = nullptr;
    // Every second: starts the next queued recording and shows the progress (RecordingQueue::tick).
    QTimer *queueTimer = nullptr;
    StationSummaryView *summaryList = nullptr;
    QLabel *secondsIntoFileLabel = nullptr;
    QProgressBar *progressBar = nullptr;
    QLabel *currentTimestampLabel = nullptr;
    IqFeedTimer *iqFeedTimer = nullptr;
    AudioFeedTimer *audioFeedTimer = nullptr; // queue().audioFeedRunning() mirrors its running
    QTimer *rowTooltipTimer = nullptr;        // ends the tooltip of a clicked row
    QTimer *newFileCheckTimer = nullptr;      // looks into the watched folder
    QLabel *checkingForNewFilesLabel = nullptr;
    QLabel *queueWaitLabel = nullptr; // in the status line: why queued recordings wait

    // The decode file that auto-save writes to (empty: none chosen).
    QString autoSaveDecodesFile;

signals:
    // An auto-save was asked for and the decodes tried it (whether anything
    // was written depends on the setting and the chosen file): at the end of
    // every I/Q recording, and every 6 seconds while the SDR Interface is open.
    void autoSaveTried();

protected:
    void onOpen();
    // A close that is not part of quitting asks for Quit instead.
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit MainWindow(const AppContext &ctx);
    void buildLayout();
    void createControls();
    void addMenuHandlers();
    void layoutControls();

    // RecordingQueueView
    void setProgressVisible(bool visible) override;
    void hideCheckingForNewFilesLabel() override;
    void showProgress(const QString &secondsText, int64_t maximum, int64_t value, const QString &timeText) override;
    void showWaiting(const QString &text) override;

    // Decode files and audio recordings.
    bool stopAudioFeed()
    {
        audioFeedTimer->running = false; // the stream stays open until the next audio file
        return true;
    }

    // The title as set, and the auto-save mark shown after it.
    void showTitle();
    QString m_title;
    QString m_autoSaveProblem;

    AppContext m_ctx;
    RecordingQueue m_queue;
    QWidget *m_content = nullptr;
    std::unique_ptr<ExportsBinding> m_exports;
    std::unique_ptr<WatchFolderBinding> m_watchFolder;
    std::unique_ptr<DecodeCommandsBinding> m_decodeCommands;

    // Row gestures of the station summary: tooltip (rowTooltipTimer) and logging times.
public:
    bool summaryCellClick(int64_t row, int64_t column, int64_t x, int64_t y);
    // The new logging-times window, or nullptr when no row is selected.
    QWidget *summaryDoubleClick();

private:
    std::unique_ptr<StationRowBinding> m_stationRows;
};
