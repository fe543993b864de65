// The map's view without widgets: scale, size and centre taken at opening
// and stored at closing, zoom and drag steps, the stations of one paint in
// both modes, labels and the title.
#include "charts/StationMapView.h"

#include "model/PreferencesRecord.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QLocale>
#include <QMap>

#include <cmath>
#include <limits>

namespace {

PreferencesRecord listenerAt(double lat, double lon)
{
    PreferencesRecord prefs;
    prefs.ourLat = lat;
    prefs.ourLon = lon;
    return prefs;
}

TEST(StationMapViewTest, OpeningTakesStoredCentreAndScaleOnlyWhenUsable)
{
    struct Case {
        double storedLat, storedLon;
        qint64 zoom;
        double lat, lon, scale;
    };
    const Case cases[] = {
        {52.5, 13.25, 4500, 52.5, 13.25, 4500},         // stored view
        {0.0, 13.25, 4500, 40.0, -77.0, 4500},          // on the equator: listener
        {52.5, 0.0, 1, 40.0, -77.0, 1},                 // on the prime meridian: listener; scale 1 taken
        {52.5, 13.25, 0, 52.5, 13.25, 3000},            // no scale
        {52.5, 13.25, -7, 52.5, 13.25, 3000},           // negative scale
        {std::nan(""), 13.25, 4500, 40.0, -77.0, 4500}, // damaged centre: listener
    };
    for (const Case &c : cases) {
        PreferencesRecord prefs = listenerAt(40.0, -77.0);
        prefs.mapLatCenter = c.storedLat;
        prefs.mapLonCenter = c.storedLon;
        prefs.mapZoom = c.zoom;
        StationMapView view;
        view.openFrom(prefs);
        EXPECT_EQ(view.centerLat, c.lat) << c.storedLat << "," << c.storedLon;
        EXPECT_EQ(view.centerLon, c.lon) << c.storedLat << "," << c.storedLon;
        EXPECT_EQ(view.mapScale, c.scale) << c.zoom;
    }
    EXPECT_EQ(StationMapView::openingSide(0, 640), 640);
    EXPECT_EQ(StationMapView::openingSide(100, 640), 640);
    EXPECT_EQ(StationMapView::openingSide(101, 640), 101);
    EXPECT_EQ(StationMapView::openingSide(1200, 480), 1200);
}

TEST(StationMapViewTest, ZoomStepsAndTheStoredScale)
{
    PreferencesRecord prefs;
    StationMapView view;
    view.zoomIn();
    view.zoomIn();
    view.zoomIn();
    view.storeInto(prefs, 700, 500);
    EXPECT_EQ(prefs.mapZoom, 6591);
    EXPECT_EQ(prefs.mapWidth, 700);
    EXPECT_EQ(prefs.mapHeight, 500);

    StationMapView back;
    back.zoomIn();
    back.zoomOut();
    EXPECT_EQ(back.mapScale, 3000.0);

    // Zoomed out below 1: stored as 0, so the next opening starts at 3000.
    StationMapView tiny;
    while (tiny.mapScale >= 1.0)
        tiny.zoomOut();
    tiny.storeInto(prefs, 640, 480);
    EXPECT_EQ(prefs.mapZoom, 0);
    StationMapView reopened;
    reopened.openFrom(prefs);
    EXPECT_EQ(reopened.mapScale, 3000.0);

    // Zoomed in without end: the largest integer, not an undefined cast.
    StationMapView huge;
    huge.mapScale = std::numeric_limits<double>::infinity();
    huge.storeInto(prefs, 640, 480);
    EXPECT_EQ(prefs.mapZoom, std::numeric_limits<qint64>::max());
}

TEST(StationMapViewTest, DragMovesTheCentreAtTheEquatorsScale)
{
    StationMapView view;
    view.mapScale = 3600; // 10 pixels per degree
    view.centerLat = 40;
    view.centerLon = -77;
    view.press(100, 100);
    view.drag(130, 80); // right 30, up 20
    EXPECT_DOUBLE_EQ(view.centerLon, -80.0);
    EXPECT_DOUBLE_EQ(view.centerLat, 38.0);
    EXPECT_EQ(view.lastDragX, 130);
    EXPECT_EQ(view.lastDragY, 80);
    view.drag(130, 80); // no movement
    EXPECT_DOUBLE_EQ(view.centerLon, -80.0);

    PreferencesRecord prefs;
    view.storeInto(prefs, 640, 480);
    EXPECT_DOUBLE_EQ(prefs.mapLatCenter, 38.0);
    EXPECT_DOUBLE_EQ(prefs.mapLonCenter, -80.0);
    EXPECT_EQ(prefs.mapZoom, 3600);

    // At a scale of 0 a step has no finite size: the centre stays a number.
    view.mapScale = 0;
    view.drag(140, 90);
    EXPECT_DOUBLE_EQ(view.centerLon, -80.0);
    EXPECT_DOUBLE_EQ(view.centerLat, 38.0);
}

TEST(StationMapViewTest, StationsOfOnePaint)
{
    const QMap<int64_t, int64_t> counts = {{0, 5}, {1, 1}, {2, 9}, {3, 2}};
    auto countOf = [&](int64_t i) { return counts.value(i); };

    // Default mode: drained from the front, each station once at its first place.
    QVector<int64_t> received = {2, 0, 2, 3, 0};
    EXPECT_EQ(StationMapView::stationsToMark(false, {0, 1, 2}, received, countOf, 2), QVector<int64_t>({2, 0, 3}));
    EXPECT_TRUE(received.isEmpty());
    EXPECT_TRUE(StationMapView::stationsToMark(false, {0, 1, 2}, received, countOf, 2).isEmpty());
    // A station whose count was cleared after it rose (4: none now) is no longer received.
    received = {4, 2, 4};
    EXPECT_EQ(StationMapView::stationsToMark(false, {0, 1, 2}, received, countOf, 2), QVector<int64_t>({2}));
    EXPECT_TRUE(received.isEmpty());

    // Show-all: the summary's order, counts below the minimum left out, nothing drained.
    received = {1};
    const QVector<int64_t> displayed = {2, 1, 3, 0};
    EXPECT_EQ(StationMapView::stationsToMark(true, displayed, received, countOf, 2), QVector<int64_t>({2, 3, 0}));
    EXPECT_EQ(received, QVector<int64_t>({1}));
}

TEST(StationMapViewTest, LabelsAndTitle)
{
    EXPECT_EQ(StationMapView::label(QStringLiteral("Sandy Hook"), 12, true), QStringLiteral("Sandy Hook (12)"));
    EXPECT_EQ(StationMapView::label(QStringLiteral("Sandy Hook"), 12, false), QStringLiteral("Sandy Hook"));
    EXPECT_EQ(StationMapView::label(QStringLiteral("<b>Tag</b>"), 0, true), QStringLiteral("<b>Tag</b> (0)"));

    // No signal time yet (0), or Unix second 0: neither is a date.
    EXPECT_EQ(StationMapView::title(0), QStringLiteral("DGPS Stations"));
    EXPECT_EQ(StationMapView::title(2082844800.0), QStringLiteral("DGPS Stations"));
    EXPECT_EQ(StationMapView::title(2082844801.0),
              QStringLiteral("DGPS Stations ") + QLocale::system().toString(QDate(1970, 1, 1), QLocale::LongFormat)
                  + QStringLiteral(" 00:00:01"));
    // 2021-03-14 14:59:59 UTC.
    EXPECT_TRUE(StationMapView::title(1615733999.0 + 2082844800.0).endsWith(QStringLiteral(" 14:59:59")));
}

} // namespace
