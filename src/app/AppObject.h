// AppObject: the one application object of the process, reached everywhere
// through App().
//
// It carries the version data, owns every setting (the PreferencesRecord it
// derives from: App().ourLat, App().prefsSdrPort ...) and the shared state
// that is not persisted, reads the preferences file at start and writes it
// at quit, serves the menu commands that open the single-instance windows and
// the About box, and reports every error that no handler caught.
//
// main() creates it beside the MerivaneApplication, calls start() and, when
// the event loop has ended, shutdown().  Tests create and destroy one per
// case.  UI thread only; the settings have no lock and send no notification.
#pragma once

#include "app/ProcessActivity.h"
#include "model/AutoSave.h"
#include "model/AppContext.h"
#include "model/PreferencesRecord.h"
#include "model/Session.h"

#include <QList>
#include <QObject>
#include <QString>

#include <exception>
#include <memory>

class AppObject : public QObject, public PreferencesRecord {
    Q_OBJECT
public:
    static constexpr int MajorVersion = 1;
    static constexpr int MinorVersion = 4;
    static constexpr int BugVersion = 0;
    static constexpr int StageCode = 2; // beta
    static constexpr int NonReleaseVersion = 1;
    static QString ShortVersion(); // "1.4.0b1"
    static QString LongVersion();  // "1.4.0b1"
    // The product's web page (About box, update check).
    static QString productWebPage();

    AppObject();
    ~AppObject() override;
    static bool exists();

    // From the application object's creation to the main window: menu bar,
    // handlers, Event_Open, the station table (StationTableStartup), then the
    // main window as the default window.
    void start();
    // At quit, after the event loop: every window closes (and so stores its
    // settings), then Event_Close writes the preferences file (a failure is
    // told as a message naming the file and the reason).
    void shutdown();

    void Event_Open();
    void Event_Close();
    void Event_EnableMenuItems();
    // Shows the error with its stack; the program goes on.  Returns true.
    bool Event_UnhandledException(std::exception_ptr error);

    bool _EditPreferences_Action();
    bool _EditAboutMerivaneDGPS_Action();
    bool _HelpShowHelp_Action();
    bool _FileStationMap_Action();
    bool _FileNetworkInterface_Action();
    bool _FileSDRInterface_Action();
    bool _FileStationsOnAFrequency_Action();
    bool _EditStationsToIgnore_Action();

    void ReadPrefs();
    void WritePrefs();
    // Sends one request for the latest version; the answer comes later.
    void CheckForTheLatestVersion();

    // What the run has learned (station table, summary, unidentified
    // stations, signal time), and what windows are handed.
    Session &session() { return m_session; }
    AppContext context();

    std::unique_ptr<ProcessActivity> SleepDisableHandle;

private:
    Session m_session;
    AutoSave m_autoSave;
};

// The application object; only valid while one exists.
AppObject &App();
