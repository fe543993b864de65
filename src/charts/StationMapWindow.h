// StationMapWindow ("DGPS Stations"): a Mercator map of the boundary lines
// (US states, the world's borders and coasts) on which the stations being heard are marked as red dots labelled
// with their city (and decode count when the settings ask for it).  By
// default a paint marks the stations whose count rose since the last one,
// draining the session summary's receivedStations, and a paint that finds
// none (zoom, drag, resize) draws the marks already shown again; the show-all
// setting marks every station of the summary instead.  Nothing is marked
// while the session has no station table (no main window).  Zoom In / Zoom Out of
// the Edit menu scale the map about its middle, dragging pans it, and size,
// centre and scale go to the settings when it closes.  A mark whose station's
// count the user cleared goes at the next refresh tick.  A change of the two
// map settings (show all, show counts) repaints the map as soon as the
// window focus moves (the preferences window stores them as it closes) and
// at the latest at the next refresh tick.
//
// The boundary lines are drawn once per view into a kept picture; paints only
// copy it and add the marks.  BoundaryLines and StationMapView hold the logic.
// One instance at a time: instance() creates and opens it, and it is deleted
// (forgotten) when it closes; the application's "Station Map" handler calls
// showWindow() with the context whose settings and session it reads.  UI
// thread.
#pragma once

#include "charts/BoundaryLines.h"
#include "charts/StationMapView.h"
#include "model/AppContext.h"

#include <QImage>
#include <QMainWindow>
#include <QVector>

#include <cstdint>
#include <vector>

class QPainter;
class QTimer;

class StationMapWindow : public QMainWindow {
    Q_OBJECT
public:
    static constexpr int kCreatedWidth = 640;
    static constexpr int kCreatedHeight = 480;

    // The one instance, created and opened when none exists (not shown).
    static StationMapWindow *instance(const AppContext &ctx);
    // The open instance, or nullptr.
    static StationMapWindow *existing();
    // instance(ctx), made visible and brought to the front.
    static StationMapWindow *showWindow(const AppContext &ctx);

    ~StationMapWindow() override;

    // Handlers
    bool onEditZoomIn();
    bool onEditZoomOut();
    bool onCancelClose(bool appQuitting = false);
    void onRefreshTimer();
    // Draws the whole canvas: the kept picture (made when there is none) and the marks.
    void mapCanvas_Paint(QPainter &g);
    bool mapCanvas_MouseDown(int64_t x, int64_t y);
    void mapCanvas_MouseDrag(int64_t x, int64_t y);
    void createMapPicture();

    // The boundary lines of "stateline.txt", read at opening.
    const std::vector<MapLineObject> &stateLines() const { return m_stateLines; }
    const StationMapView &view() const { return m_view; }
    const MapProjection &projection() const { return m_projection; }
    bool hasMapPicture() const { return !m_mapPicture.isNull(); }
    // The stations marked by the latest paint, in drawing order (by default
    // those of the last paint that found new ones).
    const QVector<int64_t> &lastMarked() const { return m_lastMarked; }

    // Controls
    QWidget *mapCanvas = nullptr;
    QTimer *refreshTimer = nullptr;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    explicit StationMapWindow(const AppContext &ctx);
    void buildLayout();
    void createControls();
    void addMenuHandlers();
    void onOpen();
    void readMapFiles();
    // Drops the kept picture and asks for a repaint (zoom, drag, resize).
    void dropPicture();
    void markStation(QPainter &g, int64_t station);
    // Asks for a paint when the map settings differ from those of the last paint.
    void repaintIfSettingsChanged();
    // A mark on the map is of a station whose count is now 0.
    bool marksACleared() const;

    friend class StationMapCanvas;

    AppContext m_ctx;
    StationMapView m_view;
    MapProjection m_projection;
    std::vector<MapLineObject> m_stateLines;
    QImage m_mapPicture; // null: the next paint draws it
    QVector<int64_t> m_lastMarked;
    // The map settings the last paint used.
    bool m_paintedShowAll = false;
    bool m_paintedShowCounts = false;
};
