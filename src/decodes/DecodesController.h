// DecodesController: the main window's decode-file commands.  It saves what
// has been logged (every counted station with its logging times, which the
// library keeps) to a decodes file, loads such a file back into the library,
// keeps the auto-save target (saveFolderItem) and does the auto-save, and
// serves "Clear All Counts" and "Delete Timestamps".
//
// Saving replaces the file only when the new one is complete (written beside
// it, then renamed over it); a failed save leaves the old file as it was and
// is reported: a message box for a save the user asked for; for an
// auto-save, which never shows a box, a log line and a mark the host shows
// (the main window's title) until a save succeeds.
//
// Entries of a loaded file that match no station of the table are kept and
// written back, after the table's own entries, whenever that file is saved
// again, so auto-save never erases them.  An entry goes to the station whose
// bit rate equals its own, else to the one whose rate cut to an integer does
// (a station listed with a fractional rate); several entries of one station
// are merged into one list in time order.  A file that does not load whole
// never becomes the auto-save target.
//
// Owned by the main window, which supplies the station table and the shared
// state through DecodesHost; settings are read from the PreferencesRecord
// given, the counts come from the BeaconCore given and messages and dialogs
// go through the Prompts given.  Plain class, UI thread; the library may raise counts meanwhile, so
// a save works from one snapshot of the counts.
#pragma once

#include "decodes/DecodeFile.h"

#include <QHash>
#include <QString>

#include <optional>
#include <vector>

class BeaconCore;
class StationTable;
class Prompts;
struct PreferencesRecord;

// What the controller needs of the window that hosts it.
class DecodesHost {
public:
    virtual ~DecodesHost() = default;
    // The station table, or nullptr before one is loaded.
    virtual StationTable *stationTable() = 0;
    // Sets the summary's last seen count of every station to 0, and forgets
    // the stations it had seen rise for the map: none of them is received now.
    virtual void clearLastCounts() = 0;
    // Empties the list of unidentified stations.
    virtual void clearUnids() = 0;
    // The station (its index in the table) of the selected summary row;
    // nothing when no row is selected.
    virtual std::optional<int64_t> selectedStation() = 0;
    // Auto-save failed (`problem` says where and why), or, with an empty
    // text, a save has succeeded since.  Shown where the user sees it
    // without a box, for as long as it stands.
    virtual void showAutoSaveProblem(const QString & /*problem*/) {}
};

class DecodesController {
public:
    // Name filter of the "decodes" file type for the open dialog.
    static const QString kDecodesFilter;

    // The auto-save target is kept in `saveFolderItem` when given (the main
    // window's property of that name, which the watched folder also sets),
    // else inside the controller.
    DecodesController(DecodesHost &host, PreferencesRecord &settings, BeaconCore &core, Prompts &prompts,
                      QString *saveFolderItem = nullptr);
    DecodesController(const DecodesController &) = delete;
    DecodesController &operator=(const DecodesController &) = delete;

    // The auto-save target: a file path, or empty for none.
    QString saveFolderItem() const { return m_saveFolderItem; }
    // Set by the watched recordings folder when monitoring starts.
    void setSaveFolderItem(const QString &file) { m_saveFolderItem = file; }

    enum class SaveKind { Manual, Auto };
    // Writes the decodes file; nothing for an empty path.  False when the
    // file could not be written (the old one is kept, the failure reported).
    bool saveDecodes(const QString &file, SaveKind kind = SaveKind::Manual);
    // Applies a decodes file (every entry read whole); nothing for an empty
    // or unreadable path.  True when the whole file was read; otherwise
    // `*problem` says what went wrong and how many entries were applied.
    bool loadDecodes(const QString &file, QString *problem = nullptr);
    // The program's one auto-save: saves to the target when auto-save is on
    // and a target is set.  Every feed asks for it through AutoSave (the I/Q
    // feed at the end of each recording, the SDR Interface every 6 s).
    void tryToAutoSave();
    // Why the last auto-save failed, as shown to the user; empty once a save
    // has succeeded (or none has failed).
    QString autoSaveProblem() const { return m_autoSaveProblem; }

    // Menu handlers; each returns true (the command was handled).
    bool onFileSaveDecodes();
    bool onFileLoadDecodes();
    bool onEditClearCounts();
    bool onEditDeleteTimestamps();

    // Entries of `file` kept because no station matched them when it was loaded.
    std::vector<DecodesRecord> unmatchedEntries(const QString &file) const;

private:
    // A station's logging times as gathered from the entries of one file.
    struct StationTimes {
        int64_t station;
        std::vector<uint32_t> times;
        bool sorted; // in time order (so once a second entry was merged in)
    };
    static QString key(const QString &file);
    // The station of the table an entry belongs to, or -1.
    int64_t stationOf(const DecodesRecord &entry);
    static void mergeTimes(StationTimes &into, std::vector<uint32_t> &&more);
    // Where a decodes dialog opens: the folder of decodesDirectory
    // (which names the last loaded file), or empty.
    QString dialogFolder() const;

    DecodesHost &m_host;
    PreferencesRecord &m_settings;
    BeaconCore &m_core;
    Prompts &m_prompts;
    QString m_ownTarget;
    QString &m_saveFolderItem;
    QHash<QString, std::vector<DecodesRecord>> m_unmatched; // by absolute path of the loaded file
    QString m_autoSaveProblem;
    void setAutoSaveProblem(const QString &problem);
};
