/*
 * Forwards each menu command's request to the static opener of one window class, passing on the
 * AppContext or the live input object that window needs. Only the main window gets more: once it
 * exists, its own menu items that open other windows and its double-click opener for a station's
 * times are bound to it here. Each of those handlers keeps its own copy of the context. A failure
 * while the main window is being built still leaves its bindings in place, and the error is then
 * passed on.
 */
#include "app/AppWindows.h"

#include "app/HelpWindow.h"
#include "app/PreferencesWindow.h"
#include "audioinput/AudioInputWindow.h"
#include "charts/CorrelationWindow.h"
#include "charts/StationMapWindow.h"
#include "charts/TimelineGraphWindow.h"
#include "model/AppContext.h"
#include "relay/NetworkWindow.h"
#include "sdr/SdrWindow.h"
#include "stations/IgnoreWindow.h"
#include "stations/StationsOnFrequencyWindow.h"
#include "stations/TimestampsWindow.h"
#include "stations/UnidLoggingsWindow.h"
#include "summary/MainWindow.h"
#include "ui/MainMenuBar.h"
#include "ui/MenuCommands.h"

#include <QWidget>

namespace AppWindows {
namespace {
// Bound on the main window: enabled only while it is in front.
void bindMainWindowOpeners(MainWindow &main, const AppContext &ctx)
{
    // Handlers bound with &main belong to the main window alone. Each lambda captures ctx by
    // value, so it holds its own copy and does not depend on the caller's reference. The form
    // "return X::showWindow(ctx), true" uses the comma operator: it calls the opener, drops what
    // it returns and yields true.
    MainMenuBar &bar = MainMenuBar::instance();
    bar.bindWindowHandler(&main, MenuCommand::EditUnidWindow,
                          [ctx] { return UnidLoggingsWindow::showWindow(ctx), true; });
    bar.bindWindowHandler(&main, MenuCommand::EditCreateGraph,
                          [ctx] { return TimelineGraphWindow::showWindow(ctx), true; });
    bar.bindWindowHandler(&main, MenuCommand::EditAudioInputDecoding,
                          [ctx] { return AudioInputWindow::showWindow(ctx), true; });
    bar.bindWindowHandler(&main, MenuCommand::FileCorrelateFromDecodes,
                          [] { return CorrelationWindow::correlateFromDecodes(), true; });
    // A double-click on a summary row passes that station's index here, and the window
    // TimestampsWindow::open makes for it is handed back to the main window.
    main.setStationTimesOpener([ctx](int64_t station) -> QWidget * { return TimestampsWindow::open(ctx, station); });
}
} // namespace

MainWindow *showMainWindow(const AppContext &ctx)
{
    // An open main window is returned untouched, so its handlers are bound only in the paths below
    // where the window is being created.
    if (MainWindow *open = MainWindow::existing())
        return open;
    try {
        MainWindow *main = MainWindow::instance(ctx);
        bindMainWindowOpeners(*main, ctx);
        return main;
    } catch (...) {
        // A failed opening leaves the window standing, with all its items.
        if (MainWindow *main = MainWindow::existing())
            bindMainWindowOpeners(*main, ctx);
        throw;
    }
}

QWidget *showPreferencesWindow(const AppContext &ctx) { return PreferencesWindow::showWindow(ctx); }
QWidget *showHelpWindow() { return HelpWindow::showWindow(); }
QWidget *showStationMapWindow(const AppContext &ctx) { return StationMapWindow::showWindow(ctx); }
// The network and SDR windows are given the live input objects they show, which the caller takes
// from LiveRuns, rather than finding them through the context.
QWidget *showNetworkWindow(const AppContext &ctx, SdrDxRelay &relay) { return NetworkWindow::showWindow(ctx, relay); }
QWidget *showSdrWindow(SdrController &input) { return SdrWindow::showWindow(input); }
QWidget *showStationsOnFrequencyWindow(const AppContext &ctx) { return StationsOnFrequencyWindow::showWindow(ctx); }
QWidget *showIgnoreWindow(const AppContext &ctx) { return IgnoreWindow::showWindow(ctx); }
} // namespace AppWindows
