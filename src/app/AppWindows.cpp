#include "app/AppWindows.h"

#include "app/HelpWindow.h"
#include "app/PreferencesWindow.h"
#include "charts/StationMapWindow.h"
#include "app/AppObject.h"
#include "engine/BeaconCore.h"
#include "summary/Window1.h"
#include "network/NetworkWindow.h"
#include "sdr/SdrWindow.h"
#include "stations/IgnoreWindow.h"
#include "stations/StationsOnFrequencyWindow.h"

#include <QWidget>

namespace AppWindows {
QWidget *showPreferencesWindow() { return PreferencesWindow::showWindow(); }
QWidget *showHelpWindow() { return HelpWindow::showWindow(); }
QWidget *showDGPSStationsWindow() { return DGPSStationsWindow::showWindow(); }
QWidget *showNetworkWindow() { return NetworkWindow::showWindow(App().context()); }
QWidget *showSdrWindow()
{
    return SdrWindow::showWindow(App().context(), [] {
        if (Window1 *main = Window1::existing())
            main->TryToAutoSave();
    });
}
QWidget *showStationsOnFrequencyWindow() { return StationsOnFrequencyWindow::showWindow(); }
QWidget *showIgnoreWindow() { return IgnoreWindow::showWindow(); }
} // namespace AppWindows
