// The single-instance windows that the application object's menu handlers
// show.  Each show*() takes the window's one instance (creating it on first
// use), makes it visible and brings it to the front; a second call makes no
// second window.  UI thread.
#pragma once

class QWidget;

namespace AppWindows {
QWidget *showPreferencesWindow();
QWidget *showHelpWindow();
QWidget *showDGPSStationsWindow();
QWidget *showNetworkWindow();
QWidget *showSdrWindow();
QWidget *showStationsOnFrequencyWindow();
QWidget *showIgnoreWindow();
} // namespace AppWindows
