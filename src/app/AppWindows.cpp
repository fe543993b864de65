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
QWidget *showDGPSStationsWindow()
{
    AppContext ctx = App().context();
    return StationMapWindow::showWindow(ctx);
}
QWidget *showNetworkWindow() { return NetworkWindow::showWindow(); }
QWidget *showSdrWindow()
{
    return SdrWindow::showWindow(BeaconCore::instance(), App(), [] {
        if (Window1 *main = Window1::existing())
            main->TryToAutoSave();
    });
}
QWidget *showStationsOnFrequencyWindow()
{
    AppContext ctx = App().context();
    return StationsOnFrequencyWindow::showWindow(ctx);
}
QWidget *showIgnoreWindow()
{
    AppContext ctx = App().context();
    return IgnoreWindow::showWindow(ctx);
}
} // namespace AppWindows
