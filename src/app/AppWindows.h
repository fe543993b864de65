// The single-instance windows that the application object's menu handlers
// show.  Each show*() takes the window's one instance (creating it on first
// use), makes it visible and brings it to the front; a second call makes no
// second window.  The main window's commands that open other windows are
// bound here, so that the main window knows none of them.  UI thread.
#pragma once

class MainWindow;
class QWidget;
class SdrController;
class SdrDxRelay;
struct AppContext;

namespace AppWindows {
// The main window (created and opened on first use), with the handlers of
// its menu items that open other windows, and the opener of a station's
// logging times on a double-click of its summary row.
MainWindow *showMainWindow(const AppContext &ctx);
QWidget *showPreferencesWindow(const AppContext &ctx);
QWidget *showHelpWindow();
QWidget *showStationMapWindow(const AppContext &ctx);
// The windows of the program's live inputs (LiveRuns), which they show.
QWidget *showNetworkWindow(const AppContext &ctx, SdrDxRelay &relay);
QWidget *showSdrWindow(SdrController &input);
QWidget *showStationsOnFrequencyWindow(const AppContext &ctx);
QWidget *showIgnoreWindow(const AppContext &ctx);
} // namespace AppWindows
