// Summary order and colours: every column's key over rows with ties, equal
// frequencies, negative coordinates and empty texts, in both directions; the
// frequency list and the band colours read back from the kHz texts; the
// direction a header click chooses.
#include "SummaryFixture.h"

#include "model/NumberPattern.h"
#include "model/SummarySort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

using V = QVector<int64_t>;
using F = QVector<double>;
constexpr uint32_t kT = 1700000000;

class SummarySortTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        t.add({287.0, 5, 7, 7, 100, "Beta", "", -33.9, 151.2, 10, kT + 1000});
        t.add({290.5, 5, 8, 9, 200, "", "X", 40.0, -77.0, 3, 0});
        t.add({287.0, 2, 9, 8, 100, "alpha", "X", 0.0, 0.0, 10, kT + 500});
        t.add({305.1, 900, 1, 1, 100, "Gamma", "Y", -10.0, -20.0, 1, kT + 2000});
        src = {&t.table, 0.0, 0.0, nullptr};
    }

    V sorted(int64_t column, int64_t direction, F *freqs = nullptr)
    {
        V d{0, 1, 2, 3};
        SummarySort::sortDisplayStations(d, column, direction, src, freqs);
        return d;
    }

    TestTable t;
    SummarySort::KeySource src;
};

TEST_F(SummarySortTest, EveryColumnBothDirections)
{
    struct Case {
        int64_t column;
        V ascending;
    };
    const Case cases[] = {
        {SummarySort::Count, {3, 1, 0, 2}}, // tie 0/2 keeps table order
        {SummarySort::ID, {2, 0, 1, 3}},    // tie 0/1
        {SummarySort::RefID1, {3, 0, 1, 2}},      {SummarySort::RefID2, {3, 0, 2, 1}},
        {SummarySort::KHz, {0, 2, 1, 3}},                                            // equal frequencies 0/2
        {SummarySort::Baud, {0, 2, 3, 1}},        {SummarySort::City, {1, 2, 0, 3}}, // empty first, case ignored
        {SummarySort::Country, {0, 1, 2, 3}},     {SummarySort::Lat, {0, 3, 2, 1}},  // negatives as numbers
        {SummarySort::Lon, {1, 3, 2, 0}},         {SummarySort::Km, {2, 3, 1, 0}},
        {SummarySort::Deg, {0, 3, 2, 1}}, // 144, 243, 270 (at the listener), 311
        {SummarySort::Index, {0, 1, 2, 3}},       {SummarySort::Last, {1, 2, 0, 3}}, // never heard first
        {SummarySort::LastSeconds, {0, 1, 2, 3}}, {42, {0, 1, 2, 3}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.column);
        EXPECT_EQ(sorted(c.column, 0), c.ascending);
        EXPECT_EQ(sorted(c.column, 1), c.ascending); // only -1 descends
        V descending = c.ascending;
        std::reverse(descending.begin(), descending.end());
        EXPECT_EQ(sorted(c.column, SummarySort::kDescending), descending);
    }
}

TEST_F(SummarySortTest, CountsReadOnceForTheRefreshAreTheKeys)
{
    const std::vector<int64_t> counts{1, 50, 2, 3};
    src.counts = &counts;
    EXPECT_EQ(sorted(SummarySort::Count, 0), (V{0, 2, 3, 1}));
}

TEST_F(SummarySortTest, FrequencyListAndBandsReadBackFromTheText)
{
    F freqs{999.0};
    const V order = sorted(SummarySort::KHz, SummarySort::kDescending, &freqs);
    ASSERT_EQ(freqs.size(), 3u);
    EXPECT_EQ(freqs[0], 287.0);
    EXPECT_EQ(freqs[1], 290.5);
    EXPECT_EQ(freqs[2], double(float(305.1))); // the stored float, not 305.1

    const SummarySort::Rgb grey{175, 175, 175}, white{255, 255, 255}, black{0, 0, 0};
    std::vector<SummarySort::Rgb> bands;
    for (int64_t s : order) {
        const QString text = NumberPattern::format(t.table.getFrequency(s), u"###.0");
        bands.push_back(SummarySort::bandColour(SummarySort::frequencyBand(text, freqs)));
    }
    // Descending: 305.1 (band 2), 290.5 (band 1), then the two 287.0 rows.
    EXPECT_EQ(bands, (std::vector<SummarySort::Rgb>{grey, white, grey, grey}));

    // A frequency with two decimals shows one and finds no band.
    EXPECT_EQ(SummarySort::frequencyBand(NumberPattern::format(287.25, u"###.0"), {287.25}), -1);
    EXPECT_EQ(SummarySort::bandColour(-1), black);
    EXPECT_EQ(SummarySort::frequencyBand(QStringLiteral("290.5"), {}), -1);
}

TEST_F(SummarySortTest, TwoOnOneFrequencyOneOnAnother)
{
    TestTable u;
    u.add({287.0});
    u.add({290.5});
    u.add({287.0});
    u.add({0.0}); // a frequency of 0 gets no band of its own
    src.stations = &u.table;
    for (int64_t direction : {int64_t(0), SummarySort::kDescending}) {
        F freqs;
        const V order = sorted(SummarySort::KHz, direction, &freqs);
        EXPECT_EQ(freqs, (F{287.0, 290.5}));
        V bands;
        for (int64_t s : order)
            bands.push_back(
                SummarySort::frequencyBand(NumberPattern::format(u.table.getFrequency(s), u"###.0"), freqs));
        if (direction == 0)
            EXPECT_EQ(bands, (V{-1, 0, 0, 1}));
        else
            EXPECT_EQ(bands, (V{1, 0, 0, -1}));
    }
    src.stations = nullptr; // u ends with this test
}

TEST_F(SummarySortTest, OtherColumnsLeaveTheFrequencyListAlone)
{
    F freqs{1.0, 2.0};
    sorted(SummarySort::City, 0, &freqs);
    EXPECT_EQ(freqs, (F{1.0, 2.0}));
    V none;
    SummarySort::sortDisplayStations(none, SummarySort::KHz, 0, src, &freqs);
    EXPECT_TRUE(freqs.empty());
}

TEST(SummarySortClick, NewColumnAscendsSameColumnTurnsAround)
{
    EXPECT_EQ(SummarySort::directionAfterClick(4, 0, 0), 0);
    EXPECT_EQ(SummarySort::directionAfterClick(4, 0, -1), 0);
    EXPECT_EQ(SummarySort::directionAfterClick(0, 0, 0), -1);
    EXPECT_EQ(SummarySort::directionAfterClick(0, 0, -1), 0);
}

} // namespace
