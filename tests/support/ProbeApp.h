// Helpers for tests of a running application object against the recording
// probe library: bind BeaconCore to the probe with its log and script in the
// test's folder, and start the main window quietly (starting and stopping
// the application object itself: AppStart.h).  Link
// beaconcore_probe_helper (for BEACONCORE_PROBE_PATH) and mdgps_ui; main
// thread only.
#pragma once

#include "AppStart.h"
#include "ProbeLog.h"
#include "TempAppFolders.h"

#include "app/AppObject.h"
#include "engine/BeaconCore.h"
#include "recording/IqFeedTimer.h"
#include "summary/MainWindow.h"

#include <QApplication>

#include <memory>

namespace testsupport {

// Binds BeaconCore to the probe library; the returned session logs in `folders`.
inline std::unique_ptr<probe::ProbeSession> bindProbe(const TempAppFolders &folders)
{
    BeaconCore::setLibraryPath(QStringLiteral(BEACONCORE_PROBE_PATH));
    return std::make_unique<probe::ProbeSession>(folders.path().toStdString());
}

// Writes `listing` and quiet preferences into `folders`, starts the
// application and returns its main window with the summary refresh, the
// queue's tick and the I/Q feed stopped, so that the test drives them itself.
inline MainWindow *startQuietMainWindow(const TempAppFolders &folders, const QByteArray &listing,
                                        std::unique_ptr<AppObject> &app)
{
    folders.writeListing(listing);
    folders.writePreferences(quietPreferences());
    app = startApp();
    MainWindow *main = MainWindow::existing();
    if (main) {
        main->summaryRefreshTimer->stop();
        main->queueTimer->stop();
        main->iqFeedTimer->stop();
    }
    return main;
}

} // namespace testsupport
