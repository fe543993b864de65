// greatCircle: the worked distances and bearings, the conventions at the
// edges (due north 360, same position 270), and the summary's rounded texts.
#include "model/GreatCircle.h"
#include "model/NumberPattern.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

struct Case {
    const char *name;
    double lat1, lon1, lat2, lon2; // station, listener
    double km, bearing;
    const char *kmText, *bearingText; // as the summary shows them
    double bearingTolerance = 0.0000005;
};

// Where the cosine of the central angle lands next to +-1, the arc cosine
// leaves a few millionths of a degree; the texts are exact all the same.
constexpr double kNearOne = 0.00005;

const Case kCases[] = {
    {"east", 0, 10, 0, 0, 1111.984, 90, "1,112", "90"},
    {"south", -10, 0, 0, 0, 1111.984, 180.000003, "1,112", "180"},
    {"west", 0, -10, 0, 0, 1111.984, 270, "1,112", "270"},
    {"north is 360", 10, 0, 0, 0, 1111.984, 359.999997, "1,112", "360"},
    {"north-east", 10, 10, 0, 0, 1568.570, 44.561451, "1,569", "45"},
    {"same point on the equator", 0, 0, 0, 0, 0, 270, "0", "270"},
    {"North Sea", 53.0, 1.0, 51.5, -0.1, 182.831, 23.744489, "183", "24"},
    {"swapped points", 51.5, -0.1, 53.0, 1.0, 182.831, 204.614332, "183", "205"},
    {"same point far north", 64.5, -21.25, 64.5, -21.25, 0, 270, "0", "270", kNearOne},
    {"same point far south", -33.9, 151.2, -33.9, 151.2, 0, 270, "0", "270", kNearOne},
    {"same meridian south", 40.0, -77.0, 45.0, -77.0, 555.992, 180, "556", "180", kNearOne},
    {"same meridian north", 50.0, -77.0, 45.0, -77.0, 555.992, 360, "556", "360", kNearOne},
};

TEST(GreatCircle, WorkedValuesAndEdges)
{
    for (const Case &c : kCases) {
        SCOPED_TRACE(c.name);
        double bearing = -1.0;
        const double km = greatCircle(c.lat1, c.lon1, c.lat2, c.lon2, bearing);
        EXPECT_NEAR(km, c.km, 0.0005);
        EXPECT_NEAR(bearing, c.bearing, c.bearingTolerance);
        EXPECT_EQ(NumberPattern::format(km, u"##,###"), QString::fromLatin1(c.kmText));
        EXPECT_EQ(NumberPattern::format(bearing, u"###"), QString::fromLatin1(c.bearingText));
    }
}

TEST(GreatCircle, OppositePointIsHalfTheCircumference)
{
    double bearing = 0.0;
    const double km = greatCircle(0, 180, 0, 0, bearing);
    EXPECT_DOUBLE_EQ(km, 6371.2 * 3.141592653589793);
    EXPECT_TRUE(std::isfinite(bearing));
    EXPECT_GT(bearing, 0.0);
    EXPECT_LE(bearing, 360.0);
}

} // namespace
