// Opening the windows of the program's live inputs in a test as the user
// does, from the File menu, over the inputs the program made at start
// (LiveRuns); the SDR input's timer periods may be shortened first.
// Header-only; link mdgps_app; main thread only, with a started AppObject.
#pragma once

#include "app/AppObject.h"
#include "app/LiveRuns.h"
#include "relay/NetworkWindow.h"
#include "sdr/SdrController.h"
#include "sdr/SdrWindow.h"
#include "ui/MainMenuBar.h"
#include "ui/MenuCommands.h"

namespace testsupport {

inline SdrController &programsSdr() { return appObject().liveRuns().sdr(); }
inline SdrDxRelay &programsRelay() { return appObject().liveRuns().relay(); }

// The SDR Interface, its input's timers running with `periods`.
inline SdrWindow *openSdrWindow(const SdrController::Periods &periods = SdrController::Periods())
{
    programsSdr().setPeriods(periods);
    MainMenuBar::instance().choose(MenuCommand::FileSDRInterface);
    return SdrWindow::existing();
}

inline NetworkWindow *openNetworkWindow()
{
    MainMenuBar::instance().choose(MenuCommand::FileNetworkInterface);
    return NetworkWindow::existing();
}

} // namespace testsupport
