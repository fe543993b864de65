// The time-line graph's data from a scripted station table and scripted
// logging times: rows, span and title, daylight grids, marks and counts per
// minute, the reads that disagree, and the geometry of a paint.
#include "charts/TimelineGraphData.h"
#include "charts/TimelineGraphLayout.h"
#include "charts/SolarPosition.h"

#include "StationRows.h"

#include "model/DateTimeText.h"
#include "model/StationTable.h"

#include <gtest/gtest.h>

#include <QDateTime>

#include <map>
#include <stdexcept>
#include <vector>

namespace {

constexpr double kEpoch = 2082844800.0;

uint32_t unixAt(int y, int mo, int d, int h, int mi = 0, int s = 0)
{
    return uint32_t(QDateTime(QDate(y, mo, d), QTime(h, mi, s), Qt::UTC).toSecsSinceEpoch());
}

struct Station {
    double kHz = 300.0;
    int id = 1, ref1 = 1, ref2 = 1;
    double baud = 200;
    const char *city = "Example";
    const char *country = "Nowhere";
    double lat = 0.0, lon = 0.0;
    int64_t count = 0;
    uint32_t lastUnix = 0;
};

class GraphData : public ::testing::Test {
protected:
    void SetUp() override { table.setMemoryBlock(StationTableMemory::create()); }

    // Adds a station whose library list is `times` (capacity: their number unless given).
    int64_t add(double lat, double lon, int64_t count, std::vector<uint32_t> t, int64_t capacity = -1)
    {
        Station s;
        s.lat = lat;
        s.lon = lon;
        s.count = count;
        const int64_t i = testsupport::appendStationRow(table, s);
        table.setMaxCount(i, capacity < 0 ? int64_t(t.size()) : capacity);
        times[i] = std::move(t);
        return i;
    }

    TimelineGraphData::Inputs inputs()
    {
        TimelineGraphData::Inputs in;
        in.stations = &table;
        in.timestamps = [this](int32_t i, uint32_t *buf, int32_t capacity) -> int64_t {
            ++reads;
            const std::vector<uint32_t> &t =
                (reads > table.numStations() && secondRead.count(i)) ? secondRead[i] : times[i];
            for (int32_t k = 0; k < capacity && k < int32_t(t.size()); ++k)
                buf[k] = t[std::size_t(k)];
            return answer.count(i) ? answer[i] : int64_t(std::min<std::size_t>(t.size(), std::size_t(capacity)));
        };
        in.minimumCountsToDisplay = minimum;
        in.ourLat = 40.0;
        in.ourLon = -77.0;
        in.nowSecondsSince1904 = double(unixAt(2025, 1, 1, 0)) + kEpoch;
        return in;
    }

    TimelineGraphData build()
    {
        TimelineGraphData d;
        d.init(inputs());
        return d;
    }

    StationTable table;
    std::map<int32_t, std::vector<uint32_t>> times;
    std::map<int32_t, std::vector<uint32_t>> secondRead; // what the row pass reads, when it differs
    std::map<int32_t, int64_t> answer;                   // the library's answer, when it differs
    int64_t minimum = 1;
    int64_t reads = 0;
};

QString displayed(uint32_t unix) { return DateTimeText::longDateAndTimeSince1904(double(unix) + kEpoch); }

} // namespace

TEST_F(GraphData, SpanRoundsToWholeHoursAndTitlesIt)
{
    struct Case {
        std::vector<uint32_t> times;
        uint32_t first, last;
        int64_t minutes;
    };
    const Case cases[] = {
        {{unixAt(2023, 6, 21, 12, 34, 56)}, unixAt(2023, 6, 21, 12), unixAt(2023, 6, 21, 13), 60},
        {{unixAt(2023, 6, 21, 12, 34, 56), unixAt(2023, 6, 21, 13)},
         unixAt(2023, 6, 21, 12),
         unixAt(2023, 6, 21, 14),
         120},
        {{unixAt(2023, 6, 21, 23, 59, 59), unixAt(2023, 6, 21, 22, 0, 1)},
         unixAt(2023, 6, 21, 22),
         unixAt(2023, 6, 22, 0),
         120},
    };
    for (const Case &c : cases) {
        table.setNumStations(0);
        add(40, -70, 1, c.times);
        const TimelineGraphData d = build();
        ASSERT_TRUE(d.dataReady);
        EXPECT_EQ(d.firstDisplayTime, double(c.first) + kEpoch);
        EXPECT_EQ(d.lastDisplayTime, double(c.last) + kEpoch);
        EXPECT_EQ(d.numMinutes, c.minutes);
        EXPECT_EQ(d.loggingsInMinute(c.minutes), 0);
        EXPECT_EQ(d.title(), "Graph of DGPS loggings from " + displayed(c.first) + " to " + displayed(c.last));
        EXPECT_EQ(d.debugLines(), QStringList{"numMinutes " + QString::number(c.minutes)});
    }
    // The next day's date shows after 23:00.
    EXPECT_TRUE(build().title().endsWith(displayed(unixAt(2023, 6, 22, 0))));
    EXPECT_TRUE(displayed(unixAt(2023, 6, 22, 0)).endsWith(" 00:00:00"));
}

TEST_F(GraphData, RowsAreStationsAtTheMinimumCountInTableOrderWithAlternatingGreys)
{
    minimum = 2;
    const uint32_t t0 = unixAt(2023, 6, 21, 12, 10);
    add(50, 0, 1, {t0, unixAt(2023, 6, 21, 15, 30)}); // below the minimum: no row, still widens the span
    add(50, 0, 2, {t0 + 1, t0 + 20});
    add(50, 0, 5, {t0 + 5});
    add(50, 0, 9, {t0 + 30, t0 + 70});
    const TimelineGraphData d = build();
    ASSERT_TRUE(d.dataReady);
    EXPECT_EQ(d.stationsToDisplay, (std::vector<int64_t>{1, 2, 3}));
    EXPECT_EQ(d.numStationsToDisplay, 3);
    EXPECT_EQ(d.lastDisplayTime, double(unixAt(2023, 6, 21, 16)) + kEpoch);
    ASSERT_EQ(d.stationBarPics.size(), 3u);
    const uint32_t greys[] = {0xFF969696u, 0xFFAFAFAFu, 0xFF969696u};
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(d.stationBarPics[k].width, 8192);
        EXPECT_EQ(d.stationBarPics[k].height, 2);
        EXPECT_EQ(d.stationBarPics[k].pixel(8191, 1), greys[k]) << k;
    }
    // Slot 10 (12:10): t0+1, t0+20, t0+5, t0+30 of the rows; station 0's t0 adds nothing.
    EXPECT_EQ(d.loggingsInMinute(10), 4);
    EXPECT_EQ(d.loggingsInMinute(11), 1);
    EXPECT_EQ(d.maxNumPerMinute, 4);
    int64_t total = 0;
    for (const auto &n : d.loggedMinutes)
        total += n.loggings;
    EXPECT_EQ(total, 5);

    // With the minimum at 1 a station counted once gets a row.
    minimum = 1;
    EXPECT_EQ(build().stationsToDisplay, (std::vector<int64_t>{0, 1, 2, 3}));
}

TEST_F(GraphData, MarksAreYellowByDayAndBlueByNightAtTheirColumn)
{
    // 12:00 UTC at midsummer: day at 51 N 0 E, night at 0 N 180 E.
    const uint32_t start = unixAt(2023, 6, 21, 12);
    add(51, 0, 3, {start, start + 1800, start + 3599});
    add(0, 180, 1, {start + 1800});
    const TimelineGraphData d = build();
    ASSERT_TRUE(d.dataReady);
    const auto &day = d.stationBarPics[0];
    const auto &night = d.stationBarPics[1];
    EXPECT_EQ(d.timestampMultiplier, 8192.0 / 3600.0);
    for (int y = 0; y < 2; ++y) {
        EXPECT_EQ(day.pixel(0, y), TimelineGraphData::kYellow);    // first second: column 0
        EXPECT_EQ(day.pixel(4096, y), TimelineGraphData::kYellow); // half way
        EXPECT_EQ(day.pixel(8189, y), TimelineGraphData::kYellow); // last second
        EXPECT_EQ(day.pixel(1, y), TimelineGraphData::kRowGreyEven);
        EXPECT_EQ(night.pixel(4096, y), TimelineGraphData::kBlue);
        EXPECT_EQ(night.pixel(4095, y), TimelineGraphData::kRowGreyOdd);
    }
    EXPECT_EQ(d.loggingsInMinute(0), 1);
    EXPECT_EQ(d.loggingsInMinute(30), 2);
    EXPECT_EQ(d.loggingsInMinute(59), 1);
    EXPECT_EQ(d.loggingsInMinute(60), 0);
    EXPECT_TRUE(d.stationDaylight(0, 0));
    EXPECT_FALSE(d.stationDaylight(1, 0));
}

TEST_F(GraphData, ListenerAndStationDaylightPerMinuteSlot)
{
    // 09:00 to 11:00 UTC at midsummer: the listener at 40 N 77 W sees sunrise in between.
    add(40, -77, 2, {unixAt(2023, 6, 21, 9, 0, 5), unixAt(2023, 6, 21, 10, 30)});
    const TimelineGraphData d = build();
    ASSERT_EQ(d.numMinutes, 120);
    EXPECT_FALSE(d.listenerDaylightAt(0));
    EXPECT_TRUE(d.listenerDaylightAt(60));
    EXPECT_TRUE(d.listenerDaylightAt(120));
    // The station stands at the listener's place: same grid, one switch from night to day.
    int switches = 0;
    for (int m = 0; m <= 120; ++m) {
        EXPECT_EQ(d.stationDaylight(0, m), d.listenerDaylightAt(m)) << m;
        if (m > 0 && d.listenerDaylightAt(m) != d.listenerDaylightAt(m - 1))
            ++switches;
    }
    EXPECT_EQ(switches, 1);
    EXPECT_EQ(d.stationBarPics[0].pixel(5, 0), TimelineGraphData::kBlue); // 09:00:05
    EXPECT_EQ(d.stationBarPics[0].pixel(int(5400 * 8192.0 / 7200), 0), TimelineGraphData::kYellow);
}

TEST_F(GraphData, CountsAndReturnedTimesThatDisagree)
{
    const uint32_t t = unixAt(2023, 6, 21, 12, 5);
    add(50, 0, 5, {t, t + 60});                  // count above the times: both marked
    add(50, 0, 1, {t + 120, t + 180, t + 7300}); // count below: the first one marked, all three widen the span
    add(50, 0, 4, {t + 240, t + 300}, 0);        // capacity 0: nothing read
    answer[3] = 99;                              // an answer beyond the buffer is cut to it
    add(50, 0, 3, {t + 360, t + 420, t + 480});
    answer[4] = -5; // a negative answer reads nothing
    add(50, 0, 3, {t + 540});
    const TimelineGraphData d = build();
    ASSERT_TRUE(d.dataReady);
    EXPECT_EQ(d.lastDisplayTime, double(unixAt(2023, 6, 21, 15)) + kEpoch);
    EXPECT_EQ(d.numStationsToDisplay, 5);
    const int64_t expected[] = {1, 1, 1, 0, 0, 0, 1, 1, 1, 0};
    for (int m = 0; m < 10; ++m)
        EXPECT_EQ(d.loggingsInMinute(5 + m), expected[m]) << m;
    EXPECT_EQ(d.loggingsInMinute(126), 0);
}

TEST_F(GraphData, TimesOutsideTheSpanAtTheSecondReadAreSkipped)
{
    const uint32_t t = unixAt(2023, 6, 21, 12, 5);
    add(50, 0, 4, {t, t + 10});
    // Decoding went on between the reads: a later time and an earlier one appear.
    secondRead[0] = {t, t + 10, unixAt(2023, 6, 21, 13, 0, 1), unixAt(2023, 6, 21, 11, 59, 59)};
    table.setMaxCount(0, 4);
    const TimelineGraphData d = build();
    ASSERT_TRUE(d.dataReady);
    EXPECT_EQ(d.numMinutes, 60);
    EXPECT_EQ(d.loggingsInMinute(5), 2);
    int64_t total = 0;
    for (const auto &n : d.loggedMinutes)
        total += n.loggings;
    EXPECT_EQ(total, 2);
}

TEST_F(GraphData, NothingLoggedOrNoRowOrAFailingLibrary)
{
    // Nothing logged: the span is negative, nothing is built.
    add(50, 0, 0, {});
    TimelineGraphData empty = build();
    EXPECT_FALSE(empty.dataReady);
    EXPECT_LT(empty.numMinutes, 1);
    EXPECT_TRUE(empty.title().isEmpty());
    // A later init with times builds it.
    times[0] = {unixAt(2023, 6, 21, 12, 5)};
    table.setMaxCount(0, 1);
    empty.init(inputs());
    EXPECT_TRUE(empty.dataReady);

    // No station reaches the minimum: no rows, yet the span and the listener's grid.
    minimum = 5;
    const TimelineGraphData rowless = build();
    ASSERT_TRUE(rowless.dataReady);
    EXPECT_EQ(rowless.numStationsToDisplay, 0);
    EXPECT_TRUE(rowless.stationBarPics.empty());
    EXPECT_EQ(rowless.listenerDaylight,
              DaylightRuns::daylightRuns(rowless.firstDisplayTime, 61, 40.0, -77.0)); // the listener's grid
    EXPECT_EQ(rowless.maxNumPerMinute, 0);
    EXPECT_EQ(rowless.minuteBarHeight(5), 0.0);

    // A library that fails: the error reaches the caller and nothing is built.
    TimelineGraphData failing;
    TimelineGraphData::Inputs in = inputs();
    in.timestamps = [](int32_t, uint32_t *, int32_t) -> int64_t { throw std::runtime_error("no library"); };
    EXPECT_THROW(failing.init(in), std::runtime_error);
    EXPECT_FALSE(failing.dataReady);
}

TEST(GraphGeometry, RowsScaleLabelStepsAndTicks)
{
    TimelineGraphData d;
    d.firstDisplayTime = 3600.0 * 1000;
    d.numStationsToDisplay = 10;
    struct Case {
        double W, H, hours;
        double rowHeight, rowWidth, scale;
        int64_t column, labelHours, tick;
    };
    const Case cases[] = {
        {1458, 698, 24, 64.8, 1238, 1238.0 / 86400, 1, 3, 300},
        {1458, 698, 1, 64.8, 1238, 1238.0 / 3600, 21, 1, 60},
        {1458, 698, 10, 64.8, 1238, 1238.0 / 36000, 3, 1, 300},
        {100, 698, 5, 64.8, -120, -120.0 / 18000, 0, 1, 300}, // narrower than the margins
        {220, 698, 5, 64.8, 0, 0, 1, 1, 300},
    };
    for (const Case &c : cases) {
        d.lastDisplayTime = d.firstDisplayTime + 3600.0 * c.hours;
        const TimelineGraphLayout::Geometry g = TimelineGraphLayout::geometry(d, c.W, c.H);
        EXPECT_NEAR(g.rowHeight, c.rowHeight, 1e-9);
        EXPECT_EQ(g.rowWidth, c.rowWidth);
        EXPECT_NEAR(g.timestampMultiplier, c.scale, 1e-12);
        EXPECT_EQ(g.minuteColumnWidth, c.column) << c.hours;
        EXPECT_EQ(g.labelStepHours, c.labelHours) << c.hours;
        EXPECT_EQ(g.minuteTickStep, c.tick) << c.hours;
    }
    EXPECT_NEAR(TimelineGraphLayout::geometry(d, 1458, 698).rowHeight, 64.8, 1e-9);
    d.lastDisplayTime = d.firstDisplayTime + 86400;
    EXPECT_NEAR(TimelineGraphLayout::geometry(d, 1458, 698).timestampMultiplier, 0.01433, 5e-6);
    d.numStationsToDisplay = 0;
    EXPECT_TRUE(std::isinf(TimelineGraphLayout::geometry(d, 1458, 698).rowHeight));

    // Red bars: the busiest minute fills the band, half as many reach half way.
    d.loggedMinutes = {{0, 4}, {1, 2}};
    d.maxNumPerMinute = 4;
    EXPECT_EQ(d.minuteBarHeight(0), 40.0);
    EXPECT_EQ(d.minuteBarHeight(1), 20.0);
    EXPECT_EQ(d.minuteBarHeight(2), 0.0);
}

TEST(GraphGeometry, ClockTextOfHourLabels)
{
    EXPECT_EQ(TimelineGraphData::clockText(double(unixAt(2023, 6, 21, 7, 5, 9)) + kEpoch), "07:05:09");
    EXPECT_EQ(TimelineGraphData::clockText(double(unixAt(2023, 6, 22, 0)) + kEpoch), "00:00:00");
    EXPECT_EQ(TimelineGraphData::wholeHour(double(unixAt(2023, 6, 21, 7, 59, 59)) + kEpoch),
              double(unixAt(2023, 6, 21, 7)) + kEpoch);
}

// A recording of 2024 and a live run near the end of 2026, heard by many
// stations: the span holds over a million and a half minutes, and the
// graph is the one a test per minute slot makes.
TEST_F(GraphData, ASpanOfYearsWithManyRowsHasTheDaylightOfEveryMinute)
{
    const uint32_t evening = unixAt(2024, 2, 10, 18, 3);
    const uint32_t live = unixAt(2026, 12, 29, 9, 41, 7);
    const int rows = 12;
    for (int k = 0; k < rows; ++k) {
        std::vector<uint32_t> t;
        for (uint32_t at = evening + uint32_t(k); at < evening + 3 * 3600; at += 97)
            t.push_back(at);
        for (uint32_t at = live; at < live + 5; ++at)
            t.push_back(at);
        add(-60.0 + 11.0 * k, -170.0 + 29.0 * k, int64_t(t.size()), t);
    }
    const TimelineGraphData d = build();
    ASSERT_TRUE(d.dataReady);
    ASSERT_EQ(d.numStationsToDisplay, rows);
    EXPECT_GT(d.numMinutes, 1500000);

    const auto rule = [&](int64_t m, double lat, double lon) {
        double sunLat = 0.0, sunLon = 0.0;
        Solar::findSun(d.firstDisplayTime + 60.0 * double(m), sunLat, sunLon);
        return Solar::isDaylight(sunLat, sunLon, lat, lon);
    };
    // The listener: the recording's first two days minute by minute, then
    // slots scattered over the years and the last.
    std::vector<int64_t> checked;
    for (int64_t m = 0; m < 2 * 1440; ++m)
        checked.push_back(m);
    for (int64_t m : {d.numMinutes / 3, d.numMinutes / 2 + 17, d.numMinutes - 700, d.numMinutes})
        checked.push_back(m);
    for (int64_t m : checked)
        ASSERT_EQ(d.listenerDaylightAt(m), rule(m, 40.0, -77.0)) << m;

    // Each row: a bar column holds the colour of its last logging, taken at
    // that logging's minute.
    const auto expectMark = [&](int k, uint32_t unix) {
        const double dt = double(unix) + kEpoch - d.firstDisplayTime;
        const int x = int(dt * d.timestampMultiplier);
        const bool day = rule(int64_t(dt / 60.0), -60.0 + 11.0 * k, -170.0 + 29.0 * k);
        EXPECT_EQ(d.stationBarPics[std::size_t(k)].pixel(x, 1), day ? TimelineGraphData::kYellow : TimelineGraphData::kBlue)
            << "row " << k << " at " << unix;
    };
    for (int k = 0; k < rows; ++k) {
        expectMark(k, times[k][times[k].size() - 6]); // the recording's last
        expectMark(k, live + 4);
    }
    // The live run's minute: five loggings of every row.
    const int64_t liveSlot = int64_t((double(live) + kEpoch - d.firstDisplayTime) / 60.0);
    EXPECT_EQ(d.loggingsInMinute(liveSlot), 5 * rows);
    EXPECT_EQ(d.maxNumPerMinute, 5 * rows);
}
