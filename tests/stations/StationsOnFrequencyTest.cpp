// The stations-on-a-frequency list: which stations a frequency lists, the
// texts of the cells, the order of every column in both directions (ties
// included) and the direction a heading click chooses.
#include "RowTable.h"

#include "stations/StationsOnFrequency.h"

#include <gtest/gtest.h>

#include <QVector>

namespace {

using V = QVector<int64_t>;

TEST(StationsOnFrequency, PopupHoldsTheEightyOneHalfKilohertzSteps)
{
    const QStringList c = StationsOnFrequency::frequencyChoices();
    ASSERT_EQ(c.size(), 81);
    EXPECT_EQ(c[0], "285");
    EXPECT_EQ(c[1], "285.5");
    EXPECT_EQ(c[2], "286");
    EXPECT_EQ(c[79], "324.5");
    EXPECT_EQ(c[80], "325");
    for (int k = 0; k < c.size(); ++k)
        EXPECT_EQ(StationsOnFrequency::frequencyOfChoice(c[k]), 285.0 + 0.5 * k) << k;
    EXPECT_EQ(StationsOnFrequency::frequencyOfChoice(QString()), 0.0);
}

TEST(StationsOnFrequency, ListsEveryStationStoredAtExactlyTheChosenFrequency)
{
    RowTable t;
    for (double kHz : {283.0, 283.5, 284.0, 284.5})
        t.add({kHz});
    const int64_t a = t.add({300.0, 1, 1, 1, 100, "A", "", 0, 0, 0});  // never heard
    const int64_t off = t.add({300.25});                               // between the steps
    const int64_t b = t.add({300.0, 2, 1, 1, 200, "B", "", 0, 0, 12}); // same channel, 200 baud
    const int64_t top = t.add({325.0});
    t.add({325.5});
    (void)off;

    StationsOnFrequency list;
    struct Case {
        double kHz;
        V expected;
    };
    const Case cases[] = {{300.0, {a, b}}, {325.0, {top}}, {285.0, {}}, {0.0, {}}, {283.5, {1}}};
    for (const Case &c : cases) {
        list.updateStationSummary(&t.table, c.kHz, 0, 0);
        V got = list.stationDisplayArray;
        std::sort(got.begin(), got.end());
        EXPECT_EQ(got, c.expected) << c.kHz;
        EXPECT_EQ(list.rows().size(), std::size_t(c.expected.size())) << c.kHz;
    }
    // 283.5 lies outside the popup's steps: no choice ever reaches it.
    EXPECT_FALSE(StationsOnFrequency::frequencyChoices().contains("283.5"));

    // No station table: an empty list, nothing else.
    list.updateStationSummary(nullptr, 300.0, 0, 0);
    EXPECT_TRUE(list.stationDisplayArray.isEmpty());
    EXPECT_TRUE(list.rows().empty());
}

TEST(StationsOnFrequency, CellTextsAndNumberForms)
{
    RowTable t;
    t.add({285.5, 7, 42, 1234, 200, "Sydney", "Australia", -33.85666, 151.2, 0});
    t.add({300.0, 512, 0, 9, 100, "Equator", "Nowhere", 0.0, 0.0, 4567});

    // Listener on the equator a quarter of the way round: 6371.2 km x pi/2, due west.
    const StationsOnFrequency::Row r = StationsOnFrequency::rowCells(t.table, 1, 0.0, 90.0);
    EXPECT_EQ(r[SummarySort::Count], "4567");
    EXPECT_EQ(r[SummarySort::ID], "512");
    EXPECT_EQ(r[SummarySort::RefID1], "000");
    EXPECT_EQ(r[SummarySort::RefID2], "009");
    EXPECT_EQ(r[SummarySort::KHz], "300.0");
    EXPECT_EQ(r[SummarySort::Baud], "100");
    EXPECT_EQ(r[SummarySort::City], "Equator");
    EXPECT_EQ(r[SummarySort::Country], "Nowhere");
    EXPECT_EQ(r[SummarySort::Km], "10,008");
    EXPECT_EQ(r[SummarySort::Deg], "270");
    EXPECT_EQ(r[SummarySort::Index], "1");

    const StationsOnFrequency::Row s = StationsOnFrequency::rowCells(t.table, 0, 0.0, 90.0);
    EXPECT_EQ(s[SummarySort::ID], "007");
    EXPECT_EQ(s[SummarySort::RefID1], "042");
    EXPECT_EQ(s[SummarySort::RefID2], "1234");
    EXPECT_EQ(s[SummarySort::KHz], "285.5");
    EXPECT_EQ(s[SummarySort::Baud], "200");
    EXPECT_EQ(s[SummarySort::Lat], "-33.857");
    EXPECT_EQ(s[SummarySort::Lon], "151.2");
    EXPECT_EQ(s[SummarySort::Count], "0");
    EXPECT_EQ(s[SummarySort::Index], "0");

    EXPECT_EQ(StationsOnFrequency::headings(), QStringList({"Count", "ID", "RefID1", "RefID2", "kHz", "Baud", "City",
                                                            "Country", "Lat", "Lon", "km", "Deg"}));
}

// Four stations on 300 kHz around one on another frequency, with ties in
// most columns; the listener at 0, 0.
class SortTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        t.add({300.0, 20, 3, 9, 100, "Beta", "Norway", 10, 0, 5});
        t.add({300.0, 10, 3, 1, 200, "alpha", "Denmark", -5, 20, 2});
        t.add({301.0, 99, 99, 99, 100, "Elsewhere", "Peru", 0, 0, 1});
        t.add({300.0, 15, 1, 5, 100, "beta", "Norway", 40, -10, 5});
        t.add({300.0, 25, 7, 1, 200, "Gamma", "Chile", -5, 20, 0});
    }

    V sorted(int64_t column, int64_t direction, double lat = 0.0, double lon = 0.0)
    {
        list.columnToSortBy = column;
        list.columnSortDirection = direction;
        list.updateStationSummary(&t.table, 300.0, lat, lon);
        V shown;
        for (const StationsOnFrequency::Row &r : list.rows())
            shown.append(r[SummarySort::Index].toLongLong());
        EXPECT_EQ(shown, list.stationDisplayArray) << "rows follow the sorted order";
        return list.stationDisplayArray;
    }

    RowTable t;
    StationsOnFrequency list;
};

TEST_F(SortTest, EveryColumnAscendingAndItsExactMirror)
{
    struct Case {
        int64_t column;
        V ascending; // rows with equal keys keep table order
    };
    const Case cases[] = {
        {0, {4, 1, 0, 3}},  // Count: 0 and 3 tie at 5
        {1, {1, 3, 0, 4}},  // ID
        {2, {3, 0, 1, 4}},  // RefID1: 0 and 1 tie
        {3, {1, 4, 3, 0}},  // RefID2: 1 and 4 tie
        {4, {0, 1, 3, 4}},  // kHz: all equal
        {5, {0, 3, 1, 4}},  // Baud: two ties
        {6, {1, 0, 3, 4}},  // City, without regard to case: Beta and beta tie
        {7, {4, 1, 0, 3}},  // Country: Norway twice
        {8, {1, 4, 0, 3}},  // Lat: -5 twice
        {9, {3, 0, 1, 4}},  // Lon: 20 twice
        {10, {0, 1, 4, 3}}, // km: 1 and 4 at the same place
        {11, {1, 4, 3, 0}}, // Deg: due north is 360, the largest
        {12, {0, 1, 3, 4}}, // hidden index column
        {13, {0, 1, 3, 4}}, // beyond the columns: index
        {-2, {0, 1, 3, 4}}, // any other value: index
    };
    for (const Case &c : cases) {
        EXPECT_EQ(sorted(c.column, 0), c.ascending) << "column " << c.column;
        EXPECT_EQ(sorted(c.column, 1), c.ascending) << "column " << c.column;
        V mirror = c.ascending;
        std::reverse(mirror.begin(), mirror.end());
        EXPECT_EQ(sorted(c.column, -1), mirror) << "column " << c.column;
    }
}

TEST_F(SortTest, DistanceAndBearingFollowTheListenerPosition)
{
    EXPECT_EQ(sorted(10, 1), V({0, 1, 4, 3}));
    // At station 3 itself: it is nearest now.
    EXPECT_EQ(sorted(10, 1, 40.0, -10.0), V({3, 0, 1, 4}));
    EXPECT_EQ(list.rows()[0][SummarySort::Km], "0");
    EXPECT_EQ(sorted(11, 1, 40.0, -10.0).size(), 4);
}

TEST_F(SortTest, NoStationOnTheFrequencyStaysEmptyInEveryColumn)
{
    for (int64_t column : {0, 6, 10, 12}) {
        list.columnToSortBy = column;
        list.columnSortDirection = -1;
        list.updateStationSummary(&t.table, 285.0, 0, 0);
        EXPECT_TRUE(list.stationDisplayArray.isEmpty());
        EXPECT_TRUE(list.rows().empty());
    }
}

TEST(StationsOnFrequency, HeadingClicksTurnTheDirectionRound)
{
    StationsOnFrequency list;
    EXPECT_EQ(list.columnToSortBy, 0);
    EXPECT_EQ(list.columnSortDirection, 0);
    struct Step {
        int64_t clicked, column, direction;
    };
    const Step steps[] = {{1, 1, 1}, {1, 1, -1}, {1, 1, 1}, {10, 10, 1}, {10, 10, -1}, {1, 1, 1}};
    for (const Step &s : steps) {
        list.headingClicked(s.clicked);
        EXPECT_EQ(list.columnToSortBy, s.column);
        EXPECT_EQ(list.columnSortDirection, s.direction);
    }
    // A fresh list: the first click on column 0 sorts ascending.
    StationsOnFrequency fresh;
    fresh.headingClicked(0);
    EXPECT_EQ(fresh.columnSortDirection, 1);
}

} // namespace
