// The summary refresh over a scripted station table: the minimum count, the
// cells of a row, the rising-count marks and the stations handed to the map,
// a row leaving when its count is cleared, and the last-heard texts in the
// UTC clock whatever the time zone (this test runs under two zones).
#include "SummaryFixture.h"

#include "model/StationSummary.h"
#include "model/SummarySort.h"

#include <QDateTime>
#include <QLocale>

#include <gtest/gtest.h>

#include <vector>

namespace {

using V = QVector<int64_t>;

V stationsOf(const StationSummary &s)
{
    V out;
    for (const SummaryRow &r : s.rows())
        out.push_back(r.station);
    return out;
}

std::vector<bool> marks(const StationSummary &s)
{
    std::vector<bool> out;
    for (std::size_t i = 0; i < s.rows().size(); ++i)
        out.push_back(s.rowRose(int64_t(i)));
    return out;
}

TEST(StationSummary, MinimumCountFilterAndRowOrder)
{
    TestTable t;
    t.add({.count = 2});
    t.add({.count = 3});
    t.add({.count = 0});
    t.add({.count = 5});
    StationSummary s;
    s.updateStationSummary(t.table, {3, 0, 0});
    EXPECT_EQ(s.stationDisplayArray, (V{1, 3})); // 3 equals the minimum: listed
    EXPECT_EQ(stationsOf(s), s.stationDisplayArray);

    s.updateStationSummary(t.table, {1, 0, 0});
    EXPECT_EQ(s.stationDisplayArray, (V{0, 1, 3})); // ascending count before any click

    s.updateStationSummary(t.table, {6, 0, 0});
    EXPECT_TRUE(s.stationDisplayArray.empty());
    EXPECT_TRUE(s.rows().empty());
}

// The row gestures find a row's station here, not in the row's texts.
TEST(StationSummary, StationOfARowFollowsTheSortAndIsNoneBeyondTheRows)
{
    TestTable t;
    t.add({.count = 9});
    t.add({.count = 2});
    t.add({.count = 5});
    StationSummary s;
    s.columnSortDirection = SummarySort::kDescending;
    s.updateStationSummary(t.table, {1, 0, 0});
    ASSERT_EQ(s.rows().size(), 3u);
    for (int64_t row = 0; row < 3; ++row)
        EXPECT_EQ(s.stationOfRow(row), s.rows()[std::size_t(row)].station) << row;
    EXPECT_EQ(s.stationOfRow(0), 0);
    EXPECT_EQ(s.stationOfRow(2), 1);
    EXPECT_EQ(s.stationOfRow(3), -1);
    EXPECT_EQ(s.stationOfRow(-1), -1);
}

TEST(StationSummary, CellsOfARow)
{
    TestTable t;
    // 2023-03-05 07:15:02 UTC
    const uint32_t heard = uint32_t(QDateTime(QDate(2023, 3, 5), QTime(7, 15, 2), Qt::UTC).toSecsSinceEpoch());
    t.add({305.1, 7, 12, 345, 200, "Sandy Hook", "United States", 40.4667, -74.0117, 42, heard});
    t.add({287.0, 1000, 0, 1, 100, "Here", "Nowhere", 40.0, -77.0, 1, 0});
    StationSummary s;
    s.updateStationSummary(t.table, {1, 40.0, -77.0});
    ASSERT_EQ(s.rows().size(), 2u);

    const auto &c = s.rows()[1].cells; // the higher count comes last
    const QStringList got(c.begin(), c.end());
    const QString date = QLocale().toString(QDate(2023, 3, 5), QLocale::ShortFormat);
    const QStringList want{"42",
                           "007",
                           "012",
                           "345",
                           "305.1",
                           "200",
                           "Sandy Hook",
                           "United States",
                           "40.467",
                           "-74.012",
                           "259",
                           "77",
                           "0",
                           date + " 071502",
                           QString::number(qint64(heard) + 2082844800LL)};
    EXPECT_EQ(got, want);

    // At the listener's own position, never heard.
    const auto &h = s.rows()[0].cells;
    EXPECT_EQ(h[0], "1");
    EXPECT_EQ(h[1], "1000");
    EXPECT_EQ(h[2], "000");
    EXPECT_EQ(h[10], "0");
    EXPECT_EQ(h[11], "270");
    EXPECT_EQ(h[12], "1");
    EXPECT_EQ(h[13], "-");
    EXPECT_EQ(h[14], "0");
}

TEST(StationSummary, LastHeardIsTheUtcClockInEveryZone)
{
    // The zone this process runs in must really differ from UTC, or this
    // test would prove nothing.
    const QDateTime utc(QDate(2023, 3, 5), QTime(7, 15, 2), Qt::UTC);
    ASSERT_NE(utc.toLocalTime().offsetFromUtc(), 0) << "run under a zone far from UTC";

    struct Case {
        QDate date;
        QTime time;
        const char *clock;
    };
    // Just after and just before midnight: one zone or the other moves the
    // local date, the text must not.
    const Case cases[] = {{QDate(2023, 3, 5), QTime(7, 15, 2), "071502"},
                          {QDate(1999, 12, 31), QTime(0, 0, 9), "000009"},
                          {QDate(2024, 2, 29), QTime(23, 59, 50), "235950"}};
    for (const Case &c : cases) {
        const double t = double(QDateTime(c.date, c.time, Qt::UTC).toSecsSinceEpoch()) + 2082844800.0;
        EXPECT_EQ(StationSummary::lastHeardText(t),
                  QLocale().toString(c.date, QLocale::ShortFormat) + u' ' + QString::fromLatin1(c.clock));
    }
    EXPECT_EQ(StationSummary::lastHeardText(2082844800.0), "-");
}

TEST(StationSummary, RisingCountsAreMarkedOnceAndHandedToTheMap)
{
    TestTable t;
    t.add({.count = 1});
    t.add({.count = 0});
    t.add({.count = 4});
    StationSummary s;
    const SummarySettings settings{1, 0, 0};

    s.updateStationSummary(t.table, settings); // first listing marks both
    EXPECT_EQ(stationsOf(s), (V{0, 2}));
    EXPECT_EQ(marks(s), (std::vector<bool>{true, true}));
    EXPECT_EQ(s.receivedStations, (V{0, 2}));

    s.updateStationSummary(t.table, settings); // no decode: marks cleared
    EXPECT_EQ(marks(s), (std::vector<bool>{false, false}));
    EXPECT_EQ(s.receivedStations, (V{0, 2}));

    t.table.setCount(1, 2);
    t.table.setCount(0, 3);
    s.updateStationSummary(t.table, settings); // rows now 1(2), 0(3), 2(4)
    EXPECT_EQ(stationsOf(s), (V{1, 0, 2}));
    EXPECT_EQ(marks(s), (std::vector<bool>{true, true, false}));
    EXPECT_EQ(s.receivedStations, (V{0, 2, 1, 0}));
    EXPECT_EQ(s.lastCount[0], 3);

    // Delete Timestamps: the count falls, the row leaves; it is marked again
    // only once the count passes the old value.
    t.table.setCount(0, 0);
    s.updateStationSummary(t.table, settings);
    EXPECT_EQ(stationsOf(s), (V{1, 2}));
    t.table.setCount(0, 3);
    s.updateStationSummary(t.table, settings);
    EXPECT_EQ(stationsOf(s), (V{1, 0, 2}));
    EXPECT_EQ(marks(s), (std::vector<bool>{false, false, false}));
    t.table.setCount(0, 4);
    s.updateStationSummary(t.table, settings);
    EXPECT_EQ(marks(s), (std::vector<bool>{false, true, false})); // 1(2), 0(4), 2(4)

    // Clear All Counts: every station is marked again from zero.
    s.lastCount.fill(0);
    s.updateStationSummary(t.table, settings);
    EXPECT_EQ(marks(s), (std::vector<bool>{true, true, true}));
}

TEST(StationSummary, TheMapListStopsAt1001)
{
    TestTable t;
    t.add({.count = 1});
    StationSummary s;
    s.receivedStations = V(1000, 7);
    s.updateStationSummary(t.table, {1, 0, 0});
    EXPECT_EQ(s.receivedStations.size(), 1001);
    t.table.setCount(0, 2);
    s.updateStationSummary(t.table, {1, 0, 0});
    EXPECT_TRUE(s.rowRose(0)); // marked all the same
    EXPECT_EQ(s.receivedStations.size(), 1001);
}

TEST(StationSummary, FullTableAndADamagedStationCount)
{
    TestTable t;
    for (int i = 0; i < 921; ++i)
        t.add({.kHz = 283.5 + (i % 84) * 0.5,
               .id = i,
               .lat = -60.0 + i % 120,
               .lon = -170.0 + i % 340,
               .count = 1 + i % 50});
    StationSummary s;
    s.updateStationSummary(t.table, {1, 10, 10});
    EXPECT_EQ(s.rows().size(), 921u);
    // A block that claims more stations than it can hold is read no further.
    t.table.setNumStations(0x7fffffff);
    s.updateStationSummary(t.table, {1, 10, 10});
    EXPECT_EQ(s.rows().size(), 921u);
}

} // namespace
