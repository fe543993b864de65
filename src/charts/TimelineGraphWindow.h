// TimelineGraphWindow: the time-line graph of loggings, one bar of logging marks
// per station heard often enough, under a band of the listener's daylight
// and the loggings per minute.  The first paint builds the graph's data from
// the session's station table and the library's logging times (a
// snapshot); later paints draw it at the canvas's current size, with only
// the counts read anew.
//
// One instance at a time: showWindow() creates it on first use, and it is
// deleted with its data when it closes.  The main window's "Graphing Window"
// command calls showWindow() with the context it reads.  UI thread.
#pragma once

#include "charts/TimelineGraphData.h"
#include "charts/TimelineGraphLayout.h"
#include "model/AppContext.h"

#include <QMainWindow>
#include <QPoint>
#include <QString>

class QPaintEvent;

class TimelineGraphWindow : public QMainWindow {
    Q_OBJECT
public:
    // The open instance, or nullptr.
    static TimelineGraphWindow *existing();
    // The one instance (created when none exists), made visible and brought
    // to the front.
    static TimelineGraphWindow *showWindow(const AppContext &ctx);

    ~TimelineGraphWindow() override;

    QWidget *graphCanvas = nullptr;
    TimelineGraphData data;

    // Builds the data from the session's table and the library.
    void init();
    // Draws the whole graph on the canvas; builds the data first when needed.
    void graphCanvas_Paint(QPainter &g);
    bool onFileClose();
    // Where the graph goes on the canvas at its current size.
    TimelineGraphLayout layout() const;
    // The whole label of the row at this canvas point when it is shown
    // shortened, else empty (the canvas's tooltip).
    QString labelToolTip(QPoint canvasPoint) const;

private:
    explicit TimelineGraphWindow(const AppContext &ctx);
    void buildLayout();
    void createControls();
    void addMenuHandlers();

    AppContext m_ctx;
    bool m_errorReported = false;
};
