// The simulated receiver's own choice of stations from the application's
// table: the first ones (at most three) that the band plan decodes, inside
// the band clear of its edges, on the channel grid in use, one a frequency,
// each sending its reference ID (or its own ID when that is not a 10-bit
// header ID).
#include "input/sdrplay_simulated.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using bc::SimulatedStation;

struct Row {
    float kHz, baud;
    int id, ref;
};

std::unique_ptr<StationTableBlock> tableOf(const std::vector<Row> &rows)
{
    auto t = std::make_unique<StationTableBlock>();
    t->numStations = int32_t(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        StationRecord &r = t->records[i];
        r.frequency = rows[i].kHz;
        r.baud = rows[i].baud;
        r.id = rows[i].id;
        r.refID1 = rows[i].ref;
    }
    return t;
}

std::vector<std::vector<double>> flat(const std::vector<SimulatedStation> &v)
{
    std::vector<std::vector<double>> out;
    for (const SimulatedStation &s : v)
        out.push_back({s.kHz, double(s.baud), double(s.stationId)});
    return out;
}

TEST(SimulatedStations, TheFirstStationsTheBandPlanDecodesOnePerFrequency)
{
    const auto t = tableOf({
        {283.5f, 100, 481, 741},  // half-kHz channel: off the whole-kHz grid
        {284.0f, 200, 320, 440},  //
        {284.0f, 100, 367, 534},  // its frequency is taken
        {284.5f, 150, 1, 2},      // no beacon baud
        {331.0f, 100, 3, 4},      // outside the band's inner 80 %
        {285.0f, 100, 350, 2000}, // reference ID too wide: its own ID
        {286.0f, 200, 918, 310},  //
        {290.0f, 100, 452, 705},  // fourth: not on the air
    });
    EXPECT_EQ(flat(bc::stationsOnAir(t.get(), 305000.0, 62500.0, false)),
              (std::vector<std::vector<double>>{{284.0, 200, 440}, {285.0, 100, 350}, {286.0, 200, 310}}));
    // The half-kHz grid takes the first row too.
    EXPECT_EQ(flat(bc::stationsOnAir(t.get(), 305000.0, 62500.0, true)),
              (std::vector<std::vector<double>>{{283.5, 100, 741}, {284.0, 200, 440}, {285.0, 100, 350}}));
    // A narrow band holds only what lies near its centre.
    EXPECT_EQ(flat(bc::stationsOnAir(t.get(), 290000.0, 10000.0, false)),
              (std::vector<std::vector<double>>{{286.0, 200, 310}, {290.0, 100, 705}}));
}

TEST(SimulatedStations, NoTableNoStations)
{
    EXPECT_TRUE(bc::stationsOnAir(nullptr, 305000.0, 62500.0, false).empty());
    EXPECT_TRUE(bc::stationsOnAir(tableOf({}).get(), 305000.0, 62500.0, false).empty());
}

} // namespace
