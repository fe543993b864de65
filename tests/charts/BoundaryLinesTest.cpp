// The boundary-line text (carriage-return lines, START/END, "lon lat"), the
// Mercator projection with its short constants, the whole-degree culling and
// the order of the drawn segments, and the cut of segments to the picture.
#include "charts/BoundaryLines.h"

#include <gtest/gtest.h>

#include <QFile>

#include <algorithm>
#include <cmath>
#include <string>
#include <tuple>
#include <vector>

namespace {

std::vector<MapLineObject> parse(const char *text)
{
    std::vector<MapLineObject> lines;
    BoundaryLines::readMapText(QString::fromUtf8(text), lines);
    return lines;
}

struct Point {
    double lon, lat;
};

struct ParseCase {
    const char *name;
    const char *text;
    std::vector<std::vector<Point>> expected; // points of each polyline
};

TEST(BoundaryLinesText, ReadsPolylinesAsTheFormatSays)
{
    const std::vector<ParseCase> cases = {
        {"two polylines",
         "START\r-150.25 61.5\r-150.5 61.75\rEND\rSTART\r10 -20\rEND\r",
         {{{-150.25, 61.5}, {-150.5, 61.75}}, {{10, -20}}}},
        {"last END without a carriage return is lost", "START\r1 2\rEND\rSTART\r3 4\rEND", {{{1, 2}}}},
        {"piece after the last carriage return is not read", "START\r1 2\rEND\rSTART\r3 4\r5 6", {{{1, 2}}}},
        {"line feeds alone make one line", "START\n1 2\nEND\n", {}},
        {"a line feed stays inside its line", "START\r\n1 2\r\nEND\r\n", {}},
        {"keywords in any case", "start\r1 2\rEnD\rStArT\r3 4\rend\r", {{{1, 2}}, {{3, 4}}}},
        {"START with a blank is a point (0, 0)", "START\r1 2\rSTART \rEND\r", {{{1, 2}, {0, 0}}}},
        {"two blanks give latitude 0", "START\r-150  61\rEND\r", {{{-150, 0}}}},
        {"a leading blank gives longitude 0", "START\r -150 61\rEND\r", {{{0, -150}}}},
        {"a third field is ignored", "START\r7.5 8.25 99\rEND\r", {{{7.5, 8.25}}}},
        {"no blank: the whole line is the longitude", "START\r-75.5\rEND\r", {{{-75.5, 0}}}},
        {"text that is no number reads 0", "START\rabc 12x\rEND\r", {{{0, 12}}}},
        {"START after START drops the first", "START\r1 2\rSTART\r3 4\rEND\r", {{{3, 4}}}},
        {"points and END outside a polyline are ignored", "1 2\rEND\rSTART\r3 4\rEND\r5 6\rEND\r", {{{3, 4}}}},
        {"empty text", "", {}},
    };
    for (const ParseCase &c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<MapLineObject> lines = parse(c.text);
        ASSERT_EQ(lines.size(), c.expected.size());
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const MapLineObject &line = lines[i];
            ASSERT_EQ(line.numCoord, int64_t(c.expected[i].size()));
            ASSERT_EQ(line.lat.size(), c.expected[i].size());
            ASSERT_EQ(line.lon.size(), c.expected[i].size());
            for (std::size_t j = 0; j < c.expected[i].size(); ++j) {
                EXPECT_DOUBLE_EQ(line.lon[j], c.expected[i][j].lon) << j;
                EXPECT_DOUBLE_EQ(line.lat[j], c.expected[i][j].lat) << j;
            }
        }
    }
}

TEST(BoundaryLinesText, BoxWidensPerCoordinateAndAnEmptyPolylineKeepsItsSentinels)
{
    const std::vector<MapLineObject> lines = parse("START\r-80 30\r-70 45\r-90 35\rEND\rSTART\rEND\r");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].minLat, 30);
    EXPECT_EQ(lines[0].maxLat, 45);
    EXPECT_EQ(lines[0].minLon, -90);
    EXPECT_EQ(lines[0].maxLon, -70);
    EXPECT_EQ(lines[1].numCoord, 0);
    EXPECT_EQ(lines[1].minLat, 9999);
    EXPECT_EQ(lines[1].maxLat, -9999);
    EXPECT_EQ(lines[1].minLon, 9999);
    EXPECT_EQ(lines[1].maxLon, -9999);
}

TEST(BoundaryLinesText, ShippedStateLinesParseAsWorldPolylines)
{
    QFile f(QStringLiteral(MDGPS_STATELINE_PATH));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    std::vector<MapLineObject> lines;
    BoundaryLines::readMapText(QString::fromUtf8(f.readAll()), lines);
    // US states and the world's borders and coasts.
    ASSERT_GT(lines.size(), 1000u);
    double south = 0, north = 0, west = 0, east = 0;
    for (const MapLineObject &line : lines) {
        ASSERT_GT(line.numCoord, 1);
        EXPECT_GE(line.minLat, -90.0);
        EXPECT_LE(line.maxLat, 90.0);
        EXPECT_GE(line.minLon, -180.0);
        EXPECT_LE(line.maxLon, 180.0);
        south = std::min(south, line.minLat);
        north = std::max(north, line.maxLat);
        west = std::min(west, line.minLon);
        east = std::max(east, line.maxLon);
    }
    EXPECT_LT(south, -50.0); // Tierra del Fuego, Antarctica
    EXPECT_GT(north, 80.0);  // Greenland, Svalbard
    EXPECT_EQ(west, -180.0);
    EXPECT_EQ(east, 180.0);
}

// Lines over the date line are cut at +-180 in the shipped texts: a step of
// more than half the world would be drawn across the whole map.
TEST(BoundaryLinesText, ShippedLinesNeverStepOverTheDateLine)
{
    for (const char *path : {MDGPS_STATELINE_PATH, MDGPS_COUNTYLINE_PATH}) {
        QFile f(QString::fromUtf8(path));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << path;
        std::vector<MapLineObject> lines;
        BoundaryLines::readMapText(QString::fromUtf8(f.readAll()), lines);
        ASSERT_FALSE(lines.empty()) << path;
        int steps = 0;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const MapLineObject &line = lines[i];
            for (std::size_t j = 1; j < line.lon.size(); ++j) {
                if (std::abs(line.lon[j] - line.lon[j - 1]) > 180.0) {
                    ++steps;
                    ADD_FAILURE() << path << ": polyline " << i << " steps from " << line.lon[j - 1] << " to "
                                  << line.lon[j];
                }
            }
        }
        EXPECT_EQ(steps, 0) << path;
    }
}

// Scale 3000, centre 40 N 77 W, a 640 x 480 picture; expected values worked
// out by hand from the formulas with their decimal constants.
MapProjection listenerView()
{
    MapProjection p;
    p.mapScale = 3000;
    p.centerLat = 40;
    p.centerLon = -77;
    p.setPictureSize(640, 480);
    return p;
}

TEST(MapProjectionTest, WorkedValues)
{
    const MapProjection p = listenerView();
    EXPECT_NEAR(p.centerX, 538.3333333333334, 1e-9);
    EXPECT_NEAR(p.centerY, 604.2625422871731, 1e-9);
    // The centre lands in the middle of the picture.
    EXPECT_NEAR(p.x(-77), 320.0, 1e-9);
    EXPECT_NEAR(p.y(40), 240.0, 1e-9);
    const std::vector<std::tuple<double, double, double, double>> points = {
        // lon, lat, x, y
        {-76, 41, 328.33333333333337, 229.04059930649794},
        {-80, 35, 295.0, 292.55602202540217},
        // The short quarter pi puts the equator a hundredth of a pixel off centreY.
        {0, 0, 961.6666666666666, 604.2625312075526},
    };
    for (const auto &[lon, lat, x, y] : points) {
        EXPECT_NEAR(p.x(lon), x, 1e-9) << lon;
        EXPECT_NEAR(p.y(lat), y, 1e-9) << lat;
    }
    EXPECT_NE(p.y(0), p.centerY);
    // The poles have no finite projection.
    EXPECT_TRUE(std::isinf(p.y(-90)) && p.y(-90) > 0);
    EXPECT_FALSE(std::isfinite(p.y(90)));
}

TEST(MapProjectionTest, VisibleRangeAtWholeDegrees)
{
    const MapProjection p = listenerView();
    const VisibleRange r = VisibleRange::of(p, 640, 480);
    EXPECT_EQ(r.westmost, -115);
    EXPECT_EQ(r.eastmost, -39);
    EXPECT_EQ(r.southmost, 15);
    EXPECT_EQ(r.northmost, 58);

    // Zoomed out until the whole world fits: every degree is visible, and
    // neither pole (no finite projection) counts.
    MapProjection world = p;
    world.mapScale = 100;
    world.setPictureSize(640, 480);
    const VisibleRange all = VisibleRange::of(world, 640, 480);
    EXPECT_EQ(all.westmost, -180);
    EXPECT_EQ(all.eastmost, 180);
    EXPECT_EQ(all.southmost, -89);
    EXPECT_EQ(all.northmost, 89);
}

struct Segment {
    double x1, y1, x2, y2;
};

std::vector<Segment> drawn(const std::vector<MapLineObject> &lines, MapProjection &p)
{
    std::vector<Segment> out;
    BoundaryLines::drawMapLines(lines, p, 640, 480, [&](double x1, double y1, double x2, double y2) {
        out.push_back({x1, y1, x2, y2});
    });
    return out;
}

MapLineObject polyline(const std::vector<Point> &points)
{
    MapLineObject line;
    for (const Point &pt : points)
        line.addPoint(pt.lat, pt.lon);
    return line;
}

TEST(BoundaryLinesDrawing, CullsByBoxWithinOneDegreeAndDrawsPassersWhole)
{
    MapProjection p;
    p.mapScale = 3000;
    p.centerLat = 40;
    p.centerLon = -77;
    // Visible: lon -115..-39, lat 15..58 (above).
    const std::vector<MapLineObject> lines = {
        polyline({{-116.5, 40}, {-116.2, 41}}), // maxLon 1.2 degrees west: skipped
        polyline({{-115.8, 40}, {-130, 41}}),   // maxLon 0.8 degrees west: drawn whole
        polyline({{-77, 13.9}, {-76, 13.5}}),   // maxLat 1.1 below south: skipped
        polyline({{-77, 59.5}, {-76, 60}}),     // minLat 1.5 above north: skipped
        MapLineObject(),                        // no points: never drawn
        polyline({{-77, 40}}),                  // one point
    };
    const std::vector<Segment> segs = drawn(lines, p);
    EXPECT_NEAR(p.centerX, 538.3333333333334, 1e-9) << "offsets are computed for the picture";
    ASSERT_EQ(segs.size(), 3u);
    // Polyline 1: point 0 joined to itself, then point 1 to point 0; its far
    // point lies outside the picture and is passed on unchanged.
    const double x0 = p.x(-115.8), y0 = p.y(40), x1 = p.x(-130), y1 = p.y(41);
    EXPECT_LT(x1, 0.0);
    EXPECT_DOUBLE_EQ(segs[0].x1, x0);
    EXPECT_DOUBLE_EQ(segs[0].x2, x0);
    EXPECT_DOUBLE_EQ(segs[0].y1, y0);
    EXPECT_DOUBLE_EQ(segs[0].y2, y0);
    EXPECT_DOUBLE_EQ(segs[1].x1, x1);
    EXPECT_DOUBLE_EQ(segs[1].y1, y1);
    EXPECT_DOUBLE_EQ(segs[1].x2, x0);
    EXPECT_DOUBLE_EQ(segs[1].y2, y0);
    // The single point: one line of zero length at the centre, unrounded.
    EXPECT_NEAR(segs[2].x1, 320.0, 1e-9);
    EXPECT_NEAR(segs[2].y1, 240.0, 1e-9);
    EXPECT_EQ(segs[2].x1, segs[2].x2);
    EXPECT_EQ(segs[2].y1, segs[2].y2);
}

TEST(BoundaryLinesDrawing, PolePointsGiveSegmentsTheCutDrops)
{
    MapProjection p;
    p.mapScale = 100;
    p.centerLat = 0;
    p.centerLon = 0;
    const std::vector<MapLineObject> lines = {polyline({{10, 80}, {10, 90}, {20, -90}})};
    const std::vector<Segment> segs = drawn(lines, p);
    ASSERT_EQ(segs.size(), 3u);
    int kept = 0;
    for (Segment s : segs)
        kept += BoundaryLines::clipSegment(s.x1, s.y1, s.x2, s.y2, -16, -16, 656, 496) ? 1 : 0;
    EXPECT_EQ(kept, 1); // only point 0 joined to itself
}

// A segment spanning more than half the world (a polyline stepping over the
// date line) is left out; its neighbours are drawn.
TEST(BoundaryLinesDrawing, SegmentOverHalfTheWorldIsNotDrawn)
{
    MapProjection p;
    p.mapScale = 400;
    p.centerLat = 60;
    p.centerLon = 0;
    const std::vector<MapLineObject> lines = {polyline({{179.0, 65}, {179.9, 65.1}, {-180, 65.2}, {-179, 65.3}})};
    const std::vector<Segment> segs = drawn(lines, p);
    ASSERT_EQ(segs.size(), 3u); // point 0 to itself, 1 to 0, 3 to 2
    for (const Segment &s : segs)
        EXPECT_LT(std::abs(s.x2 - s.x1), p.mapScale / 2) << s.x1 << " -> " << s.x2;
    EXPECT_DOUBLE_EQ(segs[2].x1, p.x(-179));
    EXPECT_DOUBLE_EQ(segs[2].x2, p.x(-180));
}

TEST(BoundaryLinesDrawing, ClipSegmentKeepsThePartInside)
{
    double x1 = -100, y1 = 50, x2 = 100, y2 = 50;
    ASSERT_TRUE(BoundaryLines::clipSegment(x1, y1, x2, y2, 0, 0, 80, 80));
    EXPECT_DOUBLE_EQ(x1, 0);
    EXPECT_DOUBLE_EQ(x2, 80);
    EXPECT_DOUBLE_EQ(y1, 50);
    EXPECT_DOUBLE_EQ(y2, 50);

    double a = 10, b = 10, c = 20, d = 30; // wholly inside: unchanged
    ASSERT_TRUE(BoundaryLines::clipSegment(a, b, c, d, 0, 0, 80, 80));
    EXPECT_EQ(std::vector<double>({a, b, c, d}), std::vector<double>({10, 10, 20, 30}));

    double e = 5, f = 5, g = 5, h = 5; // zero length inside
    EXPECT_TRUE(BoundaryLines::clipSegment(e, f, g, h, 0, 0, 80, 80));

    double i = -10, j = -10, k = -5, l = 200; // wholly left
    EXPECT_FALSE(BoundaryLines::clipSegment(i, j, k, l, 0, 0, 80, 80));

    // A huge but finite end is cut to the border.
    double m = 40, n = 40, o = 1e300, q = 40;
    ASSERT_TRUE(BoundaryLines::clipSegment(m, n, o, q, 0, 0, 80, 80));
    EXPECT_NEAR(o, 80, 1e-9);
}

} // namespace
