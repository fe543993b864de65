// Solar position and the daylight test: worked values of the Julian day
// number, sidereal time and day count, the sub-solar point at a solstice and
// an equinox, and daylight at the poles, across the date line and at a
// listener's sunrise.
#include "charts/SolarPosition.h"

#include <gtest/gtest.h>

#include <QDateTime>

#include <cmath>

namespace {

// Seconds since 1904 of a UTC date and time.
double at(int y, int mo, int d, int h = 0, int mi = 0, int s = 0)
{
    return double(QDateTime(QDate(y, mo, d), QTime(h, mi, s), Qt::UTC).toSecsSinceEpoch()) + 2082844800.0;
}

} // namespace

TEST(SolarPosition, JulianDayNumberAndJulianDate)
{
    EXPECT_EQ(Solar::julianDate(at(1990, 1, 1)), 2447893.0);
    EXPECT_EQ(Solar::julianDate(at(1990, 1, 1, 23, 59, 59)), 2447893.0);
    EXPECT_EQ(Solar::julianTime(at(2000, 1, 1, 12)), 2451545.0);
    EXPECT_EQ(Solar::julianTime(at(2000, 1, 1)), 2451544.5);
    // Across February of a leap year and a century year that is not one.
    EXPECT_EQ(Solar::julianDate(at(2024, 3, 1)) - Solar::julianDate(at(2024, 2, 28)), 2.0);
    EXPECT_EQ(Solar::julianDate(at(1900, 3, 1)) - Solar::julianDate(at(1900, 2, 28)), 1.0);
    // Before 1904 (negative seconds) the calendar still holds.
    EXPECT_EQ(Solar::julianDate(at(1900, 1, 1)), 2415021.0);
}

TEST(SolarPosition, SiderealTime)
{
    EXPECT_NEAR(Solar::gmst(2451545.0), 18.69735, 5e-5);
    EXPECT_NEAR(Solar::gmst(2451544.5), 6.66450, 5e-5);
    for (double jd = 2440000.0; jd < 2470000.0; jd += 997.37) {
        const double g = Solar::gmst(jd);
        EXPECT_GE(g, 0.0);
        EXPECT_LT(g, 24.0);
    }
}

TEST(SolarPosition, DayCountFromTheEpoch)
{
    struct Case {
        double t;
        int64_t days;
    };
    const Case cases[] = {
        {at(1990, 1, 1), 1},     {at(1990, 1, 1, 23, 59, 59), 1}, {at(1992, 1, 1), 731},    {at(2023, 1, 1), 12054},
        {at(2024, 1, 1), 12419}, {at(2024, 3, 1), 12479},         {at(1985, 7, 4, 6), 185}, {at(1990, 12, 31), 365},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Solar::daysFrom1990(c.t), c.days)
            << QDateTime::fromSecsSinceEpoch(qint64(c.t - 2082844800.0), Qt::UTC).toString(Qt::ISODate).toStdString();
}

TEST(SolarPosition, SubSolarPointAtSolsticesAndEquinox)
{
    struct Case {
        double t;
        double lat, lon;
    };
    const Case cases[] = {
        {at(2023, 6, 21, 12), 23.4405, -0.084},
        {at(2024, 3, 20, 12), -0.049, 1.375},
        {at(2023, 12, 22, 0), -23.4418, 179.58},
    };
    for (const Case &c : cases) {
        double lat = 0, lon = 0;
        Solar::findSun(c.t, lat, lon);
        EXPECT_NEAR(lat, c.lat, 0.0006);
        EXPECT_NEAR(lon, c.lon, 0.006);
    }
    // The longitude never leaves -180..180, hour by hour over years.
    for (double t = at(1985, 1, 1); t < at(2040, 1, 1); t += 3600.0 * 37 + 59) {
        double lat = 0, lon = 0;
        Solar::findSun(t, lat, lon);
        ASSERT_GE(lon, -180.0);
        ASSERT_LE(lon, 180.0);
        ASSERT_LE(std::abs(lat), 23.45);
    }
}

TEST(SolarPosition, DaylightTest)
{
    // At the sub-solar point, its antipode and 90 degrees of arc away.
    EXPECT_DOUBLE_EQ(Solar::sunAltitudeSine(10, 20, 10, 20), 1.0);
    EXPECT_DOUBLE_EQ(Solar::sunAltitudeSine(10, 20, -10, -160), -1.0);
    EXPECT_NEAR(Solar::sunAltitudeSine(0, 0, 0, 90), 0.0, 1e-15);
    EXPECT_TRUE(Solar::isDaylight(0, 0, 0, 90));
    EXPECT_TRUE(Solar::isDaylight(0, 0, 90, 0));
    EXPECT_TRUE(Solar::isDaylight(10, 20, 10, 20));
    EXPECT_FALSE(Solar::isDaylight(10, 20, -10, -160));

    struct Case {
        double t, lat, lon;
        bool day;
    };
    const Case cases[] = {
        // A listener at 40 N 77 W: sunrise between 09:00 and 10:00 UTC at midsummer.
        {at(2023, 6, 21, 9), 40, -77, false},
        {at(2023, 6, 21, 10), 40, -77, true},
        // Polar day and night at midnight UTC, on the side away from the Sun.
        {at(2023, 6, 21, 0), 80, 0, true},
        {at(2023, 6, 21, 12), 80, 180, true},
        {at(2023, 6, 21, 12), -80, 0, false},
        {at(2023, 12, 22, 12), -80, 180, true},
        {at(2023, 12, 22, 0), 80, 180, false},
        // Either side of the date line, near the Sun's longitude (179.58).
        {at(2023, 12, 22, 0), -20, 179.9, true},
        {at(2023, 12, 22, 0), -20, -179.9, true},
        {at(2023, 12, 22, 0), -20, 0.5, false},
        // Equinox: both poles sit on the horizon, the equator at noon in daylight.
        {at(2024, 3, 20, 12), 0, 1.4, true},
        {at(2024, 3, 20, 12), 0, -178.6, false},
    };
    for (const Case &c : cases) {
        double sunLat = 0, sunLon = 0;
        Solar::findSun(c.t, sunLat, sunLon);
        EXPECT_EQ(Solar::isDaylight(sunLat, sunLon, c.lat, c.lon), c.day) << c.lat << " " << c.lon;
    }
}
