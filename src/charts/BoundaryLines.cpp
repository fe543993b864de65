/*
 * Reads boundary text into polylines with bounding boxes, projects them with the map's Mercator
 * projection, hands out the segments of the polylines near the picture, and clips single segments
 * to a rectangle. readMapText passes each point line through readPoint to addPoint, which keeps
 * the box current. drawMapLines calls setPictureSize first, because x() and y() read the offsets
 * it stores and VisibleRange::of scans projected degrees with them to cull polylines by their
 * boxes.
 */
#include "charts/BoundaryLines.h"

#include "model/TextNumber.h"

#include <QStringView>

#include <cmath>

// lat and lon grow together, so both stay numCoord long; for a point inside the sentinels the
// first one sets both ends of the box: (45, -100) makes minLat and maxLat 45.
void MapLineObject::addPoint(double latitude, double longitude)
{
    lat.push_back(latitude);
    lon.push_back(longitude);
    ++numCoord;
    if (latitude < minLat)
        minLat = latitude;
    if (latitude > maxLat)
        maxLat = latitude;
    if (longitude < minLon)
        minLon = longitude;
    if (longitude > maxLon)
        maxLon = longitude;
}

namespace {

// The line's text before its first blank, and between its first and second.
void readPoint(QStringView line, MapLineObject &into)
{
    // The text gives longitude first while addPoint takes latitude first: "-100.5 45.2 x" gives
    // lon -100.5 and lat 45.2, and a line without a blank is all longitude, its latitude read from
    // empty text.
    const qsizetype first = line.indexOf(u' ');
    QStringView lonText = first < 0 ? line : line.left(first);
    QStringView latText;
    if (first >= 0) {
        latText = line.mid(first + 1);
        const qsizetype second = latText.indexOf(u' ');
        if (second >= 0)
            latText = latText.left(second);
    }
    into.addPoint(TextNumber::leadingDouble(latText.toString()), TextNumber::leadingDouble(lonText.toString()));
}

} // namespace

void BoundaryLines::readMapText(const QString &text, std::vector<MapLineObject> &lines)
{
    const QStringView all(text);
    const qsizetype lastCr = all.lastIndexOf(u'\r');
    if (lastCr < 0)
        return;

    MapLineObject current;
    bool underWay = false;
    qsizetype start = 0;
    while (start <= lastCr) {
        // start never passes lastCr, so a carriage return is always found here and end is never
        // -1.
        const qsizetype end = all.indexOf(u'\r', start);
        const QStringView line = all.mid(start, end - start);
        start = end + 1;

        if (line.compare(u"START", Qt::CaseInsensitive) == 0) {
            current = MapLineObject(); // an unended polyline is dropped
            underWay = true;
        } else if (line.compare(u"END", Qt::CaseInsensitive) == 0) {
            if (underWay)
                lines.push_back(std::move(current));
            current = MapLineObject();
            underWay = false;
        } else if (underWay) {
            readPoint(line, current);
        }
    }
}

// The projection's constants are the short decimal forms of pi/4, pi and
// 2 pi that the map has always used; full precision would shift the map.
namespace {
constexpr double kQuarterPi = 0.785398175;
constexpr double kPi = 3.1415927;
constexpr double kTwoPi = 6.2831854;

double mercator(double lat) { return std::log(std::tan(kQuarterPi + lat * kPi / 180.0 / 2.0)); }
} // namespace

void MapProjection::setPictureSize(double width, double height)
{
    // Example: width 600, height 400, mapScale 3600 (10 pixels a degree), centre (0, 0): centerX =
    // 1800 - 300 = 1500, so x(0) = 300, and centerY is about 200, the middle of the picture.
    centerY = height / 2.0 + mercator(centerLat) * mapScale / kTwoPi;
    centerX = (centerLon + 180.0) * (mapScale / 360.0) - width / 2.0;
}

double MapProjection::x(double lon) const { return (lon + 180.0) * (mapScale / 360.0) - centerX; }

double MapProjection::y(double lat) const { return centerY - mercator(lat) * mapScale / kTwoPi; }

VisibleRange VisibleRange::of(const MapProjection &projection, double width, double height)
{
    VisibleRange r;
    // x grows with longitude, so westmost is the first degree right of 0 and eastmost the last
    // left of width; with the picture above x(lon) = 10 lon + 300, giving -29 and 29.
    for (int64_t lon = -180; lon <= 180; ++lon) {
        const double x = projection.x(double(lon));
        if (x > 0 && r.westmost == 999)
            r.westmost = lon;
        if (x < width)
            r.eastmost = lon;
    }
    // A latitude without a finite projection fails both comparisons.
    for (int64_t lat = -90; lat <= 90; ++lat) {
        const double y = projection.y(double(lat));
        // y shrinks as latitude grows, so southmost is the first degree above the bottom edge and
        // northmost the last below the top.
        if (y < height && r.southmost == 999)
            r.southmost = lat;
        if (y > 0)
            r.northmost = lat;
    }
    return r;
}

bool VisibleRange::passes(const MapLineObject &line) const
{
    // Strict comparisons with a degree to spare: against westmost -29, a box with maxLon -30 is
    // culled and one with maxLon -29.5 passes.
    return line.maxLat > double(southmost) - 1 && line.minLat < double(northmost) + 1
           && line.maxLon > double(westmost) - 1 && line.minLon < double(eastmost) + 1;
}

void BoundaryLines::drawMapLines(const std::vector<MapLineObject> &lines, MapProjection &projection, double width,
                                 double height, const SegmentSink &sink)
{
    projection.setPictureSize(width, height);
    const VisibleRange range = VisibleRange::of(projection, width, height);
    for (const MapLineObject &line : lines) {
        if (line.numCoord < 1 || !range.passes(line))
            continue;
        double prevX = projection.x(line.lon[0]);
        double prevY = projection.y(line.lat[0]);
        double prevLon = line.lon[0];
        for (int64_t j = 0; j < line.numCoord; ++j) {
            const double lon = line.lon[std::size_t(j)];
            const double x = projection.x(lon);
            const double y = projection.y(line.lat[std::size_t(j)]);
            // A step of more than half the world goes over the date line the
            // short way; drawn as given it would cross the whole map.
            if (std::abs(lon - prevLon) <= 180.0)
                sink(x, y, prevX, prevY);
            // The previous point moves on even after a skipped step, so the next segment starts on
            // the far side of the date line: 179 then -179 differ by 358 and are not joined.
            prevLon = lon;
            prevX = x;
            prevY = y;
        }
    }
}

bool BoundaryLines::clipSegment(double &x1, double &y1, double &x2, double &y2, double left, double top, double right,
                                double bottom)
{
    // A point at latitude -90 projects to an infinite y; such ends are refused before any
    // arithmetic.
    if (!std::isfinite(x1) || !std::isfinite(y1) || !std::isfinite(x2) || !std::isfinite(y2))
        return false;
    const double dx = x2 - x1;
    const double dy = y2 - y1;
    // Two finite ends can still differ by more than a double holds, such as 1e308 and -1e308.
    if (!std::isfinite(dx) || !std::isfinite(dy))
        return false;
    double t0 = 0.0;
    double t1 = 1.0;
    // Liang-Barsky: each edge as p * t <= q.
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {x1 - left, right - x1, y1 - top, bottom - y1};
    for (int i = 0; i < 4; ++i) {
        // A p of 0 means the segment runs parallel to this edge, wholly outside it when q is
        // negative.
        if (p[i] == 0.0) {
            if (q[i] < 0.0)
                return false;
            continue;
        }
        const double t = q[i] / p[i];
        // A negative p enters through this edge and raises t0, a positive one leaves and lowers
        // t1. Example: x from 0 to 200, y inside, left 50, right 100 gives t0 = 0.25 and t1 = 0.5,
        // ends at x 50 and 100.
        if (p[i] < 0.0) {
            if (t > t1)
                return false;
            if (t > t0)
                t0 = t;
        } else {
            if (t < t0)
                return false;
            if (t < t1)
                t1 = t;
        }
    }
    // Both cuts are measured from the original start, so x1 can be overwritten after x2 is found.
    const double ox = x1;
    const double oy = y1;
    if (t1 < 1.0) {
        x2 = ox + t1 * dx;
        y2 = oy + t1 * dy;
    }
    if (t0 > 0.0) {
        x1 = ox + t0 * dx;
        y1 = oy + t0 * dy;
    }
    return true;
}
