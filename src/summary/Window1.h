// Window1: the main window ("Merivane DGPS"), the program's default window.
// One instance at a time: instance() creates, opens and shows it when none
// exists (so a reference after it closed makes a new one); it is deleted when
// it closes, which happens only when the program quits (a close from the
// window manager is turned into Quit).  Its opening hands the decode step plan to the library, builds
// the station table from the user's "dgps_station_list.txt" or the shipped
// listing and hands it to the library, then starts Timer1.
//
// The window is thin: it hosts the station summary list, the progress
// widgets and the timers, shows the shared menu bar and binds its items; the
// recording queue and the I/Q feed are the plain classes RecordingQueue and
// IqFeed that its timers drive.  UI thread.
#pragma once

#include "recording/RecordingQueue.h"
#include "summary/StationSummaryView.h"
#include "recording/ReadAudioDataTimerClass.h"

#include <QMainWindow>
#include <QString>
#include <QStringList>
#include <QVector>

#include <memory>

class DGPSStationsClass;
class ExportAndWatchBinding;
class QLabel;
class QProgressBar;
class QTableView;
class QTimer;
class ReadDataTimerClass;
class StationRowBinding;
class TimestampsWindow;
class Window1Files;

class Window1 : public QMainWindow, private RecordingQueueView {
    Q_OBJECT
public:
    static Window1 *instance();
    // The open instance, or nullptr (creates nothing).
    static Window1 *existing();

    ~Window1() override;

    // Hands the step plan of the settings to the library.  A step below 1
    // (as the 32-bit value passed) becomes 1 in the settings first.
    void SetDecodeSteps();
    // The user's list beside the application: false when there is none.
    bool TryToLoadStationList();
    // The shipped listing of the Resources folder.
    void LoadStationList();
    bool StationInIgnoreList(const QString &city) const;
    void OpenTestFile() {}
    // Saves the decodes to the chosen decode file when auto-save is on.
    void TryToAutoSave() override;
    // Rebuilds the station summary list (every second from Timer1).
    void UpdateStationSummary() override;

    // Handlers
    void Timer1_Action() { m_queue.tick(); }
    void Timer2_Action() {}
    void Timer5_Action();
    void CheckForNewFIleTimer_Action();
    bool _FileOpenIQFile_Action() { return m_queue.FileOpenIQFile(); }
    bool _EditStopProcessingFile_Action() { return m_queue.EditStopProcessingFile() && stopAudioFeed(); }
    bool _EditStopProcesingAllFiles_Action() { return m_queue.EditStopProcessingAllFiles() && stopAudioFeed(); }
    // "UNID WIndow": shows the single UNID Stations window.
    bool _EditUNIDWIndow_Action();
    // "Graphing Window": shows the single time-line graph window.
    bool _EditCreateGraph_Action();
    bool _EditAudioInputDecoding_Action();
    // Their menu items are disabled at every refresh by the application object;
    // the handlers exist for the commands' own sake.
    bool _FileCountDecodesInDirectory_Action();
    bool _FileCorrelateFromDecodes_Action();
    void LoadIQFile(const QString &f) { m_queue.LoadIQFile(f); }
    void Event_EnableMenuItems();

    RecordingQueue &queue() { return m_queue; }
    // Decode files and audio recordings (DecodesController, AudioRecording, Timer4).
    Window1Files &files() const { return *m_files; }
    DGPSStationsClass *stations() const;
    // Summary exports, RNA/REU/RWW report and the watched recordings folder.
    ExportAndWatchBinding &exportAndWatch() const;

    // Controls
    QTimer *Timer1 = nullptr;
    StationSummaryView *ListboxStationSummary = nullptr;
    QLabel *LabelSecondsIntoFile = nullptr;
    QProgressBar *ProgressBar1 = nullptr;
    QLabel *LabelCurrentTimestamp = nullptr;
    QTimer *Timer2 = nullptr;
    ReadDataTimerClass *Timer3 = nullptr;
    ReadAudioDataTimerClass *Timer4 = nullptr; // the audio-file feed; queue().audioFeedRunning mirrors its okToRun
    QTimer *Timer5 = nullptr;
    QTimer *CheckForNewFIleTimer = nullptr;
    QLabel *CheckingForNewFilesLabel = nullptr;

    // Properties shared with the summary, the decode files and the watched folder.
    // The summary's sort, rows, marks and stations for the map live in the
    // StationSummary that the list shows; these names reach into it.
    std::shared_ptr<StationSummary> summary = sessionSummary();
    int64_t &columnSortDirection = summary->columnSortDirection;
    int64_t &columnToSortBy = summary->columnToSortBy;
    QVector<int64_t> &stationDisplayArray = summary->stationDisplayArray;
    QVector<double> &freqsSort = summary->freqsSort;
    QVector<int64_t> &lastCount = summary->lastCount;
    QVector<bool> &paintRed = summary->paintRed;
    QString saveFolderItem;
    QVector<int64_t> &receivedStations = summary->receivedStations;
    bool checkingForNewFiles = false;
    QStringList existingCheckFiles;
    QString currentNewFile;
    uint64_t currentNewFileLength = 0;
    int64_t newFileFinishedCounter = 0;
    int64_t newlyFoundFileNotChangedSeconds = 0;
    double newlyFoundFileTimestamp = 0.0;

    static constexpr int kColumns = 15;
    // Alignment of each summary column, set by the opening.
    QVector<Qt::Alignment> columnAlignment = QVector<Qt::Alignment>(kColumns, Qt::AlignLeft | Qt::AlignVCenter);

signals:
    // TryToAutoSave ran (at the end of every I/Q recording).
    void autoSaveTried();

protected:
    void Event_Open();
    // A close that is not part of quitting asks for Quit instead.
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    Window1();
    static std::shared_ptr<StationSummary> sessionSummary();
    void Layout();
    void CreateControls();
    void AddMenuHandlers();
    void layoutControls();
    void handStationsToLibrary();

    // RecordingQueueView
    void setTitle(const QString &title) override;
    void setProgressVisible(bool visible) override;
    void hideCheckingForNewFilesLabel() override;
    void showProgress(const QString &secondsText, int64_t maximum, int64_t value,
                      const QString &timeText) override;

    RecordingQueue m_queue;
    QWidget *m_content = nullptr;
    std::unique_ptr<ExportAndWatchBinding> m_exportAndWatch;

    // Decode files and audio recordings.
    bool stopAudioFeed()
    {
        Timer4->okToRun = false; // the stream stays open until the next audio file
        return true;
    }
    std::unique_ptr<Window1Files> m_files;

    // Row gestures of the station summary: tooltip (Timer5) and logging times.
public:
    bool ListboxStationSummary_CellClick(int64_t row, int64_t column, int64_t x, int64_t y);
    TimestampsWindow *ListboxStationSummary_DoubleClick();

private:
    std::unique_ptr<StationRowBinding> m_stationRows;
};
