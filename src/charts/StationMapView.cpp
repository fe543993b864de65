#include "charts/StationMapView.h"
#include "model/Epoch.h"

#include "model/DateTimeText.h"
#include "model/PreferencesRecord.h"
#include "model/StationTable.h"

#include <cmath>
#include <limits>

void StationMapView::openFrom(const PreferencesRecord &prefs)
{
    // A centre that is not a number (a damaged file) would leave the map blank for good.
    const bool usable = std::isfinite(prefs.mapLatCenter) && std::isfinite(prefs.mapLonCenter);
    if (usable && prefs.mapLatCenter != 0.0 && prefs.mapLonCenter != 0.0) {
        centerLat = prefs.mapLatCenter;
        centerLon = prefs.mapLonCenter;
    } else {
        centerLat = prefs.ourLat;
        centerLon = prefs.ourLon;
    }
    mapScale = prefs.mapZoom >= 1 ? double(prefs.mapZoom) : kDefaultScale;
}

int64_t StationMapView::openingSide(int64_t stored, int64_t created)
{
    return stored > kMinStoredSide ? stored : created;
}

void StationMapView::storeInto(PreferencesRecord &prefs, int64_t width, int64_t height) const
{
    // Truncated toward zero; a scale beyond the integer range (endless
    // zooming) is stored as the largest one rather than as an undefined value.
    constexpr double kMax = double(std::numeric_limits<qint64>::max());
    if (!(mapScale >= 1.0))
        prefs.mapZoom = 0;
    else if (mapScale >= kMax)
        prefs.mapZoom = std::numeric_limits<qint64>::max();
    else
        prefs.mapZoom = qint64(std::trunc(mapScale));
    prefs.mapWidth = width;
    prefs.mapHeight = height;
    prefs.mapLatCenter = centerLat;
    prefs.mapLonCenter = centerLon;
}

void StationMapView::press(int64_t x, int64_t y)
{
    lastDragX = x;
    lastDragY = y;
}

void StationMapView::drag(int64_t x, int64_t y)
{
    const double lon = centerLon - double(x - lastDragX) / (mapScale / 360.0);
    const double lat = centerLat + double(y - lastDragY) / (mapScale / 360.0);
    // At a scale zoomed out to nothing a step is endless: the centre stays a
    // number (it is stored in the settings) and the map stays where it is.
    if (std::isfinite(lon) && std::isfinite(lat)) {
        centerLon = lon;
        centerLat = lat;
    }
    lastDragX = x;
    lastDragY = y;
}

QVector<int64_t> StationMapView::stationsToMark(bool showAll, const QVector<int64_t> &displayed,
                                                QVector<int64_t> &received,
                                                const std::function<int64_t(int64_t)> &countOf, int64_t minimumCount)
{
    QVector<int64_t> marks;
    if (showAll) {
        for (int64_t station : displayed)
            if (countOf(station) >= minimumCount)
                marks.append(station);
        return marks;
    }
    for (int64_t station : received)
        if (!marks.contains(station) && countOf(station) > 0)
            marks.append(station);
    received.clear();
    return marks;
}

QString StationMapView::label(const QString &city, int64_t count, bool showCounts)
{
    if (!showCounts)
        return city;
    return city + QStringLiteral(" (") + QString::number(count) + QLatin1Char(')');
}

QString StationMapView::title(double secondsSince1904)
{
    // Before the first recording or relayed second there is no signal time
    // (0, in 1904); nor is Unix second 0 a date to show.
    if (!(secondsSince1904 > double(kSecondsFrom1904To1970)))
        return QStringLiteral("DGPS Stations");
    return QStringLiteral("DGPS Stations ") + DateTimeText::longDateAndTimeSince1904(secondsSince1904);
}
