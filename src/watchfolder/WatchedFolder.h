// WatchedFolder: the watched recordings folder.  "Set I/Q File DIrectory..."
// names the folder (App.iqMonitorDirectory); "Monitor I/Q File
// Directory" switches monitoring on (recording the names already there, which
// are never queued, and asking for the decodes file that becomes the
// auto-save target) and off.  Each tick of the main window's one-second
// CheckForNewFIleTimer runs one step: find one new item, watch its size, and
// once it has not grown for the file wait time (App.fileWaitTime)
// append it to the recording queue.  The watcher never opens the files it
// watches; a watched file that disappears before it is queued is forgotten.
//
// Owned by the main window, which shows its label and queue through
// WatchedFolderHost; tests call tick() for each timer period instead of
// waiting.  Settings are read from the PreferencesRecord at every use;
// dialogs and messages go through the Prompts given.  UI thread only.
#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

#include <cstdint>

class Prompts;
struct PreferencesRecord;

// What the watcher needs of the main window.
class WatchedFolderHost {
public:
    virtual ~WatchedFolderHost() = default;
    // The main window's checking-for-new-files label (plain text).
    virtual void setCheckingLabelText(const QString &text) = 0;
    virtual void setCheckingLabelVisible(bool visible) = 0;
    // Whether the signal-time label is shown (a recording is being decoded).
    virtual bool currentTimestampVisible() const = 0;
    // Appends a path at the end of the recording queue.
    virtual void appendToQueue(const QString &path) = 0;
    // saveDecodes into file, at once.
    virtual void saveDecodes(const QString &file) = 0;
    // The auto-save target; empty for none.
    virtual void setSaveFolderItem(const QString &file) = 0;
    // Check mark of "Monitor I/Q File Directory".
    virtual void setMonitorChecked(bool checked) = 0;
};

class WatchedFolder {
public:
    static constexpr int64_t kTimerPeriodMs = 1000; // CheckForNewFIleTimer

    // decodesFilter: name filter of the decodes file type for the save dialog.
    WatchedFolder(WatchedFolderHost &host, PreferencesRecord &settings, Prompts &prompts, QString decodesFilter);

    // Menu handlers; each returns true (the command was handled).
    bool onFileSetIqFileDirectory();
    bool onFileMonitorIqFileDirectory();

    // Forgets the watched file and records the names in the folder.  False,
    // after a message box, when the folder setting is unusable.
    bool buildInitialCheckFilesArray();

    // One timer period.
    void onCheckForNewFileTimer();

    // What monitoring has not queued yet, in the order it would queue it: the
    // watched file, then the folder's items whose names are not known.  At
    // the next start they are there before monitoring begins and are never
    // queued, so the quit names them.  Empty while monitoring is off.
    QStringList waitingFiles() const;

    // State (read by tests and the window).
    bool checkingForNewFiles = false;
    QStringList existingCheckFiles; // known names, in the order found
    QString currentNewFile;         // path of the watched item; empty: none
    uint64_t currentNewFileLength = 0;
    int64_t newFileFinishedCounter = 0;
    int64_t newlyFoundFileNotChangedSeconds = 0;

private:
    enum class Folder { Usable, NotSet, Missing, NotFolder, Malformed, Unreadable };
    Folder checkFolder(const QString &setting) const;
    void forgetWatchedFile();
    void recordKnown(const QString &name);
    void watchWatchedFile();
    void scanForNewFile(const QString &folder);
    void label(const QString &text) { m_host.setCheckingLabelText(text); }

    WatchedFolderHost &m_host;
    PreferencesRecord &m_settings;
    Prompts &m_prompts;
    QString m_decodesFilter;
    QSet<QString> m_known; // the names of existingCheckFiles, for lookup
};
