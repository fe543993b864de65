// ExportAndWatchBinding: joins the main window to the summary exports, the
// RNA/REU/RWW report and the watched recordings folder.  It binds the six
// menu items ("Save Tab Delimited...", "Copy Formatted Text", "Export to
// RNA/REU/RWW File...", "RNA/REU/RWW To Clipboard", "Set I/Q File
// DIrectory...", "Monitor I/Q File Directory") to the window, reads the
// summary list's cells through its model, puts texts on the system
// clipboard, and shows the watcher's label, check mark and queue in the
// window's own controls.  The logic lives in SummaryExport, RnaReport and
// WatchedFolder.
//
// Owned by Window1, created with its controls; the decode-file hooks are
// given by whoever owns the decodes commands.  UI thread.
#pragma once

#include "watchfolder/WatchedFolder.h"

#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>

class QAbstractItemView;
class QLabel;
class QWidget;
struct PreferencesRecord;

class ExportAndWatchBinding : public WatchedFolderHost {
public:
    using FileHook = std::function<void(const QString &)>;

    // list: the summary list; checkingLabel: CheckingForNewFilesLabel;
    // timestampLabel: LabelCurrentTimestamp; filesToOpen: the recording queue.
    ExportAndWatchBinding(QWidget *window, QAbstractItemView *list, QLabel *checkingLabel, QLabel *timestampLabel,
                          QStringList &filesToOpen, PreferencesRecord &settings);

    // SaveDecodes into a file, and setting the auto-save target.
    void setDecodeHooks(FileHook saveDecodes, FileHook setSaveFolderItem);
    // Binds the six menu items to the window.
    void bindMenus();

    // The handler of CheckForNewFIleTimer.
    void CheckForNewFIleTimer_Action() { m_watcher.CheckForNewFileTimer_Action(); }

    bool _FileSaveTabDelimited_Action();
    bool _EditCopyFormattedText_Action();
    bool _FileExporttoRNAREURWWFile_Action();
    bool _RNAREURWWClipboardEdit_Action();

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
    QPointer<QAbstractItemView> m_list;
    QPointer<QLabel> m_checkingLabel;
    QPointer<QLabel> m_timestampLabel;
    QStringList &m_filesToOpen;
    FileHook m_saveDecodes;
    FileHook m_setSaveFolderItem;
    WatchedFolder m_watcher;
};
