// Boundary lines of the station map: the polylines of the boundary-line text
// ("stateline.txt"), the map's Mercator projection, and the choice and
// order of the line segments that draw the visible polylines.
//
// Plain logic with no drawing surface: the map window (StationMapWindow)
// owns the polylines and the projection, and hands the segments to its
// painter.  Pure functions and values; used on the UI thread.
#pragma once

#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

// One polyline of the boundary text.  The box stays at 9999 / -9999 until a
// point arrives, so a polyline without points never passes the culling.
struct MapLineObject {
    int64_t numCoord = 0;
    double minLat = 9999.0;
    double maxLat = -9999.0;
    double minLon = 9999.0;
    double maxLon = -9999.0;
    std::vector<double> lat; // degrees, north positive
    std::vector<double> lon; // degrees, east positive

    void addPoint(double latitude, double longitude);
};

namespace BoundaryLines {

// Appends the polylines of `text` to `lines`.  Lines end at carriage
// returns only (a line feed stays inside its line) and the piece after the
// last carriage return is not read.  "START" and "END" (any case, untrimmed)
// open and close a polyline; every other line is "lon lat" split at blanks,
// each read as its leading decimal number (0 when none).  A polyline opened
// again before its "END" is dropped; point lines and "END" outside a
// polyline are ignored.
void readMapText(const QString &text, std::vector<MapLineObject> &lines);

} // namespace BoundaryLines

// The map's Mercator projection.  mapScale is pixels per 360 degrees of
// longitude; the centre point lands in the middle of a W x H picture once
// setPictureSize has computed the two offsets.
struct MapProjection {
    double mapScale = 3000.0;
    double centerLat = 0.0;
    double centerLon = 0.0;
    double centerX = 0.0; // pixels, set by setPictureSize
    double centerY = 0.0; // pixels, set by setPictureSize

    void setPictureSize(double width, double height);
    double x(double lon) const;
    double y(double lat) const;
};

// Whole degrees visible in a picture: 999 / -999 where no degree is visible.
struct VisibleRange {
    int64_t westmost = 999;
    int64_t eastmost = -999;
    int64_t southmost = 999;
    int64_t northmost = -999;

    static VisibleRange of(const MapProjection &projection, double width, double height);
    // The box of `line` lies within one degree of the range.
    bool passes(const MapLineObject &line) const;
};

namespace BoundaryLines {

// A line from (x1, y1) to (x2, y2), in fractional pixels.
using SegmentSink = std::function<void(double x1, double y1, double x2, double y2)>;

// Computes the projection's offsets for a width x height picture, then hands
// `sink` every segment of every polyline that passes the culling, in list
// order: point 0 joined to itself first, then each point to the one before.
// A segment whose ends lie more than 180 degrees of longitude apart is left
// out: it stands for a line over the date line, not across the map.
void drawMapLines(const std::vector<MapLineObject> &lines, MapProjection &projection, double width, double height,
                  const SegmentSink &sink);

// Cuts the segment to the rectangle [left, right] x [top, bottom]; false
// when nothing of it lies inside or an end is not a finite number.  A
// painter handed huge coordinates may fail; the part inside is unchanged.
bool clipSegment(double &x1, double &y1, double &x2, double &y2, double left, double top, double right, double bottom);

} // namespace BoundaryLines
