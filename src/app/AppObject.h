// AppObject: the one application object of the process.
//
// It carries the version data, owns every setting (the PreferencesRecord it
// derives from: ourLat, sdrPort ...) and the run's Session, hands both
// to the windows as an AppContext (windows never reach for it: appObject() is for
// the app folder's own start-up, quit and update-check code), reads the preferences file at start and writes it
// at quit, serves the menu commands that open the single-instance windows and
// the About box, and reports every error that no handler caught.
//
// main() creates it beside the MerivaneApplication, calls start() and, when
// the event loop has ended, shutdown().  Tests create and destroy one per
// case.  UI thread only; the settings have no lock and send no notification.
#pragma once

#include "app/ProcessActivity.h"
#include "app/Version.h"
#include "model/AppContext.h"
#include "model/AutoSave.h"
#include "model/PreferencesRecord.h"
#include "model/Session.h"

#include <QList>
#include <QObject>
#include <QString>

#include <exception>
#include <memory>

class LiveRuns;

class AppObject : public QObject, public PreferencesRecord {
    Q_OBJECT
public:
    // All from the build's one version (app/Version.h).
    static constexpr int MajorVersion = MDGPS_VERSION_MAJOR;
    static constexpr int MinorVersion = MDGPS_VERSION_MINOR;
    static constexpr int BugVersion = MDGPS_VERSION_FIX;
    static constexpr int StageCode = MDGPS_VERSION_STAGE_CODE; // 2: beta
    static constexpr int NonReleaseVersion = MDGPS_VERSION_PRERELEASE;
    static QString shortVersion(); // MDGPS_VERSION_TEXT, e.g. "1.4.0b1"
    // The product's web page (About box, update check).
    static QString productWebPage();

    AppObject();
    ~AppObject() override;
    static bool exists();

    // From the application object's creation to the main window: menu bar,
    // handlers, onOpen, the station table (StationTableStartup), then the
    // main window as the default window.
    void start();
    // At quit, after the event loop: every window closes (and so stores its
    // settings), then onClose writes the preferences file (a failure is
    // told as a message naming the file and the reason).
    void shutdown();

    void onOpen();
    void onClose();
    void enableMenuItems();
    // Shows the error with its stack; the program goes on.  Returns true.
    bool onUnhandledException(std::exception_ptr error);

    bool onEditPreferences();
    bool onEditAboutMerivaneDgps();
    bool onHelpShowHelp();
    bool onFileStationMap();
    bool onFileNetworkInterface();
    bool onFileSdrInterface();
    bool onFileStationsOnAFrequency();
    bool onEditStationsToIgnore();

    void readPreferencesFile();
    void writePreferencesFile();
    // Sends one request for the latest version; the answer comes later.
    void checkForTheLatestVersion();

    // What the run has learned (station table, summary, unidentified
    // stations, signal time), and what windows are handed.
    Session &session() { return m_session; }
    AppContext context();
    // The live inputs with runs (the SDR Interface's, the relay), made at start.
    LiveRuns &liveRuns();

    std::unique_ptr<ProcessActivity> sleepDisableHandle;

private:
    Session m_session;
    AutoSave m_autoSave;
    std::unique_ptr<LiveRuns> m_liveRuns; // last: its runs end before the session goes
};

// The application object; only valid while one exists.
AppObject &appObject();
