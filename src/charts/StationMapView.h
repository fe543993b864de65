// StationMapView: the view of the station map and the choice of the
// stations it marks, without widgets.  It holds the scale and centre that
// zooming and dragging change, takes them from the settings when the map
// opens and gives them back when it closes, collects the stations of one
// paint from the main window's lists and makes their labels.
//
// Owned by the map window (StationMapWindow); UI thread only.
#pragma once

#include <QString>
#include <QVector>

#include <cstdint>
#include <functional>

struct PreferencesRecord;

class StationMapView {
public:
    static constexpr double kDefaultScale = 3000.0; // pixels per 360 degrees
    static constexpr double kZoomStep = 1.3;
    static constexpr int64_t kMinStoredSide = 100; // a stored size must exceed this

    double mapScale = kDefaultScale;
    double centerLat = 0.0;
    double centerLon = 0.0;
    int64_t lastDragX = 0;
    int64_t lastDragY = 0;

    // Scale and centre from the settings: a centre with either coordinate 0
    // falls back to the listener's position, a scale below 1 to 3000.
    void openFrom(const PreferencesRecord &prefs);
    // The size to open at: the stored side when above 100, else the created one.
    static int64_t openingSide(int64_t stored, int64_t created);
    // Scale (truncated), size and centre into the settings.
    void storeInto(PreferencesRecord &prefs, int64_t width, int64_t height) const;

    void zoomIn() { mapScale *= kZoomStep; }
    void zoomOut() { mapScale /= kZoomStep; }
    void press(int64_t x, int64_t y);
    // The map follows the mouse: degrees per pixel of the equator's scale.
    void drag(int64_t x, int64_t y);

    // The stations of one paint.  Show-all: every listed station whose count
    // reached the minimum, the list kept.  Otherwise: `received` is drained
    // from the front and each station is taken once, at its first place,
    // unless its count is 0 now (the user cleared it since it rose).
    static QVector<int64_t> stationsToMark(bool showAll, const QVector<int64_t> &displayed, QVector<int64_t> &received,
                                           const std::function<int64_t(int64_t)> &countOf, int64_t minimumCount);

    // The city, with " (count)" when counts are shown.
    static QString label(const QString &city, int64_t count, bool showCounts);

    // "DGPS Stations " and the signal time (seconds since 1904) as long date
    // and hh:mm:ss; "DGPS Stations" alone while no signal time is known (at
    // or before 1970-01-01 00:00:00).
    static QString title(double secondsSince1904);
};
