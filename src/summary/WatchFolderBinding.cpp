/*
 * Adapts the main window's labels, menu bar and recording queue to the WatchedFolderHost calls of
 * the watcher it owns. The watcher drives everything: it is built with this object as host, and
 * its label, check-mark, queue and decode-file requests land in the methods below. The label,
 * check-mark and decode-file requests do nothing when their label, menu item or hook is absent.
 */
#include "summary/WatchFolderBinding.h"

#include "recording/RecordingQueue.h"
#include "ui/FileTypes.h"
#include "ui/MainMenuBar.h"
#include "ui/MenuCommands.h"

#include <QAction>
#include <QLabel>

#include <utility>

// m_watcher is declared last, so the labels and queue it may call back into are set up before it
// is built.
WatchFolderBinding::WatchFolderBinding(QWidget *window, QLabel *checkingLabel, QLabel *timestampLabel,
                                       RecordingQueue &queue, PreferencesRecord &settings, Prompts &prompts)
    : m_window(window), m_checkingLabel(checkingLabel), m_timestampLabel(timestampLabel), m_queue(queue),
      m_watcher(*this, settings, prompts, FileTypes1::decodes().dialogFilter())
{
    // File names and folder paths are shown as they are, never as markup.
    if (m_checkingLabel)
        m_checkingLabel->setTextFormat(Qt::PlainText);
}

void WatchFolderBinding::setDecodeHooks(FileHook saveDecodes, FileHook setSaveFolderItem)
{
    m_saveDecodes = std::move(saveDecodes);
    m_setSaveFolderItem = std::move(setSaveFolderItem);
}

void WatchFolderBinding::bindMenus()
{
    MainMenuBar &bar = MainMenuBar::instance();
    bar.bindWindowHandler(m_window, MenuCommand::FileSetIQFileDirectory,
                          [this] { return m_watcher.onFileSetIqFileDirectory(); });
    bar.bindWindowHandler(m_window, MenuCommand::FileMonitorIQFileDirectory,
                          [this] { return m_watcher.onFileMonitorIqFileDirectory(); });
}

void WatchFolderBinding::setCheckingLabelText(const QString &text)
{
    if (m_checkingLabel)
        m_checkingLabel->setText(text);
}

void WatchFolderBinding::setCheckingLabelVisible(bool visible)
{
    if (m_checkingLabel)
        m_checkingLabel->setVisible(visible);
}

bool WatchFolderBinding::currentTimestampVisible() const
{
    // Its own flag: the window may be hidden or minimised.
    return m_timestampLabel && !m_timestampLabel->isHidden();
}

void WatchFolderBinding::appendToQueue(const QString &path) { m_queue.enqueue(path); }

// Until setDecodeHooks is called both hooks are empty, and these requests are dropped.
void WatchFolderBinding::saveDecodes(const QString &file)
{
    if (m_saveDecodes)
        m_saveDecodes(file);
}

void WatchFolderBinding::setSaveFolderItem(const QString &file)
{
    if (m_setSaveFolderItem)
        m_setSaveFolderItem(file);
}

void WatchFolderBinding::setMonitorChecked(bool checked)
{
    if (QAction *item = MainMenuBar::instance().item(MenuCommand::FileMonitorIQFileDirectory)) {
        // The item is made checkable each time, so the check mark shows even if the menu did not
        // set it up that way.
        item->setCheckable(true);
        item->setChecked(checked);
    }
}
