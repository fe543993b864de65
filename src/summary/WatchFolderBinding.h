// WatchFolderBinding: joins the main window to the watched recordings folder.
// It binds "Set I/Q File DIrectory..." and "Monitor I/Q File Directory" to
// the window, shows the watcher's label and check mark in the window's own
// controls and appends the recordings it finds to the window's queue.  The
// logic lives in WatchedFolder.
//
// Owned by MainWindow, created with its controls; the decode-file hooks are
// given by whoever owns the decodes commands.  UI thread.
#pragma once

#include "watchfolder/WatchedFolder.h"

#include <QPointer>
#include <QString>

#include <functional>

class QLabel;
class Prompts;
class RecordingQueue;
class QWidget;
struct PreferencesRecord;

class WatchFolderBinding : public WatchedFolderHost {
public:
    using FileHook = std::function<void(const QString &)>;

    // checkingLabel: the window's "Checking..." label; timestampLabel: its
    // current-time label; queue: the recording queue its finds join.
    WatchFolderBinding(QWidget *window, QLabel *checkingLabel, QLabel *timestampLabel, RecordingQueue &queue,
                       PreferencesRecord &settings, Prompts &prompts);

    // saveDecodes into a file, and setting the auto-save target.
    void setDecodeHooks(FileHook saveDecodes, FileHook setSaveFolderItem);
    // Binds the two menu items to the window.
    void bindMenus();

    // The handler of the window's new-file check timer.
    void checkForNewFiles() { m_watcher.onCheckForNewFileTimer(); }

    WatchedFolder &watcher() { return m_watcher; }

    // WatchedFolderHost
    void setCheckingLabelText(const QString &text) override;
    void setCheckingLabelVisible(bool visible) override;
    bool currentTimestampVisible() const override;
    void appendToQueue(const QString &path) override;
    void saveDecodes(const QString &file) override;
    void setSaveFolderItem(const QString &file) override;
    void setMonitorChecked(bool checked) override;

private:
    QPointer<QWidget> m_window;
    QPointer<QLabel> m_checkingLabel;
    QPointer<QLabel> m_timestampLabel;
    RecordingQueue &m_queue;
    FileHook m_saveDecodes;
    FileHook m_setSaveFolderItem;
    WatchedFolder m_watcher;
};
