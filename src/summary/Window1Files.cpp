/*
 * Connects the main window to decode files and audio-file playback. The constructor builds the
 * DecodesController over the window's saveFolderItem and starts the Timer4 audio feed. The host
 * callbacks read and write fields of the window's RecordingQueue (startTimestamp,
 * numSecondsIntoFile, fileLengthSeconds, audioFeedRunning) and pass title and progress changes to
 * the RecordingQueueView. startAudioFeed raises Timer4's okToRun and audioFeedRunning together.
 * audioFeedEnded clears audioFeedRunning and restores the plain title. Both paths that open a
 * dialog hold queued starts while the dialog's event loop runs.
 */
#include "summary/Window1Files.h"

#include "app/AppObject.h"
#include "engine/BeaconCore.h"
#include "model/Prompts.h"
#include "ui/MainMenuBar.h"
#include "recording/AudioFileSettingsWindow.h"
#include "summary/Window1.h"
#include "recording/ReadAudioDataTimerClass.h"

#include <QAbstractItemModel>
#include <QItemSelectionModel>
#include <QTableView>

Window1Files::Window1Files(Window1 &window, RecordingQueueView &view)
    : m_window(window), m_view(view),
      m_decodes(std::make_unique<DecodesController>(*this, App(), BeaconCore::instance(), Prompts::installed(),
                                                    &window.saveFolderItem))
{
    // The timer's Qt parent is the window, so the window owns the object and this class only keeps
    // the pointer.
    m_timer4 = new ReadAudioDataTimerClass(*this, BeaconCore::instance(), &window);
    m_timer4->start();
}

Window1Files::~Window1Files()
{
    // This only stops the feed; the timer object itself is left to its parent window.
    if (m_timer4)
        m_timer4->stop();
}

void Window1Files::bindMenuHandlers()
{
    MainMenuBar &bar = MainMenuBar::instance();
    // Each handler is bound to the window's top-level widget, so these items act only when the
    // main window is in front. The lambdas capture this, and MainMenuBar drops them when the
    // window is destroyed.
    bar.bindWindowHandler(&m_window, QStringLiteral("FileSaveDecodes"),
                          [this] { return m_decodes->_FileSaveDecodes_Action(); });
    bar.bindWindowHandler(&m_window, QStringLiteral("FileLoadDecodes"),
                          [this] { return m_decodes->_FileLoadDecodes_Action(); });
    bar.bindWindowHandler(&m_window, QStringLiteral("EditClearCounts"),
                          [this] { return m_decodes->_EditClearCounts_Action(); });
    bar.bindWindowHandler(&m_window, QStringLiteral("EditDeleteTimestamps"),
                          [this] { return m_decodes->_EditDeleteTimestamps_Action(); });
    bar.bindWindowHandler(&m_window, QStringLiteral("FileOpenAudioFile"), [this] { return _FileOpenAudioFile_Action(); });
}

bool Window1Files::_FileOpenAudioFile_Action()
{
    // The open-file dialog runs its own event loop in which Timer1 keeps
    // ticking: a recording queued meanwhile must not start, or the audio
    // feed would start beside it once a file is chosen.
    RecordingQueue::StartHold hold = m_window.queue().holdStarts();
    // hold lives until this return, so it covers both the dialog and the opening of the chosen
    // file.
    return AudioRecording::_FileOpenAudioFile_Action(App(), *this, BeaconCore::instance(), Prompts::installed());
}

void Window1Files::OpenAudioFile(const QString &file)
{
    AudioRecording::OpenAudioFile(file, App(), *this, BeaconCore::instance(), Prompts::installed());
}

DGPSStationsClass *Window1Files::stationTable() { return m_window.stations(); }

void Window1Files::clearLastCounts() { m_window.lastCount.fill(0); }

void Window1Files::clearUnids() { App().session().unids.clear(); }

std::optional<QString> Window1Files::selectedStationIndexText()
{
    QTableView *list = m_window.ListboxStationSummary;
    const QItemSelectionModel *selection = list ? list->selectionModel() : nullptr;
    // With no list or no selection, the result is nullopt, meaning no station is chosen.
    if (!selection || !selection->hasSelection())
        return std::nullopt;
    const QModelIndexList rows = selection->selectedRows();
    // selectedRows lists only fully selected rows. When it is empty (for example, only cells are
    // selected), the row of the first selected index is used; hasSelection guarantees that one
    // exists. With several rows selected, only the first counts.
    const int row = rows.isEmpty() ? selection->selectedIndexes().value(0).row() : rows.first().row();
    // The text of column 12 in that row is returned unchanged.
    return list->model()->index(row, 12).data().toString();
}

int64_t Window1Files::audioStartTimestamp() const { return m_window.queue().startTimestamp; }

int64_t Window1Files::secondsIntoFile() const { return m_window.queue().numSecondsIntoFile; }

void Window1Files::setSecondsIntoFile(int64_t seconds) { m_window.queue().numSecondsIntoFile = seconds; }

void Window1Files::audioFeedEnded()
{
    // Only the queue's flag is cleared here; Timer4's okToRun is left as it is.
    m_window.queue().audioFeedRunning = false;
    m_view.setTitle(QStringLiteral("Merivane DGPS"));
    m_view.setProgressVisible(false);
}

void Window1Files::showAudioFileSettings()
{
    // No queued recording may start under the open dialog.
    RecordingQueue::StartHold hold = m_window.queue().holdStarts();
    AudioFileSettingsWindow::showModal(App().audioFileSettings, &m_window);
}

void Window1Files::setStartTimestamp(int64_t unixSeconds) { m_window.queue().startTimestamp = unixSeconds; }

void Window1Files::setFileLengthSeconds(int64_t seconds) { m_window.queue().fileLengthSeconds = seconds; }

void Window1Files::startAudioFeed()
{
    // The two flags are set together because the header keeps audioFeedRunning as the mirror of
    // okToRun that the queue reads.
    m_timer4->okToRun = true;
    m_window.queue().audioFeedRunning = true;
}

void Window1Files::setTitle(const QString &title) { m_view.setTitle(title); }

void Window1Files::showFeedProgress()
{
    m_view.setProgressVisible(true);
    m_view.hideCheckingForNewFilesLabel();
}
