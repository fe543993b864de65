#include "app/AppWindows.h"

#include "app/HelpWindow.h"
#include "app/PreferencesWindow.h"
#include "charts/StationMapWindow.h"
#include "app/AppObject.h"
#include "engine/BeaconCore.h"
#include "audioinput/AudioInputWindow.h"
#include "charts/CorrelationWindow.h"
#include "charts/TimelineGraphWindow.h"
#include "model/AppContext.h"
#include "stations/TimestampsWindow.h"
#include "stations/UnidLoggingsWindow.h"
#include "summary/MainWindow.h"
#include "ui/MainMenuBar.h"
#include "ui/MenuCommands.h"
#include "network/NetworkWindow.h"
#include "sdr/SdrWindow.h"
#include "stations/IgnoreWindow.h"
#include "stations/StationsOnFrequencyWindow.h"

#include <QWidget>

namespace AppWindows {
namespace {
// Bound on the main window: enabled only while it is in front.
void bindMainWindowOpeners(MainWindow &main)
{
    MainMenuBar &bar = MainMenuBar::instance();
    bar.bindWindowHandler(&main, MenuCommand::EditUnidWindow, [] { return UNIDLoggingsWindow::showWindow(), true; });
    bar.bindWindowHandler(&main, MenuCommand::EditCreateGraph, [] { return GraphingWindow::showWindow(), true; });
    bar.bindWindowHandler(&main, MenuCommand::EditAudioInputDecoding,
                          [] { return AudioInputWindow::showWindow(App().context()), true; });
    bar.bindWindowHandler(&main, MenuCommand::FileCorrelateFromDecodes,
                          [] { return CorrelationWindow::correlateFromDecodes(), true; });
    main.setStationTimesOpener([](int64_t station) -> QWidget * { return TimestampsWindow::open(station); });
}
} // namespace

MainWindow *showMainWindow(AppContext &ctx)
{
    if (MainWindow *open = MainWindow::existing())
        return open;
    try {
        MainWindow *main = MainWindow::instance(ctx);
        bindMainWindowOpeners(*main);
        return main;
    } catch (...) {
        // A failed opening leaves the window standing, with all its items.
        if (MainWindow *main = MainWindow::existing())
            bindMainWindowOpeners(*main);
        throw;
    }
}

QWidget *showPreferencesWindow(AppContext &ctx) { return PreferencesWindow::showWindow(ctx); }
QWidget *showHelpWindow() { return HelpWindow::showWindow(); }
QWidget *showDGPSStationsWindow() { return DGPSStationsWindow::showWindow(); }
QWidget *showNetworkWindow() { return NetworkWindow::showWindow(App().context()); }
QWidget *showSdrWindow()
{
    return SdrWindow::showWindow(App().context(), [] {
        if (MainWindow *main = MainWindow::existing())
            main->TryToAutoSave();
    });
}
QWidget *showStationsOnFrequencyWindow() { return StationsOnFrequencyWindow::showWindow(); }
QWidget *showIgnoreWindow() { return IgnoreWindow::showWindow(); }
} // namespace AppWindows
