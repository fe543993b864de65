// GraphingWindow: the time-line graph of loggings, one bar of logging marks
// per station heard often enough, under a band of the listener's daylight
// and the loggings per minute.  The first paint builds the graph's data from
// the main window's station table and the library's logging times (a
// snapshot); later paints draw it at the canvas's current size, with only
// the counts read anew.
//
// One instance at a time: instance() creates it on first use, and it is
// deleted with its data when it closes.  The main window's "Graphing Window"
// command calls showWindow().  UI thread.
#pragma once

#include "charts/TimelineGraphData.h"

#include <QMainWindow>

class QPaintEvent;

class GraphingWindow : public QMainWindow {
    Q_OBJECT
public:
    // The one instance, created (not shown) when none exists.
    static GraphingWindow *instance();
    // The open instance, or nullptr.
    static GraphingWindow *existing();
    // instance(), made visible and brought to the front.
    static GraphingWindow *showWindow();

    ~GraphingWindow() override;

    QWidget *Canvas1 = nullptr;
    TimelineGraphData data;

    // Builds the data from the main window's table and the library.
    void init();
    // Draws the whole graph on the canvas; builds the data first when needed.
    void Canvas1_Paint(QPainter &g);
    bool _FileClose_Action();

private:
    GraphingWindow();
    void Layout();
    void CreateControls();
    void AddMenuHandlers();

    bool m_errorReported = false;
};
