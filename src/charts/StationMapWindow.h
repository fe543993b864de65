// DGPSStationsWindow ("DGPS Stations"): a Mercator map of the boundary lines
// (US states, the world's borders and coasts) on which the stations being heard are marked as red dots labelled
// with their city (and decode count when the settings ask for it).  By
// default a paint marks the stations whose count rose since the last one,
// draining the main window's receivedStations, and a paint that finds none
// (zoom, drag, resize) draws the marks already shown again; the show-all
// setting marks every station of the main window's summary instead.  Zoom In / Zoom Out of
// the Edit menu scale the map about its middle, dragging pans it, and size,
// centre and scale go to the settings when it closes.
//
// The boundary lines are drawn once per view into a kept picture; paints only
// copy it and add the marks.  BoundaryLines and StationMapView hold the logic.
// One instance at a time: instance() creates and opens it, and it is deleted
// (forgotten) when it closes; the application object's "Station Map" handler
// calls showWindow().  UI thread.
#pragma once

#include "charts/BoundaryLines.h"
#include "charts/StationMapView.h"

#include <QImage>
#include <QMainWindow>
#include <QVector>

#include <cstdint>
#include <vector>

class QPainter;
class QTimer;

class DGPSStationsWindow : public QMainWindow {
    Q_OBJECT
public:
    static constexpr int kCreatedWidth = 640;
    static constexpr int kCreatedHeight = 480;

    // The one instance, created and opened when none exists (not shown).
    static DGPSStationsWindow *instance();
    // The open instance, or nullptr.
    static DGPSStationsWindow *existing();
    // instance(), made visible and brought to the front.
    static DGPSStationsWindow *showWindow();

    ~DGPSStationsWindow() override;

    // Handlers
    bool _EditZoomIn_Action();
    bool _EditZoomOut_Action();
    bool Event_CancelClose(bool appQuitting = false);
    void Timer1_Action();
    // Draws the whole canvas: the kept picture (made when there is none) and the marks.
    void Canvas1_Paint(QPainter &g);
    bool Canvas1_MouseDown(int64_t x, int64_t y);
    void Canvas1_MouseDrag(int64_t x, int64_t y);
    void CreateMapPicture();

    // The boundary lines of "stateline.txt", read at opening.
    const std::vector<MapLineObject> &stateLines() const { return m_stateLines; }
    const StationMapView &view() const { return m_view; }
    const MapProjection &projection() const { return m_projection; }
    bool hasMapPicture() const { return !m_mapPicture.isNull(); }
    // The stations marked by the latest paint, in drawing order (by default
    // those of the last paint that found new ones).
    const QVector<int64_t> &lastMarked() const { return m_lastMarked; }

    // Controls
    QWidget *Canvas1 = nullptr;
    QTimer *Timer1 = nullptr;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    DGPSStationsWindow();
    void Layout();
    void CreateControls();
    void AddMenuHandlers();
    void Event_Open();
    void ReadMapFiles();
    // Drops the kept picture and asks for a repaint (zoom, drag, resize).
    void dropPicture();
    void markStation(QPainter &g, int64_t station);

    friend class StationMapCanvas;

    StationMapView m_view;
    MapProjection m_projection;
    std::vector<MapLineObject> m_stateLines;
    QImage m_mapPicture; // null: the next paint draws it
    QVector<int64_t> m_lastMarked;
};
