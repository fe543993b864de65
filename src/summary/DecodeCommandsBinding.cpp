/*
 * Connects the main window to the decodes commands and the audio-file feed. It acts as the host of
 * DecodesController, AudioRecording and the audio feed timer, answering their calls with the
 * window's queue, summary list and view. Opening a file stores the stream, start and length here.
 * startAudioFeed then hands them to the queue, and audioFeedEnded resets the view and refreshes
 * the summary. Menu items must be bound through bindMenuHandlers after construction.
 */
#include "summary/DecodeCommandsBinding.h"

#include "model/PreferencesRecord.h"
#include "model/Session.h"
#include "recording/AudioFeedTimer.h"
#include "summary/AudioFileSettingsWindow.h"
#include "summary/MainWindow.h"
#include "summary/StationSummaryView.h"
#include "ui/MainMenuBar.h"
#include "ui/MenuCommands.h"

#include <QAbstractItemModel>
#include <QItemSelectionModel>
#include <QTableView>

// The controller gets this object as its host and the window's auto-save file by address, so it
// sees later changes to that file.
DecodeCommandsBinding::DecodeCommandsBinding(MainWindow &window, RecordingQueueView &view, const AppContext &ctx)
    : m_window(window), m_view(view), m_ctx(ctx),
      m_decodes(
          std::make_unique<DecodesController>(*this, ctx.prefs, ctx.core, ctx.prompts, &window.autoSaveDecodesFile))
{
    // The timer is parented to the window, not owned here, and it starts ticking at once; it only
    // feeds while its running flag is set.
    m_audioFeedTimer = new AudioFeedTimer(*this, ctx.core, ctx.autoSave, &window);
    m_audioFeedTimer->start();
}

DecodeCommandsBinding::~DecodeCommandsBinding()
{
    // The timer may outlive this object as a child of the window, so it is stopped here so that it
    // fires no more ticks.
    if (m_audioFeedTimer)
        m_audioFeedTimer->stop();
}

void DecodeCommandsBinding::bindMenuHandlers()
{
    MainMenuBar &bar = MainMenuBar::instance();
    // Each handler returns the controller's own result to the menu bar.
    bar.bindWindowHandler(&m_window, MenuCommand::FileSaveDecodes, [this] { return m_decodes->onFileSaveDecodes(); });
    bar.bindWindowHandler(&m_window, MenuCommand::FileLoadDecodes, [this] { return m_decodes->onFileLoadDecodes(); });
    bar.bindWindowHandler(&m_window, MenuCommand::EditClearCounts, [this] { return m_decodes->onEditClearCounts(); });
    bar.bindWindowHandler(&m_window, MenuCommand::EditDeleteTimestamps,
                          [this] { return m_decodes->onEditDeleteTimestamps(); });
    bar.bindWindowHandler(&m_window, MenuCommand::FileOpenAudioFile, [this] { return onFileOpenAudioFile(); });
}

bool DecodeCommandsBinding::onFileOpenAudioFile()
{
    // The open-file dialog runs its own event loop in which the summary refresh keeps
    // ticking: a recording queued meanwhile must not start, or the audio
    // feed would start beside it once a file is chosen.
    RecordingQueue::StartHold hold = m_window.queue().holdStarts();
    return AudioRecording::onFileOpenAudioFile(m_ctx.prefs, *this, m_ctx.core, m_ctx.prompts);
}

void DecodeCommandsBinding::openAudioFile(const QString &file)
{
    AudioRecording::openAudioFile(file, m_ctx.prefs, *this, m_ctx.core, m_ctx.prompts);
}

StationTable *DecodeCommandsBinding::stationTable() { return m_window.stations(); }

void DecodeCommandsBinding::clearLastCounts()
{
    StationSummary &summary = m_ctx.session.summary();
    // Only the last-run counts are zeroed; the stored stations themselves remain.
    summary.lastCount.fill(0);
    // The map has not drawn these yet: their counts are cleared, so they are no news.
    summary.receivedStations.clear();
}

void DecodeCommandsBinding::clearUnids() { m_ctx.session.unids.clear(); }

std::optional<int64_t> DecodeCommandsBinding::selectedStation()
{
    StationSummaryView *list = m_window.summaryList;
    const QItemSelectionModel *selection = list ? list->selectionModel() : nullptr;
    if (!selection || !selection->hasSelection())
        return std::nullopt;
    const QModelIndexList rows = selection->selectedRows();
    // When no whole row is selected, selectedRows is empty and the row of the first selected cell
    // is used instead; hasSelection above ensures such a cell exists.
    const int row = rows.isEmpty() ? selection->selectedIndexes().value(0).row() : rows.first().row();
    // The station the summary put in that row.
    const int64_t station = list->summary().stationOfRow(row);
    // A negative station means the row has no station, which is reported as no selection.
    if (station < 0)
        return std::nullopt;
    return station;
}

void DecodeCommandsBinding::showAutoSaveProblem(const QString &problem) { m_window.showAutoSaveProblem(problem); }

int64_t DecodeCommandsBinding::audioStartTimestamp() const { return m_window.queue().startTimestamp(); }

int64_t DecodeCommandsBinding::secondsIntoFile() const { return m_window.queue().secondsIntoFile(); }

void DecodeCommandsBinding::setSecondsIntoFile(int64_t seconds) { m_window.queue().setSecondsIntoFile(seconds); }

void DecodeCommandsBinding::audioFeedEnded()
{
    // The queue is told first that the feed stopped, so it can move on, then the title and
    // progress bar are reset.
    m_window.queue().audioFeedStopped();
    m_view.setTitle(QStringLiteral("Merivane DGPS"));
    m_view.setProgressVisible(false);
    // The library has decoded the whole file: the list shows its counts now,
    // not at whatever refresh comes next.
    m_window.updateStationSummary();
}

void DecodeCommandsBinding::showAudioFileSettings()
{
    // No queued recording may start under the open dialog.
    RecordingQueue::StartHold hold = m_window.queue().holdStarts();
    AudioFileSettingsWindow::showModal(m_ctx.prefs.audioFileSettings, &m_window);
}

// Kept until startAudioFeed, which passes them to the queue together with the file name.
void DecodeCommandsBinding::setStartTimestamp(int64_t unixSeconds) { m_audioStart = unixSeconds; }

void DecodeCommandsBinding::setFileLengthSeconds(int64_t seconds) { m_audioLengthSeconds = seconds; }

void DecodeCommandsBinding::startAudioFeed()
{
    // Setting the flag lets the already running timer start feeding from audioStream on its next
    // tick.
    m_audioFeedTimer->running = true;
    // An empty name is sent when no stream is open.
    m_window.queue().audioFeedStarted(audioStream ? audioStream->fileName() : QString(), m_audioStart,
                                      m_audioLengthSeconds);
}

void DecodeCommandsBinding::setTitle(const QString &title) { m_view.setTitle(title); }

void DecodeCommandsBinding::showFeedProgress()
{
    m_window.queue().showProgress();
    m_view.setProgressVisible(true);
    // The checking-for-files label is hidden while progress shows, so the two do not appear
    // together.
    m_view.hideCheckingForNewFilesLabel();
}
