// Daylight runs against the rule they stand for, one test per minute slot:
// every slot of several days at places where the Sun rises and sets, grazes
// the horizon, never sets or never rises, and a span that starts and ends
// between midnights.
#include "charts/DaylightRuns.h"
#include "charts/SolarPosition.h"

#include <gtest/gtest.h>

#include <QDateTime>

#include <vector>

namespace {

double at(int y, int mo, int d, int h = 0)
{
    return double(QDateTime(QDate(y, mo, d), QTime(h, 0), Qt::UTC).toSecsSinceEpoch()) + 2082844800.0;
}

// The rule: one sub-solar point per slot, at its first second.
bool perMinute(double first, int64_t m, double lat, double lon)
{
    double sunLat = 0.0, sunLon = 0.0;
    Solar::findSun(first + 60.0 * double(m), sunLat, sunLon);
    return Solar::isDaylight(sunLat, sunLon, lat, lon);
}

} // namespace

TEST(DaylightRuns, EverySlotAgreesWithTheTestPerMinute)
{
    struct Case {
        const char *what;
        double first;
        int64_t slotCount;
        double lat, lon;
    };
    const Case cases[] = {
        {"listener, midsummer", at(2023, 6, 19, 5), 4 * 1440 + 7, 40.0, -77.0},
        {"listener, sunset near 0h UTC in spring", at(2024, 3, 28, 13), 5 * 1440, 40.0, -77.0},
        {"across the date line", at(2024, 12, 30, 22), 3 * 1440, -41.3, 174.8},
        {"Arctic, the first sunrises after polar night", at(2024, 2, 12), 8 * 1440, 78.2, 15.6},
        {"Arctic, midnight sun", at(2024, 6, 20), 2 * 1440, 78.2, 15.6},
        {"Antarctic, polar night", at(2024, 6, 20), 2 * 1440, -77.8, 166.7},
        {"Arctic circle, the Sun grazing at midsummer", at(2023, 6, 18), 6 * 1440, 66.0, 25.0},
        {"one slot", at(2024, 1, 1, 12), 1, 51.5, 0.0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<DaylightRuns::Run> runs = DaylightRuns::daylightRuns(c.first, c.slotCount, c.lat, c.lon);
        int64_t wrong = 0;
        for (int64_t m = 0; m < c.slotCount; ++m)
            if (DaylightRuns::inRuns(runs, m) != perMinute(c.first, m, c.lat, c.lon) && wrong++ < 5) {
                ADD_FAILURE() << "slot " << m;
            }
        for (std::size_t i = 0; i < runs.size(); ++i) {
            EXPECT_LE(runs[i].first, runs[i].last);
            if (i > 0) {
                EXPECT_GT(runs[i].first, runs[i - 1].last + 1) << "runs neither touch nor overlap";
            }
        }
    }
}

TEST(DaylightRuns, LastDaylightAtOrBefore)
{
    const std::vector<DaylightRuns::Run> runs = {{3, 5}, {9, 9}};
    const int64_t expected[] = {-1, -1, -1, 3, 4, 5, 5, 5, 5, 9, 9};
    for (int64_t m = 0; m < 11; ++m) {
        EXPECT_EQ(DaylightRuns::lastDaylightAtOrBefore(runs, m), expected[m]) << m;
        EXPECT_EQ(DaylightRuns::inRuns(runs, m), expected[m] == m) << m;
    }
    EXPECT_EQ(DaylightRuns::lastDaylightAtOrBefore({}, 4), -1);
}
